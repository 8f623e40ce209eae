#pragma once
// A small on-screen control beside the car: turn the platform left or right, or pause it.
#include <memory>
#include <vector>

#include "core/QXBehaviour.h"
#include "platform/render/Texture.h"
#include "platform/scene/Ref.h"

namespace platform {
class Button;
class Image;
}  // namespace platform

namespace Tavrin {

class DestructibleCar;

class CameraArrow : public QXBehaviour {
    WY_COMPONENT(CameraArrow, QXBehaviour)
public:
    static void Reflect(platform::TypeBuilder<CameraArrow>& t);

    platform::Ref<platform::Button> btLeftArrow;
    platform::Ref<platform::Button> btRightArrow;
    platform::Ref<platform::Button> btPausePlay;
    // [0] shown while the platform turns, [1] while it is paused.
    std::vector<std::shared_ptr<platform::Texture>> sPausePlay;
    bool play = true;
    // The turning speed saved by a pause.
    float speed = 0.0f;

    void Start() override;
    void ChangeSide(int sign);
    void PausePLay();

private:
    DestructibleCar* Car() const;
    void ShowPicture(size_t index);
};

}  // namespace Tavrin
