#pragma once
#include <string>
#include <string_view>

namespace prelude {

enum class NetworkReachability { NotReachable, ReachableViaLocalAreaNetwork };

// Whether the machine can reach a network beyond itself: an interface that is up and not the
// loopback, with a route through it. `SetMode` lets QA (prelude --offline) and tests that talk to
// servers on the loopback decide instead of the machine.
class Reachability {
public:
    enum class Mode { Machine, Offline, Online };
    static NetworkReachability internetReachability();
    static void SetMode(Mode mode);

    // The machine's first IPv4 address on an interface that is up, loopback last; "" when none.
    static std::string DeviceIPv4Address();

    // True when a routing table in the text form of /proc/net/route has a route that is up through
    // an interface other than "lo" and named in `upInterfaces` (names separated by spaces).
    static bool HasRouteBeyondLoopback(std::string_view routeTable, std::string_view upInterfaces);
};

}  // namespace prelude
