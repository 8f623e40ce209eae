#pragma once
// Breaks its object's mesh into pieces at run time (MeshFracture): each piece is a copy of
// `fractureTemplate` (or a bare object when there is none) under `piecesParent` (the scene's root
// when none), given the piece's mesh, the object's face material and `insideMaterial` on the cut
// sides, and placed so that the pieces sit exactly where the object was. The object is then
// deactivated and every FractureListener on it, and on the pieces' parent and its parents, is told.
//
// An object is fractured once; later requests are refused. Bad input (no mesh, no triangles, no
// area, a mesh that is not a thin flat pane) is logged with the object's name and leaves the object
// as it was. Seeds are drawn from the shared Random stream, so a seeded run splits the same way.
#include <memory>
#include <vector>

#include "platform/math/Vector3.h"
#include "platform/render/Material.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace platform {

class GameObject;

class RuntimeFracture : public Behaviour {
    WY_COMPONENT(RuntimeFracture, Behaviour)
public:
    static void Reflect(TypeBuilder<RuntimeFracture>& t);

    // Material of the cut sides (the face material when unset).
    std::shared_ptr<Material> insideMaterial;
    // What each piece is a copy of.
    Ref<GameObject> fractureTemplate;
    // Where the pieces go.
    Ref<GameObject> piecesParent;
    int pieceCount = 8;
    // How many times pieces may be split again: 1 splits the object and leaves its pieces whole;
    // above 1 every piece gets its own fracture component, one generation further on.
    int generations = 1;
    // 0 spreads the seeds over the whole object; above 0 keeps them within this distance (the
    // object's local units) of the fracture point.
    float fractureRadius = 0.0f;
    // Relaxation steps of the seeds (MeshFracture).
    int iterations = 2;
    // Pieces get a rigid body carrying their share (by area) of the object's own body's mass.
    bool distributeMass = true;
    // Requests are built in the component's next Update instead of at once.
    bool deferred = false;
    // 0 for an original object; its pieces are generation 1, and so on.
    int generation = 0;

    // Splits the object with the crack pattern pulled towards `localPoint` (the object's local
    // space). True when the pieces were made (or, deferred, the request was taken).
    bool Fracture(const Vector3& localPoint);
    // Splits the object evenly.
    bool Fracture();

    bool fractured() const { return _fractured; }
    bool pending() const { return _pending; }
    // The pieces made, in order (those destroyed since read as null).
    const std::vector<Ref<GameObject>>& pieces() const { return _pieces; }

    void Update() override;

private:
    bool Request(const Vector3* localPoint);
    bool Build(const Vector3* localPoint);
    void Notify(GameObject* fractured) const;

    bool _fractured = false;
    bool _pending = false;
    bool _pendingHasPoint = false;
    Vector3 _pendingPoint;
    std::vector<Ref<GameObject>> _pieces;
};

}  // namespace platform
