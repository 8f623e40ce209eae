/*
 * Gives each Object its shared handle and instance id, and routes destruction to the scene that
 * holds the object, found through its GameObject. An object that belongs to no scene is left
 * alone.
 */
#include "platform/scene/Object.h"

#include "platform/debug/Log.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace platform {
namespace {
int g_nextInstanceId = 1;

Scene* SceneOf(Object* object) {
    if (auto* go = dynamic_cast<GameObject*>(object)) return go->scene();
    if (auto* c = dynamic_cast<Component*>(object)) return c->gameObject() ? c->gameObject()->scene() : nullptr;
    return nullptr;
}
}  // namespace

Object::Object() : _handle(std::make_shared<ObjectHandle>()), _instanceId(g_nextInstanceId++) { _handle->object = this; }

// Handles kept by others outlive the object through shared ownership, so they must be cleared here
// too.
Object::~Object() { _handle->object = nullptr; }

void Object::Destroy(Object* object, float delay) {
    if (!object || object->IsDestroyed()) return;
    Scene* scene = SceneOf(object);
    if (!scene) return;
    scene->QueueDestroy(object, delay);
}

void Object::DestroyImmediate(Object* object) {
    if (!object || object->IsDestroyed()) return;
    Scene* scene = SceneOf(object);
    if (!scene) return;
    scene->DestroyNow(object);
}

}  // namespace platform
