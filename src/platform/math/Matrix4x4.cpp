/*
 * Builds, combines, inverts and takes apart 4x4 transforms. TRS is the base for Translate, Rotate
 * and Scale, and LookAt chains two of those into a view matrix, while Perspective and Ortho fill
 * in their entries directly. rotation and lossyScale read a transform back from its columns and
 * agree on how a mirror is reported. The determinant and the inverse share one set of 2x2 minors,
 * worked out in double to limit cancellation error before the result is narrowed to float.
 */
#include "platform/math/Matrix4x4.h"

#include <cmath>
#include <cstdio>

namespace platform {

// A new matrix starts as all zeros, so only the diagonal needs setting: index col * 4 + row is 0,
// 5, 10 and 15 there.
Matrix4x4 Matrix4x4::identity() {
    Matrix4x4 r;
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
}

void Matrix4x4::SetColumn(int i, const Vector4& v) {
    m[i * 4] = v.x;
    m[i * 4 + 1] = v.y;
    m[i * 4 + 2] = v.z;
    m[i * 4 + 3] = v.w;
}

// Entries of one row lie four floats apart, since storage runs down the columns.
void Matrix4x4::SetRow(int i, const Vector4& v) {
    m[i] = v.x;
    m[4 + i] = v.y;
    m[8 + i] = v.z;
    m[12 + i] = v.w;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& b) const {
    Matrix4x4 r;
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += (*this)(row, k) * b(k, col);
            r(row, col) = sum;
        }
    }
    return r;
}

Vector4 Matrix4x4::operator*(const Vector4& v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w, m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
        m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w, m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
}

Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
    Vector4 r = *this * Vector4(p, 1.0f);
    // Only an exact 0 skips the divide. With a Perspective matrix w equals view z, so a point in
    // the eye's own plane comes back undivided.
    if (r.w == 0.0f) return r.xyz();
    return r.xyz() / r.w;
}

