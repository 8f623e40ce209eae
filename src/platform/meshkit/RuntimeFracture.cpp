#include "platform/meshkit/RuntimeFracture.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/debug/Log.h"
#include "platform/math/Random.h"
#include "platform/meshkit/FractureListener.h"
#include "platform/meshkit/MeshFracture.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"

namespace platform {

WY_REGISTER(RuntimeFracture)

void RuntimeFracture::Reflect(TypeBuilder<RuntimeFracture>& t) {
    t.Field("insideMaterial", &RuntimeFracture::insideMaterial)
        .Field("fractureTemplate", &RuntimeFracture::fractureTemplate)
        .Field("piecesParent", &RuntimeFracture::piecesParent)
        .Field("pieceCount", &RuntimeFracture::pieceCount)
        .Field("generations", &RuntimeFracture::generations)
        .Field("fractureRadius", &RuntimeFracture::fractureRadius)
        .Field("iterations", &RuntimeFracture::iterations)
        .Field("distributeMass", &RuntimeFracture::distributeMass)
        .Field("deferred", &RuntimeFracture::deferred)
        .Field("generation", &RuntimeFracture::generation);
}

namespace {
bool NearIdentity(const Matrix4x4& m) {
    Matrix4x4 id = Matrix4x4::identity();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(m(r, c) - id(r, c)) > 1e-6f) return false;
    return true;
}
}  // namespace

bool RuntimeFracture::Fracture(const Vector3& localPoint) { return Request(&localPoint); }

bool RuntimeFracture::Fracture() { return Request(nullptr); }

bool RuntimeFracture::Request(const Vector3* localPoint) {
    GameObject* object = gameObject();
    if (!object || IsDestroyed()) return false;
    if (_fractured || _pending) {
        Debug::LogWarning("RuntimeFracture: " + object->name + " is already fractured");
        return false;
    }
    if (!deferred) return Build(localPoint);
    _pending = true;
    _pendingHasPoint = localPoint != nullptr;
    _pendingPoint = localPoint ? *localPoint : Vector3::zero();
    return true;
}

void RuntimeFracture::Update() {
    if (!_pending) return;
    _pending = false;
    Build(_pendingHasPoint ? &_pendingPoint : nullptr);
}

