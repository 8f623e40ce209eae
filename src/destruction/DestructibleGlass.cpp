#include "destruction/DestructibleGlass.h"

#include <string>
#include <vector>

#include "core/Game.h"
#include "destruction/WindowPatch.h"
#include "kit/QXManager.h"
#include "kit/SoundManager.h"
#include "platform/debug/Trace.h"
#include "platform/math/Random.h"
#include "platform/meshkit/RuntimeFracture.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(DestructibleGlass)

std::shared_ptr<Material> DestructibleGlass::GLASS_INSIDE_MATERIAL;
Ref<GameObject> DestructibleGlass::GLASS_FRACTURE_PIECE;

void DestructibleGlass::Reflect(TypeBuilder<DestructibleGlass>& t) {
    t.Method("EnableHardCore", &DestructibleGlass::EnableHardCore);
}

void DestructibleGlass::Awake() { Init(); }

void DestructibleGlass::Init() {
    GameObject* pane = gameObject();
    if (!pane) return;
    // A pane always has its own body and fracture component.
    Rigidbody* body = GetComponent<Rigidbody>();
    if (!body) body = pane->AddComponent<Rigidbody>();
    RuntimeFracture* fracture = GetComponent<RuntimeFracture>();
    if (!fracture) fracture = pane->AddComponent<RuntimeFracture>();

    DestructibleElement::Init();

    // Set up again, the pane keeps the parent it has.
    if (!_fraturedParent) {
        GameObject* parent = AddSceneObject(pane->name + " Fratured", transform());
        parent->transform()->SetLocalPosition(Vector3::zero());
        parent->transform()->SetLocalScale(Vector3::one());
        _fraturedParent = parent;
    }

    MeshCollider* collider = GetComponent<MeshCollider>();
    if (!collider) collider = pane->AddComponent<MeshCollider>();
    collider->convex = false;
    _mc = collider;
    body->isKinematic = true;
    body->useGravity = false;
    _rb = body;

    const Type type = GetElementType();
    fracture->insideMaterial = GLASS_INSIDE_MATERIAL;
    fracture->fractureTemplate = GLASS_FRACTURE_PIECE;
    fracture->piecesParent = _fraturedParent;
    fracture->pieceCount = type == Type::SideGlass ? SIDE_GLASS_PIECES : PIECES;
    fracture->generations = 1;
    fracture->fractureRadius = 0.0f;
    fracture->iterations = type == Type::SmallGlass ? SMALL_GLASS_ITERATIONS : ITERATIONS;
    fracture->distributeMass = false;
    _rFracturedGeometry = fracture;

    _break = false;
}

int DestructibleGlass::ImpactPoint(int damage) {
    int taken = HelthPointsCalculation(damage, false);
    if (_fratured)
        CheckGlassFall();
    else
        RequestFracture(nullptr);
    return taken;
}

int DestructibleGlass::ImpactPoint(
    int damage, const Vector3& impactPoint, const Vector3& /*relativeVelocity*/, bool dontAplyAction) {
    // The pane's own special destruction is not spared by the flag: a pane whose health runs out cracks.
    int taken = HelthPointsCalculation(damage, false);
    if (dontAplyAction) return taken;
    if (_fratured) {
        CheckGlassFall();
    } else {
        Vector3 local = transform()->InverseTransformPoint(impactPoint);
        RequestFracture(&local);
    }
    PlaySound("GlassHit");
    return taken;
}

void DestructibleGlass::RequestFracture(const Vector3* localPoint) {
    _fratured = true;
    RuntimeFracture* fracture = _rFracturedGeometry.get();
    if (!fracture) {
        ReportMissing(gameObject(), "RuntimeFracture");
        return;
    }
    if (localPoint)
        fracture->Fracture(*localPoint);
    else
        fracture->Fracture();
}

std::vector<WindowPatch*> DestructibleGlass::GetPatches() const {
    GameObject* parent = _fraturedParent.get();
    // Inactive ones count: the kit reports the pieces while the pane (and so they) are switched off.
    return parent ? parent->GetComponentsInChildren<WindowPatch>(true) : std::vector<WindowPatch*>{};
}

