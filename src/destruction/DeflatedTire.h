#pragma once
// A flat tyre: every frame pushes the vertices of the tyre's lower part (in its own space) up to a
// flat line, at a fixed speed, until none moves. Added by a wheel when its tyre goes flat; it works
// on the tyre's private copy of its mesh, which the tyre's collider follows as well.
#include <memory>

#include "core/QXBehaviour.h"
#include "platform/render/Mesh.h"
#include "platform/scene/Ref.h"

namespace platform {
class MeshFilter;
}

namespace Tavrin {

class DeflatedTire : public QXBehaviour {
    WY_COMPONENT(DeflatedTire, QXBehaviour)
public:
    // Default flat line, in mesh units before scaling (below the axle: negative).
    static constexpr float DEFLATE_LIMITE = -0.15f;
    // Units per second a vertex climbs to the flat line.
    static constexpr float DEFLATE_SPEED = 0.2f;

    // Creation handler: the flat line (the car's own when it has one), the private mesh, the
    // tyre's roll undone, and whether it is mounted upside down. No registry step: a tyre never
    // needs one.
    void Awake() override;
    // One flattening pass per frame while vertices still move; none while a full-screen ad shows.
    void Update() override;

    void SetDeflateValue(float value);
    float deflateValue() const { return _defalte_limite; }
    bool reverse() const { return _reverse; }
    // Vertices moved in the last pass: the tyre is still flattening.
    bool changing() const { return _change; }

    // One pass with the given frame time; returns whether a vertex moved.
    bool FlattenPass(float deltaTime);

private:
    platform::Ref<platform::MeshFilter> _meshFilter;
    std::shared_ptr<platform::Mesh> _mesh;
    bool _reverse = false;
    bool _change = false;
    float _defalte_limite = DEFLATE_LIMITE;
    // The owner's value, when it came before the creation handler (a tyre on an inactive object).
    bool _limitSet = false;
};

}  // namespace Tavrin
