#pragma once
// Draws its object's MeshFilter mesh with one material per sub-mesh (the last one repeats when
// there are fewer materials than sub-meshes; none draws plain white).
#include <memory>
#include <vector>

#include "platform/math/Bounds.h"
#include "platform/render/Material.h"
#include "platform/scene/Behaviour.h"

namespace platform {

class Mesh;

class MeshRenderer : public Behaviour {
    WY_COMPONENT(MeshRenderer, Behaviour)
public:
    static void Reflect(TypeBuilder<MeshRenderer>& t);

    std::vector<std::shared_ptr<Material>> materials;
    bool castShadows = true;
    bool receiveShadows = true;

    // The material a sub-mesh draws with (null when there are none).
    Material* GetMaterial(int subMesh) const;
    // This renderer's own copy of its first material, made on first call, so tinting it changes this
    // object alone (like MeshFilter::mesh()).
    Material* material();
    // The mesh drawn: the MeshFilter's current mesh, or null.
    Mesh* drawnMesh() const;
    // World-space box around the drawn mesh.
    Bounds bounds() const;

private:
    std::shared_ptr<Material> _privateMaterial;
};

}  // namespace platform