// Takes w as 1 without computing it, so it agrees with MultiplyPoint only when the bottom row is
// (0, 0, 0, 1), as TRS makes it; a projection needs MultiplyPoint.
Vector3 Matrix4x4::MultiplyPoint3x4(const Vector3& p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
        m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Scale still applies, so a unit direction may not come back with unit length.
Vector3 Matrix4x4::MultiplyVector(const Vector3& v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z, m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

namespace {

// 2x2 minors of rows 0-1 (s) and rows 2-3 (c), shared by the determinant and the inverse.
struct Minors {
    // Both arrays index column pairs in the order 01, 02, 03, 12, 13, 23.
    double s[6];
    double c[6];
    double det;
};

Minors ComputeMinors(const Matrix4x4& a) {
    auto e = [&](int r, int c) { return double(a(r, c)); };
    Minors n{};
    n.s[0] = e(0, 0) * e(1, 1) - e(1, 0) * e(0, 1);
    n.s[1] = e(0, 0) * e(1, 2) - e(1, 0) * e(0, 2);
    n.s[2] = e(0, 0) * e(1, 3) - e(1, 0) * e(0, 3);
    n.s[3] = e(0, 1) * e(1, 2) - e(1, 1) * e(0, 2);
    n.s[4] = e(0, 1) * e(1, 3) - e(1, 1) * e(0, 3);
    n.s[5] = e(0, 2) * e(1, 3) - e(1, 2) * e(0, 3);
    n.c[5] = e(2, 2) * e(3, 3) - e(3, 2) * e(2, 3);
    n.c[4] = e(2, 1) * e(3, 3) - e(3, 1) * e(2, 3);
    n.c[3] = e(2, 1) * e(3, 2) - e(3, 1) * e(2, 2);
    n.c[2] = e(2, 0) * e(3, 3) - e(3, 0) * e(2, 3);
    n.c[1] = e(2, 0) * e(3, 2) - e(3, 0) * e(2, 2);
    n.c[0] = e(2, 0) * e(3, 1) - e(3, 0) * e(2, 1);
    // Each s minor meets the c minor of the two columns it leaves out, so the indices of every
    // product add up to 5.
    n.det = n.s[0] * n.c[5] - n.s[1] * n.c[4] + n.s[2] * n.c[3] + n.s[3] * n.c[2] - n.s[4] * n.c[1] + n.s[5] * n.c[0];
    return n;
}

}  // namespace

float Matrix4x4::determinant() const { return static_cast<float>(ComputeMinors(*this).det); }

// On failure result is left as it was. On success it is written only after every entry has been
// read, so it may be this same matrix.
bool Matrix4x4::TryInverse(Matrix4x4& result) const {
    Minors n = ComputeMinors(*this);
    // Just an exact zero or a non-finite determinant is refused; a nearly singular matrix passes
    // and can give very large entries.
    if (n.det == 0.0 || !std::isfinite(n.det)) return false;
    const double* s = n.s;
    const double* c = n.c;
    auto e = [&](int r, int col) { return double((*this)(r, col)); };
    double inv = 1.0 / n.det;
    double b[4][4];
    // b is the adjugate, the inverse before division by the determinant. Its first two columns use
    // the lower-row minors c, the last two the upper-row minors s.
    b[0][0] = (e(1, 1) * c[5] - e(1, 2) * c[4] + e(1, 3) * c[3]);
    b[0][1] = (-e(0, 1) * c[5] + e(0, 2) * c[4] - e(0, 3) * c[3]);
    b[0][2] = (e(3, 1) * s[5] - e(3, 2) * s[4] + e(3, 3) * s[3]);
    b[0][3] = (-e(2, 1) * s[5] + e(2, 2) * s[4] - e(2, 3) * s[3]);
    b[1][0] = (-e(1, 0) * c[5] + e(1, 2) * c[2] - e(1, 3) * c[1]);
    b[1][1] = (e(0, 0) * c[5] - e(0, 2) * c[2] + e(0, 3) * c[1]);
    b[1][2] = (-e(3, 0) * s[5] + e(3, 2) * s[2] - e(3, 3) * s[1]);
    b[1][3] = (e(2, 0) * s[5] - e(2, 2) * s[2] + e(2, 3) * s[1]);
    b[2][0] = (e(1, 0) * c[4] - e(1, 1) * c[2] + e(1, 3) * c[0]);
    b[2][1] = (-e(0, 0) * c[4] + e(0, 1) * c[2] - e(0, 3) * c[0]);
    b[2][2] = (e(3, 0) * s[4] - e(3, 1) * s[2] + e(3, 3) * s[0]);
    b[2][3] = (-e(2, 0) * s[4] + e(2, 1) * s[2] - e(2, 3) * s[0]);
    b[3][0] = (-e(1, 0) * c[3] + e(1, 1) * c[1] - e(1, 2) * c[0]);
    b[3][1] = (e(0, 0) * c[3] - e(0, 1) * c[1] + e(0, 2) * c[0]);
    b[3][2] = (-e(3, 0) * s[3] + e(3, 1) * s[1] - e(3, 2) * s[0]);
    b[3][3] = (e(2, 0) * s[3] - e(2, 1) * s[1] + e(2, 2) * s[0]);
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col) result(r, col) = static_cast<float>(b[r][col] * inv);
    return true;
}

Matrix4x4 Matrix4x4::inverse() const {
    Matrix4x4 r;
    if (!TryInverse(r)) return zero();
    return r;
}

Matrix4x4 Matrix4x4::transpose() const {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) r(row, col) = (*this)(col, row);
    return r;
}

// LookRotation normalises its axes, which removes the scale, and derives x from the other two. The
// matrix's own x column is therefore not consulted here, and a mirror ends up as a negative x in
// lossyScale.
Quaternion Matrix4x4::rotation() const {
    Vector3 f = GetColumn(2).xyz(), u = GetColumn(1).xyz();
    // A z scale of 0 wipes out the forward column, so it is rebuilt from x and y.
    if (f == Vector3::zero()) f = Vector3::Cross(GetColumn(0).xyz(), u);
    return Quaternion::LookRotation(f, u);
}

Vector3 Matrix4x4::lossyScale() const {
    Vector3 s(GetColumn(0).xyz().magnitude(), GetColumn(1).xyz().magnitude(), GetColumn(2).xyz().magnitude());
    // The 3x3 part's determinant: a mirror is reported on x, matching rotation().
    Vector3 c0 = GetColumn(0).xyz(), c1 = GetColumn(1).xyz(), c2 = GetColumn(2).xyz();
    // Scale (1, -2, 3) comes back as (-1, 2, 3), with rotation() making up the difference. Two
    // negative axes cancel and read as positive.
    if (Vector3::Dot(Vector3::Cross(c0, c1), c2) < 0.0f) s.x = -s.x;
    return s;
}

