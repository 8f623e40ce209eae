// The separating-axis search that face contacts are clipped along finds what Bullet's own search
// finds (the verdict, the axis and the edge contact it adds), for boxes and many-cornered hulls in
// poses from overlapping deeply to just apart.
#include <gtest/gtest.h>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPolyhedralContactClipping.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/BulletSeparatingAxis.h"

namespace platform {
namespace {

struct Contacts : public btDiscreteCollisionDetectorInterface::Result {
    struct Point {
        btVector3 normal, point;
        btScalar depth;
    };
    std::vector<Point> points;
    void setShapeIdentifiersA(int, int) override {}
    void setShapeIdentifiersB(int, int) override {}
    void addContactPoint(const btVector3& normal, const btVector3& point, btScalar depth) override {
        points.push_back({normal, point, depth});
    }
};

std::unique_ptr<btConvexPolyhedron> BoxFaces(const btVector3& half) {
    btBoxShape box(half);
    box.initializePolyhedralFeatures();
    return std::make_unique<btConvexPolyhedron>(*box.getConvexPolyhedron());
}

// A disc's outline like the turning platform's: `sides` corners round each of its two faces.
std::unique_ptr<btConvexPolyhedron> DiscFaces(float radius, float halfHeight, int sides) {
    btConvexHullShape hull;
    for (int i = 0; i < sides; ++i) {
        float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(sides);
        for (float y : {-halfHeight, halfHeight})
            hull.addPoint(btVector3(radius * std::cos(angle), y, radius * std::sin(angle)), false);
    }
    hull.recalcLocalAabb();
    hull.initializePolyhedralFeatures();
    return std::make_unique<btConvexPolyhedron>(*hull.getConvexPolyhedron());
}

// Poses of b about a, from a fixed sequence: offsets up to `reach` on each axis, any turn.
std::vector<btTransform> Poses(int count, float reach) {
    std::vector<btTransform> poses;
    uint32_t state = 12345u;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < count; ++i) {
        btVector3 offset((next() * 2 - 1) * reach, (next() * 2 - 1) * reach, (next() * 2 - 1) * reach);
        btVector3 axis(next() - 0.5f, next() - 0.5f, next() - 0.5f);
        if (axis.length2() < 1e-4f) axis = btVector3(0, 1, 0);
        btQuaternion turn(axis.normalized(), next() * 6.2831853f);
        // Every fourth pose is square to a, as debris lying flat is: faces parallel, edges crossing.
        if (i % 4 == 0) turn = btQuaternion(btVector3(0, 1, 0), next() * 6.2831853f);
        poses.emplace_back(turn, offset);
    }
    return poses;
}

TEST(BulletSeparatingAxisTest, FindsWhatBulletsSearchFinds) {
    struct Case {
        std::string name;
        std::unique_ptr<btConvexPolyhedron> a, b;
        float reach;
    };
    std::vector<Case> cases;
    cases.push_back({"box on box", BoxFaces(btVector3(0.5f, 0.2f, 0.3f)), BoxFaces(btVector3(0.03f, 0.19f, 0.03f)), 0.6f});
    cases.push_back({"disc under box", DiscFaces(3.5f, 0.15f, 12), BoxFaces(btVector3(0.1f, 0.02f, 0.1f)), 0.3f});
    cases.push_back({"box on disc", BoxFaces(btVector3(0.2f, 0.05f, 0.1f)), DiscFaces(1.0f, 0.15f, 24), 1.2f});
    cases.push_back({"disc on disc", DiscFaces(0.4f, 0.1f, 16), DiscFaces(0.3f, 0.2f, 9), 0.7f});

    int overlapping = 0, apart = 0, edgeContacts = 0;
    for (const Case& c : cases) {
        const btTransform poseA(btQuaternion(btVector3(1, 0, 1).normalized(), 0.3f), btVector3(1, 2, 3));
        for (const btTransform& relative : Poses(400, c.reach)) {
            const btTransform poseB = poseA * relative;
            btVector3 expectedAxis(0, 0, 0), axis(0, 0, 0);
            Contacts expected, found;
            bool expectedOverlap =
                btPolyhedralContactClipping::findSeparatingAxis(*c.a, *c.b, poseA, poseB, expectedAxis, expected);
            bool overlap = BulletSeparatingAxis::Find(*c.a, poseA, *c.b, poseB, axis, found);
            ASSERT_EQ(overlap, expectedOverlap) << c.name;
            if (!overlap) {
                ++apart;
                continue;
            }
            ++overlapping;
            EXPECT_LT((axis - expectedAxis).length(), 1e-5f) << c.name;
            ASSERT_EQ(found.points.size(), expected.points.size()) << c.name;
            for (size_t i = 0; i < found.points.size(); ++i) {
                ++edgeContacts;
                EXPECT_LT((found.points[i].normal - expected.points[i].normal).length(), 1e-5f) << c.name;
                EXPECT_LT((found.points[i].point - expected.points[i].point).length(), 1e-5f) << c.name;
                EXPECT_NEAR(found.points[i].depth, expected.points[i].depth, 1e-5f) << c.name;
            }
        }
    }
    // The poses cover both verdicts and the edge-against-edge case.
    EXPECT_GT(overlapping, 200);
    EXPECT_GT(apart, 200);
    EXPECT_GT(edgeContacts, 20);
}

}  // namespace
}  // namespace platform
