#pragma once
// Put on a text object: the text shows the translation of `_key`, and changes with the language.
#include <string>

#include "kit/BaseManager.h"
#include "platform/scene/Ref.h"

namespace platform {
class Text;
}

namespace Tavrin::Mosskit {

class I18nElement : public BaseManager {
    WY_COMPONENT(I18nElement, BaseManager)
public:
    static void Reflect(platform::TypeBuilder<I18nElement>& t);

    std::string _key;
    bool _isRich = false;  // one text component serves both here

    void Awake() override;
    void OnDestroyNotQuitting() override;
    void UpdateText();

private:
    platform::Ref<platform::Text> _text;
    bool _registered = false;
};

}  // namespace Tavrin::Mosskit
