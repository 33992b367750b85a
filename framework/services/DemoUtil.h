#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace prelude {

// What a secure connection's certificate check found wrong (flags).
enum class SslPolicyErrors : std::int32_t {
    None = 0,
    RemoteCertificateNotAvailable = 1,
    RemoteCertificateNameMismatch = 2,
    RemoteCertificateChainErrors = 4,
};

// Utilities that go with the publisher SDK bridge.
class DemoUtil {
public:
    // MD5 of the text as ASCII, where every character outside ASCII counts as one "?", in
    // lower-case hex.
    static std::string GetMd5HashStr(std::string_view str);
    // Local wall-clock time now minus 1970-01-01 00:00 minus 8 hours, in whole milliseconds:
    // Unix milliseconds on a device set to UTC+8.
    static std::int64_t DateTimeToMilliseconds();
    // Accepts a server certificate only when the check found nothing wrong. The sender, the
    // certificate and its chain are the transport's and are not looked at.
    static bool CheckValidationResult(const void* sender, const void* certificate, const void* chain, SslPolicyErrors errors);
};

}  // namespace prelude
