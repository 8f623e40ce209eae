#pragma once
// Whether the device can reach a network, as the operating system tells it: some interface that is
// up carries a default route (IPv4 /proc/net/route or IPv6 /proc/net/ipv6_route). The answer of
// the system is read at most twice a second; SetOffline (the --offline flag, tests) makes the
// device count as without network at once, whatever the system says.
#include <functional>
#include <string>

namespace platform {

class Reachability {
public:
    static bool IsReachable();
    static void SetOffline(bool offline);
    // Counts the device as connected whatever the system says (tests of the game on machines
    // without a network); SetOffline still wins.
    static void SetAssumeOnline(bool online);
    static bool offline();

    // A default route that is up in the text of /proc/net/route, leaving out interfaces for which
    // `interfaceUp` says false.
    static bool HasDefaultRouteV4(const std::string& routeTable, const std::function<bool(const std::string&)>& interfaceUp);
    static bool HasDefaultRouteV4(const std::string& routeTable);
    static bool HasDefaultRouteV6(const std::string& routeTable);
    // The system's answer now, without the cache or the offline switch.
    static bool ProbeSystem();
};

}  // namespace platform
