#include "destruction/PaintableCar.h"

#include <vector>

#include "platform/meshkit/MaterialCloner.h"
#include "platform/meshkit/Paintable.h"
#include "platform/meshkit/PaintableTexture.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(PaintableCar)

namespace {
// Newest first: each component undoes its own change to the renderer, and stacked ones unwind in
// the order they were made.
template <class T>
void RemoveAll(GameObject& go) {
    std::vector<T*> found = go.GetComponents<T>();
    for (auto it = found.rbegin(); it != found.rend(); ++it) Object::DestroyImmediate(*it);
}
}  // namespace

void PaintableCar::Awake() {
    GameObject* go = gameObject();
    if (!go) return;
    // Cloners first: each puts its slot's shared material back before the textures let go of theirs.
    RemoveAll<MaterialCloner>(*go);
    RemoveAll<PaintableTexture>(*go);
    RemoveAll<Paintable>(*go);
}

void PaintableCar::Start() {
    GameObject* go = gameObject();
    if (!go) return;
    Paintable* paintable = go->GetComponent<Paintable>();
    if (!paintable) paintable = go->AddComponent<Paintable>();
    paintable->activation = PaintableActivation::OnStart;
    MeshRenderer* renderer = go->GetComponent<MeshRenderer>();
    const int slots = renderer ? static_cast<int>(renderer->materials.size()) : 0;
    // A slot that has its pair already (a second set-up on the part in the same frame) keeps it:
    // two paint textures on one slot would hide the marks of one of them.
    auto hasCloner = [go](int i) {
        for (MaterialCloner* c : go->GetComponents<MaterialCloner>())
            if (c->index == i) return true;
        return false;
    };
    auto hasTexture = [go](int i) {
        for (PaintableTexture* t : go->GetComponents<PaintableTexture>())
            if (t->slot == i) return true;
        return false;
    };
    for (int i = 0; i < slots; ++i) {
        if (!hasCloner(i)) go->AddComponent<MaterialCloner>()->index = i;
        if (!hasTexture(i)) go->AddComponent<PaintableTexture>()->slot = i;
    }
    paintable->Activate();
}

}  // namespace Tavrin
