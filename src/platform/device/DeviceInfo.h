#pragma once
// Facts about the device the game runs on, read from the system once: the model
// (/sys/devices/virtual/dmi/id/product_name, else the machine name from uname), the operating
// system and its version (uname), memory in MB (/proc/meminfo), processor count, frequency in MHz
// and type (/proc/cpuinfo, else std::thread). What cannot be read stays at its fallback: "" for
// texts, 0 for numbers (count: at least 1).
#include <string>

namespace platform {

class DeviceInfo {
public:
    std::string model;
    std::string operatingSystem;  // "Linux 6.1.0-13-amd64"
    int memoryMb = 0;
    int processorCount = 1;
    int processorFrequencyMhz = 0;
    std::string processorType;

    // Read once per process.
    static const DeviceInfo& Current();
    // The facts in the given texts of the system files (any may be empty: unreadable).
    static DeviceInfo FromTexts(const std::string& cpuinfo, const std::string& meminfo, const std::string& productName,
        const std::string& unameSystem, const std::string& unameRelease, const std::string& unameMachine);
    // The device's advertising identifier; desktops have none, so "".
    static std::string AdvertisingId();
};

}  // namespace platform
