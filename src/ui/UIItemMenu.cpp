/*
 * Runs the weapon picker. The first Display builds one entry per weapon the player holds; each
 * Display then chooses which entries to offer, refills ammunition and slides the panel up. An
 * entry's tap comes back through PickWeapon, which equips the weapon, sets the Playing state and
 * hides the panel. The entries live as children of layout and are read from there each time, so
 * their order on the panel is the only list kept.
 */
#include "ui/UIItemMenu.h"

#include <algorithm>

#include "core/DataManager.h"
#include "core/Game.h"
#include "core/Player.h"
#include "core/ResourcesManager.h"
#include "platform/debug/Trace.h"
#include "platform/scene/Reflect.h"
#include "platform/tween/TweenManager.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "ui/UIItemMenuElement.h"
#include "weapons/IWeapon.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(UIItemMenu)

void UIItemMenu::Reflect(TypeBuilder<UIItemMenu>& t) {
    t.Field("scrollView", &UIItemMenu::scrollView)
        .Field("backgroundAds", &UIItemMenu::backgroundAds)
        .Field("layout", &UIItemMenu::layout);
}

void UIItemMenu::Awake() {
    QXBehaviour::Awake();
    // A layout set on the component wins; the search for a child named "Content" is only a
    // fallback.
    if (!layout)
        if (Transform* content = transform()->FindDeepChild("Content")) layout = content->gameObject();
    if (!layout) ReportMissing(gameObject(), "Content");
    if (DataManager* data = dataManager())
        for (const std::string& id : STARTING_WEAPONS) data->UnlockWeapon(id);
    if (scrollView) _rect = scrollView->GetComponent<RectTransform>();
    if (!_rect)
        ReportMissing(gameObject(), "scrollView");
    else
        _rect->transform()->SetLocalPosition(Vector3(_rect->transform()->localPosition().x, HIDDEN_Y, 0.0f));
    // Only the Image components are enabled here. Whether backgroundAds itself is active is
    // decided on each showing by LoadThreeWeapon.
    if (backgroundAds) {
        if (Transform* parent = backgroundAds->transform()->parent())
            if (Image* image = parent->gameObject()->GetComponent<Image>()) image->SetEnabled(true);
        if (Image* image = backgroundAds->GetComponent<Image>()) image->SetEnabled(true);
    }
}

void UIItemMenu::Display() {
    isSelectWeapon = false;
    if (layout) layout->SetActive(true);
    // The order matters: entries must exist before LoadThreeWeapon can choose among them. A
    // missing layout leaves _isInit false, so the next Display tries again.
    if (!_isInit) InitItem();
    LoadThreeWeapon();
    ReloadItems();
    Trace::Event("screen", {{"screen", "UIItemMenu"}, {"visible", true}});
    if (!_rect) return;
    Transform* panel = _rect->transform();
    panel->SetLocalPosition(Vector3(panel->localPosition().x, HIDDEN_Y, 0.0f));
    Ref<GameObject> content = layout;
    Tweens::LocalMoveY(panel, SHOWN_Y, SLIDE_SECONDS).SetEase(Ease::OutBack).OnComplete([content] {
        if (content) content->SetActive(true);
    });
}

void UIItemMenu::Hide(bool fast) {
    if (!_rect) return;
    Transform* panel = _rect->transform();
    // A panel already parked at HIDDEN_Y was not visible, so hiding it again logs nothing.
    if (panel->localPosition().y > HIDDEN_Y) Trace::Event("screen", {{"screen", "UIItemMenu"}, {"visible", false}});
    // Stops a slide still under way, so that it cannot pull against the move down or run its own
    // completion afterwards.
    TweenManager::Kill(panel);
    Ref<GameObject> content = layout;
    // The content is switched off on completion rather than now, so the entries stay visible while
    // the panel slides down.
    Tweens::LocalMoveY(panel, HIDDEN_Y, fast ? 0.0f : SLIDE_SECONDS).SetEase(Ease::InSine).OnComplete([content] {
        if (content) content->SetActive(false);
    });
}

