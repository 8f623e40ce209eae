#pragma once
// A video loaded from the resources folder ("CrossPromo/wreck_promo" -> wreck_promo.mp4) or from a
// file: its picture size, frame rate and frame count, checked at load by decoding the first frame,
// so a broken file is reported once, naming it, and never reaches a player. The frames themselves
// are decoded by each player as it plays.
#include <memory>
#include <string>
#include <vector>

#include "platform/resources/Asset.h"

namespace platform {

class VideoClip : public Asset {
public:
    static std::vector<std::string> Extensions() { return {".mp4", ".avi", ".mkv", ".webm"}; }
    static std::shared_ptr<VideoClip> LoadFile(const std::string& file, const std::string& resourcePath, std::string& error);
    // A clip from a file outside the resources folder; null with the reason in `error`.
    static std::shared_ptr<VideoClip> Open(const std::string& file, std::string& error);

    int width() const { return _width; }
    int height() const { return _height; }
    double frameRate() const { return _frameRate; }
    int frameCount() const { return _frameCount; }
    double length() const { return _frameRate > 0.0 ? _frameCount / _frameRate : 0.0; }

private:
    int _width = 0;
    int _height = 0;
    double _frameRate = 0.0;
    int _frameCount = 0;
};

}  // namespace platform
