#include "destruction/DeflatedTire.h"

#include "destruction/CustomCarValue.h"
#include "kit/AdsManager.h"
#include "kit/QXManager.h"
#include "platform/debug/Log.h"
#include "platform/math/Mathf.h"
#include "platform/physics/MeshCollider.h"
#include "platform/render/MeshFilter.h"
#include "platform/scene/Reflect.h"
#include "platform/time/Time.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(DeflatedTire)

namespace {
// Euler angles read back through a quaternion carry rounding noise: 180 may come back as 179.99998.
constexpr float UPSIDE_DOWN_TOLERANCE = 0.01f;
}  // namespace

void DeflatedTire::Awake() {
    if (!_limitSet) {
        CustomCarValue* custom = GetComponentInParent<CustomCarValue>();
        _defalte_limite = custom && custom->useOverWriteUnflateTireValue ? custom->overWriteUnflateTireValue : DEFLATE_LIMITE;
    }

    MeshFilter* filter = GetComponent<MeshFilter>();
    _meshFilter = filter;
    std::shared_ptr<Mesh> shared = filter ? filter->sharedMesh : nullptr;
    if (filter && filter->mesh()) {
        _mesh = filter->sharedMesh;  // the private copy mesh() has just made (or made before)
        // A collider that named the drawn mesh itself would keep colliding with the round tyre:
        // it follows the flattened copy, so shots land where the tyre is drawn.
        for (MeshCollider* collider : gameObject()->GetComponents<MeshCollider>())
            if (collider->sharedMesh && collider->sharedMesh == shared) collider->sharedMesh = _mesh;
        _change = true;
    } else {
        Debug::LogWarning("DeflatedTire on \"" + gameObject()->name + "\": no mesh to flatten");
    }

    // The flat side must face the ground whatever the wheel's roll.
    Vector3 euler = transform()->localEulerAngles();
    euler.x = 0.0f;
    transform()->SetLocalEulerAngles(euler);
    _reverse = Mathf::Abs(Mathf::DeltaAngle(euler.z, 180.0f)) < UPSIDE_DOWN_TOLERANCE;
}

void DeflatedTire::SetDeflateValue(float value) {
    _defalte_limite = value;
    _limitSet = true;
}

void DeflatedTire::Update() {
    if (!_change) return;
    Mosskit::QXManager* kit = qxManager();
    if (kit && kit->adsManager && kit->adsManager->IsInterstitialOrRewardedVisible()) return;
    FlattenPass(Time::deltaTime());
}

bool DeflatedTire::FlattenPass(float deltaTime) {
    _change = false;
    Mesh* mesh = _mesh.get();
    if (!mesh) return false;
    const float target = (_reverse ? -_defalte_limite : _defalte_limite) * transform()->localScale().x;
    const float step = deltaTime * DEFLATE_SPEED;
    bool moved = false;
    for (Vector3& v : mesh->vertices) {
        if (_reverse ? !(v.y > target) : !(v.y < target)) continue;
        const Vector3 flat(v.x, target, v.z);
        if (v == flat) continue;
        _change = true;
        // A stopped clock moves nothing: the tyre waits without rewriting its mesh.
        if (step <= 0.0f) continue;
        v = Vector3::MoveTowards(v, flat, step);
        moved = true;
    }
    if (moved) {
        mesh->RecalculateNormals();
        mesh->RecalculateBounds();
        mesh->MarkModified();
    }
    return moved;
}

}  // namespace Tavrin
