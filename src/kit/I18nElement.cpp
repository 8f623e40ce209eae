/*
 * Keeps one text component in step with the current language. Awake finds the text, translates it
 * at once and registers with the manager, whose Refresh later calls UpdateText on each language
 * change.
 */
#include "kit/I18nElement.h"

#include "kit/I18nManager.h"
#include "platform/debug/Log.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/Text.h"

namespace Tavrin::Mosskit {

WY_REGISTER(I18nElement)

void I18nElement::Reflect(platform::TypeBuilder<I18nElement>& t) {
    t.Field("_key", &I18nElement::_key).Field("_isRich", &I18nElement::_isRich);
}

void I18nElement::Awake() {
    BaseManager::Awake();
    _text = GetComponent<platform::Text>();
    if (!_text) platform::Debug::LogError("Text component not found for translation (" + gameObject()->name + ")");
    UpdateText();
    // An element that wakes before the manager stays unregistered here; the manager's own Awake
    // finds it in the scene and adds it.
    if (I18nManager* manager = I18nManager::instance.get()) {
        manager->AddElement(this);
        _registered = true;
    }
}

void I18nElement::OnDestroyNotQuitting() {
    if (_registered)
        if (I18nManager* manager = I18nManager::instance.get()) manager->DelElement(this);
}

void I18nElement::UpdateText() {
    // An element without a key leaves its text as it was set in the scene.
    if (_text && !_key.empty()) _text->text = I18nManager::Translate(_key);
}

}  // namespace Tavrin::Mosskit
