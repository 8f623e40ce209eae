/*
 * Dresses a buyer for one sale: Init picks the bubble and portrait by name from the catalogue and
 * records the offer, and Awake starts the button's pulse.
 */
#include "ui/UICharacter.h"

#include "core/ResourcesManager.h"
#include "platform/debug/Log.h"
#include "platform/math/Random.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ui/AMenu.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(UICharacter)

void UICharacter::Reflect(TypeBuilder<UICharacter>& t) {
    t.Field("iBubble", &UICharacter::iBubble).Field("iCharacter", &UICharacter::iCharacter).Field("tPrice", &UICharacter::tPrice);
}

void UICharacter::Awake() {
    QXBehaviour::Awake();
    if (Button* button = GetComponentInChildren<Button>(true)) AMenu::Pulse(button->transform(), 1.1f, 0.5f);
}

namespace {
// Finds a picture by name. A missing catalogue and an unknown name end alike, in an error log and
// a null result, which Init then assigns as the sprite.
std::shared_ptr<Texture> Picture(const ResourcesManager* catalogue, const GameObject* owner, const std::string& name) {
    if (catalogue) {
        auto it = catalogue->uiCharacters.find(name);
        if (it != catalogue->uiCharacters.end()) return it->second;
    }
    Debug::LogError(owner->name + ": the UI-characters pictures have no " + name);
    return nullptr;
}
}  // namespace

void UICharacter::Init(int index, int32_t offer) {
    const ResourcesManager* catalogue = resourcesManager();
    if (iBubble) iBubble->sprite = Picture(catalogue, gameObject(), std::to_string(index) + "-Bubble");
    // Index 2 with a draw of 3 gives "2-chara3", next to the bubble "2-Bubble"; the catalogue's
    // keys must follow this pattern exactly.
    std::string face = std::to_string(index) + "-chara" + std::to_string(Random::Range(1, 4));
    if (iCharacter) iCharacter->sprite = Picture(catalogue, gameObject(), face);
    // Stored even when there is no label: the victory screen pays from this field, not from the
    // text.
    price = offer;
    if (tPrice) tPrice->text = std::to_string(offer);
}

}  // namespace Tavrin
