/*
 * Collects the device facts by parsing Linux system files and the uname strings. Current reads the
 * sources and passes their texts to FromTexts, which opens no files itself and asks std::thread
 * for a processor count when the text lists none. Current then looks for a missing frequency in
 * one more file and keeps the result for the life of the process.
 */
#include "platform/device/DeviceInfo.h"

#include <sys/utsname.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

namespace platform {
namespace {

// A file that cannot be opened gives the same "" as an empty one, so the parser needs one fallback
// path for both.
std::string ReadText(const char* path) {
    std::ifstream in(path);
    if (!in) return "";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Trim(std::string text) {
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return "";
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// Placeholders that firmware writes when nobody filled the field in.
bool IsPlaceholder(const std::string& text) {
    return text.empty() || text == "To be filled by O.E.M." || text == "System Product Name" || text == "Default string";
}

}  // namespace

DeviceInfo DeviceInfo::FromTexts(const std::string& cpuinfo, const std::string& meminfo, const std::string& productName,
    const std::string& unameSystem, const std::string& unameRelease, const std::string& unameMachine) {
    DeviceInfo info;
    std::string product = Trim(productName);
    info.model = IsPlaceholder(product) ? Trim(unameMachine) : product;
    // The outer Trim drops the joining space when one part is empty: "Linux" and "" give "Linux".
    info.operatingSystem = Trim(Trim(unameSystem) + " " + Trim(unameRelease));

    std::istringstream mem(meminfo);
    for (std::string line; std::getline(mem, line);) {
        if (line.rfind("MemTotal:", 0) != 0) continue;
        // 9 is the length of "MemTotal:". A line with 16384000 kB gives 16384000 / 1024 = 16000
        // MB.
        std::istringstream fields(line.substr(9));
        long long kb = 0;
        std::string unit;
        if (fields >> kb && kb > 0) info.memoryMb = static_cast<int>(kb / 1024);
        break;
    }

    int processors = 0;
    double mhz = 0;
    std::istringstream cpu(cpuinfo);
    for (std::string line; std::getline(cpu, line);) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = Trim(line.substr(0, colon));
        std::string value = Trim(line.substr(colon + 1));
        // The file repeats its keys for each logical processor: every "processor" line is counted,
        // while type and frequency come from the first usable line.
        if (key == "processor")
            ++processors;
        else if ((key == "model name" || key == "Hardware" || key == "cpu model") && info.processorType.empty())
            info.processorType = value;
        else if (key == "cpu MHz" && mhz == 0) {
            // std::stod throws on text that is not a number; mhz then stays 0 and a later line can
            // still supply it.
            try {
                mhz = std::stod(value);
            } catch (...) {}
        }
    }
    if (processors == 0) processors = static_cast<int>(std::thread::hardware_concurrency());
    info.processorCount = processors > 0 ? processors : 1;
    // The range check rejects NaN and infinity and keeps the rounded value well inside int.
    if (std::isfinite(mhz) && mhz > 0 && mhz < 1e6) info.processorFrequencyMhz = static_cast<int>(std::lround(mhz));
    if (info.processorType.empty()) info.processorType = Trim(unameMachine);
    return info;
}

const DeviceInfo& DeviceInfo::Current() {
    // A static local is initialised once, even when several threads make the first call together.
    static const DeviceInfo info = [] {
        std::string system, release, machine;
        struct utsname names {};
        if (uname(&names) == 0) {
            system = names.sysname;
            release = names.release;
            machine = names.machine;
        }
        DeviceInfo read = FromTexts(ReadText("/proc/cpuinfo"), ReadText("/proc/meminfo"),
            ReadText("/sys/devices/virtual/dmi/id/product_name"), system, release, machine);
        if (read.processorFrequencyMhz == 0) {
            // Processors that list no "cpu MHz" (many ARM boards) give their top speed in kHz here.
            std::string khz = Trim(ReadText("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"));
            try {
                // 1800000 kHz gives 1800 MHz; text that does not parse leaves the frequency at 0.
                if (!khz.empty()) read.processorFrequencyMhz = static_cast<int>(std::stoll(khz) / 1000);
            } catch (...) {}
        }
        return read;
    }();
    return info;
}

std::string DeviceInfo::AdvertisingId() { return ""; }

}  // namespace platform
