#pragma once
#include <memory>
#include <optional>
#include <string>

#include "engine/core/AsyncOperation.h"
#include "engine/net/HttpRequest.h"

namespace prelude {

class World;

// What the main thread sees of a request; written only there.
struct HttpRequestState {
    HttpRequestOptions spec;
    AsyncOperation op;
    std::optional<std::string> error;
    long status = 0;
    std::string body;
};

// The one thread that runs every transfer (a libcurl multi handle). Requests go in from the
// main thread; finished ones come back through a queue that the main thread drains at the
// messages point of the frame.
class NetworkThread {
public:
    static void Start(const std::shared_ptr<HttpRequestState>& request);
    static void Cancel(const std::shared_ptr<HttpRequestState>& request);
    // Hands finished transfers to their requests. The current world does it each frame; code
    // that runs without a world calls it itself.
    static void DeliverFinished();
    // Makes sure `world` delivers at its messages point; once per world.
    static void AttachTo(World& world);
    // Transfers started and not yet delivered (for tests and benchmarks).
    static std::size_t InFlight();
    // Blocks until no transfer is running (finished ones may still wait for delivery), at most
    // `seconds`; false when one still runs. For tools, tests and benchmarks; frame code never waits.
    static bool WaitUntilIdle(double seconds);
};

}  // namespace prelude
