#pragma once
// 4x4 float matrix, column-major: m[col * 4 + row] (the layout GL uniforms take as-is).
// Vectors are columns and multiply on the right: (A * B) * v applies B first.
#include <string>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/math/Vector4.h"

namespace platform {

struct Matrix4x4 {
    float m[16] = {};

    static Matrix4x4 identity();
    static Matrix4x4 zero() { return {}; }

    float& operator()(int row, int col) { return m[col * 4 + row]; }
    float operator()(int row, int col) const { return m[col * 4 + row]; }

    Vector4 GetColumn(int i) const { return {m[i * 4], m[i * 4 + 1], m[i * 4 + 2], m[i * 4 + 3]}; }
    Vector4 GetRow(int i) const { return {m[i], m[4 + i], m[8 + i], m[12 + i]}; }
    void SetColumn(int i, const Vector4& v);
    void SetRow(int i, const Vector4& v);
    Vector3 GetPosition() const { return {m[12], m[13], m[14]}; }

    Matrix4x4 operator*(const Matrix4x4& b) const;
    Vector4 operator*(const Vector4& v) const;
    // Full transform with the perspective divide (skipped when w comes out 0).
    Vector3 MultiplyPoint(const Vector3& p) const;
    // Affine transform: ignores the bottom row.
    Vector3 MultiplyPoint3x4(const Vector3& p) const;
    // Direction: upper 3x3 only, no translation.
    Vector3 MultiplyVector(const Vector3& v) const;

    // Zero matrix when this one is singular (see TryInverse to tell).
    Matrix4x4 inverse() const;
    bool TryInverse(Matrix4x4& result) const;
    Matrix4x4 transpose() const;
    float determinant() const;
    // Rotation part, assuming the matrix is translate * rotate * scale without shear.
    Quaternion rotation() const;
    // Column lengths; x is negative when the matrix mirrors (negative determinant).
    Vector3 lossyScale() const;
    bool isIdentity() const;
    std::string ToString() const;

    // Scale first, then rotate, then translate.
    static Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
    static Matrix4x4 Translate(const Vector3& v);
    static Matrix4x4 Rotate(const Quaternion& q);
    static Matrix4x4 Scale(const Vector3& v);
    // Projections from the left-handed view space (camera looking along +Z, x right, y up) to
    // GL clip space: view z = near lands on ndc z = -1, z = far on +1.
    static Matrix4x4 Perspective(float fovYDegrees, float aspect, float zNear, float zFar);
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    // View matrix (world -> view) of an eye at `eye` looking at `target`, up as close to `up` as it gets.
    static Matrix4x4 LookAt(const Vector3& eye, const Vector3& target, const Vector3& up);
    static Matrix4x4 Inverse(const Matrix4x4& a) { return a.inverse(); }
    static Matrix4x4 Transpose(const Matrix4x4& a) { return a.transpose(); }
};

}  // namespace platform
