/*
 * Decides whether a network beyond the loopback is in reach by matching two sources: the interface
 * flags from getifaddrs and the routes in /proc/net/route. A route counts only if its interface is
 * also up and running. A file-wide mode can replace that check with a fixed answer until it is set
 * again or the StaticReset restores Machine. Results are not cached, so a Machine query reads both
 * sources again.
 */
#include "engine/net/Reachability.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sstream>
#include <string>

#include "engine/core/Resources.h"
#include "engine/core/StaticState.h"

namespace prelude {
namespace {

Reachability::Mode currentMode = Reachability::Mode::Machine;
StaticReset reset([] { currentMode = Reachability::Mode::Machine; });

// Interfaces that are up and running, loopback excluded, each followed by a space.
std::string UpInterfaces() {
    std::string names;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return names;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        unsigned flags = a->ifa_flags;
        // getifaddrs lists an interface once per address, so a name can appear twice; the names
        // are only searched, so repeats do no harm.
        if ((flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK) && a->ifa_addr) names += std::string(a->ifa_name) + " ";
    }
    freeifaddrs(list);
    return names;
}

}  // namespace

std::string Reachability::DeviceIPv4Address() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    std::string first, loopback;
    // Stops at the first address off the loopback; a loopback address met earlier is kept only as
    // the fallback.
    for (ifaddrs* a = list; a && first.empty(); a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP)) continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
        (a->ifa_flags & IFF_LOOPBACK ? loopback : first) = text;
    }
    freeifaddrs(list);
    return first.empty() ? loopback : first;
}

void Reachability::SetMode(Mode mode) { currentMode = mode; }

bool Reachability::HasRouteBeyondLoopback(std::string_view routeTable, std::string_view upInterfaces) {
    std::istringstream lines{std::string(routeTable)};
    std::string line;
    std::getline(lines, line);  // the header
    // Spaces on both sides make the search match whole names: "eth0" is not found in " eth01 ".
    std::string names = " " + std::string(upInterfaces) + " ";
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags;
        if (!(fields >> iface >> destination >> gateway >> flags)) continue;
        // The flags column is hexadecimal: "0003" reads as 3, whose lowest bit marks the route as
        // up.
        unsigned long value = std::strtoul(flags.c_str(), nullptr, 16);
        constexpr unsigned long kRouteUp = 0x1;
        if (iface != "lo" && (value & kRouteUp) && names.find(" " + iface + " ") != std::string::npos) return true;
    }
    return false;
}

NetworkReachability Reachability::internetReachability() {
    bool reachable = false;
    switch (currentMode) {
        case Mode::Offline: reachable = false; break;
        case Mode::Online: reachable = true; break;
        case Mode::Machine: {
            auto table = ReadTextFile("/proc/net/route");
            // A table that could not be read counts as not reachable.
            reachable = table && HasRouteBeyondLoopback(*table, UpInterfaces());
            break;
        }
    }
    return reachable ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

}  // namespace prelude
