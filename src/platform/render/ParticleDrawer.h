#pragma once
// Draws the scene's particle systems as camera-facing quads: alpha-blended systems sorted back to
// front, additive ones with additive blending; depth tested, never written.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Matrix4x4.h"
#include "platform/math/Vector3.h"

namespace platform {

class ParticleSystem;
class Scene;

struct ParticleView {
    Matrix4x4 viewProjection;
    Vector3 position;  // the camera's
    Vector3 right;
    Vector3 up;
    Vector3 forward;
    int cullingMask = -1;
};

class ParticleDrawer {
public:
    ParticleDrawer();
    ~ParticleDrawer();
    ParticleDrawer(const ParticleDrawer&) = delete;
    ParticleDrawer& operator=(const ParticleDrawer&) = delete;

    bool Init(std::string& error);
    // A draw that covers no pixel in each blend state, with `texture` bound (the driver readies the
    // program for those states now instead of at the first particle).
    void WarmUp(uint32_t texture);
    // Draws the alpha-blended (additive = false) or the additive systems; returns the particle count.
    int Draw(Scene& scene, const ParticleView& view, bool additive);
    // The same for these systems (the active ones of the scene, as the renderer gathered them).
    int Draw(const std::vector<ParticleSystem*>& systems, const ParticleView& view, bool additive);

private:
    struct State;
    std::unique_ptr<State> _state;
};

}  // namespace platform
