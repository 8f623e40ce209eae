#pragma once
// Position, rotation and scale of a GameObject, and its place in the hierarchy (parent and ordered
// children). World values are derived from the local ones through the parents and cached.
#include <string>
#include <vector>

#include "platform/math/Matrix4x4.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Component.h"

namespace platform {

enum class Space { World, Self };

class Transform : public Component {
    WY_COMPONENT(Transform, Component)
public:
    Transform() = default;

    // Local pose.
    const Vector3& localPosition() const { return _localPosition; }
    const Quaternion& localRotation() const { return _localRotation; }
    const Vector3& localScale() const { return _localScale; }
    void SetLocalPosition(const Vector3& value);
    void SetLocalRotation(const Quaternion& value);
    void SetLocalScale(const Vector3& value);
    Vector3 localEulerAngles() const { return _localRotation.eulerAngles(); }
    void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }
    void SetLocalPositionAndRotation(const Vector3& position, const Quaternion& rotation);

    // World pose.
    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 lossyScale() const;
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetPosition(const Vector3& value);
    void SetRotation(const Quaternion& value);
    void SetEulerAngles(const Vector3& degrees) { SetRotation(Quaternion::Euler(degrees)); }
    void SetPositionAndRotation(const Vector3& position, const Quaternion& rotation);

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    void SetForward(const Vector3& direction);
    void SetUp(const Vector3& direction);
    void SetRight(const Vector3& direction);

    const Matrix4x4& localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
    Vector3 TransformPoint(const Vector3& point) const;
    Vector3 InverseTransformPoint(const Vector3& point) const;
    Vector3 TransformDirection(const Vector3& direction) const { return rotation() * direction; }
    Vector3 InverseTransformDirection(const Vector3& direction) const;
    Vector3 TransformVector(const Vector3& vector) const;
    Vector3 InverseTransformVector(const Vector3& vector) const;

    void Translate(const Vector3& translation, Space relativeTo = Space::Self);
    void Rotate(const Vector3& eulerDegrees, Space relativeTo = Space::Self);
    void Rotate(const Vector3& axis, float angle, Space relativeTo = Space::Self);
    void RotateAround(const Vector3& point, const Vector3& axis, float angle);
    void LookAt(const Vector3& worldPosition, const Vector3& worldUp = Vector3::up());
    void LookAt(const Transform* target, const Vector3& worldUp = Vector3::up());

    // Hierarchy.
    Transform* parent() const { return _parent; }
    Transform* root() const;
    // Re-parents; with worldPositionStays the world pose is kept, otherwise the local one.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(_children.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return _children; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    void DetachChildren();
    bool IsChildOf(const Transform* ancestor) const;  // true for itself too
    // A descendant by path of names ("Body/Door_L"); direct children for a plain name.
    Transform* Find(const std::string& path) const;
    // First descendant called `name`, depth-first, children in order, inactive ones included.
    Transform* FindDeepChild(const std::string& name) const;

    // Bumped on every change to the world pose of this transform (a parent's change included);
    // systems that mirror poses (physics, renderers) compare it to skip unchanged objects.
    uint64_t poseVersion() const;

private:
    friend class GameObject;
    friend class Scene;
    void MarkDirty();
    void AttachChild(Transform* child, int index = -1);
    void DetachChild(Transform* child);

    Vector3 _localPosition = Vector3::zero();
    Quaternion _localRotation = Quaternion::identity();
    Vector3 _localScale = Vector3::one();
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    mutable Matrix4x4 _worldMatrix = Matrix4x4::identity();
    mutable Quaternion _worldRotation = Quaternion::identity();
    mutable bool _dirty = true;
    uint64_t _version = 0;
};

}  // namespace platform
