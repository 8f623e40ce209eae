/*
 * Flips the kinematic flag on the bodies and the trigger flag on the colliders of one hierarchy,
 * in both directions.
 */
#include "platform/physics/Ragdoll.h"

#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

namespace platform {

void Ragdoll::SetSimulated(GameObject& root, bool simulated) {
    for (Rigidbody* body : root.GetComponentsInChildren<Rigidbody>(true)) {
        body->isKinematic = !simulated;
        // Otherwise velocities stored earlier would carry over into the simulation.
        if (simulated) {
            body->SetVelocity(Vector3::zero());
            body->SetAngularVelocity(Vector3::zero());
        }
    }
    for (Collider* collider : root.GetComponentsInChildren<Collider>(true)) collider->isTrigger = !simulated;
}

}  // namespace platform
