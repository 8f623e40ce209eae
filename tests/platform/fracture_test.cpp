// Glass fracture: the pieces of a pane tile its outline exactly (the generated car panes and a
// tilted pane, several piece counts), keep to the pane's thickness and sit where the pane was under
// any parent; the crack pattern gathers at the impact; seeded runs repeat; bad meshes are refused
// with the object left whole; the fractured object is switched off and its listeners told.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/debug/Log.h"
#include "platform/math/Random.h"
#include "platform/meshkit/FractureListener.h"
#include "platform/meshkit/MeshFracture.h"
#include "platform/meshkit/RuntimeFracture.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PrimitiveMeshes.h"
#include "platform/resources/Resources.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace platform {

// Records every fracture notice it gets.
class FractureProbe : public Behaviour, public FractureListener {
    // Sits on the pane and on its holder in the fixture below, so that the tests can count the
    // notices and see whom each one names.
    WY_COMPONENT(FractureProbe, Behaviour)
public:
    // Samples `activeSelf()` during the call itself, because looking at the object afterwards
    // could not tell whether the notice came before or after the object was switched off.
    void OnFracture(GameObject* fractured) override {
        notices.emplace_back(fractured);
        fracturedWasActive = fractured->activeSelf();
    }
    std::vector<Ref<GameObject>> notices;
    // Starts true, so a probe that was never called cannot pass for one told after the switch-off.
    bool fracturedWasActive = true;
};
WY_REGISTER(FractureProbe)

