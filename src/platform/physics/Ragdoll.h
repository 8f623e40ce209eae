#pragma once
// Switching a jointed body between driven and limp: every Rigidbody in a hierarchy becomes
// kinematic (it follows its transform, so an animation carries it) or simulated, and every collider
// a trigger (it reports touches without pushing) or solid. Simulated bodies start from the pose they
// are in, at rest.
namespace platform {

class GameObject;

class Ragdoll {
public:
    static void SetSimulated(GameObject& root, bool simulated);
};

}  // namespace platform