void DestructibleGlass::OnFracture(GameObject* fractured) {
    if (fractured != gameObject()) return;
    _break = false;
    _nbFratures = static_cast<int>(GetPatches().size());
    Trace::Event("glass_cracked", {{"pane", gameObject()->name}, {"pieces", _nbFratures}});
    if (_healthPoints <= 0) {
        CheckGlassFall();
    } else {
        if (MeshRenderer* renderer = GetComponent<MeshRenderer>()) renderer->SetEnabled(false);
        DecalPatch();
    }
    fractured->transform()->SetLocalScale(Vector3::one());
}

void DestructibleGlass::OnDisable() {
    // Only the kit switching the cracked pane itself off; a car put away with its panes is left alone.
    if (!_fratured || !gameObject() || gameObject()->activeSelf()) return;
    Invoke("EnableHardCore", 0.0f);
}

void DestructibleGlass::EnableHardCore() {
    GameObject* pane = gameObject();
    if (!pane) return;
    if (MeshRenderer* renderer = GetComponent<MeshRenderer>()) renderer->SetEnabled(false);
    Collider* collider = _mc.get();
    if (!collider) collider = GetComponent<Collider>();
    if (collider) Object::Destroy(collider);
    pane->SetActive(true);
}

void DestructibleGlass::CheckGlassFall() {
    if (_break || _healthPoints > 0) {
        PatchFall();
        return;
    }
    std::vector<Ref<WindowPatch>> patches;
    for (WindowPatch* patch : GetPatches()) patches.emplace_back(patch);
    int ejected = 0;
    for (const Ref<WindowPatch>& patch : patches)
        if (patch) {
            patch->Eject();
            ++ejected;
        }
    for (Transform* child : transform()->children()) child->SetLocalScale(Vector3::one());
    // A pane whose mesh could not be split (the kit has said why) must not stay hanging where the car was.
    RuntimeFracture* fracture = _rFracturedGeometry.get();
    if (!fracture || (!fracture->fractured() && !fracture->pending())) {
        if (MeshRenderer* renderer = GetComponent<MeshRenderer>()) renderer->SetEnabled(false);
        if (Collider* collider = GetComponent<Collider>()) collider->SetEnabled(false);
    }
    if (Game::AbHeadlight())
        for (Light* light : GetComponentsInChildren<Light>(true)) light->SetEnabled(false);
    if (Game* controller = game())
        if (Transform* trash = controller->trash.get()) transform()->SetParent(trash, true);
    _break = true;
    Trace::Event("glass_fallen", {{"pane", gameObject()->name}, {"ejected", ejected}});
    PlaySound("GlassBreak");
}

void DestructibleGlass::PatchFall() {
    std::vector<WindowPatch*> patches = GetPatches();
    const int n = static_cast<int>(patches.size());
    // Integer division, as the rule has always been: any pane with a piece left sheds one.
    if (_nbFratures >= 1 && _nbFratures / 50 < n) patches[static_cast<size_t>(Random::Range(0, n))]->Eject();
}

void DestructibleGlass::DecalPatch() {
    if (_break || _healthPoints <= 0) return;
    DestructiblePartData* data = destructiblePartData();
    for (WindowPatch* patch : GetPatches()) patch->Decal(data);
}

void DestructibleGlass::PlaySound(const std::string& name) {
    // Drawn whether or not the kit is there, so the game's random stream does not depend on it.
    const float pitch = Random::Range(0.9f, 1.1f);
    Mosskit::QXManager* kit = Mosskit::QXManager::instance.get();
    Mosskit::SoundManager* sound = kit ? kit->soundManager.get() : nullptr;
    if (sound) sound->PlayEffect(name, 1.0f, pitch, std::to_string(GetInstanceID()), SOUND_INTERVAL);
}

}  // namespace Tavrin