namespace {

// A slab like the car panes: `outline` (x, y) at z = 0 and z = -thickness, faces and sides.
std::shared_ptr<Mesh> Slab(const std::vector<Vector2>& outline, float thickness) {
    // Vertices 0 to n-1 are the corners at z = 0 and n to 2n-1 the same corners at z = -thickness,
    // so corner i lies opposite n + i. Tests that pick `vertices[1]` or `vertices[2]` from a slab
    // get a corner at z = 0.
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "slab";
    const int n = static_cast<int>(outline.size());
    for (float z : {0.0f, -thickness})
        for (const Vector2& p : outline) mesh->vertices.emplace_back(p.x, p.y, z);
    std::vector<int> t;
    // Both faces are fans from their first corner, which needs a convex outline, and they are
    // wound opposite ways so that they face apart. With four corners, i = 1 gives 0,2,1 and 4,5,6,
    // and i = 2 gives 0,3,2 and 4,6,7.
    for (int i = 1; i + 1 < n; ++i) t.insert(t.end(), {0, i + 1, i, n, n + i, n + i + 1});
    // One quad, as two triangles, for each outline edge. The modulo closes the ring: with n = 4
    // the last edge has i = 3, j = 0 and gives 3,0,4 and 3,4,7.
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        t.insert(t.end(), {i, j, n + j, i, n + j, n + i});
    }
    mesh->SetTriangles(std::move(t), 0);
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

// The same slab turned and moved off the axes, so that nothing relies on the pane lying in XY.
std::shared_ptr<Mesh> TiltedSlab() {
    auto mesh = Slab({{-0.6f, -0.3f}, {0.6f, -0.3f}, {0.45f, 0.35f}, {-0.45f, 0.35f}}, 0.012f);
    Quaternion turn = Quaternion::Euler(35.0f, 20.0f, 10.0f);
    // Turns about the origin first and moves afterwards. The normals and bounds that `Slab` worked
    // out belong to the old positions, hence the two calls that follow.
    for (Vector3& v : mesh->vertices) v = turn * v + Vector3(0.3f, 1.2f, -0.7f);
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

std::shared_ptr<Mesh> CarPane(const std::string& name) {
    // The root has to be set before the load, since the path below is given relative to it.
    Resources::SetRoot(WY_TEST_RESOURCES);
    return Resources::Load<Mesh>("Vehicules/Cars/Meshes/Car0/" + name);
}

std::vector<MeshFracture::Piece> Split(const Mesh& mesh, int pieces, const Vector3* impact, uint64_t seed, int iterations = 2) {
    // A new generator for each call makes the result depend on the arguments alone, not on which
    // splits ran before. The seed comparisons further down rely on this.
    RandomGenerator random(seed);
    MeshFracture::Settings settings;
    settings.pieces = pieces;
    settings.iterations = iterations;
    std::vector<MeshFracture::Piece> out;
    std::string error;
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value. After a failure the caller still gets `out` as it stands, so callers check
    // the piece count or index before relying on it.
    EXPECT_TRUE(MeshFracture::Split(mesh, settings, impact, random, out, error)) << error;
    return out;
}

// The piece whose cell holds `point` (plane coordinates), or -1.
int PieceAt(const std::vector<MeshFracture::Piece>& pieces, const Vector2& point) {
    // The first match wins, so a point on an edge shared by two cells goes to the piece with the
    // lower index.
    for (size_t i = 0; i < pieces.size(); ++i)
        if (MeshFracture::ConvexContains(pieces[i].cell, point, 0.0f)) return static_cast<int>(i);
    return -1;
}

}  // namespace

TEST(MeshFracture, PiecesTileThePaneExactly) {
    struct Case {
        const char* what;
        std::shared_ptr<Mesh> mesh;
    };
    std::vector<Case> cases = {
        {"front pane", CarPane("Window_Front")}, {"side pane", CarPane("Window_FL")}, {"tilted pane", TiltedSlab()}};
    for (const Case& c : cases) {
        ASSERT_TRUE(c.mesh) << c.what;
        MeshFracture::Pane pane;
        std::string error;
        ASSERT_TRUE(MeshFracture::FindPane(*c.mesh, pane, error)) << c.what << ": " << error;
        // A distance tolerance that grows with the pane's size: the square root turns the area
        // into a length, so a pane of area 4 is allowed 2e-4 and one of area 1 is allowed 1e-4.
        const float tolerance = 1e-4f * std::sqrt(pane.area);
        for (int count : {1, 4, 7}) {
            const Vector3* corner = &c.mesh->vertices[1];
            // Runs each count with no impact point and then with one on the pane's very edge. The
            // cast gives both list entries the same type, without which the list's type could not
            // be deduced.
            for (const Vector3* impact : {static_cast<const Vector3*>(nullptr), corner}) {
                SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(count) + " pieces" + (impact ? ", at a corner" : ""));
                std::vector<MeshFracture::Piece> pieces = Split(*c.mesh, count, impact, 11);
                ASSERT_EQ(static_cast<int>(pieces.size()), count);
                float sum = 0.0f;
                for (const MeshFracture::Piece& piece : pieces) {
                    EXPECT_GT(piece.area, 0.0f);
                    sum += piece.area;
                    // Every vertex of the piece's mesh lies on the pane: inside the outline, within its thickness.
                    ASSERT_EQ(piece.mesh->subMeshCount(), 2);
                    std::string why;
                    EXPECT_TRUE(piece.mesh->Validate(why)) << why;
                    for (const Vector3& v : piece.mesh->vertices) {
                        // A piece's vertices are stored relative to its `center`; adding that back
                        // gives coordinates of the original mesh, the ones `ToPlane` and `origin`
                        // work in.
                        Vector3 p = piece.center + v;
                        EXPECT_TRUE(MeshFracture::ConvexContains(pane.outline, pane.ToPlane(p), tolerance));
                        // Signed distance from the pane's origin along its normal, which has to
                        // fall between the two face depths.
                        float depth = Vector3::Dot(p - pane.origin, pane.normal);
                        EXPECT_GE(depth, pane.depthMin - tolerance);
                        EXPECT_LE(depth, pane.depthMax + tolerance);
                    }
                }
                // Inside the outline and adding up to it: no gap and no overlap.
                EXPECT_NEAR(sum, pane.area, 1e-4f * pane.area);
                // One piece is the whole pane with no cut; more pieces have cut sides.
                int cutTriangles = 0;
                // Submesh 1 holds the cut sides and submesh 0 the original surface. The sum counts
                // indices, three to a triangle, but only whether it is zero matters.
                for (const MeshFracture::Piece& piece : pieces)
                    cutTriangles += static_cast<int>(piece.mesh->GetTriangles(1).size());
                // Compares two truths: a count of 1 demands no cut sides at all, while 4 and 7
                // demand some.
                EXPECT_EQ(cutTriangles == 0, count == 1);
            }
        }
    }
}

