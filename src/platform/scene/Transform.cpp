/*
 * Keeps an object's local pose and its place in the hierarchy, and derives world values from them
 * on demand. Setters write local values and call MarkDirty, which flags the whole subtree; the
 * next world read recomputes through the parents and caches the result. World setters first
 * convert their value into the parent's space. SetParent moves a transform between child lists and
 * the scene's root list, then refreshes its pose and active state.
 */
#include "platform/scene/Transform.h"

#include <algorithm>

#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"

namespace platform {

WY_REGISTER(Transform)

namespace {
// One counter serves all transforms, so changes on different objects never yield the same version.
uint64_t g_poseCounter = 0;
}

// Descends even when this transform is already dirty, because every change must give the
// descendants a new version, not just a stale flag.
void Transform::MarkDirty() {
    _dirty = true;
    _version = ++g_poseCounter;
    for (Transform* child : _children) child->MarkDirty();
}

uint64_t Transform::poseVersion() const { return _version; }

void Transform::SetLocalPosition(const Vector3& value) {
    _localPosition = value;
    MarkDirty();
}

void Transform::SetLocalRotation(const Quaternion& value) {
    _localRotation = value.normalized();
    MarkDirty();
}

void Transform::SetLocalScale(const Vector3& value) {
    _localScale = value;
    MarkDirty();
}

void Transform::SetLocalPositionAndRotation(const Vector3& position, const Quaternion& rotation) {
    _localPosition = position;
    _localRotation = rotation.normalized();
    MarkDirty();
}

// Asks the parent first, so a stale chain is refreshed from the top down. The rotation is cached
// beside the matrix because scale in the matrix would distort a rotation read back from it.
const Matrix4x4& Transform::localToWorldMatrix() const {
    if (_dirty) {
        Matrix4x4 local = Matrix4x4::TRS(_localPosition, _localRotation, _localScale);
        if (_parent) {
            _worldMatrix = _parent->localToWorldMatrix() * local;
            _worldRotation = (_parent->rotation() * _localRotation).normalized();
        } else {
            _worldMatrix = local;
            _worldRotation = _localRotation;
        }
        _dirty = false;
    }
    return _worldMatrix;
}

Vector3 Transform::position() const { return localToWorldMatrix().GetPosition(); }

Quaternion Transform::rotation() const {
    localToWorldMatrix();
    return _worldRotation;
}

// Multiplies scales axis by axis up the chain: local (2, 1, 1) under a parent of (3, 1, 1) gives
// (6, 1, 1). Rotations between levels are ignored, so the result is approximate when a rotated
// child sits under an uneven scale.
Vector3 Transform::lossyScale() const {
    Vector3 s = _localScale;
    for (const Transform* p = _parent; p; p = p->_parent) s = Vector3::Scale(s, p->_localScale);
    return s;
}

void Transform::SetPosition(const Vector3& value) {
    _localPosition = _parent ? _parent->InverseTransformPoint(value) : value;
    MarkDirty();
}

void Transform::SetRotation(const Quaternion& value) {
    // World rotation is parent times local, so the parent's inverse goes on the left to leave the
    // local part.
    _localRotation = (_parent ? Quaternion::Inverse(_parent->rotation()) * value : value).normalized();
    MarkDirty();
}

void Transform::SetPositionAndRotation(const Vector3& position, const Quaternion& rotation) {
    SetPosition(position);
    SetRotation(rotation);
}

void Transform::SetForward(const Vector3& direction) { SetRotation(Quaternion::LookRotation(direction, Vector3::up())); }
// Starts from the world axis, not the current rotation, so the present heading is discarded.
void Transform::SetUp(const Vector3& direction) { SetRotation(Quaternion::FromToRotation(Vector3::up(), direction)); }
void Transform::SetRight(const Vector3& direction) { SetRotation(Quaternion::FromToRotation(Vector3::right(), direction)); }

Vector3 Transform::TransformPoint(const Vector3& point) const { return localToWorldMatrix().MultiplyPoint3x4(point); }

Vector3 Transform::InverseTransformPoint(const Vector3& point) const {
    return localToWorldMatrix().inverse().MultiplyPoint3x4(point);
}

Vector3 Transform::InverseTransformDirection(const Vector3& direction) const {
    return Quaternion::Inverse(rotation()) * direction;
}

Vector3 Transform::TransformVector(const Vector3& vector) const { return localToWorldMatrix().MultiplyVector(vector); }

Vector3 Transform::InverseTransformVector(const Vector3& vector) const {
    return localToWorldMatrix().inverse().MultiplyVector(vector);
}

void Transform::Translate(const Vector3& translation, Space relativeTo) {
    SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(translation) : translation));
}

// Order picks the axes: q on the right turns about the object's own axes, q on the left about the
// world's.
void Transform::Rotate(const Vector3& eulerDegrees, Space relativeTo) {
    Quaternion q = Quaternion::Euler(eulerDegrees);
    if (relativeTo == Space::Self)
        SetLocalRotation(_localRotation * q);
    else
        SetRotation(q * rotation());
}

