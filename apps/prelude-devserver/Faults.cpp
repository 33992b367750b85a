#include "apps/prelude-devserver/Faults.h"

#include <cmath>

namespace prelude::devserver {
namespace {

struct KindName {
    FaultKind kind;
    const char* name;
};
constexpr KindName kKinds[] = {
    {FaultKind::Reset, "reset"},       {FaultKind::Empty, "empty"},       {FaultKind::Delay, "delay"},
    {FaultKind::Never, "never"},       {FaultKind::Status, "status"},     {FaultKind::Truncate, "truncate"},
    {FaultKind::Corrupt, "corrupt"},   {FaultKind::Stall, "stall"},       {FaultKind::Trickle, "trickle"},
};

}  // namespace

const char* FaultKindName(FaultKind kind) {
    for (auto& k : kKinds)
        if (k.kind == kind) return k.name;
    return "?";
}

std::optional<FaultKind> ParseFaultKind(const std::string& name) {
    for (auto& k : kKinds)
        if (name == k.name) return k.kind;
    return std::nullopt;
}

std::string FaultKindNames() {
    std::string names;
    for (auto& k : kKinds) names += (names.empty() ? "" : ", ") + std::string(k.name);
    return names;
}

bool FaultRule::Matches(const std::string& path) const {
    // The size test comes first, as the subtraction would wrap around on a path shorter than the
    // route.
    return route == "*" || (path.size() >= route.size() && path.compare(path.size() - route.size(), route.size(), route) == 0);
}

bool FaultRule::Take() {
    long n = seen.fetch_add(1);  // 0 for the first matching request
    if (first) return n < *first;
    // Hits when the running total n * fraction passes a whole number: with 0.5, n = 0 misses and n
    // = 1 hits.
    if (fraction) return std::floor((n + 1) * *fraction) > std::floor(n * *fraction);
    return true;
}

}  // namespace prelude::devserver
