#include "platform/device/ProcessMemory.h"

#include <fstream>
#include <string>

namespace platform {
namespace {

// A "Key:   1234 kB" line of /proc/self/status, in megabytes.
double StatusMegabytes(const std::string& wanted) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == wanted) {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

}  // namespace

double ProcessMemory::ResidentMegabytes() { return StatusMegabytes("VmRSS:"); }

double ProcessMemory::PeakResidentMegabytes() { return StatusMegabytes("VmHWM:"); }

bool ProcessMemory::ResetPeak() {
    // Linux: writing 5 to clear_refs sets the high-water mark back to what is resident now.
    std::ofstream refs("/proc/self/clear_refs");
    if (!refs) return false;
    refs << "5";
    refs.flush();
    return static_cast<bool>(refs);
}

}  // namespace platform
