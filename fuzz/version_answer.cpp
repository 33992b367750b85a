// Fuzz target for the version server's answer: any bytes as the body of a 200 answer. Reading
// never throws; only an accepted answer with an address list stores endpoints, and a rejected
// or unreadable one leaves every endpoint as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/StaticState.h"
#include "framework/launcher/VersionAnswer.h"
#include "framework/net/TNetworkData.h"

using namespace prelude;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ResetStaticState();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    VersionAnswer answer = VersionAnswer::Read(text);
    if (answer.kind == VersionAnswer::Kind::Rejected && (answer.errorCode.empty() || answer.errorCode == "ok")) std::abort();
    if (answer.marketUrl && answer.errorCode != kStoreUpdateErrorCode) std::abort();
    if (answer.kind == VersionAnswer::Kind::Accepted && answer.adrsList()) {
        TNetworkData::SetVersionCheckAddresses(*answer.adrsList());
        if (TNetworkData::cdnURL().rfind("http://", 0) != 0 || !TNetworkData::cdnURL().ends_with("/android")) std::abort();
        if (TNetworkData::gatewayAddress().rfind("http://", 0) != 0) std::abort();
    } else if (!TNetworkData::gatewayAddress().empty() || !TNetworkData::cdnURL().empty()) {
        std::abort();
    }
    return 0;
}
