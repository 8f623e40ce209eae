/*
 * Drops a small dynamic box onto a flattened cylinder and prints its height after 90 frames of
 * 1/30 s, once for each of five set-ups. Every pass builds its own scene and loop, makes that
 * scene active before creating objects, and quits it and clears the active scene before the next
 * pass starts.
 */
#include <gtest/gtest.h>
#include "platform/physics/Physics.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/PrimitiveMeshes.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/Scene.h"
#include "platform/scene/GameObject.h"
using namespace platform;
TEST(Probe, SmallBoxOnCylinder) {
    for (int variant = 0; variant < 5; ++variant) {
    Scene scene("p"); Scene::SetActiveScene(&scene); FrameLoop loop(&scene);
    Physics::SetAutoSimulation(true);
    GameObject* rot = GameObject::Create("rot");
    // From variant 2 on, the platform hangs under a parent that turns by 0.75 each frame, so the
    // collider moves under the box.
    GameObject* plat = GameObject::Create("platform", variant >= 2 ? rot->transform() : nullptr);
    plat->transform()->SetPosition(Vector3(0,-0.15f,0));
    plat->transform()->SetLocalScale(Vector3(7,0.3f,7));
    plat->AddComponent<MeshFilter>()->sharedMesh = PrimitiveMeshes::Cylinder();
    // Only variant 1 asks for a convex mesh.
    if (variant==3) plat->AddComponent<BoxCollider>(); else plat->AddComponent<MeshCollider>()->convex = variant==1;
    GameObject* b = GameObject::Create("Box");
    b->AddComponent<BoxCollider>()->size = variant==4 ? Vector3(0.3f,0.3f,0.3f) : Vector3(0.04f,0.14f,0.14f);
    b->AddComponent<Rigidbody>();
    b->transform()->SetPosition(Vector3(1.5f, 1.0f, 0.5f));
    for (int i=0;i<90;++i) { if (variant>=2) rot->transform()->Rotate(Vector3::up(), 0.75f, Space::Self); loop.Frame(1.0f/30);
      if (false) { auto p=b->transform()->position(); printf("  f%d %.3f %.3f %.3f\n", i, p.x,p.y,p.z);} }
    printf("variant %d y %.3f\n", variant, b->transform()->position().y);
    scene.Quit(); Scene::SetActiveScene(nullptr);
    }
}
