#pragma once
// A pane of glass on a car (windscreen, rear and side windows, mirror glass). It follows the
// element's health rules; a pane never records the player's level, so its maximum health is the
// kind's plain value while its starting health grows from level 2.
//
// The first hit cracks it: the fracture component on the pane splits it into pieces, each carrying
// a WindowPatch, under a child of the pane. Every further hit while it has health knocks one piece
// out; once its health is gone every remaining piece is thrown off and the pane is parked with the
// debris. A pane whose health runs out before its pieces exist falls as soon as they do.
#include <memory>
#include <string>
#include <vector>

#include "destruction/DestructibleElement.h"
#include "platform/meshkit/FractureListener.h"
#include "platform/meshkit/RuntimeFracture.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class WindowPatch;

class DestructibleGlass : public DestructibleElement, public platform::FractureListener {
    WY_COMPONENT(DestructibleGlass, DestructibleElement)
public:
    static void Reflect(platform::TypeBuilder<DestructibleGlass>& t);

    // Material of a broken pane's cut faces and the template of one broken piece, filled from the
    // catalogue when a car sets itself up.
    static std::shared_ptr<platform::Material> GLASS_INSIDE_MATERIAL;
    static platform::Ref<platform::GameObject> GLASS_FRACTURE_PIECE;

    // How a pane breaks: pieces, and the crack pattern's relaxation steps.
    static constexpr int PIECES = 7;
    static constexpr int SIDE_GLASS_PIECES = 4;
    static constexpr int ITERATIONS = 2;
    static constexpr int SMALL_GLASS_ITERATIONS = 1;
    // Minimum seconds between two plays of one pane's sound.
    static constexpr float SOUND_INTERVAL = 0.03f;

    // Creation handler: Init only (no registry step, no level).
    void Awake() override;
    // The element set-up, the pieces' parent, the collider and body, and the fracture settings.
    void Init() override;
    int ImpactPoint(int damage) override;
    int ImpactPoint(int damage, const platform::Vector3& impactPoint, const platform::Vector3& relativeVelocity,
        bool dontAplyAction) override;
    bool IsDestructibleGlass() const override { return true; }

    // The fracture kit's notice that `fractured` has been split; notices about other objects are ignored.
    void OnFracture(platform::GameObject* fractured) override;
    // Once cracked, a deactivated pane comes back on the next frame without its own mesh and collider,
    // so that its pieces show and take the hits.
    void OnDisable() override;
    void EnableHardCore();

    // Whole pane falls once its health is gone; otherwise one piece does.
    void CheckGlassFall();
    void PatchFall();
    // Nudges the pieces into a crack pattern.
    void DecalPatch();

    bool fratured() const { return _fratured; }
    bool broken() const { return _break; }
    int nbFratures() const { return _nbFratures; }
    platform::GameObject* fraturedParent() const { return _fraturedParent.get(); }
    platform::RuntimeFracture* fractureComponent() const { return _rFracturedGeometry.get(); }
    // The pieces still in the pane.
    std::vector<WindowPatch*> GetPatches() const;

private:
    void RequestFracture(const platform::Vector3* localPoint);
    void PlaySound(const std::string& name);

    platform::Ref<platform::MeshCollider> _mc;
    platform::Ref<platform::Rigidbody> _rb;
    platform::Ref<platform::RuntimeFracture> _rFracturedGeometry;
    platform::Ref<platform::GameObject> _fraturedParent;
    bool _fratured = false;
    bool _break = false;
    int _nbFratures = 0;
};

}  // namespace Tavrin
