/*
 * Swaps the level's scenery under the game controller and sets what depends on it: the turning
 * platform, the camera's background, the atmosphere and the fence. LoadBKG clears the old scenery
 * before it looks up the new one, so a missing template leaves both references null. Debris is
 * separate: CleanTrash empties a container that belongs to the game, and LoadBKG does not call it.
 */
#include "core/BackGround.h"

#include "core/Cam.h"
#include "core/DataManager.h"
#include "core/Game.h"
#include "core/Map.h"
#include "core/ResourcesManager.h"
#include "core/SceneryAtmosphere.h"
#include "platform/debug/Trace.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/MissingReference.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(BackGround)

int BackGround::GetLevelID() const {
    // Without a data manager the default level stands in, so a scenery can still be chosen.
    int level = dataManager() ? dataManager()->GetLevel() : DataManager::DEFAULT_LEVEL;
    return (level + 1) / 3;
}

Transform* BackGround::GetTrash() const { return game() ? game()->trash.get() : nullptr; }

void BackGround::CleanTrash() {
    Transform* trash = GetTrash();
    if (!trash) {
        if (Game* g = game()) MissingReference::Report(*g, "trash", "the last level's pieces stay");
        return;
    }
    // Counts down from the last child, so a removal cannot shift the indices still to be visited.
    for (int i = trash->childCount() - 1; i >= 0; --i) Object::Destroy(trash->GetChild(i)->gameObject());
}

void BackGround::DestroyFence() {
    if (!_pkg) return;
    if (Transform* fence = _pkg->transform()->FindDeepChild("Fence")) Object::Destroy(fence->gameObject());
}

void BackGround::LoadBKG() {
    Game* g = game();
    if (!g) return;
    if (_pkg) {
        // The platform was moved out of the scenery when it was loaded, so destroying the scenery
        // alone would leave the old platform turning beside the new one.
        if (platform) Object::Destroy(platform.get());
        Object::Destroy(_pkg.get());
    }
    _pkg = nullptr;
    platform = nullptr;
    _lvlId = GetLevelID();
    GameObject* scenery = resourcesManager() ? resourcesManager()->GetBKGDAtIndex(_lvlId) : nullptr;
    if (!scenery) {
        ReportMissing(gameObject(), std::string(ResourcesManager::BACKGROUNDS_PATH) + std::to_string(_lvlId));
        return;
    }
    _pkg = Object::Instantiate(scenery, g->transform());
    if (!_pkg) return;
    if (Transform* p = _pkg->transform()->FindDeepChild("platform")) {
        platform = p->gameObject();
        if (Transform* container = g->GetRotationContainer()) p->SetParent(container, true);
    } else {
        ReportMissing(_pkg.get(), "platform");
    }
    // The sky: the colour of the "COLOR" object becomes the camera's background. It is looked for
    // among the controller's own children first, then among the scenery's, where sceneries carry it.
    Transform* color = g->transform()->Find("COLOR");
    // The first "COLOR" found wins: one under the controller overrides the scenery's own.
    if (!color) color = _pkg->transform()->Find("COLOR");
    if (color)
        if (MeshRenderer* renderer = color->gameObject()->GetComponent<MeshRenderer>())
            if (Material* material = renderer->GetMaterial(0))
                if (Cam* camera = cam(); camera && camera->qxCamera) camera->qxCamera->backgroundColor = material->color;
    // The place's sky, fog and ambient light; a scenery without them shows the flat background.
    if (SceneryAtmosphere* air = _pkg->GetComponent<SceneryAtmosphere>())
        air->Apply();
    else
        SceneryAtmosphere::ApplyNone();
    // Level 1 hides the controller's own "CHARACTERS" group; nothing here shows it again for later
    // levels.
    if (dataManager() && dataManager()->GetLevel() == 1)
        if (Transform* characters = g->transform()->Find("CHARACTERS")) characters->gameObject()->SetActive(false);
    // Needs _pkg to be set, as the fence is searched for inside it. With no map the fence stays.
    if (map() && !map()->isSpectators) DestroyFence();
    Trace::Event("scenery", {{"index", _lvlId}});
}

}  // namespace Tavrin
