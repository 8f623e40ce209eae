#pragma once
// Simple meshes made in code: a unit cube, a cylinder, a sphere, a plane and a quad, all centred on
// the origin, flat-shaded (faces do not share vertices) and with texture coordinates. They are also
// registered as resources under "Builtin/Cube", "Builtin/Cylinder", "Builtin/Sphere",
// "Builtin/Plane" and "Builtin/Quad", so templates can use them like any mesh file. The registered
// sphere and cylinder carry coarser versions of themselves for when they are drawn small.
#include <memory>

#include "platform/render/Mesh.h"

namespace platform {

class PrimitiveMeshes {
public:
    static std::shared_ptr<Mesh> Cube();  // 1 x 1 x 1
    static std::shared_ptr<Mesh> Cylinder(int sides = 24);  // radius 0.5, height 1, along Y
    static std::shared_ptr<Mesh> Sphere(int rings = 12, int segments = 24);  // radius 0.5
    static std::shared_ptr<Mesh> Plane(int cells = 10);  // 10 x 10 in X-Z, facing +Y
    static std::shared_ptr<Mesh> Quad();  // 1 x 1 in X-Y, facing -Z (the camera)
    // The sphere and the cylinder with coarser versions for small sizes on the screen, as registered.
    static std::shared_ptr<Mesh> DetailedSphere();
    static std::shared_ptr<Mesh> DetailedCylinder();
    // Makes the "Builtin/..." resource paths resolve (idempotent).
    static void RegisterResources();
};

}  // namespace platform
