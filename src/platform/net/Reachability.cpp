/*
 * Judges whether the machine has a way out by looking for a default route in the Linux kernel's
 * routing tables, without sending anything. IsReachable obeys the two manual switches first and
 * otherwise answers from a short-lived cache that ProbeSystem refills. The table parsers work on
 * text passed in, so they can be run on any table. A true answer means a route exists, not that
 * some server replies.
 */
#include "platform/net/Reachability.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>

namespace platform {
namespace {

// A probe at 10.0 s still answers a call at 10.3 s; a call at 10.5 s reads the tables again.
constexpr double PROBE_EVERY_SECONDS = 0.5;
constexpr unsigned RTF_UP_FLAG = 0x1;

std::atomic<bool> g_offline{false};
std::atomic<bool> g_assumeOnline{false};
bool g_cached = false;
bool g_haveCache = false;
std::chrono::steady_clock::time_point g_probedAt;

bool ReadText(const std::string& path, std::string& out) {
    std::ifstream in(path);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

// An interface counts as up unless the system says it is down ("unknown" is what tunnels and many
// virtual interfaces report while they carry traffic).
bool InterfaceUp(const std::string& name) {
    // The name becomes part of a path below, so one that could lead out of the directory is
    // refused; loopback is never a way out.
    if (name.empty() || name == "lo" || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return false;
    std::string state;
    // An interface whose state cannot be read counts as up.
    if (!ReadText("/sys/class/net/" + name + "/operstate", state)) return true;
    while (!state.empty() && (state.back() == '\n' || state.back() == ' ')) state.pop_back();
    return state != "down" && state != "lowerlayerdown" && state != "notpresent";
}

}  // namespace

bool Reachability::HasDefaultRouteV4(const std::string& routeTable, const std::function<bool(const std::string&)>& interfaceUp) {
    std::istringstream lines(routeTable);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags, refCnt, use, metric, mask;
        // A row with fewer than eight fields is skipped.
        if (!(fields >> iface >> destination >> gateway >> flags >> refCnt >> use >> metric >> mask)) continue;
        unsigned long flagBits = 0;
        try {
            flagBits = std::stoul(flags, nullptr, 16);
        } catch (...) { continue; }
        if (destination == "00000000" && mask == "00000000" && (flagBits & RTF_UP_FLAG) && interfaceUp(iface)) return true;
    }
    return false;
}

// Judges by the table alone: every interface but loopback is taken as up, and the system is not
// asked.
bool Reachability::HasDefaultRouteV4(const std::string& routeTable) {
    return HasDefaultRouteV4(routeTable, [](const std::string& iface) { return iface != "lo"; });
}

bool Reachability::HasDefaultRouteV6(const std::string& routeTable) {
    std::istringstream lines(routeTable);
    std::string line;
    // No header is skipped here, as the IPv6 table starts straight with a route.
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string destination, destinationLength, source, sourceLength, nextHop, metric, refCnt, use, flags, iface;
        if (!(fields >> destination >> destinationLength >> source >> sourceLength >> nextHop >> metric >> refCnt >> use >>
                flags >> iface))
            continue;
        unsigned long flagBits = 0;
        try {
            flagBits = std::stoul(flags, nullptr, 16);
        } catch (...) { continue; }
        // The kernel lists "no route" entries for unreachable space on lo; those are not a way out.
        if (destination == std::string(32, '0') && destinationLength == "00" && (flagBits & RTF_UP_FLAG) && iface != "lo" &&
            InterfaceUp(iface))
            return true;
    }
    return false;
}

bool Reachability::ProbeSystem() {
    std::string table;
    // A table that cannot be read counts as having no route, and IPv6 is tried only when IPv4
    // gives none.
    if (ReadText("/proc/net/route", table) && HasDefaultRouteV4(table, InterfaceUp)) return true;
    if (ReadText("/proc/net/ipv6_route", table) && HasDefaultRouteV6(table)) return true;
    return false;
}

bool Reachability::IsReachable() {
    // Offline wins when both switches are on. Neither switch touches the cache, so turning them
    // off can bring back an answer up to half a second old.
    if (g_offline) return false;
    if (g_assumeOnline) return true;
    auto now = std::chrono::steady_clock::now();
    if (!g_haveCache || std::chrono::duration<double>(now - g_probedAt).count() >= PROBE_EVERY_SECONDS) {
        g_cached = ProbeSystem();
        g_haveCache = true;
        g_probedAt = now;
    }
    return g_cached;
}

void Reachability::SetOffline(bool offline) { g_offline = offline; }
void Reachability::SetAssumeOnline(bool online) { g_assumeOnline = online; }
bool Reachability::offline() { return g_offline; }

}  // namespace platform