TEST(MeshFracture, PiecesKeepThePanesTextureCoordinates) {
    // Each face of this pane maps its picture its own way; a piece shows the picture where it was.
    auto front = [](const Vector3& p) { return Vector2(0.2f + 0.3f * p.x, 0.4f + 0.25f * p.y); };
    // Differs from the front mapping in offset, scale and the sign along x, so mixing up the faces
    // shows: at x = y = 0 the front gives (0.2, 0.4) and the back (0.7, 0.1). Both mappings are
    // linear, so interpolating across a triangle gives the right value at a new corner too.
    auto back = [](const Vector3& p) { return Vector2(0.7f - 0.1f * p.x, 0.1f + 0.2f * p.y); };
    auto mesh = Slab({{-0.6f, -0.3f}, {0.6f, -0.3f}, {0.45f, 0.35f}, {-0.45f, 0.35f}}, 0.01f);
    // The exact comparison works here because `Slab` writes 0.0f itself into the front vertices.
    for (const Vector3& v : mesh->vertices) mesh->uv.push_back(v.z == 0.0f ? front(v) : back(v));
    const Vector3 impact(0.2f, 0.1f, 0.0f);
    for (const MeshFracture::Piece& piece : Split(*mesh, 7, &impact, 3)) {
        ASSERT_EQ(piece.mesh->uv.size(), piece.mesh->vertices.size());
        for (size_t i = 0; i < piece.mesh->vertices.size(); ++i) {
            Vector3 p = piece.center + piece.mesh->vertices[i];
            // Adding the centre back can leave a rounding error in z, so the front face is
            // recognised within 1e-4, far less than the 0.01 thickness. Any other vertex is held
            // to the back mapping.
            Vector2 expected = std::fabs(p.z) < 1e-4f ? front(p) : back(p);
            EXPECT_LT((piece.mesh->uv[i] - expected).magnitude(), 1e-4f);
        }
    }
}

TEST(MeshFracture, ThePatternGathersAtTheImpactAndASeedRepeatsIt) {
    std::shared_ptr<Mesh> mesh = CarPane("Window_Front");
    ASSERT_TRUE(mesh);
    MeshFracture::Pane pane;
    std::string error;
    ASSERT_TRUE(MeshFracture::FindPane(*mesh, pane, error)) << error;
    // A point near a lower corner: with the blow there, the piece holding it is small; spread
    // evenly, it is about a seventh of the pane.
    const Vector2 corner = pane.outline[0] + (MeshFracture::PolygonCentroid(pane.outline) - pane.outline[0]) * 0.15f;
    // Turns the plane point back into mesh coordinates, on the face at `depthMax`, because `Split`
    // takes its impact in three dimensions.
    const Vector3 impact = pane.FromPlane(corner, pane.depthMax);
    float biased = 0.0f, even = 0.0f;
    const int RUNS = 20;
    // A single pattern could go either way by chance, so the share of the pane held by the piece
    // at the corner is averaged over twenty seeds, each used once with the impact and once
    // without.
    for (int seed = 1; seed <= RUNS; ++seed) {
        std::vector<MeshFracture::Piece> atImpact = Split(*mesh, 7, &impact, static_cast<uint64_t>(seed));
        std::vector<MeshFracture::Piece> spread = Split(*mesh, 7, nullptr, static_cast<uint64_t>(seed));
        int a = PieceAt(atImpact, corner), b = PieceAt(spread, corner);
        // These checks must come before the casts below: an index of -1 turned into `size_t` would
        // read far outside the vector.
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        biased += atImpact[static_cast<size_t>(a)].area / pane.area;
        even += spread[static_cast<size_t>(b)].area / pane.area;
    }
    // If the evenly spread pieces average 1/7 of the pane, about 0.143, the piece at the impact
    // has to average below about 0.086.
    EXPECT_LT(biased / RUNS, 0.6f * even / RUNS) << "biased " << biased / RUNS << ", even " << even / RUNS;

    // The same seed gives the same cells; another seed other cells.
    std::vector<MeshFracture::Piece> first = Split(*mesh, 7, &impact, 5), again = Split(*mesh, 7, &impact, 5),
                                     other = Split(*mesh, 7, &impact, 6);
    ASSERT_EQ(first.size(), again.size());
    // `allSame` asks for bit-equal corners, as equal seeds must repeat exactly. `otherSame` starts
    // false if the counts differ and turns false at the first piece whose area differs by 1e-6 or
    // more.
    bool allSame = true, otherSame = first.size() == other.size();
    for (size_t i = 0; i < first.size(); ++i) {
        ASSERT_EQ(first[i].cell.size(), again[i].cell.size());
        for (size_t k = 0; k < first[i].cell.size(); ++k) allSame = allSame && first[i].cell[k] == again[i].cell[k];
        otherSame = otherSame && i < other.size() && std::fabs(first[i].area - other[i].area) < 1e-6f;
    }
    EXPECT_TRUE(allSame);
    EXPECT_FALSE(otherSame);
}

