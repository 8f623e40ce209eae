/*
 * Swaps one material slot of the object's renderer for a clone, and remembers the renderer, the
 * slot and the shared material so that OnDestroy can undo the swap.
 */
#include "platform/meshkit/MaterialCloner.h"

#include "platform/scene/Reflect.h"

namespace platform {

WY_REGISTER(MaterialCloner)

void MaterialCloner::Reflect(TypeBuilder<MaterialCloner>& t) { t.Field("index", &MaterialCloner::index); }

bool MaterialCloner::Apply() {
    MeshRenderer* renderer = GetComponent<MeshRenderer>();
    if (!renderer || index < 0 || index >= static_cast<int>(renderer->materials.size())) return false;
    std::shared_ptr<Material>& slot = renderer->materials[static_cast<size_t>(index)];
    // The null test matters: before the first Apply an empty slot would equal the empty _clone and
    // pass as already done.
    if (_clone && slot == _clone) return true;
    _renderer = renderer;
    _original = slot;
    _clone = slot ? slot->Clone() : std::make_shared<Material>();
    _appliedIndex = index;
    slot = _clone;
    return true;
}

void MaterialCloner::OnDestroy() {
    MeshRenderer* renderer = _renderer.get();
    // Goes by the index recorded in Apply, since the public one may have changed; a slot given
    // another material meanwhile is left alone.
    if (!renderer || !_clone || _appliedIndex < 0 || _appliedIndex >= static_cast<int>(renderer->materials.size())) return;
    std::shared_ptr<Material>& slot = renderer->materials[static_cast<size_t>(_appliedIndex)];
    if (slot == _clone) slot = _original;
}

}  // namespace platform
