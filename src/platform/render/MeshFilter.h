#pragma once
// Holds the mesh an object is drawn with (and, by default, collides with). `sharedMesh` may be used
// by many objects; `mesh()` gives this object its own copy on first use, so vertex writes through
// it change this object alone.
#include <memory>

#include "platform/render/Mesh.h"
#include "platform/scene/Component.h"

namespace platform {

class MeshFilter : public Component {
    WY_COMPONENT(MeshFilter, Component)
public:
    static void Reflect(TypeBuilder<MeshFilter>& t);

    std::shared_ptr<Mesh> sharedMesh;
    // This object's private copy of the shared mesh, made on first call.
    Mesh* mesh();
    bool hasPrivateMesh() const { return _privateMesh && sharedMesh == _privateMesh; }

private:
    std::shared_ptr<Mesh> _privateMesh;
};

}  // namespace platform
