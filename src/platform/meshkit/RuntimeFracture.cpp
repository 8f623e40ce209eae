/*
 * Breaks an object's mesh into separate piece objects, then switches the whole one off and tells
 * the listeners. A request is built at once or, when deferred, kept until the next Update; either
 * way Build does the work. The mesh is split in the object's local space, and each piece is
 * carried into the space of the pieces' parent, with rotation and scale baked into its vertices.
 * Pieces that may break again get this component with the same settings and a higher generation.
 */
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
// An absolute tolerance on each element, so that rounding in the matrix product does not force a
// needless pass over every vertex.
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

// Refuses a second request while one waits or after a success. A failed Build sets neither flag,
// so the object may be tried again. With `deferred`, true means only that the request was taken;
// the split can still fail later.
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
    // The point is copied because the pointer leads to the caller's argument, which may be gone by
    // the next Update.
    _pendingPoint = localPoint ? *localPoint : Vector3::zero();
    return true;
}

void RuntimeFracture::Update() {
    if (!_pending) return;
    // Cleared before building, so a mesh that cannot be split is reported once and not on every
    // frame.
    _pending = false;
    Build(_pendingHasPoint ? &_pendingPoint : nullptr);
}

namespace {
// The fractured object's local space carried into the pieces' parent's.
struct PieceSpace {
    Transform* parent = nullptr;
    Matrix4x4 toParent;
    Matrix4x4 normalMatrix;
    bool identity = false;
    bool mirrored = false;  // a negative scale: the triangles turn round too
};

PieceSpace SpaceOf(Transform* object, Transform* parent) {
    PieceSpace space;
    space.parent = parent;
    // Without a parent the pieces stand at the top of the scene, so their parent's space is the
    // world.
    space.toParent = parent ? parent->worldToLocalMatrix() * object->localToWorldMatrix() : object->localToWorldMatrix();
    space.identity = NearIdentity(space.toParent);
    // The inverse transpose keeps normals upright on the surface under uneven scale: stretching x
    // by 2 turns the normal (1, 1, 0) into (0.5, 1, 0) before it is normalized.
    space.normalMatrix = space.toParent.inverse().transpose();
    space.mirrored = space.toParent.determinant() < 0.0f;
    return space;
}

void IntoParentSpace(Mesh& mesh, const PieceSpace& space) {
    if (space.identity) return;
    // The vertices are offsets from the piece's centre, so they take rotation and scale but no
    // translation; Build applies that to the centre when it places the piece.
    for (Vector3& v : mesh.vertices) v = space.toParent.MultiplyVector(v);
    for (Vector3& n : mesh.normals) n = space.normalMatrix.MultiplyVector(n).normalized();
    if (space.mirrored)
        for (int s = 0; s < mesh.subMeshCount(); ++s) {
            std::vector<int> t = mesh.GetTriangles(s);
            // Swapping two corners reverses the winding, (0, 1, 2) to (0, 2, 1). A mirroring
            // matrix would otherwise leave the faces pointing inwards.
            for (size_t k = 0; k + 2 < t.size(); k += 3) std::swap(t[k + 1], t[k + 2]);
            mesh.SetTriangles(std::move(t), s);
        }
    mesh.RecalculateBounds();
}

// The piece's mesh and its two materials (the face's, the inside's); shadows as the whole pane had them.
void DressPiece(GameObject* copy, const MeshFracture::Piece& piece, const MeshRenderer* renderer,
    const std::shared_ptr<Material>& face, const std::shared_ptr<Material>& inside) {
    // A piece made from a template may already have these components, so they are looked up before
    // being added. The mesh and materials replace whatever the template had.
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
}

// A piece that may break again carries the settings on, one generation further.
void PassOn(const RuntimeFracture& from, GameObject* copy) {
    // A component that came with the template is reused, and its settings are overwritten by the
    // fractured object's. A new setting has to be copied here too, or later generations fall back
    // to its default.
    RuntimeFracture* next = copy->GetComponent<RuntimeFracture>();
    if (!next) next = copy->AddComponent<RuntimeFracture>();
    next->insideMaterial = from.insideMaterial;
    next->fractureTemplate = from.fractureTemplate;
    next->piecesParent = from.piecesParent;
    next->pieceCount = from.pieceCount;
    next->generations = from.generations;
    next->fractureRadius = from.fractureRadius;
    next->iterations = from.iterations;
    next->distributeMass = from.distributeMass;
    next->deferred = from.deferred;
    next->generation = from.generation + 1;
}
// The object's mesh split into pieces in its local space; false (logged) when it has none or it cannot be split.
bool SplitMesh(const RuntimeFracture& owner, const Vector3* localPoint, std::vector<MeshFracture::Piece>& made) {
    GameObject* object = owner.gameObject();
    MeshFilter* filter = owner.GetComponent<MeshFilter>();
    const Mesh* source = filter ? filter->sharedMesh.get() : nullptr;
    if (!source) {
        Debug::LogError("RuntimeFracture: " + object->name + " has no mesh to fracture");
        return false;
    }
    MeshFracture::Settings settings;
    settings.pieces = owner.pieceCount;
    // Negative iterations and radius are raised to 0; the piece count goes through as it is.
    settings.iterations = std::max(0, owner.iterations);
    settings.radius = std::max(0.0f, owner.fractureRadius);
    std::string error;
    // The error text is worded to continue the sentence after the object's name.
    if (!MeshFracture::Split(*source, settings, localPoint, Random::generator(), made, error)) {
        Debug::LogError("RuntimeFracture: the mesh of " + object->name + " " + error + "; it stays whole");
        return false;
    }
    return true;
}
}  // namespace