// Compares exactly, so a product that is identity up to rounding error gives false.
bool Matrix4x4::isIdentity() const {
    Matrix4x4 id = identity();
    for (int i = 0; i < 16; ++i)
        if (m[i] != id.m[i]) return false;
    return true;
}

std::string Matrix4x4::ToString() const {
    std::string out;
    char buf[96];
    for (int row = 0; row < 4; ++row) {
        std::snprintf(
            buf, sizeof buf, "%.5f\t%.5f\t%.5f\t%.5f\n", (*this)(row, 0), (*this)(row, 1), (*this)(row, 2), (*this)(row, 3));
        out += buf;
    }
    return out;
}

Matrix4x4 Matrix4x4::TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
    // A quaternion that is not unit length would otherwise add a scale of its own.
    Quaternion q = rotation.normalized();
    Matrix4x4 r;
    // Columns 0 to 2 are the images of the x, y and z axes. Scaling each after the rotation equals
    // scaling the point first, and w = 0 keeps translation out of them.
    r.SetColumn(0, Vector4(q * Vector3::right() * scale.x, 0.0f));
    r.SetColumn(1, Vector4(q * Vector3::up() * scale.y, 0.0f));
    r.SetColumn(2, Vector4(q * Vector3::forward() * scale.z, 0.0f));
    r.SetColumn(3, Vector4(position, 1.0f));
    return r;
}

Matrix4x4 Matrix4x4::Translate(const Vector3& v) { return TRS(v, Quaternion::identity(), Vector3::one()); }

Matrix4x4 Matrix4x4::Rotate(const Quaternion& q) { return TRS(Vector3::zero(), q, Vector3::one()); }

Matrix4x4 Matrix4x4::Scale(const Vector3& v) { return TRS(Vector3::zero(), Quaternion::identity(), v); }

Matrix4x4 Matrix4x4::Perspective(float fovYDegrees, float aspect, float zNear, float zFar) {
    // Dividing by 360 rather than 180 halves the angle: 90 degrees gives tan(45) and f = 1.
    double f = 1.0 / std::tan(fovYDegrees * 3.14159265358979323846 / 360.0);
    double depth = double(zFar) - zNear;
    Matrix4x4 r;
    r(0, 0) = static_cast<float>(f / aspect);
    r(1, 1) = static_cast<float>(f);
    // clip.w = view z (positive in front), so ndc z = (A z + B) / z: -1 at near, +1 at far.
    r(2, 2) = static_cast<float>((double(zFar) + zNear) / depth);
    // With near 1 and far 3, A is 2 and B is -3: z = 1 gives -1 and z = 3 gives (6 - 3) / 3 = 1.
    // The two distances must differ.
    r(2, 3) = static_cast<float>(-2.0 * zFar * zNear / depth);
    // Copies view z into clip w; entry (3, 3) has to stay 0 for that.
    r(3, 2) = 1.0f;
    return r;
}

// Maps each range linearly onto -1..1 and leaves w at 1, so depth does not shrink anything. With
// left 0 and right 800, x = 200 lands on 0.25 * 2 - 1 = -0.5. Each pair of bounds must differ.
Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    Matrix4x4 r;
    r(0, 0) = 2.0f / (right - left);
    r(1, 1) = 2.0f / (top - bottom);
    r(2, 2) = 2.0f / (zFar - zNear);
    r(0, 3) = -(right + left) / (right - left);
    r(1, 3) = -(top + bottom) / (top - bottom);
    r(2, 3) = -(zFar + zNear) / (zFar - zNear);
    r(3, 3) = 1.0f;
    return r;
}

Matrix4x4 Matrix4x4::LookAt(const Vector3& eye, const Vector3& target, const Vector3& up) {
    Vector3 forward = target - eye;
    // An eye placed on its target has no direction to look in, so it looks along +Z.
    if (forward == Vector3::zero()) forward = Vector3::forward();
    // The camera's pose in the world, inverted: view = R^-1 * T(-eye).
    Quaternion q = Quaternion::LookRotation(forward, up);
    // The translation acts first and brings the eye to the origin; only then does the inverse
    // rotation turn the world about it. Swapped, the offset would be taken along the wrong axes.
    return Rotate(Quaternion::Inverse(q)) * Translate(-eye);
}

}  // namespace platform