bool RuntimeFracture::Build(const Vector3* localPoint) {
    GameObject* object = gameObject();
    MeshFilter* filter = GetComponent<MeshFilter>();
    const Mesh* source = filter ? filter->sharedMesh.get() : nullptr;
    if (!source) {
        Debug::LogError("RuntimeFracture: " + object->name + " has no mesh to fracture");
        return false;
    }
    MeshFracture::Settings settings;
    settings.pieces = pieceCount;
    settings.iterations = std::max(0, iterations);
    settings.radius = std::max(0.0f, fractureRadius);
    std::vector<MeshFracture::Piece> made;
    std::string error;
    if (!MeshFracture::Split(*source, settings, localPoint, Random::generator(), made, error)) {
        Debug::LogError("RuntimeFracture: the mesh of " + object->name + " " + error + "; it stays whole");
        return false;
    }

    // Pieces are built in the object's local space and carried into their parent's.
    Transform* parent = piecesParent ? piecesParent->transform() : nullptr;
    const Matrix4x4 toParent =
        parent ? parent->worldToLocalMatrix() * transform()->localToWorldMatrix() : transform()->localToWorldMatrix();
    const bool identity = NearIdentity(toParent);
    const Matrix4x4 normalMatrix = toParent.inverse().transpose();
    const bool mirrored = toParent.determinant() < 0.0f;

    MeshRenderer* renderer = GetComponent<MeshRenderer>();
    std::shared_ptr<Material> face = renderer && !renderer->materials.empty() ? renderer->materials[0] : nullptr;
    std::shared_ptr<Material> inside = insideMaterial ? insideMaterial : face;
    Rigidbody* body = GetComponent<Rigidbody>();
    float totalArea = 0.0f;
    for (const MeshFracture::Piece& piece : made) totalArea += piece.area;

    GameObject* pieceTemplate = fractureTemplate.get();
    const std::string baseName = pieceTemplate ? pieceTemplate->name : object->name + " piece";
    _pieces.clear();
    for (size_t i = 0; i < made.size(); ++i) {
        MeshFracture::Piece& piece = made[i];
        GameObject* copy = pieceTemplate ? Object::Instantiate(pieceTemplate, parent) : GameObject::Create(baseName, parent);
        if (!copy) continue;
        copy->name = baseName + " " + std::to_string(i);
        Mesh& mesh = *piece.mesh;
        if (!identity) {
            for (Vector3& v : mesh.vertices) v = toParent.MultiplyVector(v);
            for (Vector3& n : mesh.normals) n = normalMatrix.MultiplyVector(n).normalized();
            if (mirrored)
                for (int s = 0; s < mesh.subMeshCount(); ++s) {
                    std::vector<int> t = mesh.GetTriangles(s);
                    for (size_t k = 0; k + 2 < t.size(); k += 3) std::swap(t[k + 1], t[k + 2]);
                    mesh.SetTriangles(std::move(t), s);
                }
            mesh.RecalculateBounds();
        }
        Transform* t = copy->transform();
        t->SetLocalPosition(toParent.MultiplyPoint3x4(piece.center));
        t->SetLocalRotation(Quaternion::identity());
        t->SetLocalScale(Vector3::one());

        MeshFilter* pieceFilter = copy->GetComponent<MeshFilter>();
        if (!pieceFilter) pieceFilter = copy->AddComponent<MeshFilter>();
        pieceFilter->sharedMesh = piece.mesh;
        MeshRenderer* pieceRenderer = copy->GetComponent<MeshRenderer>();
        if (!pieceRenderer) pieceRenderer = copy->AddComponent<MeshRenderer>();
        pieceRenderer->materials = {face, inside};
        if (renderer) {
            pieceRenderer->castShadows = renderer->castShadows;
            pieceRenderer->receiveShadows = renderer->receiveShadows;
        }

        if (distributeMass && body) {
            Rigidbody* pieceBody = copy->GetComponent<Rigidbody>();
            if (!pieceBody) pieceBody = copy->AddComponent<Rigidbody>();
            pieceBody->mass = totalArea > 0.0f ? body->mass * piece.area / totalArea : body->mass;
        }
        if (generation + 1 < generations) {
            RuntimeFracture* next = copy->GetComponent<RuntimeFracture>();
            if (!next) next = copy->AddComponent<RuntimeFracture>();
            next->insideMaterial = insideMaterial;
            next->fractureTemplate = fractureTemplate;
            next->piecesParent = piecesParent;
            next->pieceCount = pieceCount;
            next->generations = generations;
            next->fractureRadius = fractureRadius;
            next->iterations = iterations;
            next->distributeMass = distributeMass;
            next->deferred = deferred;
            next->generation = generation + 1;
        }
        _pieces.emplace_back(copy);
    }
    _fractured = true;

    Ref<GameObject> self = object;
    object->SetActive(false);
    if (self) Notify(self.get());
    return true;
}

void RuntimeFracture::Notify(GameObject* fractured) const {
    // Gathered first: a listener may move objects about (a pane leaves the car once it falls).
    std::vector<Ref<Component>> listeners;
    auto gather = [&listeners](const GameObject* o) {
        for (const auto& c : o->components()) {
            if (c->IsDestroyed() || !dynamic_cast<FractureListener*>(c.get())) continue;
            if (std::find(listeners.begin(), listeners.end(), Ref<Component>(c.get())) == listeners.end())
                listeners.emplace_back(c.get());
        }
    };
    gather(fractured);
    for (Transform* t = piecesParent ? piecesParent->transform() : nullptr; t; t = t->parent()) gather(t->gameObject());
    for (const Ref<Component>& ref : listeners)
        if (Component* c = ref.get()) dynamic_cast<FractureListener*>(c)->OnFracture(fractured);
}

}  // namespace platform