// Splitting comes first because it is the step that can fail: up to then nothing in the scene has
// changed and the object stays whole.
bool RuntimeFracture::Build(const Vector3* localPoint) {
    std::vector<MeshFracture::Piece> made;
    if (!SplitMesh(*this, localPoint, made)) return false;
    GameObject* object = gameObject();
    // Pieces are built in the object's local space and carried into their parent's.
    const PieceSpace space = SpaceOf(transform(), piecesParent ? piecesParent->transform() : nullptr);
    MeshRenderer* renderer = GetComponent<MeshRenderer>();
    std::shared_ptr<Material> face = renderer && !renderer->materials.empty() ? renderer->materials[0] : nullptr;
    // Without an inside material the cut faces wear the outer one.
    std::shared_ptr<Material> inside = insideMaterial ? insideMaterial : face;
    Rigidbody* body = GetComponent<Rigidbody>();
    float totalArea = 0.0f;
    // Summed over all pieces before any is created, since each piece's mass is its share of this
    // total.
    for (const MeshFracture::Piece& piece : made) totalArea += piece.area;

    GameObject* pieceTemplate = fractureTemplate.get();
    const std::string baseName = pieceTemplate ? pieceTemplate->name : object->name + " piece";
    _pieces.clear();
    for (size_t i = 0; i < made.size(); ++i) {
        MeshFracture::Piece& piece = made[i];
        GameObject* copy =
            pieceTemplate ? Object::Instantiate(pieceTemplate, space.parent) : GameObject::Create(baseName, space.parent);
        if (!copy) continue;
        copy->name = baseName + " " + std::to_string(i);
        IntoParentSpace(*piece.mesh, space);
        Transform* t = copy->transform();
        // The centre takes the full matrix, translation included. Rotation and scale are already
        // in the vertices, so the transform below must stay neutral or they would apply twice.
        t->SetLocalPosition(space.toParent.MultiplyPoint3x4(piece.center));
        t->SetLocalRotation(Quaternion::identity());
        t->SetLocalScale(Vector3::one());
        DressPiece(copy, piece, renderer, face, inside);
        if (distributeMass && body) {
            Rigidbody* pieceBody = copy->GetComponent<Rigidbody>();
            if (!pieceBody) pieceBody = copy->AddComponent<Rigidbody>();
            // A body of 12 kg and a piece with 1 of 4 units of area give 3 kg. The test keeps a
            // total area of zero from dividing.
            pieceBody->mass = totalArea > 0.0f ? body->mass * piece.area / totalArea : body->mass;
        }
        // With generations at 2, the whole object is generation 0 and passes the component on; its
        // pieces are generation 1, and 2 < 2 fails, so theirs do not get it from here.
        if (generation + 1 < generations) PassOn(*this, copy);
        _pieces.emplace_back(copy);
    }
    // Set before the object is switched off and listeners run, so that a listener asking for
    // another fracture is refused.
    _fractured = true;

    // Deactivation can run other code, so the object is held through a Ref and checked again
    // before the listeners are told.
    Ref<GameObject> self = object;
    object->SetActive(false);
    if (self) Notify(self.get());
    return true;
}

// Tells the listeners on the object itself, then those on the pieces' parent and its ancestors.
// Without a pieces' parent only the object's own are told.
void RuntimeFracture::Notify(GameObject* fractured) const {
    // Gathered first: a listener may move objects about (a pane leaves the car once it falls).
    std::vector<Ref<Component>> listeners;
    auto gather = [&listeners](const GameObject* o) {
        for (const auto& c : o->components()) {
            if (c->IsDestroyed() || !dynamic_cast<FractureListener*>(c.get())) continue;
            // The object may itself be on the parent's chain, and its listeners must not be called
            // twice.
            if (std::find(listeners.begin(), listeners.end(), Ref<Component>(c.get())) == listeners.end())
                listeners.emplace_back(c.get());
        }
    };
    gather(fractured);
    for (Transform* t = piecesParent ? piecesParent->transform() : nullptr; t; t = t->parent()) gather(t->gameObject());
    // An earlier listener may have destroyed a later one, so each reference is checked just before
    // its call. The cast needs no check, as only listeners were gathered.
    for (const Ref<Component>& ref : listeners)
        if (Component* c = ref.get()) dynamic_cast<FractureListener*>(c)->OnFracture(fractured);
}

}  // namespace platform
