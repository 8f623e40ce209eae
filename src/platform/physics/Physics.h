#pragma once
// Process-wide physics settings. The simulation itself (bodies, colliders, queries) plugs into the
// frame loop's physics step and reads these.
namespace platform {

class Physics {
public:
    // When off, the frame loop's physics step leaves every body where it is (the scene freezes).
    static bool autoSimulation();
    static void SetAutoSimulation(bool value);
};

}  // namespace platform
