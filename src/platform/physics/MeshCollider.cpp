/*
 * Picks the mesh a collider collides with, falling back to the object's MeshFilter, and puts it,
 * its version and the hull-or-triangles choice into the shape request.
 */
#include "platform/physics/MeshCollider.h"

#include "platform/render/MeshFilter.h"
#include "platform/scene/DeferredAssets.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"

namespace platform {

WY_REGISTER(MeshCollider)

void MeshCollider::Reflect(TypeBuilder<MeshCollider>& t) {
    t.Field("sharedMesh", &MeshCollider::sharedMesh).Field("convex", &MeshCollider::convex);
}

std::shared_ptr<Mesh> MeshCollider::mesh() const {
    if (sharedMesh) return sharedMesh;
    // Runs whenever sharedMesh is unset, even if the fallback below then supplies a mesh.
    DeferredAssets::ReportReadBeforeLoad(*this, "sharedMesh");
    auto* filter = GetComponent<MeshFilter>();
    if (!filter) return nullptr;
    if (!filter->sharedMesh) DeferredAssets::ReportReadBeforeLoad(*filter, "mesh");
    return filter->sharedMesh;
}

void MeshCollider::Describe(ShapeRequest& request) const {
    request.kind = convex ? ShapeKind::ConvexMesh : ShapeKind::TriangleMesh;
    request.mesh = mesh();
    // With no mesh the version is 0, and the null pointer is not followed.
    request.meshVersion = request.mesh ? request.mesh->version() : 0;
}

}  // namespace platform
