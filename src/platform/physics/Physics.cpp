#include "platform/physics/Physics.h"

namespace platform {
namespace {
bool g_autoSimulation = true;
}

bool Physics::autoSimulation() { return g_autoSimulation; }
void Physics::SetAutoSimulation(bool value) { g_autoSimulation = value; }

}  // namespace platform