void Transform::Rotate(const Vector3& axis, float angle, Space relativeTo) {
    if (relativeTo == Space::Self)
        SetLocalRotation(_localRotation * Quaternion::AngleAxis(angle, axis));
    else
        SetRotation(Quaternion::AngleAxis(angle, axis) * rotation());
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angle) {
    Quaternion q = Quaternion::AngleAxis(angle, axis);
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(const Vector3& worldPosition, const Vector3& worldUp) {
    Vector3 direction = worldPosition - position();
    // The limit is a squared length: a target nearer than 0.000001 units gives no usable
    // direction, so the rotation stays.
    if (direction.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(direction, worldUp));
}

void Transform::LookAt(const Transform* target, const Vector3& worldUp) {
    if (target) LookAt(target->position(), worldUp);
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->_parent) t = t->_parent;
    return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return _children[static_cast<size_t>(index)];
}

// A root has no parent list, so its place comes from the scene's root list; an object outside a
// scene reports 0.
int Transform::GetSiblingIndex() const {
    if (_parent) {
        auto& list = _parent->_children;
        return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
    }
    GameObject* go = gameObject();
    if (!go || !go->scene()) return 0;
    auto& roots = go->scene()->GetRootGameObjects();
    return static_cast<int>(std::find(roots.begin(), roots.end(), go) - roots.begin());
}

void Transform::SetSiblingIndex(int index) {
    GameObject* go = gameObject();
    if (_parent) {
        auto& list = _parent->_children;
        list.erase(std::find(list.begin(), list.end(), this));
        // Clamped after the erase, so the index counts the list without this entry: moving A in
        // [A, B, C] to 5 clamps to 2 and gives [B, C, A].
        index = std::clamp(index, 0, static_cast<int>(list.size()));
        list.insert(list.begin() + index, this);
    } else if (go && go->scene()) {
        go->scene()->RemoveRoot(go);
        go->scene()->AddRoot(go, index);
    }
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

void Transform::DetachChildren() {
    // Iterates over a copy because SetParent erases each child from _children during the loop.
    std::vector<Transform*> copy = _children;
    for (Transform* child : copy) child->SetParent(nullptr, true);
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->_parent)
        if (t == ancestor) return true;
    return false;
}

// Resolves one name per level: "Body/Door_L" looks for Body among the children, then Door_L among
// Body's. It follows the first match without backtracking, so a second Body is not tried when the
// first has no Door_L.
Transform* Transform::Find(const std::string& path) const {
    const Transform* current = this;
    size_t start = 0;
    while (current && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const Transform* next = nullptr;
        for (Transform* child : current->_children)
            if (child->gameObject()->name == part) {
                next = child;
                break;
            }
        current = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Transform*>(current == this ? nullptr : current);
}

Transform* Transform::FindDeepChild(const std::string& name) const {
    for (Transform* child : _children) {
        if (child->gameObject()->name == name) return child;
        if (Transform* found = child->FindDeepChild(name)) return found;
    }
    return nullptr;
}

// Only links the two; SetParent handles the scene's root list and the stale poses. A negative or
// too large index appends.
void Transform::AttachChild(Transform* child, int index) {
    if (index < 0 || index > childCount())
        _children.push_back(child);
    else
        _children.insert(_children.begin() + index, child);
    child->_parent = this;
}

void Transform::DetachChild(Transform* child) {
    auto it = std::find(_children.begin(), _children.end(), child);
    if (it != _children.end()) _children.erase(it);
    child->_parent = nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == _parent) return;
    // IsChildOf counts the transform itself, so parenting to itself is refused here too.
    if (newParent && newParent->IsChildOf(this)) return;  // would make a cycle
    GameObject* go = gameObject();
    Scene* scene = go ? go->scene() : nullptr;
    if (newParent && newParent->gameObject()->scene() != scene) return;  // objects never change scene

    // Read before the links change, since these getters walk _parent and would otherwise answer
    // for the new place.
    Vector3 worldPos = position();
    Quaternion worldRot = rotation();
    Vector3 worldScale = lossyScale();

    if (_parent)
        _parent->DetachChild(this);
    else if (scene)
        scene->RemoveRoot(go);
    if (newParent)
        newParent->AttachChild(this);
    else if (scene)
        scene->AddRoot(go);

    if (worldPositionStays) {
        _localPosition = newParent ? newParent->InverseTransformPoint(worldPos) : worldPos;
        _localRotation = (newParent ? Quaternion::Inverse(newParent->rotation()) * worldRot : worldRot).normalized();
        Vector3 ps = newParent ? newParent->lossyScale() : Vector3::one();
        // Divides out the parent's scale: world 6 under 3 gives local 2. A zero parent scale
        // cannot be divided out, so 6 under 0 stays 6.
        auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : a; };
        _localScale = Vector3(safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z));
    }
    MarkDirty();
    // A root is treated as having an active parent, so only its own state can hold it inactive.
    if (go) go->RefreshActive(newParent ? newParent->gameObject()->activeInHierarchy() : true);
}

}  // namespace platform
