#pragma once
// The process's memory as the operating system counts it: resident now and the peak, in megabytes
// (0 where the system does not say). The peak can be reset, so that one run of several in a process
// (a benchmark's levels) is measured on its own.
namespace platform {

class ProcessMemory {
public:
    static double ResidentMegabytes();
    static double PeakResidentMegabytes();
    // False where the system cannot reset its high-water mark (the peak then spans the process).
    static bool ResetPeak();
};

}  // namespace platform
