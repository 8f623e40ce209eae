/*
 * Answers what a renderer draws: the material for a sub-mesh, the mesh, and the box it fills in
 * the world. The mesh is looked up through the object's MeshFilter on each call, so a swapped mesh
 * shows at once. `material()` alone changes state, by writing its private copy into the first
 * material slot.
 */
#include "platform/render/MeshRenderer.h"

#include <cmath>

#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/scene/DeferredAssets.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Transform.h"

namespace platform {

WY_REGISTER(MeshRenderer)

void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>& t) {
    t.Field("materials", &MeshRenderer::materials)
        .Field("castShadows", &MeshRenderer::castShadows)
        .Field("receiveShadows", &MeshRenderer::receiveShadows);
}

Material* MeshRenderer::GetMaterial(int subMesh) const {
    if (materials.empty()) return nullptr;
    size_t i = subMesh < 0 ? 0 : static_cast<size_t>(subMesh);
    // With two materials, sub-mesh 5 gets index 1.
    if (i >= materials.size()) i = materials.size() - 1;
    return materials[i].get();
}

Material* MeshRenderer::material() {
    if (_privateMaterial && !materials.empty() && materials[0] == _privateMaterial) return _privateMaterial.get();
    // An empty list or null first slot gets a new Material instead of a clone. Replacing
    // materials[0] later fails the check above, so the replacement is cloned.
    _privateMaterial = materials.empty() || !materials[0] ? std::make_shared<Material>() : materials[0]->Clone();
    if (materials.empty())
        materials.push_back(_privateMaterial);
    else
        materials[0] = _privateMaterial;
    return _privateMaterial.get();
}

Mesh* MeshRenderer::drawnMesh() const {
    MeshFilter* filter = GetComponent<MeshFilter>();
    if (!filter) return nullptr;
    if (!filter->sharedMesh) DeferredAssets::ReportReadBeforeLoad(*filter, "mesh");
    return filter->sharedMesh.get();
}

Bounds MeshRenderer::bounds() const {
    Mesh* mesh = drawnMesh();
    const Matrix4x4& m = transform()->localToWorldMatrix();
    // Without a mesh the box is a zero-size one at the object's position.
    if (!mesh) return Bounds(m.GetPosition(), Vector3::zero());
    const Bounds& local = mesh->bounds();
    Vector3 c = m.MultiplyPoint3x4(local.center), e = local.extents;
    // Absolute matrix entries give the half size of the axis-aligned box around the turned one:
    // extents (1, 1, 1) turned 45° about Y reach 0.707 + 0.707 = 1.414 on X. Bounds takes the full
    // size, hence the doubling.
    Vector3 ext(std::abs(m(0, 0)) * e.x + std::abs(m(0, 1)) * e.y + std::abs(m(0, 2)) * e.z,
        std::abs(m(1, 0)) * e.x + std::abs(m(1, 1)) * e.y + std::abs(m(1, 2)) * e.z,
        std::abs(m(2, 0)) * e.x + std::abs(m(2, 1)) * e.y + std::abs(m(2, 2)) * e.z);
    return Bounds(c, ext * 2.0f);
}

}  // namespace platform
