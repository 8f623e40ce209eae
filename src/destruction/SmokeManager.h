#pragma once
// The smoke of a broken hood: grey smoke that turns black from the third hit on the broken hood and
// starts sparking from the fourth.
#include "core/QXBehaviour.h"
#include "platform/math/Color.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Ref.h"

namespace platform {
class ParticleSystem;
}

namespace Tavrin {

class DestructibleElement;

class SmokeManager : public QXBehaviour {
    WY_COMPONENT(SmokeManager, QXBehaviour)
public:
    static void Reflect(platform::TypeBuilder<SmokeManager>& t);

    static constexpr platform::Vector3 GREY_SMOKE_POSITION = platform::Vector3(0.0f, -0.3f, 0.6f);
    static constexpr platform::Vector3 SPARK_POSITION = platform::Vector3(0.0f, 0.0f, 0.6f);
    static constexpr platform::Color BLACK_SMOKE_COLOR = platform::Color(0.245283f, 0.245283f, 0.245283f, 1.0f);
    static constexpr float BLACK_SMOKE_DURATION = 2.5f;
    // Hits on the broken hood after which the smoke turns black, and after which it sparks.
    static constexpr int BLACK_SMOKE_HITS = 2;
    static constexpr int SPARK_HITS = 3;

    // Children of the smoke, set on its template; the grey smoke carries a particle system.
    platform::Ref<platform::GameObject> greySmoke;
    platform::Ref<platform::GameObject> spark;
    // The hood that let the smoke out, set by the hood right after making it.
    platform::Ref<DestructibleElement> destructibleElement;

    // The grey smoke's particle system; its settings are the ones the colour goes to.
    platform::Ref<platform::ParticleSystem> ps;

    void Start() override;
    void Update() override;

    void BlackSmoke();
    void Spark();
    void TurnOffGreySmoke();

    bool isBlackSmoke() const { return _balckSmoke; }
    bool isSparking() const { return _spark; }
    bool colorTransitionOngoing() const { return _colorTransitionOngoing; }
    const platform::Color& currentColor() const { return _currentColor; }

private:
    bool _balckSmoke = false;
    bool _spark = false;
    int _lastExtraHit = 0;
    platform::Color _currentColor = platform::Color(0.0f, 0.0f, 0.0f, 0.0f);
    bool _colorTransitionOngoing = false;
};

}  // namespace Tavrin
