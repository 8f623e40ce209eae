/*
 * Exercises the vector, quaternion, matrix, geometry, colour, scalar and random-number code with
 * hand-computed inputs and expected results, many held in small case tables. The helpers at the
 * top return a GoogleTest assertion result instead of a bool, so a failure prints both operands.
 * Rotations are compared as rotations rather than by components, because different angles or signs
 * can describe the same turn. Random inputs come from local generators with fixed seeds, so a
 * failing iteration can be replayed. The tests that draw from the static Random stream share its
 * state and therefore seed it before drawing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "platform/math/Bounds.h"
#include "platform/math/Color.h"
#include "platform/math/Mathf.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Plane.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Random.h"
#include "platform/math/RandomGenerator.h"
#include "platform/math/Ray.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/math/Vector4.h"

using namespace platform;

namespace {

::testing::AssertionResult Near(const Vector3& a, const Vector3& b, float tolerance = 1e-4f) {
    // The bound is inclusive, so a tolerance of 0 still accepts an exact match; the identity Euler
    // check relies on that. A NaN distance fails the comparison and is reported as a failure.
    if (Vector3::Distance(a, b) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.ToString() << " vs " << b.ToString() << " (distance " << Vector3::Distance(a, b)
                                         << ")";
}

::testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b) {
    // Relies on the quaternion's own tolerant ==, which also accepts q and -q as equal. The angle
    // in the failure message shows how far apart the two turns really are.
    if (a == b) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.ToString() << " vs " << b.ToString() << " (" << Quaternion::Angle(a, b)
                                         << " degrees apart)";
}

::testing::AssertionResult NearMatrix(const Matrix4x4& a, const Matrix4x4& b, float tolerance = 1e-4f) {
    // Walks the raw storage and stops at the first element that differs. Storage is column-major,
    // so reported element i sits in row i % 4, column i / 4; element 13 is row 1, column 3.
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > tolerance)
            return ::testing::AssertionFailure() << "element " << i << ":\n" << a.ToString() << "vs\n" << b.ToString();
    return ::testing::AssertionSuccess();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Vectors

TEST(MathVector, AxesAreLeftHanded) {
    // By components (1,0,0) x (0,1,0) = (0,0,1), so forward has to be +z. The three cyclic
    // products fix the sign of the cross product; swapping the operands of one would negate it.
    EXPECT_TRUE(Vector3::Cross(Vector3::right(), Vector3::up()) == Vector3::forward());
    EXPECT_TRUE(Vector3::Cross(Vector3::up(), Vector3::forward()) == Vector3::right());
    EXPECT_TRUE(Vector3::Cross(Vector3::forward(), Vector3::right()) == Vector3::up());
}

// Brackets the threshold from both sides: a difference of 0.000005 on one axis still counts as
// equal, while 0.00002 does not. Many later checks use == and inherit this slack.
TEST(MathVector, EqualityIsWithinTolerance) {
    EXPECT_TRUE(Vector3(1, 2, 3) == Vector3(1.000005f, 2, 3));
    EXPECT_FALSE(Vector3(1, 2, 3) == Vector3(1.00002f, 2, 3));
    EXPECT_TRUE(Vector3(1, 2, 3) != Vector3(1, 2, 3.1f));
    EXPECT_TRUE(Vector2(1, 2) == Vector2(1, 2.000005f));
    EXPECT_FALSE(Vector4(1, 2, 3, 4) == Vector4(1, 2, 3, 4.0001f));
}

TEST(MathVector, ConversionsAndIndexing) {
    // Copy-initialisation compiles only if the conversion from Vector2 is implicit; the missing z
    // becomes 0.
    Vector3 v3 = Vector2(1, 2);
    EXPECT_TRUE(v3 == Vector3(1, 2, 0));
    // Going down a dimension drops z, so 6 is lost.
    EXPECT_TRUE(Vector2(Vector3(4, 5, 6)) == Vector2(4, 5));
    EXPECT_TRUE(Vector4(Vector3(1, 2, 3), 4).xyz() == Vector3(1, 2, 3));
    Vector3 v(7, 8, 9);
    // Writes through the index operator, so it must return a reference into the vector: 7 + 0 + 9
    // gives 16.
    v[1] = 0;
    EXPECT_EQ(v[0] + v[1] + v[2], 16.0f);
    // Indices past either end throw instead of reading neighbouring memory.
    EXPECT_THROW(v[3], std::out_of_range);
    EXPECT_THROW((void)Vector2()[-1], std::out_of_range);
    EXPECT_EQ(Vector3(1, 2.5f, -3).ToString(), "(1.00, 2.50, -3.00)");
}

TEST(MathVector, LengthsAndDirections) {
    // 4 + 9 + 36 = 49, whose root is exactly 7.
    EXPECT_FLOAT_EQ(Vector3(2, 3, 6).magnitude(), 7.0f);
    EXPECT_TRUE(Vector3(0, 0, 5).normalized() == Vector3::forward());
    // A vector this short has no dependable direction, so normalising gives zero instead of a unit
    // vector blown up from rounding noise.
    EXPECT_TRUE(Vector3(1e-7f, 0, 0).normalized() == Vector3::zero());
    // Clamping shortens a vector that is too long, here 10 to 2, but leaves a shorter one at its
    // own length.
    EXPECT_TRUE(Vector3::ClampMagnitude(Vector3(0, 10, 0), 2) == Vector3(0, 2, 0));
    EXPECT_TRUE(Vector3::ClampMagnitude(Vector3(0, 1, 0), 2) == Vector3(0, 1, 0));
    EXPECT_TRUE(Vector3::MoveTowards(Vector3::zero(), Vector3(10, 0, 0), 3) == Vector3(3, 0, 0));
    // The step of 3 is longer than the remaining distance of 1, so the result stops on the target
    // instead of passing it.
    EXPECT_TRUE(Vector3::MoveTowards(Vector3::zero(), Vector3(1, 0, 0), 3) == Vector3(1, 0, 0));
    EXPECT_TRUE(Vector2::MoveTowards(Vector2::zero(), Vector2(0, 4), 1) == Vector2(0, 1));
    // The axis need not be a unit vector: the dot product 8 divided by the squared length 4 gives
    // 2, and 2 * (0,2,0) = (0,4,0).
    EXPECT_TRUE(Vector3::Project(Vector3(3, 4, 5), Vector3(0, 2, 0)) == Vector3(0, 4, 0));
    // A zero axis would mean dividing by a squared length of 0; the agreed result is zero.
    EXPECT_TRUE(Vector3::Project(Vector3(3, 4, 5), Vector3::zero()) == Vector3::zero());
    EXPECT_TRUE(Vector3::ProjectOnPlane(Vector3(3, 4, 5), Vector3::up()) == Vector3(3, 0, 5));
    // Reflection is v - 2 * dot(v, n) * n: the dot product is -1, so (1,-1,0) + (0,2,0) = (1,1,0).
    EXPECT_TRUE(Vector3::Reflect(Vector3(1, -1, 0), Vector3::up()) == Vector3(1, 1, 0));
    EXPECT_TRUE(Vector2::Reflect(Vector2(1, -1), Vector2::up()) == Vector2(1, 1));
    EXPECT_TRUE(Vector2::Perpendicular(Vector2::right()) == Vector2::up());
    EXPECT_TRUE(Vector3::Scale(Vector3(1, 2, 3), Vector3(4, 5, 6)) == Vector3(4, 10, 18));
    EXPECT_TRUE(2.0f * Vector3(1, 2, 3) == Vector3(2, 4, 6));
    // The inputs include one along a main axis, one of another length and the zero vector. Zero
    // has no perpendicular of its own, yet callers still get a unit vector and need no special
    // case.
    for (Vector3 v : {Vector3::up(), Vector3(1, 1, 1), Vector3(0, 0, -3), Vector3::zero()}) {
        Vector3 p = Vector3::Perpendicular(v);
        EXPECT_NEAR(p.magnitude(), 1.0f, 1e-5f);
        EXPECT_NEAR(Vector3::Dot(p, v), 0.0f, 1e-5f);
    }
}

TEST(MathVector, AnglesAgreeWithQuaternionSense) {
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::forward(), Vector3::right()), 90.0f);
    // The angle to a zero vector is undefined mathematically and is defined here as 0, not NaN.
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::forward(), Vector3::zero()), 0.0f);
    // The second vector is about 0.0057 degrees short of exactly opposite, so 180 holds within the
    // 0.01 tolerance. It probes the end of the range, where an arccosine is most sensitive to
    // rounding.
    EXPECT_NEAR(Vector3::Angle(Vector3(1, 0, 0), Vector3(-1, 1e-4f, 0)), 180.0f, 0.01f);
    // The sign depends on argument order: right to up is counter-clockwise and positive, and the
    // reverse is negative.
    EXPECT_FLOAT_EQ(Vector2::SignedAngle(Vector2::right(), Vector2::up()), 90.0f);
    EXPECT_FLOAT_EQ(Vector2::SignedAngle(Vector2::up(), Vector2::right()), -90.0f);
    // Turning v by AngleAxis(a, axis) must read back as the signed angle a about that axis.
    Vector3 axis = Vector3(0.3f, 1, -0.2f).normalized();
    // v must be perpendicular to the axis. A component along the axis would not turn, and the
    // angle between v and its turned copy would then be smaller than a.
    Vector3 v = Vector3::ProjectOnPlane(Vector3(1, 0.5f, 2), axis);
    for (float a : {-170.0f, -90.0f, -10.0f, 5.0f, 45.0f, 135.0f}) {
        Vector3 turned = Quaternion::AngleAxis(a, axis) * v;
        EXPECT_NEAR(Vector3::SignedAngle(v, turned, axis), a, 0.01f) << a;
    }
}

TEST(MathVector, SlerpTurnsAndRotateTowardsStops) {
    // Length and direction are interpolated separately: lengths 2 and 4 give 3, and the 90 degree
    // gap gives 45.
    Vector3 mid = Vector3::Slerp(Vector3::right() * 2, Vector3::forward() * 4, 0.5f);
    EXPECT_NEAR(mid.magnitude(), 3.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Angle(mid, Vector3::right()), 45.0f, 1e-3f);
    // The parameter is clamped, so 2.0 behaves as 1.0 and ends on the target.
    EXPECT_TRUE(Vector3::Slerp(Vector3::right(), Vector3::forward(), 2.0f) == Vector3::forward());
    // Opposite vectors still turn (about some perpendicular) instead of collapsing through zero.
    Vector3 half = Vector3::Slerp(Vector3::right(), Vector3::left(), 0.5f);
    EXPECT_NEAR(half.magnitude(), 1.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Dot(half, Vector3::right()), 0.0f, 1e-4f);

    // The last two arguments limit the turn in degrees and the change in length independently. The
    // target is 90 degrees away and 3 long, so one step turns 30 degrees and grows the length from
    // 1 to 1.5.
    Vector3 step = Vector3::RotateTowards(Vector3::forward(), Vector3::right() * 3, 30, 0.5f);
    EXPECT_NEAR(Vector3::Angle(step, Vector3::forward()), 30.0f, 1e-3f);
    EXPECT_NEAR(step.magnitude(), 1.5f, 1e-4f);
    // A limit of 200 degrees exceeds the 90 that remain, so the turn stops on the target.
    EXPECT_TRUE(Vector3::RotateTowards(Vector3::forward(), Vector3::right(), 200, 1) == Vector3::right());

    // Both vectors are changed in place, and the first has priority. n keeps its direction and
    // becomes (0,1,0); t then loses its part along n, (1,1,0) - (0,1,0) = (1,0,0).
    Vector3 n(0, 2, 0), t(1, 1, 0);
    Vector3::OrthoNormalize(n, t);
    EXPECT_TRUE(n == Vector3::up());
    EXPECT_TRUE(t == Vector3::right());
}

// ---------------------------------------------------------------------------------------------
// Quaternion

TEST(MathQuaternion, EulerFollowsAxisConventions) {
    // These four lines fix the sign of each axis: positive yaw turns forward to the right,
    // positive pitch tips forward down, and positive roll lifts right to up.
    EXPECT_TRUE(Near(Quaternion::AngleAxis(90, Vector3::up()) * Vector3::forward(), Vector3::right()));
    EXPECT_TRUE(Near(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right()));
    EXPECT_TRUE(Near(Quaternion::Euler(90, 0, 0) * Vector3::forward(), Vector3::down()));
    EXPECT_TRUE(Near(Quaternion::Euler(0, 0, 90) * Vector3::right(), Vector3::up()));
    // z first, then x, then y: roll the right axis up, pitch leaves it, yaw turns it nowhere new.
    Quaternion q = Quaternion::Euler(90, 90, 90);
    // The innermost rotation acts first. (1,2,3) becomes (-2,1,3) after z, (-2,-3,1) after x and
    // (1,-3,2) after y; another order would give a different vector.
    Vector3 expected =
        Quaternion::Euler(0, 90, 0) * (Quaternion::Euler(90, 0, 0) * (Quaternion::Euler(0, 0, 90) * Vector3(1, 2, 3)));
    EXPECT_TRUE(Near(q * Vector3(1, 2, 3), expected));
}

TEST(MathQuaternion, EulerAnglesRoundTrip) {
    // Mixes plain angles with pitches on, just beside and beyond +-90 degrees and with angles of
    // several full turns. Those are the inputs for which the angles read back can differ from the
    // ones given.
    const Vector3 cases[] = {
        {0, 0, 0},
        {30, 60, 10},
        {-30, 200, -45},
        {179, 1, 359},
        {45, 45, 45},
        {90, 0, 0},
        {90, 30, 40},
        {-90, 10, 20},
        {270, 100, 5},
        {89.99f, 15, 25},
        {90.01f, 15, 25},
        {-89.9f, 0, 120},
        {180, 0, 0},
        {0, 180, 0},
        {0, 0, 180},
        {720, -360, 1080},
        {135, 250, 300},
        {12.5f, 359.9f, 0.1f},
    };
    for (const Vector3& e : cases) {
        Quaternion q = Quaternion::Euler(e);
        Vector3 back = q.eulerAngles();
        // The range is half open: a value that rounds up to 360 must come back as 0.
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f) << e.ToString();
            EXPECT_LT(back[i], 360.0f) << e.ToString();
        }
        // Compares the rebuilt rotation, not the three angles, because a pitch such as 135 can be
        // expressed by a different triple that means the same turn.
        EXPECT_TRUE(SameRotation(Quaternion::Euler(back), q)) << e.ToString() << " -> " << back.ToString();
    }
    // Angles already in the canonical range come back as given; gimbal lock puts the turn in y.
    EXPECT_TRUE(Near(Quaternion::Euler(30, 60, 10).eulerAngles(), Vector3(30, 60, 10), 1e-3f));
    // Negative angles are reported as their positive equivalents, -30 as 330.
    EXPECT_TRUE(Near(Quaternion::Euler(-30, -60, -10).eulerAngles(), Vector3(330, 300, 350), 1e-3f));
    EXPECT_TRUE(Near(Quaternion::Euler(90, 30, 0).eulerAngles(), Vector3(90, 30, 0), 1e-2f));
    // With pitch at +90, yaw and roll turn about the same line and just y - z matters: 30 - 40 =
    // -10, reported as 350 with z set to 0.
    EXPECT_TRUE(Near(Quaternion::Euler(90, 30, 40).eulerAngles(), Vector3(90, 350, 0), 1e-2f));
    EXPECT_NEAR(Quaternion::Euler(-90, 0, 0).eulerAngles().x, 270.0f, 1e-2f);
    // Zero tolerance: identity must give exact zeros, without rounding residue.
    EXPECT_TRUE(Near(Quaternion::identity().eulerAngles(), Vector3::zero(), 0.0f));

    // Random rotations, half of them within a degree of gimbal lock where y alone is ill-defined.
    RandomGenerator rng(7);
    for (int i = 0; i < 2000; ++i) {
        float nearLock = rng.Range(-1.0f, 1.0f);
        // Odd i takes a random rotation; even i alternates between pitch near -90 (i % 4 == 0) and
        // near +90. Cubing the offset crowds the samples towards the pole: a draw of 0.1 lands
        // 0.001 degrees away.
        Quaternion q = i % 2 ? rng.rotation()
                             : Quaternion::Euler((i % 4 ? 90.0f : -90.0f) + nearLock * nearLock * nearLock,
                                   rng.Range(0.0f, 360.0f), rng.Range(0.0f, 360.0f));
        EXPECT_TRUE(SameRotation(Quaternion::Euler(q.eulerAngles()), q)) << i;
    }
}

TEST(MathQuaternion, InverseCompositionAndComparison) {
    RandomGenerator rng(11);
    Vector3 v(1, -2, 3);
    for (int i = 0; i < 50; ++i) {
        Quaternion a = rng.rotation(), b = rng.rotation();
        EXPECT_TRUE(SameRotation(a * Quaternion::Inverse(a), Quaternion::identity()));
        EXPECT_TRUE(Near(Quaternion::Inverse(a) * (a * v), v));
        // The product a * b applies b first and a second, matching the nesting on the right.
        EXPECT_TRUE(Near((a * b) * v, a * (b * v)));
    }
    Quaternion q = Quaternion::Euler(10, 20, 30);
    // Negating all four components describes the same rotation, so == has to ignore the overall
    // sign.
    EXPECT_TRUE(q == Quaternion(-q.x, -q.y, -q.z, -q.w));
    // The tolerance must still be tight enough to tell a one-degree difference apart.
    EXPECT_FALSE(q == Quaternion::Euler(10, 20, 31));
    // A zero axis names no direction to turn about, so the angle is ignored and the result is
    // identity.
    EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(45, Vector3::zero()), Quaternion::identity()));
}

TEST(MathQuaternion, LookRotationAndFromToRotation) {
    struct Case {
        Vector3 forward, up;
    };
    // Forward vectors are deliberately not all unit length, and two of them run along or against
    // up. There the hint says nothing about roll.
    const Case cases[] = {{{1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}}, {{1, 2, 3}, {0, 1, 0}}, {{0, 1, 0}, {0, 1, 0}},
        {{0, -5, 0}, {0, 1, 0}}, {{1, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 1, 0}}};
    for (const Case& c : cases) {
        Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        EXPECT_TRUE(Near(q * Vector3::forward(), c.forward.normalized())) << c.forward.ToString();
        Vector3 up = q * Vector3::up();
        EXPECT_NEAR(Vector3::Dot(up, c.forward.normalized()), 0.0f, 1e-5f);
        // A cross product near zero means up is parallel to forward and the roll is a free choice,
        // so it is checked only otherwise. For forward (1,1,0) and up (1,0,0), flattening up gives
        // (0.5,-0.5,0), which is then normalised.
        if (Vector3::Cross(c.forward, c.up).sqrMagnitude() > 1e-6f) {
            EXPECT_TRUE(Near(up, Vector3::ProjectOnPlane(c.up, c.forward).normalized())) << c.forward.ToString();
        }
    }
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::right()), Quaternion::Euler(0, 90, 0)));
    // No direction to look in yields identity, not a NaN quaternion.
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity()));

    // Covers equal directions of different length and two exactly opposite pairs. For opposites
    // the cross product is zero and any perpendicular axis will do, so the loop checks where the
    // vector lands, not which axis was used.
    const Vector3 pairs[][2] = {{{1, 0, 0}, {0, 1, 0}}, {{0, 0, 2}, {0, 0, 5}}, {{1, 2, 3}, {-3, 1, 0.5f}},
        {{0, 0, 1}, {0, 0, -1}}, {{1, 1, 0}, {-1, -1, 0}}};
    for (const auto& p : pairs) {
        Quaternion q = Quaternion::FromToRotation(p[0], p[1]);
        EXPECT_TRUE(Near(q * p[0].normalized(), p[1].normalized())) << p[0].ToString() << " -> " << p[1].ToString();
    }
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::FromToRotation(Vector3::forward(), Vector3::right())),
        90.0f, 1e-3f);
}

TEST(MathQuaternion, AnglesAndInterpolation) {
    Quaternion a = Quaternion::identity(), b = Quaternion::Euler(0, 90, 0);
    EXPECT_NEAR(Quaternion::Angle(a, b), 90.0f, 1e-3f);
    // Small angles are the hard case: the cosine of half of 0.05 degrees differs from 1 by about
    // 1e-7, close to float resolution, so a plain arccosine of it would be very coarse.
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Euler(0, 0.05f, 0)), 0.05f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Euler(0, 270, 0)), 90.0f, 1e-3f);  // the short way
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0)));
    // Slerp clamps 3.0 to 1 and stops at b, while SlerpUnclamped carries on: 2.0 times a 90 degree
    // turn is 180.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 3.0f), b));
    EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(a, b, 2.0f), Quaternion::Euler(0, 180, 0)));
    // Halfway, a normalised straight-line blend coincides with the arc by symmetry, so Lerp can be
    // held to exactly 45 degrees here. Other parameters would not match Slerp so closely.
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0)));
    // Either sign of the target takes the short arc.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, Quaternion(-b.x, -b.y, -b.z, -b.w), 0.5f), Quaternion::Euler(0, 45, 0)));

    // A step of 30 from a 90 degree gap leaves 60; measuring from both ends also proves that the
    // step stays on the direct arc.
    Quaternion step = Quaternion::RotateTowards(a, b, 30);
    EXPECT_NEAR(Quaternion::Angle(a, step), 30.0f, 1e-2f);
    EXPECT_NEAR(Quaternion::Angle(step, b), 60.0f, 1e-2f);
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(a, b, 500), b));

    float angle;
    Vector3 axis;
    // Both results are written through reference arguments. The axis comes back with unit length
    // although (1,1,0) went in.
    Quaternion::AngleAxis(70, Vector3(1, 1, 0)).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 70.0f, 1e-3f);
    EXPECT_TRUE(Near(axis, Vector3(1, 1, 0).normalized()));
    // The axis is left unchecked for identity, since a turn of 0 degrees has no particular axis.
    Quaternion::identity().ToAngleAxis(angle, axis);
    EXPECT_EQ(angle, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Matrix4x4

TEST(MathMatrix, LayoutIsColumnMajor) {
    // Element (row, column) is stored at row + 4 * column, so the translation in column 3 occupies
    // m[12] to m[14], and (3,0) below is m[3].
    Matrix4x4 t = Matrix4x4::Translate(Vector3(1, 2, 3));
    EXPECT_EQ(t.m[12], 1.0f);
    EXPECT_EQ(t.m[13], 2.0f);
    EXPECT_EQ(t.m[14], 3.0f);
    EXPECT_EQ(t(0, 3), 1.0f);
    t(3, 0) = 9.0f;
    EXPECT_EQ(t.m[3], 9.0f);
    EXPECT_TRUE(t.GetRow(3) == Vector4(9, 0, 0, 1));
    EXPECT_TRUE(t.GetColumn(3) == Vector4(1, 2, 3, 1));
    EXPECT_TRUE(Matrix4x4::identity().isIdentity());
    EXPECT_EQ(t.transpose()(3, 0), 1.0f);
    // The determinant of a scale is the product of its factors, 2 * 3 * 4 = 24.
    EXPECT_FLOAT_EQ(Matrix4x4::Scale(Vector3(2, 3, 4)).determinant(), 24.0f);
}

TEST(MathMatrix, TrsInverseAndDecomposition) {
    struct Case {
        Vector3 position;
        Vector3 euler;
        Vector3 scale;
    };
    // Combines unequal scales with rotations, including a pitch of 90, because mistakes in the
    // order of scale and rotation cancel out when the scale is uniform.
    const Case cases[] = {{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}}, {{1, 2, 3}, {10, 20, 30}, {2, 2, 2}},
        {{-5, 0.5f, 100}, {90, 45, 0}, {0.5f, 3, 1}}, {{3, -7, 2}, {200, 310, 75}, {1, 0.25f, 4}}};
    for (const Case& c : cases) {
        Quaternion q = Quaternion::Euler(c.euler);
        Matrix4x4 m = Matrix4x4::TRS(c.position, q, c.scale);
        EXPECT_TRUE(NearMatrix(m * m.inverse(), Matrix4x4::identity())) << c.euler.ToString();
        EXPECT_TRUE(NearMatrix(m.inverse() * m, Matrix4x4::identity())) << c.euler.ToString();
        for (Vector3 p : {Vector3(1, 2, 3), Vector3(-4, 0, 0.5f)}) {
            // Scale acts first, then rotation, then translation. MultiplyVector below leaves out
            // the position, since directions do not move.
            Vector3 expected = c.position + q * Vector3::Scale(c.scale, p);
            EXPECT_TRUE(Near(m.MultiplyPoint(p), expected));
            EXPECT_TRUE(Near(m.MultiplyPoint3x4(p), expected));
            EXPECT_TRUE(Near(m.MultiplyVector(p), q * Vector3::Scale(c.scale, p)));
            // Looser than the forward checks: going out to a position of 100 and back costs float
            // precision.
            EXPECT_TRUE(Near(m.inverse().MultiplyPoint(expected), p, 1e-3f));
        }
        EXPECT_TRUE(Near(m.GetPosition(), c.position));
        EXPECT_TRUE(Near(m.lossyScale(), c.scale));
        EXPECT_TRUE(SameRotation(m.rotation(), q)) << c.euler.ToString();
        // The product reads right to left, so the scale on the right is the first to touch a
        // point.
        EXPECT_TRUE(NearMatrix(Matrix4x4::Translate(c.position) * Matrix4x4::Rotate(q) * Matrix4x4::Scale(c.scale), m));
    }
    // A mirror shows up as a negative x scale with the rotation still recovered.
    Quaternion q = Quaternion::Euler(0, 30, 0);
    // The matrix alone cannot tell a flip on x from a flip on another axis combined with a
    // different rotation. Attributing it to x is a convention, and lossyScale() and rotation()
    // have to share it to be used together.
    Matrix4x4 mirrored = Matrix4x4::TRS(Vector3::zero(), q, Vector3(-2, 1, 1));
    EXPECT_TRUE(Near(mirrored.lossyScale(), Vector3(-2, 1, 1)));
    EXPECT_TRUE(SameRotation(mirrored.rotation(), q));
}

TEST(MathMatrix, SingularMatrixHasNoInverse) {
    Matrix4x4 flat = Matrix4x4::Scale(Vector3(1, 0, 1));
    // Starts as identity so that any write by the failing call would show up.
    Matrix4x4 out = Matrix4x4::identity();
    EXPECT_FALSE(flat.TryInverse(out));
    EXPECT_TRUE(out.isIdentity());  // untouched on failure
    // inverse() has no way to report failure and returns the zero matrix for a singular input;
    // TryInverse is the form that tells the caller.
    EXPECT_TRUE(NearMatrix(flat.inverse(), Matrix4x4::zero(), 0.0f));
    EXPECT_EQ(flat.determinant(), 0.0f);

    Matrix4x4 general;
    // In column-major order the bottom row is 3, 0, 1, 6 rather than 0, 0, 0, 1, so an inverse
    // that assumes a plain position-rotation-scale matrix would fail here.
    const float values[16] = {2, 1, 0, 3, -1, 4, 2, 0, 0, 5, 1, 1, 3, 0, -2, 6};
    std::copy(values, values + 16, general.m);
    EXPECT_TRUE(NearMatrix(general * general.inverse(), Matrix4x4::identity()));
    // MultiplyPoint3x4 ignores the bottom row and does not divide by w. For (1,2,3) both sides
    // give (3,24,5), although the full product has w = 12.
    EXPECT_TRUE(Near((general * Vector4(1, 2, 3, 1)).xyz(), general.MultiplyPoint3x4(Vector3(1, 2, 3))));
}

TEST(MathMatrix, ProjectionsMapLeftHandedViewToGlClip) {
    const float fov = 60, aspect = 16.0f / 9.0f, zNear = 0.3f, zFar = 500;
    Matrix4x4 p = Matrix4x4::Perspective(fov, aspect, zNear, zFar);
    // The camera looks along +z. MultiplyPoint includes the perspective divide, so the near plane
    // lands on -1 and the far plane on +1.
    EXPECT_NEAR(p.MultiplyPoint(Vector3(0, 0, zNear)).z, -1.0f, 1e-4f);
    EXPECT_NEAR(p.MultiplyPoint(Vector3(0, 0, zFar)).z, 1.0f, 1e-4f);
    // Works out to about 0.94 although 10 is close to the near end of 0.3 to 500: depth is not
    // linear, and much of the range is spent near the camera.
    float mid = p.MultiplyPoint(Vector3(0, 0, 10)).z;
    EXPECT_GT(mid, -1.0f);
    EXPECT_LT(mid, 1.0f);
    // Edges of the view volume at depth 10: top edge to y = 1, right edge to x = 1.
    float halfHeight = 10 * std::tan(fov * 0.5f * Mathf::Deg2Rad);
    // The field of view is vertical: half the height at depth 10 is 10 * tan(30) = 5.77, and the
    // aspect ratio widens that to about 10.26.
    Vector3 corner = p.MultiplyPoint(Vector3(halfHeight * aspect, halfHeight, 10));
    EXPECT_NEAR(corner.x, 1.0f, 1e-4f);
    EXPECT_NEAR(corner.y, 1.0f, 1e-4f);
    EXPECT_GT((p * Vector4(0, 0, 10, 1)).w, 0.0f);  // in front of the camera: positive clip w

    // The arguments are left, right, bottom, top, near and far. Opposite corners map to -1 and +1,
    // and the middle of the box, (1,1,6), maps to the origin.
    Matrix4x4 o = Matrix4x4::Ortho(-4, 6, -1, 3, 1, 11);
    EXPECT_TRUE(Near(o.MultiplyPoint(Vector3(-4, -1, 1)), Vector3(-1, -1, -1)));
    EXPECT_TRUE(Near(o.MultiplyPoint(Vector3(6, 3, 11)), Vector3(1, 1, 1)));
    EXPECT_TRUE(Near(o.MultiplyPoint(Vector3(1, 1, 6)), Vector3(0, 0, 0)));
}

TEST(MathMatrix, LookAtPutsTargetInScreenCentre) {
    const Vector3 eye(3, 4, -5), target(10, 2, 7);
    Matrix4x4 view = Matrix4x4::LookAt(eye, target, Vector3::up());
    EXPECT_TRUE(Near(view.MultiplyPoint(eye), Vector3::zero()));
    // The view transform keeps distances: the offset (7,-2,12) has length sqrt(197), about 14.04,
    // and all of it ends up on +z.
    EXPECT_TRUE(Near(view.MultiplyPoint(target), Vector3(0, 0, Vector3::Distance(eye, target)), 1e-3f));

    // The view matrix stands on the right because it must act before the projection.
    Matrix4x4 viewProj = Matrix4x4::Perspective(60, 1.5f, 0.1f, 100) * view;
    Vector3 ndc = viewProj.MultiplyPoint(target);
    EXPECT_NEAR(ndc.x, 0.0f, 1e-4f);
    EXPECT_NEAR(ndc.y, 0.0f, 1e-4f);
    EXPECT_GT(ndc.z, -1.0f);
    EXPECT_LT(ndc.z, 1.0f);
    // Something to the camera's right lands right of centre; something above lands above.
    Vector3 cameraRight = Vector3::Cross(Vector3::up(), target - eye).normalized();
    EXPECT_GT(viewProj.MultiplyPoint(target + cameraRight).x, 0.0f);
    EXPECT_GT(viewProj.MultiplyPoint(target + Vector3::up()).y, 0.0f);
    // Straight down with up = up is degenerate but must still give a usable view.
    Matrix4x4 down = Matrix4x4::LookAt(Vector3(0, 10, 0), Vector3::zero(), Vector3::up());
    // Checks just the distance straight ahead. The roll about the view direction is arbitrary when
    // up is parallel to it.
    EXPECT_TRUE(Near(down.MultiplyPoint(Vector3::zero()), Vector3(0, 0, 10)));
}

// ---------------------------------------------------------------------------------------------
// Bounds, Plane, Ray

TEST(MathBounds, ContainmentAndGrowth) {
    // The constructor takes a centre and the full size, not half extents: a size of 2 reaches 1 to
    // each side.
    Bounds b(Vector3(0, 1, 0), Vector3(2, 2, 2));
    EXPECT_TRUE(b.min() == Vector3(-1, 0, -1));
    EXPECT_TRUE(b.max() == Vector3(1, 2, 1));
    EXPECT_TRUE(b.size() == Vector3(2, 2, 2));
    struct Case {
        Vector3 point;
        bool inside;
        float sqrDistance;
    };
    // The distance is squared and summed over the axes that lie outside. (3,5,1) is 2 beyond in x
    // and 3 beyond in y, giving 4 + 9 = 13. The corner (1,2,1) counts as inside.
    const Case cases[] = {
        {{0, 1, 0}, true, 0}, {{1, 2, 1}, true, 0}, {{1.5f, 1, 0}, false, 0.25f}, {{3, 5, 1}, false, 13}, {{0, -2, 0}, false, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(b.Contains(c.point), c.inside) << c.point.ToString();
        EXPECT_FLOAT_EQ(b.SqrDistance(c.point), c.sqrDistance) << c.point.ToString();
        // An outside point is clamped onto the surface, so this holds because Contains includes
        // the boundary.
        EXPECT_TRUE(b.Contains(b.ClosestPoint(c.point)));
    }
    Bounds g = b;
    g.Encapsulate(Vector3(4, -1, 0));
    EXPECT_TRUE(g.min() == Vector3(-1, -1, -1));
    EXPECT_TRUE(g.max() == Vector3(4, 2, 1));
    // The added box spans z from 9.5 to 10.5, and its whole extent must be covered, not just its
    // centre.
    g.Encapsulate(Bounds(Vector3(0, 0, 10), Vector3(1, 1, 1)));
    EXPECT_TRUE(g.max() == Vector3(4, 2, 10.5f));
    Bounds e = b;
    // The amount is added to the full size, half on each side, so 2 becomes 3 and the centre stays
    // put.
    e.Expand(1);
    EXPECT_TRUE(e.size() == Vector3(3, 3, 3));
    EXPECT_TRUE(e.center == b.center);
    Bounds s;
    // Extents are half the size: (4,2,0) / 2 = (2,1,0). A box that is flat on one axis is valid.
    s.SetMinMax(Vector3(1, 2, 3), Vector3(5, 4, 3));
    EXPECT_TRUE(s.center == Vector3(3, 3, 3));
    EXPECT_TRUE(s.extents == Vector3(2, 1, 0));
}

TEST(MathBounds, IntersectionsAndRays) {
    Bounds b(Vector3::zero(), Vector3(2, 2, 2));
    EXPECT_TRUE(b.Intersects(Bounds(Vector3(1.5f, 0, 0), Vector3(2, 2, 2))));
    EXPECT_TRUE(b.Intersects(Bounds(Vector3(2, 0, 0), Vector3(2, 2, 2))));  // touching faces
    EXPECT_FALSE(b.Intersects(Bounds(Vector3(2.1f, 0, 0), Vector3(2, 2, 2))));
    // Overlapping in x and y is not enough; a gap on a single axis, here z from 1 to 2.5,
    // separates the boxes.
    EXPECT_FALSE(b.Intersects(Bounds(Vector3(0, 0, 3), Vector3(1, 1, 1))));

    struct Case {
        Ray ray;
        bool hit;
        float distance;
    };
    // The diagonal hit meets the edge at (-1,-1) after 4 units on each axis, so sqrt(32) along the
    // ray. The near miss leaves the box's y range after 3.5 units, before it enters the x range at
    // 4.
    const Case cases[] = {
        {Ray(Vector3(0, 0, -5), Vector3::forward()), true, 4},
        {Ray(Vector3(-5, 0.5f, 0), Vector3(2, 0, 0)), true, 4},  // direction gets normalised
        {Ray(Vector3(0, 0, 0), Vector3::up()), true, 0},  // starts inside
        {Ray(Vector3(0, 0, 5), Vector3::forward()), false, 0},  // box is behind
        {Ray(Vector3(0, 3, -5), Vector3::forward()), false, 0},  // parallel, above the box
        {Ray(Vector3(-5, -5, 0), Vector3(1, 1, 0)), true, std::sqrt(32.0f)},
        {Ray(Vector3(-5, -2.5f, 0), Vector3(1, 1, 0)), false, 0},  // passes the corner
    };
    for (const Case& c : cases) {
        // The distance is compared only on a hit; what a miss leaves in d is not part of the
        // expectation.
        float d = -1;
        EXPECT_EQ(b.IntersectRay(c.ray, &d), c.hit) << c.ray.ToString();
        if (c.hit) { EXPECT_NEAR(d, c.distance, 1e-4f) << c.ray.ToString(); }
    }
    // The distance output may be left out when just the yes or no matters.
    EXPECT_TRUE(b.IntersectRay(Ray(Vector3(0, 0, -5), Vector3::forward())));
}

TEST(MathPlane, SidesDistancesAndRaycasts) {
    // The normal is given with length 2 and is normalised. The stored distance is -dot(normal,
    // point) = -1, so a point's signed distance is dot(normal, p) + distance; for height 4 that is
    // 3.
    Plane floor(Vector3(0, 2, 0), Vector3(5, 1, 5));  // y = 1, normal up
    EXPECT_TRUE(floor.normal == Vector3::up());
    EXPECT_FLOAT_EQ(floor.distance, -1.0f);
    EXPECT_FLOAT_EQ(floor.GetDistanceToPoint(Vector3(3, 4, 0)), 3.0f);
    EXPECT_FLOAT_EQ(floor.GetDistanceToPoint(Vector3(3, -1, 0)), -2.0f);
    EXPECT_TRUE(floor.GetSide(Vector3(0, 2, 0)));
    EXPECT_FALSE(floor.GetSide(Vector3(0, 0, 0)));
    EXPECT_TRUE(floor.SameSide(Vector3(0, 2, 0), Vector3(9, 9, 9)));
    EXPECT_FALSE(floor.SameSide(Vector3(0, 2, 0), Vector3(0, 0, 0)));
    EXPECT_TRUE(floor.ClosestPointOnPlane(Vector3(7, 10, -2)) == Vector3(7, 1, -2));

    // Three points: the normal is Cross(b - a, c - a).
    Plane tri(Vector3(0, 1, 0), Vector3(0, 1, 1), Vector3(1, 1, 0));
    // b - a = (0,0,1) and c - a = (1,0,0) cross to (0,1,0). Listing the points the other way round
    // would turn the normal down.
    EXPECT_TRUE(tri.normal == Vector3::up());
    EXPECT_FLOAT_EQ(tri.GetDistanceToPoint(Vector3(0, 3, 0)), 2.0f);

    struct Case {
        Ray ray;
        bool hit;
        float enter;
    };
    // The slanted ray climbs 4 units along a normalised (0,1,1), so it travels 4 * sqrt(2) =
    // sqrt(32).
    const Case cases[] = {
        {Ray(Vector3(0, 5, 0), Vector3::down()), true, 4}, {Ray(Vector3(0, -3, 0), Vector3(0, 1, 1)), true, std::sqrt(32.0f)},
        {Ray(Vector3(0, 5, 0), Vector3::up()), false, -4},  // plane behind the ray
        {Ray(Vector3(0, 5, 0), Vector3::right()), false, 0},  // parallel
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, which proves that Raycast writes enter on a miss too:
        // negative when the plane is behind the ray, 0 when parallel.
        float enter = 99;
        EXPECT_EQ(floor.Raycast(c.ray, enter), c.hit) << c.ray.ToString();
        EXPECT_NEAR(enter, c.enter, 1e-4f) << c.ray.ToString();
    }

    // Normal and distance are both negated, so the plane stays where it was and the signed
    // distances change sign.
    Plane f = floor.flipped();
    EXPECT_TRUE(f.normal == Vector3::down());
    EXPECT_FLOAT_EQ(f.GetDistanceToPoint(Vector3(3, 4, 0)), -3.0f);
    Plane moved = floor;
    moved.Translate(Vector3(10, 2, 0));  // the plane goes with the translation: now y = 3
    // Only the part of the move along the normal counts; the shift of 10 in x slides the plane
    // within itself.
    EXPECT_NEAR(moved.GetDistanceToPoint(Vector3(0, 3, 0)), 0.0f, 1e-6f);
    // The static form returns a moved plane: lowering y = 1 by 1 puts it through the origin.
    EXPECT_NEAR(Plane::Translate(floor, Vector3(0, -1, 0)).GetDistanceToPoint(Vector3::zero()), 0.0f, 1e-6f);
}

TEST(MathRay, NormalisesDirection) {
    // Because the direction is normalised, GetPoint measures real distance: 2.5 ahead of z = 1 is
    // 3.5, not 26.
    Ray r(Vector3(1, 1, 1), Vector3(0, 0, 10));
    EXPECT_TRUE(r.direction == Vector3::forward());
    EXPECT_TRUE(r.GetPoint(2.5f) == Vector3(1, 1, 3.5f));
}

// ---------------------------------------------------------------------------------------------
// Color

TEST(MathColor, HexRoundTripAndRejectsMalformed) {
    Color c;
    // Six digits leave alpha at 1, eight digits supply it, and the leading # is optional. ToHex
    // writes the eight-digit upper-case form.
    ASSERT_TRUE(Color::FromHex("#FF8000", c));
    EXPECT_TRUE(c == Color(1, 128 / 255.0f, 0, 1));
    ASSERT_TRUE(Color::FromHex("#00ff0080", c));
    EXPECT_TRUE(c == Color(0, 1, 0, 128 / 255.0f));
    ASSERT_TRUE(Color::FromHex("3366CC", c));
    EXPECT_EQ(c.ToHex(), "#3366CCFF");
    // Kept to prove that a rejected string leaves the output colour as it was.
    const Color before = c;
    // Covers digit counts other than six or eight, letters outside the hex range, an embedded
    // space and a doubled #.
    for (const char* bad : {"", "#", "#12345", "#1234567", "#GG0000", "#12 456", "#123456789", "##123456"}) {
        EXPECT_FALSE(Color::FromHex(bad, c)) << bad;
        EXPECT_TRUE(c == before) << bad;
    }
    EXPECT_EQ(Color(2, -1, 0.5f, 1).ToHex(), "#FF0080FF");  // clamped, rounded
}

TEST(MathColor, SpacesAndConversions) {
    struct Case {
        Color rgb;
        float h, s, v;
    };
    // Hue is a fraction of a full turn, so green's 120 degrees is 1/3. For (0.5, 0.25, 0.25) the
    // value is the largest channel, 0.5, and the saturation is 0.25 / 0.5 = 0.5. Greys have no hue
    // and report 0.
    const Case cases[] = {{Color::red(), 0, 1, 1}, {Color::green(), 1 / 3.0f, 1, 1}, {Color::blue(), 2 / 3.0f, 1, 1},
        {Color(0.5f, 0.25f, 0.25f), 0, 0.5f, 0.5f}, {Color::magenta(), 5 / 6.0f, 1, 1}, {Color::gray(), 0, 0, 0.5f},
        {Color::black(), 0, 0, 0}};
    for (const Case& c : cases) {
        float h, s, v;
        Color::RGBToHSV(c.rgb, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-5f) << c.rgb.ToString();
        EXPECT_NEAR(s, c.s, 1e-5f) << c.rgb.ToString();
        EXPECT_NEAR(v, c.v, 1e-5f) << c.rgb.ToString();
        EXPECT_TRUE(Color::HSVToRGB(c.h, c.s, c.v) == c.rgb) << c.rgb.ToString();
    }
    EXPECT_TRUE(Color::HSVToRGB(1.0f, 1, 1) == Color::red());  // hue wraps

    // Follows the sRGB curve, ((0.5 + 0.055) / 1.055) ^ 2.4 = 0.214. Alpha is not a light
    // intensity, so it passes through both conversions unchanged.
    EXPECT_NEAR(Color(0.5f, 0.5f, 0.5f).linear().r, 0.21404f, 1e-4f);
    Color c(0.1f, 0.6f, 0.9f, 0.3f);
    EXPECT_TRUE(c.linear().gamma() == c);
    EXPECT_EQ(c.linear().a, 0.3f);
    EXPECT_NEAR(Color::white().grayscale(), 1.0f, 1e-6f);

    // Channels are clamped before scaling to bytes, which avoids wrap-around: -3 becomes 0 and 2
    // becomes 255. 0.5 * 255 = 127.5 rounds up to 128.
    Color32 c32(Color(1.0f, 0.5f, -3.0f, 2.0f));
    EXPECT_EQ(c32, Color32(255, 128, 0, 255));
    EXPECT_TRUE(Color(Color32(255, 0, 51, 0)) == Color(1, 0, 0.2f, 0));
    EXPECT_EQ(Color().a, 1.0f);
    EXPECT_TRUE(Color::Lerp(Color::black(), Color::white(), 2) == Color::white());
    // Arithmetic includes alpha and does not clamp: 0.5 from the scaled red plus 1 from the blue
    // gives 1.5.
    EXPECT_TRUE(Color::red() * 0.5f + Color::blue() * Color(1, 1, 0.5f, 1) == Color(0.5f, 0, 0.5f, 1.5f));
}

// ---------------------------------------------------------------------------------------------
// Mathf

TEST(Mathf, InterpolationEdgeCases) {
    // Equal ends would divide by zero; the result is defined as 0.
    EXPECT_EQ(Mathf::InverseLerp(3, 3, 5), 0.0f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(10, 20, 15), 0.5f);
    // The ends may be in descending order: (12 - 20) / (10 - 20) = 0.8.
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(20, 10, 12), 0.8f);
    EXPECT_EQ(Mathf::InverseLerp(10, 20, 30), 1.0f);
    EXPECT_EQ(Mathf::InverseLerp(10, 20, 0), 0.0f);
    EXPECT_EQ(Mathf::Lerp(0, 10, 1.5f), 10.0f);
    EXPECT_EQ(Mathf::LerpUnclamped(0, 10, 1.5f), 15.0f);
    // The curve 3t^2 - 2t^3 passes through 0.5 at its middle, hence 3; a negative t is clamped to
    // the start.
    EXPECT_EQ(Mathf::SmoothStep(2, 4, 0.5f), 3.0f);
    EXPECT_EQ(Mathf::SmoothStep(2, 4, -1), 2.0f);
    EXPECT_EQ(Mathf::Clamp(5, 0, 3), 3);
    EXPECT_EQ(Mathf::Clamp(-0.5f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(Mathf::MoveTowards(0, 10, 4), 4.0f);
    EXPECT_EQ(Mathf::MoveTowards(0, -10, 4), -4.0f);
    EXPECT_EQ(Mathf::MoveTowards(9, 10, 4), 10.0f);
    EXPECT_EQ(Mathf::Min({3.0f, -1.0f, 2.0f}), -1.0f);
    EXPECT_EQ(Mathf::Max({3, 7, 2}), 7);
    // An empty list yields 0 instead of reading a first element that does not exist.
    EXPECT_EQ(Mathf::Max(std::initializer_list<float>{}), 0.0f);
}

TEST(Mathf, Approximately) {
    struct Case {
        float a, b;
        bool equal;
    };
    // The tolerance grows with the operands: half a unit is negligible at one million, two units
    // are not. Near zero it becomes tiny, so 0 and 1e-7 are different.
    const Case cases[] = {{1.0f, 1.0f + 1e-7f, true}, {1.0f, 1.00001f, false}, {0.0f, 0.0f, true}, {0.0f, -0.0f, true},
        {1e6f, 1e6f + 0.5f, true}, {1e6f, 1e6f + 2.0f, false}, {0.0f, 1e-7f, false}, {-1.0f, 1.0f, false}};
    for (const Case& c : cases) EXPECT_EQ(Mathf::Approximately(c.a, c.b), c.equal) << c.a << " vs " << c.b;
}

TEST(Mathf, RepeatPingPongAndAngles) {
    struct Case {
        float t, length, repeat;
    };
    // Negative input wraps upwards, -0.5 in length 2 to 1.5, where fmod would keep the sign. For
    // -1e-8 the sum 360 - 1e-8 rounds to 360 itself and has to come back as 0. A length of 0 gives
    // 0.
    const Case cases[] = {
        {5.5f, 2, 1.5f}, {-0.5f, 2, 1.5f}, {4, 2, 0}, {-4, 2, 0}, {0, 360, 0}, {-1e-8f, 360, 0}, {725, 360, 5}, {3, 0, 0}};
    for (const Case& c : cases) {
        float r = Mathf::Repeat(c.t, c.length);
        EXPECT_NEAR(r, c.repeat, 1e-4f) << c.t << " mod " << c.length;
        if (c.length > 0) { EXPECT_LT(r, c.length) << c.t; }
    }
    // The value climbs to 2 and comes back, so 3 reads as 1; at 4 it is at 0 again, and 5 also
    // reads as 1.
    EXPECT_FLOAT_EQ(Mathf::PingPong(3, 2), 1.0f);
    EXPECT_FLOAT_EQ(Mathf::PingPong(5, 2), 1.0f);
    EXPECT_FLOAT_EQ(Mathf::PingPong(2, 2), 2.0f);

    struct Delta {
        float from, to, delta;
    };
    // The result is the short way round: 0 to 190 is -170. An exact half turn is reported as +180
    // in either direction.
    const Delta deltas[] = {
        {0, 190, -170}, {10, 350, -20}, {350, 10, 20}, {0, 180, 180}, {180, 0, 180}, {0, 540, 180}, {-720, 45, 45}, {30, 30, 0}};
    for (const Delta& d : deltas) EXPECT_NEAR(Mathf::DeltaAngle(d.from, d.to), d.delta, 1e-4f) << d.from << " -> " << d.to;
    // The result is not wrapped: half of the 20 degree gap added to 350 stays 360.
    EXPECT_NEAR(Mathf::LerpAngle(350, 10, 0.5f), 360.0f, 1e-4f);
    EXPECT_NEAR(Mathf::MoveTowardsAngle(350, 10, 5), 355.0f, 1e-4f);
    // Once the step covers the gap, the target is returned as given, 10 and not 370.
    EXPECT_NEAR(Mathf::MoveTowardsAngle(350, 10, 50), 10.0f, 1e-4f);
}

TEST(Mathf, RoundingAndIntegers) {
    struct Case {
        float f;
        float round;
    };
    // Ties go to the even neighbour, so 0.5 and 2.5 round down while 1.5 rounds up. 8388609 is
    // 2^23 + 1, where floats have no fraction bits left; adding 0.5 and flooring would turn it
    // into 8388610.
    const Case cases[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {-0.5f, 0}, {-1.5f, -2}, {-2.5f, -2}, {2.4f, 2}, {2.6f, 3},
        {-2.6f, -3}, {8388609.0f, 8388609.0f}};
    for (const Case& c : cases) EXPECT_EQ(Mathf::Round(c.f), c.round) << c.f;
    EXPECT_EQ(Mathf::RoundToInt(3.5f), 4);
    EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
    EXPECT_EQ(Mathf::CeilToInt(-0.5f), 0);
    // Converting an out-of-range float or NaN to int is undefined in C++, so the results are
    // pinned: saturation at the int limits, and 0 for NaN.
    EXPECT_EQ(Mathf::FloorToInt(1e20f), INT_MAX);
    EXPECT_EQ(Mathf::FloorToInt(-Mathf::Infinity), INT_MIN);
    EXPECT_EQ(Mathf::RoundToInt(std::nanf("")), 0);
    // Zero of either sign counts as positive, so multiplying by Sign does not wipe out a value.
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-3.0f), -1.0f);

    struct Pow {
        int value, next;
        bool isPower;
    };
    // Values of zero or less give 1 as the next power. Above 2^30 the next power would be 2^31,
    // which does not fit an int, and 0 signals that.
    const Pow pows[] = {{-5, 1, false}, {0, 1, false}, {1, 1, true}, {2, 2, true}, {3, 4, false}, {1023, 1024, false},
        {1024, 1024, true}, {1 << 30, 1 << 30, true}, {(1 << 30) + 1, 0, false}};
    for (const Pow& p : pows) {
        EXPECT_EQ(Mathf::NextPowerOfTwo(p.value), p.next) << p.value;
        EXPECT_EQ(Mathf::IsPowerOfTwo(p.value), p.isPower) << p.value;
    }
    // 5 is 1 away from 4 and 3 away from 8; 7 is nearer to 8.
    EXPECT_EQ(Mathf::ClosestPowerOfTwo(5), 4);
    EXPECT_EQ(Mathf::ClosestPowerOfTwo(7), 8);
}

TEST(Mathf, SmoothDampSettlesWithoutOvershoot) {
    float x = 0, velocity = 0;
    float highest = 0;
    // 600 frames of 1/60 make ten seconds, far longer than the 0.3 smoothing time. SmoothDamp
    // keeps its state in velocity, so the same variable must be passed on each frame.
    for (int frame = 0; frame < 600; ++frame) {
        x = Mathf::SmoothDamp(x, 10, velocity, 0.3f, Mathf::Infinity, 1 / 60.0f);
        highest = std::max(highest, x);
    }
    EXPECT_NEAR(x, 10.0f, 1e-3f);
    EXPECT_LE(highest, 10.0f);
    // Speed limit: one second at maxSpeed 2 covers at most 2 units.
    x = 0;
    // The velocity has to be reset along with the position, or the new motion would inherit speed
    // from the last one.
    velocity = 0;
    for (int frame = 0; frame < 60; ++frame) x = Mathf::SmoothDamp(x, 100, velocity, 0.1f, 2, 1 / 60.0f);
    EXPECT_LE(x, 2.05f);
    velocity = 3;
    // A frame of zero length must change neither position nor velocity, and must not divide by the
    // elapsed time.
    EXPECT_EQ(Mathf::SmoothDamp(5, 10, velocity, 0.3f, Mathf::Infinity, 0), 5.0f);
    EXPECT_EQ(velocity, 3.0f);
}

TEST(Mathf, PerlinNoiseIsSmoothBoundedAndFixed) {
    // Gradient noise vanishes at whole-number coordinates, which becomes 0.5 once mapped to 0..1.
    EXPECT_EQ(Mathf::PerlinNoise(3, -7), 0.5f);
    EXPECT_EQ(Mathf::PerlinNoise(1.37f, 8.2f), Mathf::PerlinNoise(1.37f, 8.2f));
    float lo = 1, hi = 0;
    for (int i = 0; i < 4000; ++i) {
        // The uneven steps visit many different spots inside the cells, and the path crosses zero
        // on both axes so that negative coordinates are covered too.
        float x = -50.0f + i * 0.0371f, y = 20.0f - i * 0.0173f;
        float n = Mathf::PerlinNoise(x, y);
        ASSERT_GE(n, 0.0f);
        ASSERT_LE(n, 1.0f);
        EXPECT_LT(std::fabs(Mathf::PerlinNoise(x + 0.001f, y) - n), 0.01f);  // continuous
        lo = std::min(lo, n);
        hi = std::max(hi, n);
    }
    EXPECT_LT(lo, 0.3f);  // actually varies
    EXPECT_GT(hi, 0.7f);
    // Far from the origin the lattice wraps instead of overflowing.
    float far = Mathf::PerlinNoise(3e9f + 0.5f, -4e9f + 0.25f);
    // These coordinates lie beyond the 32-bit int range. Floats are 256 apart at this size, so the
    // result is held to its range and not to a particular value.
    EXPECT_GE(far, 0.0f);
    EXPECT_LE(far, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Random

TEST(MathRandom, SameSeedReplaysSameSequence) {
    Random::InitState(1234);
    std::vector<float> first;
    for (int i = 0; i < 20; ++i) first.push_back(Random::Range(0.0f, 100.0f) + float(Random::Range(0, 1000)));
    Random::InitState(1234);
    // Must repeat the same mix of float and int draws as the first loop: both kinds advance one
    // shared stream, so a different pattern would shift what follows.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Random::Range(0.0f, 100.0f) + float(Random::Range(0, 1000)), first[i]);

    // The shared stream is an ordinary generator, and a saved state resumes exactly.
    RandomGenerator own(1234);
    Random::InitState(1234);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(own.NextUInt32(), Random::NextUInt32());
    // The state is taken before the draw, so restoring it makes the next call return the same
    // number again.
    RandomGenerator::State saved = Random::state();
    std::uint32_t next = Random::NextUInt32();
    Random::SetState(saved);
    EXPECT_EQ(Random::NextUInt32(), next);

    RandomGenerator other(1235);
    // Reseeding a generator that has already been used restarts it from the beginning.
    own.InitState(1234);
    int same = 0;
    for (int i = 0; i < 10; ++i) same += own.NextUInt32() == other.NextUInt32();
    // Allows one chance match while still showing that neighbouring seeds lead to different
    // sequences.
    EXPECT_LT(same, 2);
}

TEST(MathRandom, SequenceIsPinned) {
    // Saved replays depend on these exact draws; changing the generator or its mappings breaks them.
    RandomGenerator rng(42);
    // The order of draws is part of the expectation: four raw values, six ints, then one float,
    // each continuing from the state the last one left. Adding or moving a draw changes the values
    // after it.
    std::vector<std::uint32_t> raw;
    for (int i = 0; i < 4; ++i) raw.push_back(rng.NextUInt32());
    std::vector<int> ints;
    for (int i = 0; i < 6; ++i) ints.push_back(rng.Range(0, 100));
    float f = rng.Range(-1.0f, 1.0f);
    EXPECT_EQ(raw, (std::vector<std::uint32_t>{1776835114u, 4165204688u, 17111135u, 2317295270u}));
    EXPECT_EQ(ints, (std::vector<int>{65, 59, 68, 52, 83, 68}));
    // Compared exactly, since even a last-bit change in the float mapping would alter a replay.
    EXPECT_EQ(f, 0.472482443f);
}

TEST(MathRandom, IntRangeExcludesUpperBoundAndCoversAll) {
    RandomGenerator rng(99);
    std::map<int, int> counts;
    // 10000 of each value are expected with a standard deviation of about 82, so a margin of 500
    // is wide for chance but catches a real bias.
    for (int i = 0; i < 30000; ++i) {
        int v = rng.Range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);
        ++counts[v];
    }
    ASSERT_EQ(counts.size(), 3u);
    for (auto [value, count] : counts) EXPECT_NEAR(count, 10000, 500) << value;

    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        // The range -3 to 2 excludes 2, which leaves five values.
        int v = rng.Range(-3, 2);
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 2);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 5u);
    // An empty or reversed range returns the lower argument instead of taking a remainder by zero.
    EXPECT_EQ(rng.Range(5, 5), 5);
    EXPECT_EQ(rng.Range(5, 2), 5);
    EXPECT_EQ(rng.Range(7, 8), 7);
    for (int i = 0; i < 1000; ++i) {
        // The width of this range is 2^32 - 1, which overflows if computed as a signed int.
        int v = rng.Range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
    }
}

TEST(MathRandom, FloatDrawsStayInBounds) {
    RandomGenerator rng(5);
    for (int i = 0; i < 20000; ++i) {
        float f = rng.Range(-2.0f, 3.0f);
        ASSERT_GE(f, -2.0f);
        // Unlike the int version, the float range may return its upper bound, hence <= here.
        ASSERT_LE(f, 3.0f);
        float r = rng.Range(3.0f, -2.0f);  // reversed bounds
        ASSERT_GE(r, -2.0f);
        ASSERT_LE(r, 3.0f);
        float v = rng.value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        // Equal bounds must return that value exactly, without rounding drift.
        ASSERT_EQ(rng.Range(1.5f, 1.5f), 1.5f);
    }
    double sum = 0;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_LE(rng.insideUnitSphere().sqrMagnitude(), 1.0f);
        ASSERT_LE(rng.insideUnitCircle().sqrMagnitude(), 1.0f);
        ASSERT_NEAR(rng.onUnitSphere().magnitude(), 1.0f, 1e-5f);
        Quaternion q = rng.rotation();
        // The dot product of a quaternion with itself is its squared length; it must be 1 for q to
        // act as a pure rotation.
        ASSERT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
        sum += (q * Vector3::forward()).y;
        // The arguments are minimum and maximum pairs for hue, saturation and value. The largest
        // channel equals the value, so it must lie between 0.5 and 1.
        Color c = rng.ColorHSV(0, 1, 0.5f, 1, 0.5f, 1);
        ASSERT_GE(c.maxColorComponent(), 0.5f - 1e-5f);
        ASSERT_LE(c.maxColorComponent(), 1.0f + 1e-5f);
    }
    // For uniform rotations the y component averages 0, and the mean of 1000 has a standard
    // deviation of about 0.018, so 0.1 leaves ample room.
    EXPECT_NEAR(sum / 1000, 0.0, 0.1);  // rotations point every way, not mostly one
}

TEST(MathRandom, ShuffleIsAUniformPermutation) {
    Random::InitState(3);
    std::vector<int> items(50);
    for (int i = 0; i < 50; ++i) items[i] = i;
    std::vector<int> shuffled = items;
    Random::Shuffle(shuffled);
    // An unchanged order is possible in principle, at odds of one in 50 factorial; the fixed seed
    // makes the outcome the same on each run.
    EXPECT_NE(shuffled, items);
    // Shows that elements were only moved: none lost, none duplicated.
    EXPECT_TRUE(std::is_permutation(shuffled.begin(), shuffled.end(), items.begin()));
    std::vector<int> again = items;
    Random::InitState(3);
    Random::Shuffle(again);
    EXPECT_EQ(again, shuffled);

    std::vector<std::string> empty;
    // An empty list must pass through without computing a last index of -1.
    Random::Shuffle(empty);
    EXPECT_TRUE(empty.empty());

    RandomGenerator rng(8);
    std::map<std::vector<int>, int> orders;
    // Each round starts from the same order and the generator runs on. Three items have 6 orders,
    // so about 1000 of each are expected; the standard deviation is about 29, and 120 is roughly
    // four times that.
    for (int i = 0; i < 6000; ++i) {
        std::vector<int> three = {1, 2, 3};
        rng.Shuffle(three);
        ++orders[three];
    }
    ASSERT_EQ(orders.size(), 6u);
    for (const auto& [order, count] : orders) EXPECT_NEAR(count, 1000, 120);
}
