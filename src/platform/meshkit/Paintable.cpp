/*
 * Turns a raycast hit into a stamp on the paint texture of the struck material slot. Activation
 * sets up the object's cloners and paint textures; until a slot's texture exists, painting there
 * returns false. PaintAt derives the slot from the triangle's sub-mesh and the mark's size from
 * how that triangle is laid out in texture space, then passes both to Paint.
 */
#include "platform/meshkit/Paintable.h"

#include <algorithm>
#include <cmath>

#include "platform/meshkit/MaterialCloner.h"
#include "platform/meshkit/PaintBrush.h"
#include "platform/meshkit/PaintableTexture.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"

namespace platform {

WY_REGISTER(Paintable)

void Paintable::Reflect(TypeBuilder<Paintable>& t) { t.Field("activation", &Paintable::activation); }

// Awake and Start each act on their own activation value, so Manual matches neither and waits for
// a direct call.
void Paintable::Awake() {
    if (activation == PaintableActivation::OnAwake) Activate();
}

void Paintable::Start() {
    if (activation == PaintableActivation::OnStart) Activate();
}

// Sets the flag even when the object has no such components; it tells that activation ran, not
// that a texture exists.
void Paintable::Activate() {
    GameObject* go = gameObject();
    if (!go) return;
    for (MaterialCloner* cloner : go->GetComponents<MaterialCloner>()) cloner->Apply();
    for (PaintableTexture* texture : go->GetComponents<PaintableTexture>()) texture->Apply();
    _activated = true;
}

PaintableTexture* Paintable::GetPaintTexture(int slot) const {
    GameObject* go = gameObject();
    if (!go) return nullptr;
    // With two for one slot, the one the slot's material shows wins: marks must land where they are seen.
    MeshRenderer* renderer = GetComponent<MeshRenderer>();
    Material* shown = renderer ? renderer->GetMaterial(slot) : nullptr;
    PaintableTexture* first = nullptr;
    for (PaintableTexture* texture : go->GetComponents<PaintableTexture>()) {
        if (texture->slot != slot || !texture->texture()) continue;
        // Both the material and its picture are compared, because either may have been replaced
        // since the texture was set up. If no candidate is on show, the first one set up for the
        // slot is used.
        if (shown && texture->material() == shown && shown->mainTexture.get() == texture->texture()) return texture;
        if (!first) first = texture;
    }
    return first;
}

bool Paintable::Paint(const PaintBrush& brush, const Vector2& uv, int slot, const Vector2& extent) {
    PaintableTexture* texture = GetPaintTexture(slot);
    return texture && texture->Paint(brush, uv, extent);
}

bool Paintable::PaintAt(const PaintBrush& brush, const RaycastHit& hit) {
    // Hits without a triangle stop here, so the slot 0 that SlotOf returns for them is not painted
    // by mistake.
    if (!hit.collider || hit.collider->gameObject() != gameObject() || hit.triangleIndex < 0) return false;
    return Paint(brush, hit.textureCoord, SlotOf(hit), MarkExtent(hit, brush.size));
}

int Paintable::SlotOf(const RaycastHit& hit) const {
    if (hit.triangleIndex < 0) return 0;
    Mesh* mesh = nullptr;
    // Holds the collider's mesh for the whole method, as `mesh` is only a plain pointer into it.
    // That mesh is preferred over the drawn one because the hit's triangle index counts through
    // it.
    std::shared_ptr<Mesh> colliderMesh;
    if (auto* meshCollider = dynamic_cast<MeshCollider*>(hit.collider)) colliderMesh = meshCollider->mesh();
    mesh = colliderMesh.get();
    MeshRenderer* renderer = GetComponent<MeshRenderer>();
    if (!mesh && renderer) mesh = renderer->drawnMesh();
    if (!mesh) return 0;
    // Triangle indices run through every sub-mesh in order.
    int subMesh = 0;
    size_t first = 0;
    const size_t triangle = static_cast<size_t>(hit.triangleIndex);
    // With sub-meshes of 10 and 6 triangles, triangle 12 is past the first ten and below 16, so it
    // belongs to sub-mesh 1. An index beyond them all leaves sub-mesh 0.
    for (int s = 0; s < mesh->subMeshCount(); ++s) {
        size_t count = mesh->GetTriangles(s).size() / 3;
        if (triangle < first + count) {
            subMesh = s;
            break;
        }
        first += count;
    }
    if (renderer && !renderer->materials.empty()) subMesh = std::min(subMesh, static_cast<int>(renderer->materials.size()) - 1);
    return subMesh;
}

Vector2 Paintable::MarkExtent(const RaycastHit& hit, float size) {
    if (!(size > 0.0f) || !std::isfinite(size)) return Vector2::zero();
    // The stretch rule runs before the size limit. An extent of (0.9, 0.1) exceeds the ratio of 8
    // and becomes (0.1, 0.1); (0.5, 0.25) keeps its ratio and is scaled to (0.25, 0.125).
    auto finish = [](float eu, float ev) {
        if (std::max(eu, ev) > MAX_MARK_STRETCH * std::min(eu, ev)) eu = ev = std::min(eu, ev);
        const float largest = std::max(eu, ev);
        return largest > MAX_MARK_EXTENT ? Vector2(eu, ev) * (MAX_MARK_EXTENT / largest) : Vector2(eu, ev);
    };
    if (!hit.collider) return finish(size, size);
    const ColliderShape& shape = hit.collider->shape();
    const std::vector<Vector3>& vertices = shape.sourceVertices();
    const std::vector<int>& triangles = shape.sourceTriangles();
    // Without a triangle the index is set to the end of the list, so the range check below fails
    // and the bounds are used.
    const size_t i = hit.triangleIndex >= 0 ? static_cast<size_t>(hit.triangleIndex) * 3 : triangles.size();
    if (shape.isMesh() && i + 2 < triangles.size() && shape.meshUv.size() == vertices.size()) {
        int a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        int n = static_cast<int>(vertices.size());
        if (a >= 0 && b >= 0 && c >= 0 && a < n && b < n && c < n) {
            // The triangle's position as a function of its texture coordinate: p = p0 + du·Pu + dv·Pv.
            // |Pu| and |Pv| are metres per unit of u and v (the shape's points are already scaled).
            const Vector3 e1 = vertices[static_cast<size_t>(b)] - vertices[static_cast<size_t>(a)];
            const Vector3 e2 = vertices[static_cast<size_t>(c)] - vertices[static_cast<size_t>(a)];
            const Vector2 d1 = shape.meshUv[static_cast<size_t>(b)] - shape.meshUv[static_cast<size_t>(a)];
            const Vector2 d2 = shape.meshUv[static_cast<size_t>(c)] - shape.meshUv[static_cast<size_t>(a)];
            // Twice the triangle's signed area in texture space. Near zero the three coordinates
            // lie on a line and the mapping cannot be inverted.
            const float det = d1.x * d2.y - d2.x * d1.y;
            if (std::abs(det) > 1e-12f) {
                // Edges of 2 m along u and 1 m along v, each spanning 0.5 of the texture, give det
                // 0.25, perU 4 and perV 2. A 0.2 m mark is then 0.05 wide and 0.1 high.
                const float perU = ((e1 * d2.y - e2 * d1.y) / det).magnitude();
                const float perV = ((e2 * d1.x - e1 * d2.x) / det).magnitude();
                if (perU > 1e-6f && perV > 1e-6f && std::isfinite(perU) && std::isfinite(perV))
                    return finish(size / perU, size / perV);
            }
        }
    }
    // No usable triangle: take the texture as spanning the collider's largest side.
    const Vector3 extent = hit.collider->bounds().size();
    // A 0.1 m mark on a collider 2 m long takes 0.05 of the texture both ways. A flat or unbounded
    // collider leaves the size itself as the extent.
    const float side = std::max({extent.x, extent.y, extent.z});
    return side > 1e-6f && std::isfinite(side) ? finish(size / side, size / side) : finish(size, size);
}

}  // namespace platform
