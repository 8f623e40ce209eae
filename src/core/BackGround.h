#pragma once
// Loads the scenery of the level (one scenery per three levels) and keeps the debris container.
#include "core/QXBehaviour.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class BackGround : public QXBehaviour {
    WY_COMPONENT(BackGround, QXBehaviour)
public:
    void LoadBKG();
    // (level + 1) / 3 in integer division: level 1 -> 0, levels 2-4 -> 1, 5-7 -> 2, ...
    int GetLevelID() const;
    void DestroyFence();
    platform::Transform* GetTrash() const;
    void CleanTrash();

    platform::GameObject* scenery() const { return _pkg.get(); }

    // The scenery's platform, moved under the rotation container so that it turns with the car.
    platform::Ref<platform::GameObject> platform;

private:
    platform::Ref<platform::GameObject> _pkg;
    int _lvlId = 0;
};

}  // namespace Tavrin
