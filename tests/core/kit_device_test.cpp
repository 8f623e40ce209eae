// Device facts and reachability read from the system's own texts, with their fallbacks.
#include <gtest/gtest.h>

#include "platform/device/DeviceInfo.h"
#include "platform/net/Reachability.h"

namespace platform {

TEST(KitDeviceTest, FactsComeFromTheSystemFilesWithCleanFallbacks) {
    // The count is the number of processor blocks, here 2. The frequency is 2445.6 rounded to
    // 2446, and the 1800.0 of the second block is not the one reported.
    const std::string cpuinfo =
        "processor\t: 0\nmodel name\t: Example CPU 3000\ncpu MHz\t\t: 2445.6\n\n"
        "processor\t: 1\nmodel name\t: Example CPU 3000\ncpu MHz\t\t: 1800.0\n";
    DeviceInfo d =
        DeviceInfo::FromTexts(cpuinfo, "MemTotal:        8048576 kB\nMemFree: 1 kB\n", "Slab 7\n", "Linux", "6.1.0", "x86_64");
    EXPECT_EQ(d.model, "Slab 7");
    EXPECT_EQ(d.operatingSystem, "Linux 6.1.0");
    // 8048576 kB / 1024 is 7859.94, which is cut to 7859 and not rounded up.
    EXPECT_EQ(d.memoryMb, 7859);
    EXPECT_EQ(d.processorCount, 2);
    EXPECT_EQ(d.processorFrequencyMhz, 2446);
    EXPECT_EQ(d.processorType, "Example CPU 3000");

    // Nothing readable: the machine name stands in for model and type, numbers stay 0, count >= 1.
    DeviceInfo empty = DeviceInfo::FromTexts("", "", "To be filled by O.E.M.", "", "", "aarch64");
    // The filler text passed as the product name counts as no name at all, so the machine name is
    // used in its place.
    EXPECT_EQ(empty.model, "aarch64");
    EXPECT_EQ(empty.processorType, "aarch64");
    EXPECT_EQ(empty.memoryMb, 0);
    EXPECT_EQ(empty.processorFrequencyMhz, 0);
    EXPECT_GE(empty.processorCount, 1);
    // Garbage values are not taken.
    DeviceInfo garbage = DeviceInfo::FromTexts("cpu MHz : lots\n", "MemTotal: -5 kB\n", "", "", "", "");
    // "lots" is no number and -5 is a negative one; both give 0, the same as a missing line.
    EXPECT_EQ(garbage.processorFrequencyMhz, 0);
    EXPECT_EQ(garbage.memoryMb, 0);

    // This reads the real machine, so it checks only what holds wherever the test runs.
    const DeviceInfo& here = DeviceInfo::Current();
    EXPECT_FALSE(here.operatingSystem.empty());
    EXPECT_GE(here.processorCount, 1);
}

TEST(KitDeviceTest, ADefaultRouteOnAnInterfaceThatIsUpMeansReachable) {
    const std::string header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    // A route counts when its destination is 00000000, its flags have the lowest bit set (0003 has
    // it, 0002 does not) and its interface is up.
    struct Case {
        const char* name;
        std::string table;
        bool reachable;
    } cases[] = {
        {"default route up", header + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", true},
        {"local route only", header + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", false},
        {"default route down", header + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", false},
        {"interface down", header + "wlan9\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", false},
        {"empty", "", false},
        {"garbage", header + "eth0 zz\n\x01\x02\n", false},
    };
    // The interface check is passed in, so the outcome does not depend on the host: eth0 is up and
    // wlan9 is not.
    for (const Case& c : cases)
        EXPECT_EQ(Reachability::HasDefaultRouteV4(c.table, [](const std::string& iface) { return iface == "eth0"; }), c.reachable)
            << c.name;
    const std::string v6 =
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 fd000000000000000000000000000001 00000400 "
        "00000002 00000000 00000003     lo\n";
    // Destination and prefix length are all zeros, as for a default route, so the entry has to be
    // refused on other grounds.
    EXPECT_FALSE(Reachability::HasDefaultRouteV6(v6)) << "the loopback's unreachable entries are no way out";

    Reachability::SetOffline(true);
    EXPECT_FALSE(Reachability::IsReachable());
    // The override is static and is lifted before the probe is compared, whose result may be
    // either on a given machine.
    Reachability::SetOffline(false);
    EXPECT_EQ(Reachability::IsReachable(), Reachability::ProbeSystem());
}

}  // namespace platform
