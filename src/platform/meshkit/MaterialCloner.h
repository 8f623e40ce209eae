#pragma once
// Gives its object's renderer a private copy of the material in one slot, so that painting this
// object does not paint every object that shares the material. The copy is made when the object's
// Paintable activates (before any paint texture goes on the slot) or on Apply(); removing the
// cloner puts the shared material back.
#include <memory>

#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace platform {

class MaterialCloner : public Behaviour {
    WY_COMPONENT(MaterialCloner, Behaviour)
public:
    static void Reflect(TypeBuilder<MaterialCloner>& t);

    // The renderer's material slot (an index into its materials).
    int index = 0;

    // Puts the copy in the slot; again only when the slot no longer holds it. False when the
    // object has no renderer or no such slot.
    bool Apply();
    // The copy in use (null before Apply).
    Material* clonedMaterial() const { return _clone.get(); }

    void OnDestroy() override;

private:
    Ref<MeshRenderer> _renderer;
    std::shared_ptr<Material> _original;
    std::shared_ptr<Material> _clone;
    int _appliedIndex = -1;
};

}  // namespace platform