void UIItemMenu::InitItem() {
    if (!layout) return;
    Transform* content = layout->transform();
    // DestroyImmediate shortens the child list at once, so the loop counts down: with three
    // children it removes 2, 1, then 0, and each index is still valid when used.
    for (int i = content->childCount() - 1; i >= 0; --i) Object::DestroyImmediate(content->GetChild(i)->gameObject());
    ResourcesManager* catalogue = resourcesManager();
    GameObject* entryTemplate = catalogue ? catalogue->uiItemMenuElement.get() : nullptr;
    Player* holder = player();
    if (!entryTemplate) ReportMissing(catalogue ? catalogue->gameObject() : gameObject(), "uiItemMenuElement");
    if (entryTemplate && holder)
        for (const Ref<IWeapon>& weapon : holder->weapons) {
            if (!weapon) continue;
            GameObject* copy = Object::Instantiate(entryTemplate, content);
            if (auto* entry = copy ? copy->GetComponent<UIItemMenuElement>() : nullptr) entry->Init(weapon.get());
        }
    _isInit = true;
}

std::vector<UIItemMenuElement*> UIItemMenu::GetUIItemMenuElement() const {
    std::vector<UIItemMenuElement*> entries;
    if (!layout) return entries;
    Transform* content = layout->transform();
    for (int i = 0; i < content->childCount(); ++i)
        if (auto* entry = content->GetChild(i)->gameObject()->GetComponent<UIItemMenuElement>()) entries.push_back(entry);
    return entries;
}

// Chooses the offer for one showing: up to two owned weapons plus a third, which is a locked one
// if there is any, otherwise the third owned one. With A, B, C owned and L locked it offers A, B,
// L; with nothing locked, A, B, C; with only A owned and nothing locked, just A.
void UIItemMenu::LoadThreeWeapon() {
    std::vector<UIItemMenuElement*> entries = GetUIItemMenuElement();
    // Entries from the previous showing are hidden first; only those whose weapon is in the new
    // offer are turned on again below.
    for (UIItemMenuElement* entry : entries) entry->gameObject()->SetActive(false);
    ResourcesManager* catalogue = resourcesManager();
    if (!catalogue) return;
    std::vector<IWeapon*> owned = catalogue->GetRandomUnlockedWeapon(3);
    std::vector<IWeapon*> offers(owned.begin(), owned.begin() + std::min<size_t>(2, owned.size()));
    IWeapon* locked = catalogue->GetRandomLockedWeapon();
    IWeapon* third = locked ? locked : (owned.size() > 2 ? owned[2] : nullptr);
    // The video background is shown only when the third place really holds a locked weapon.
    if (backgroundAds) backgroundAds->SetActive(locked != nullptr);
    _offered.clear();
    for (IWeapon* w : offers) _offered.push_back(w->fixID);
    if (third) _offered.push_back(third->fixID);
    UIItemMenuElement* thirdEntry = nullptr;
    for (UIItemMenuElement* entry : entries) {
        if (!entry->weapon) continue;
        const std::string& id = entry->weapon->fixID;
        if (std::find(_offered.begin(), _offered.end(), id) == _offered.end()) continue;
        entry->gameObject()->SetActive(true);
        if (third && id == third->fixID) thirdEntry = entry;
    }
    // The video offer is always the last one shown.
    if (thirdEntry) thirdEntry->transform()->SetAsLastSibling();
    // The same event name serves the offer and the choice; only the one sent by PickWeapon carries
    // "picked".
    Trace::Event("pick", {{"offered", _offered}, {"locked", locked ? locked->fixID : ""}});
}

void UIItemMenu::ReloadItems() {
    ++reloadCount;
    for (UIItemMenuElement* entry : GetUIItemMenuElement()) entry->FullReload();
    // The held weapon is filled directly as well, so it is full even if no entry stands for it.
    if (Player* holder = player())
        if (holder->weapon) holder->weapon->ammunition = holder->weapon->nbMaxMunition;
}

void UIItemMenu::PickWeapon(const std::string& fixId) {
    // Set first, because an interstitial that ends later tests this flag before it picks again.
    isSelectWeapon = true;
    Trace::Event("pick", {{"offered", _offered}, {"picked", fixId}});
    if (Player* holder = player()) holder->SelectWeapon(fixId);
    if (Game* controller = game()) controller->state = Game::States::Playing;
    Hide(false);
}

}  // namespace Tavrin
