#pragma once
// The generic content loader: one asset, a numbered series (path0, path1, ... up to the first
// missing number) or every asset of a folder, each logged as "[path] : count Type load !".
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/QXBehaviour.h"
#include "platform/anim/AnimationClip.h"
#include "platform/render/Texture.h"
#include "platform/resources/Prefab.h"
#include "platform/resources/Resources.h"

namespace Tavrin {

class AResourcesManager : public QXBehaviour {
    WY_COMPONENT(AResourcesManager, QXBehaviour)
public:
    // The kit's log categories, as its configuration sets them; resource loading is category 1 and
    // is logged only when the categories are exactly that.
    static constexpr int MK_RESOURCE_LOAD = 1;
    static int activeLogs;

    template <class T>
    std::shared_ptr<T> Load(const std::string& path) const {
        std::string ignored;
        return platform::Resources::Load<T>(path, &ignored);
    }

    template <class T>
    std::vector<std::shared_ptr<T>> LoadIterator(const std::string& path, int startIndex = 0) const {
        std::vector<std::shared_ptr<T>> out;
        for (int i = startIndex;; ++i) {
            std::string why;
            auto asset = platform::Resources::Load<T>(path + std::to_string(i), &why);
            if (!asset) {
                // A file that is there but broken is a content fault worth an error; a missing
                // number just ends the series.
                if (!platform::Resources::FindFile(path + std::to_string(i), T::Extensions()).empty())
                    platform::Debug::LogError("Resources: " + why);
                break;
            }
            out.push_back(asset);
        }
        DebugLog("[" + path + "] : " + std::to_string(out.size()) + " " + ShortName<T>() + " load !");
        return out;
    }

    template <class T>
    std::map<std::string, std::shared_ptr<T>> LoadDictionary(const std::string& path) const {
        auto out = platform::Resources::LoadFolder<T>(path);
        DebugLog("[" + path + "] : " + std::to_string(out.size()) + " " + ShortName<T>() + " load !");
        return out;
    }

    static void DebugLog(const std::string& message);

private:
    template <class T>
    static std::string ShortName() {
        if constexpr (std::is_same_v<T, platform::Prefab>)
            return "GameObject";
        else if constexpr (std::is_same_v<T, platform::Texture>)
            return "Sprite";
        else if constexpr (std::is_same_v<T, platform::AnimationClip>)
            return "AnimationClip";
        else
            return "Object";
    }
};

}  // namespace Tavrin
