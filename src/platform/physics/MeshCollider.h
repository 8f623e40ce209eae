#pragma once
// A collider shaped like a mesh: `sharedMesh`, or the object's MeshFilter mesh when that is unset.
// Convex: the mesh's convex hull. Otherwise the triangles themselves, for static colliders and
// kinematic bodies; on a dynamic body such a mesh is used as convex (with a warning, once).
// Assigning another mesh, or editing the mesh (which bumps its version), rebuilds the shape.
#include <memory>

#include "platform/physics/Collider.h"
#include "platform/render/Mesh.h"

namespace platform {

class MeshCollider : public Collider {
    WY_COMPONENT(MeshCollider, Collider)
public:
    static void Reflect(TypeBuilder<MeshCollider>& t);

    std::shared_ptr<Mesh> sharedMesh;
    bool convex = false;

    // The mesh it collides with: sharedMesh, else the MeshFilter's.
    std::shared_ptr<Mesh> mesh() const;

protected:
    void Describe(ShapeRequest& request) const override;
};

}  // namespace platform