TEST(MeshFracture, RefusesMeshesThatAreNotAFlatPane) {
    auto empty = std::make_shared<Mesh>();
    auto flat = std::make_shared<Mesh>();  // three points on a line
    flat->vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    flat->SetTriangles({0, 1, 2}, 0);
    auto broken = Slab({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0.01f);
    // Spoils one coordinate after `Slab` has built triangles and normals, so that the position is
    // the only thing wrong with the mesh.
    broken->vertices[2].x = std::nanf("");
    struct Case {
        const char* what;
        std::shared_ptr<Mesh> mesh;
        const char* error;
    };
    const Case cases[] = {{"no triangles", empty, "has no triangles"}, {"zero area", flat, "has no area"},
        {"a cube", PrimitiveMeshes::Cube(), "is not a flat pane"}, {"a sphere", PrimitiveMeshes::Sphere(), "is not a flat pane"},
        {"not a number", broken, "not finite"}};
    for (const Case& c : cases) {
        RandomGenerator random(1);
        std::vector<MeshFracture::Piece> pieces;
        std::string error;
        EXPECT_FALSE(MeshFracture::Split(*c.mesh, MeshFracture::Settings{}, nullptr, random, pieces, error)) << c.what;
        // Looks for the phrase anywhere in the message, so a refusal for the wrong reason fails
        // while extra wording around it does not.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(pieces.empty()) << c.what;
    }
}

class RuntimeFractureTest : public ::testing::Test {
protected:
    // Resetting the clock and seeding the shared random generator gives every test the same
    // starting state. The scene is made active before the template object is created.
    void SetUp() override {
        Time::Reset();
        Random::InitState(9);
        Scene::SetActiveScene(&scene);
        loop.SetScene(&scene);
        // The callback captures `this`, so `TearDown` has to remove it by its id before the
        // fixture is gone. Only lines at error level are kept.
        _logId = Debug::AddListener([this](LogLevel level, std::string_view line) {
            if (level == LogLevel::Error) errors.emplace_back(line);
        });
        faceMaterial = std::make_shared<Material>(Color(0.5f, 0.7f, 0.9f, 0.5f), MaterialMode::Transparent);
        insideMaterial = std::make_shared<Material>(Color::white());
        pieceTemplate = GameObject::Create("Shard");
        pieceTemplate->SetActive(false);
    }
    void TearDown() override {
        // Quits the scene while the log listener is still attached and the scene still active. The
        // active scene is cleared last, before the `scene` member it points to is destroyed.
        scene.Quit();
        Debug::RemoveListener(_logId);
        Scene::SetActiveScene(nullptr);
    }
    // A pane under a turned and scaled holder, its pieces going under another turned object.
    RuntimeFracture* Pane(const std::shared_ptr<Mesh>& mesh, int pieces = 7) {
        // Each call builds a new holder and points `pane`, `parent` and both probes at the new
        // objects, so the members describe the latest pane only.
        GameObject* holder = GameObject::Create("Holder");
        holder->transform()->SetPositionAndRotation(Vector3(1, 2, 3), Quaternion::Euler(0, 30, 0));
        holder->transform()->SetLocalScale(Vector3(1.5f, 1.5f, 1.5f));
        pane = GameObject::Create("Pane", holder->transform());
        pane->transform()->SetLocalPositionAndRotation(Vector3(0.2f, 0.1f, 0), Quaternion::Euler(10, 0, 5));
        pane->AddComponent<MeshFilter>()->sharedMesh = mesh;
        pane->AddComponent<MeshRenderer>()->materials = {faceMaterial};
        probe = pane->AddComponent<FractureProbe>();
        // A sibling of the pane rather than its child, so switching the pane off does not hide the
        // pieces with it.
        parent = GameObject::Create("Pieces", holder->transform());
        parent->transform()->SetLocalPositionAndRotation(Vector3(-0.5f, 0, 0.3f), Quaternion::Euler(0, -50, 20));
        parentProbe = holder->AddComponent<FractureProbe>();
        auto* fracture = pane->AddComponent<RuntimeFracture>();
        fracture->insideMaterial = insideMaterial;
        fracture->fractureTemplate = pieceTemplate;
        fracture->piecesParent = parent;
        fracture->pieceCount = pieces;
        return fracture;
    }

    Scene scene{"fracture"};
    FrameLoop loop;
    std::vector<std::string> errors;
    std::shared_ptr<Material> faceMaterial, insideMaterial;
    // Plain pointers to objects in the scene, which the fixture does not delete itself. All but
    // the template stay null until `Pane` is called.
    GameObject* pieceTemplate = nullptr;
    GameObject* pane = nullptr;
    GameObject* parent = nullptr;
    FractureProbe* probe = nullptr;
    FractureProbe* parentProbe = nullptr;

private:
    int _logId = 0;
};

TEST_F(RuntimeFractureTest, PiecesSitWhereThePaneWasAndTheListenersAreTold) {
    std::shared_ptr<Mesh> mesh = CarPane("Window_Front");
    ASSERT_TRUE(mesh);
    RuntimeFracture* fracture = Pane(mesh);
    // Stands outside the holder's branch, so its probe must hear nothing, while the probes on the
    // pane and on its holder are each told once.
    GameObject* bystander = GameObject::Create("Bystander");
    FractureProbe* other = bystander->AddComponent<FractureProbe>();

    // Taken straight from the mesh, so `Fracture` is given the point in the pane's local
    // coordinates, not in world space.
    const Vector3 hit = mesh->vertices[2];
    ASSERT_TRUE(fracture->Fracture(hit));
    ASSERT_EQ(fracture->pieces().size(), 7u);
    EXPECT_FALSE(pane->activeSelf());
    ASSERT_EQ(probe->notices.size(), 1u);
    EXPECT_EQ(probe->notices[0].get(), pane);
    EXPECT_FALSE(probe->fracturedWasActive) << "told once the object is off";
    ASSERT_EQ(parentProbe->notices.size(), 1u);
    EXPECT_EQ(parentProbe->notices[0].get(), pane);
    EXPECT_TRUE(other->notices.empty());

    // In world space the pieces' faces cover the pane's front face exactly, within its outline.
    MeshFracture::Pane shape;
    std::string error;
    ASSERT_TRUE(MeshFracture::FindPane(*mesh, shape, error)) << error;
    const Transform* paneT = pane->transform();
    const Vector3 worldNormal = paneT->TransformVector(shape.normal).normalized();
    // One axis is enough because the holder's scale is the same on all three, which makes this
    // 1.5.
    const float scale = paneT->lossyScale().x;
    float frontArea = 0.0f;
    for (const Ref<GameObject>& piece : fracture->pieces()) {
        ASSERT_TRUE(piece);
        EXPECT_EQ(piece->transform()->parent(), parent->transform());
        EXPECT_EQ(piece->name.rfind("Shard ", 0), 0u) << piece->name;
        auto* renderer = piece->GetComponent<MeshRenderer>();
        ASSERT_TRUE(renderer);
        ASSERT_EQ(renderer->materials.size(), 2u);
        EXPECT_EQ(renderer->materials[0], faceMaterial);
        EXPECT_EQ(renderer->materials[1], insideMaterial);
        const Mesh& m = *piece->GetComponent<MeshFilter>()->sharedMesh;
        const Transform* t = piece->transform();
        for (const Vector3& v : m.vertices) {
            // From the piece's space to the world and back into the pane's, which undoes the
            // different turns of the two parents. The outline can then be used as `FindPane` gave
            // it.
            Vector3 local = paneT->InverseTransformPoint(t->TransformPoint(v));
            EXPECT_TRUE(MeshFracture::ConvexContains(shape.outline, shape.ToPlane(local), 1e-3f));
        }
        const std::vector<int>& faces = m.GetTriangles(0);
        for (size_t k = 0; k + 2 < faces.size(); k += 3) {
            Vector3 a = t->TransformPoint(m.vertices[static_cast<size_t>(faces[k])]);
            Vector3 b = t->TransformPoint(m.vertices[static_cast<size_t>(faces[k + 1])]);
            Vector3 c = t->TransformPoint(m.vertices[static_cast<size_t>(faces[k + 2])]);
            // The length of this product is twice the triangle's area, hence the half below. Its
            // direction sorts the triangles: the opposite face gives about -1 against the normal
            // and sides square to it about 0, so neither is counted.
            Vector3 cross = Vector3::Cross(b - a, c - a);
            // Front-facing triangles (the engine's winding) on the side the pane's normal points to.
            if (Vector3::Dot(cross.normalized(), worldNormal) > 0.99f) frontArea += cross.magnitude() * 0.5f;
        }
    }
    // Area grows with the square of the scale: at 1.5 the world area is 2.25 times the one
    // measured in the mesh.
    EXPECT_NEAR(frontArea, shape.area * scale * scale, 1e-3f * shape.area);

    // Once is all: the pieces are already made.
    EXPECT_FALSE(fracture->Fracture());
    EXPECT_EQ(probe->notices.size(), 1u);
}

TEST_F(RuntimeFractureTest, DeferredRequestsBuildOnTheNextUpdateAndMassIsShared) {
    RuntimeFracture* fracture = Pane(CarPane("Window_FL"), 4);
    fracture->deferred = true;
    fracture->distributeMass = true;
    pane->AddComponent<Rigidbody>()->mass = 2.0f;
    // With `deferred` set, true only means the request was taken: there are no pieces yet and the
    // pane is still on until the frame below runs.
    ASSERT_TRUE(fracture->Fracture());
    EXPECT_TRUE(fracture->pieces().empty());
    EXPECT_TRUE(pane->activeSelf());
    loop.Frame(1.0f / 30.0f);
    ASSERT_EQ(fracture->pieces().size(), 4u);
    EXPECT_EQ(probe->notices.size(), 1u);
    float mass = 0.0f;
    for (const Ref<GameObject>& piece : fracture->pieces()) {
        // The template was given no Rigidbody, so each body here comes from the fracture. Together
        // the four must weigh the 2.0 set on the pane.
        auto* body = piece->GetComponent<Rigidbody>();
        ASSERT_TRUE(body);
        mass += body->mass;
    }
    EXPECT_NEAR(mass, 2.0f, 1e-4f);
}

TEST_F(RuntimeFractureTest, BadMeshesAreReportedAndTheObjectStaysWhole) {
    struct Case {
        const char* what;
        std::shared_ptr<Mesh> mesh;
        bool filter;
    };
    const Case cases[] = {
        {"no mesh", nullptr, false}, {"empty mesh", std::make_shared<Mesh>(), true}, {"a cube", PrimitiveMeshes::Cube(), true}};
    for (const Case& c : cases) {
        // Cleared for each case, so the check for exactly one error below counts this case's
        // messages alone.
        errors.clear();
        RuntimeFracture* fracture = Pane(c.mesh);
        // Takes away the component that would supply the mesh, so this case covers a missing
        // filter rather than a filter with a null mesh.
        if (!c.filter) Object::DestroyImmediate(pane->GetComponent<MeshFilter>());
        EXPECT_FALSE(fracture->Fracture(Vector3::zero())) << c.what;
        EXPECT_TRUE(pane->activeSelf()) << c.what;
        EXPECT_TRUE(fracture->pieces().empty()) << c.what;
        EXPECT_EQ(parent->transform()->childCount(), 0) << c.what;
        EXPECT_TRUE(probe->notices.empty()) << c.what;
        ASSERT_EQ(errors.size(), 1u) << c.what;
        EXPECT_NE(errors[0].find("Pane"), std::string::npos) << errors[0];
        // Destroys the holder, and with it the pane, the pieces' parent and both probes. The
        // fixture's pointers are stale from here until `Pane` sets them again in the next round.
        Object::DestroyImmediate(pane->transform()->parent()->gameObject());
    }
}

}  // namespace platform
