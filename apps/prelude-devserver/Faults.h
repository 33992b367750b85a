#pragma once
#include <atomic>
#include <optional>
#include <string>

namespace prelude::devserver {

enum class FaultKind { Reset, Empty, Delay, Never, Status, Truncate, Corrupt, Stall, Trickle };

// One fault of the configuration: {"route": "/version", "kind": "status", "status": 500} with
// optional "first": N (only the first N matching requests) or "fraction": F (that share of them,
// spread evenly: with 0.5 every second one), "seconds" for "delay" and "trickle" (the pause
// between two bytes, 0.1 by default), "body" for "status".
struct FaultRule {
    std::string route;  // "*", or a suffix of the request path
    FaultKind kind = FaultKind::Status;
    int status = 500;
    double seconds = 0;
    std::string body;
    std::optional<long> first;
    std::optional<double> fraction;
    std::atomic<long> seen{0};

    bool Matches(const std::string& path) const;
    // Counts a matching request and says whether the fault applies to it.
    bool Take();
};

const char* FaultKindName(FaultKind kind);
std::optional<FaultKind> ParseFaultKind(const std::string& name);
// "reset, empty, ...": every kind's name, for messages.
std::string FaultKindNames();

}  // namespace prelude::devserver
