/*
 * Registers the mesh component and, on the first `mesh()` call, puts a clone into `sharedMesh`, so
 * later readers of that field get the clone too.
 */
#include "platform/render/MeshFilter.h"

#include "platform/scene/Reflect.h"

namespace platform {

WY_REGISTER(MeshFilter)

void MeshFilter::Reflect(TypeBuilder<MeshFilter>& t) { t.Field("mesh", &MeshFilter::sharedMesh); }

Mesh* MeshFilter::mesh() {
    if (!sharedMesh) return nullptr;
    // Also true once another mesh has been assigned to `sharedMesh`; that one is then cloned in
    // turn.
    if (!hasPrivateMesh()) {
        _privateMesh = sharedMesh->Clone();
        sharedMesh = _privateMesh;
    }
    return _privateMesh.get();
}

}  // namespace platform
