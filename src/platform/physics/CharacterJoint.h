#pragma once
// A ball-and-socket joint with limits between this object's Rigidbody and `connectedBody` (a limb
// and the bone it hangs from): the anchor is this object's origin, the twist axis its local
// `axis`. Within the limits the limb swings up to `swingLimit` degrees away from the pose it had
// against its parent when the joint woke (the bind pose), and twists about its axis by up to
// `twistLimit` degrees either way; a `hinge` turns only about `swingAxis` (`swingAxis` x `axis` is
// its zero), from `lowLimit` to `highLimit` degrees: knees and elbows.
//
// The joint acts only while both bodies are simulated: a kinematic body (a character driven by its
// animation) has none, and the joint is made again whenever both become simulated, holding the
// pose they are in then. The two bodies' colliders never touch each other.
#include <memory>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/physics/Pose.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace platform {

class Rigidbody;
struct JointLink;

class CharacterJoint : public Behaviour {
    WY_COMPONENT(CharacterJoint, Behaviour)
public:
    static void Reflect(TypeBuilder<CharacterJoint>& t);
    CharacterJoint();
    ~CharacterJoint() override;

    Ref<Rigidbody> connectedBody;
    Vector3 axis = Vector3(0, 1, 0);  // twist axis, this object's local space
    Vector3 swingAxis = Vector3(1, 0, 0);  // a hinge's axis, this object's local space
    float swingLimit = 40.0f;  // degrees from the bind pose, either way
    float twistLimit = 20.0f;  // degrees, either way
    bool hinge = false;
    float lowLimit = -5.0f;  // a hinge's range, degrees
    float highLimit = 120.0f;

    // A constraint holds the two bodies now.
    bool isJoined() const;

    void Awake() override;
    void FixedUpdate() override;
    void OnDisable() override;

private:
    void Join();
    void Release();
    Pose AnchorInThis() const;

    std::unique_ptr<JointLink> _link;
    Pose _anchorInConnected;  // the anchor frame in the connected body's transform frame, at bind
    bool _anchored = false;
};

}  // namespace platform
