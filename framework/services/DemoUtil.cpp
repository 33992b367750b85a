/*
 * Small stateless helpers that hash text after reducing it to ASCII, give a millisecond timestamp
 * and judge a certificate check.
 */
#include "framework/services/DemoUtil.h"

#include "engine/crypto/Crypto.h"
#include "engine/datetime/DateTime.h"

namespace prelude {

std::string DemoUtil::GetMd5HashStr(std::string_view str) {
    std::string ascii;
    ascii.reserve(str.size());
    for (std::size_t i = 0; i < str.size();) {
        auto lead = static_cast<unsigned char>(str[i]);
        if (lead < 0x80) {
            ascii.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        // One "?" per character: skip the continuation bytes of a well-formed sequence; a stray
        // byte counts as a character of its own.
        std::size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
        // The bytes C3 A9 give one "?". A cut-off E2 82 followed by "A" gives "?" and then "A",
        // because the scan stops at the first byte that is not a continuation.
        std::size_t k = 1;
        while (k < length && i + k < str.size() && (static_cast<unsigned char>(str[i + k]) & 0xC0) == 0x80) ++k;
        ascii.push_back('?');
        i += k;
    }
    return Md5Hex(ascii);
}

std::int64_t DemoUtil::DateTimeToMilliseconds() {
    // A local clock showing 1970-01-01 08:00 gives 0. The subtraction is fixed, so other time
    // zones shift the result.
    std::int64_t ticks = DateTime::Now().Ticks() - DateTime::UnixEpochTicks - 8 * DateTime::TicksPerHour;
    return ticks / DateTime::TicksPerMillisecond;
}

bool DemoUtil::CheckValidationResult(const void*, const void*, const void*, SslPolicyErrors errors) {
    return errors == SslPolicyErrors::None;
}

}  // namespace prelude
