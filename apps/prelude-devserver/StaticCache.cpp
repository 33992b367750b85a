#include "apps/prelude-devserver/StaticCache.h"

#include <cctype>
#include <cstdio>
#include <regex>

namespace prelude::devserver {

std::string CacheControlFor(const std::string& path) {
    static const std::regex published("^/[^/]+/[0-9]+/.*");
    return std::regex_match(path, published) ? "public, max-age=31536000, immutable" : "no-cache";
}

std::string EntityTag(std::time_t modified, std::uintmax_t size) {
    char tag[64];
    std::snprintf(tag, sizeof tag, "\"%llx-%jx\"", static_cast<unsigned long long>(modified), size);
    return tag;
}

std::string HttpDate(std::time_t time) {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[utc.tm_wday], utc.tm_mday, months[utc.tm_mon],
                  utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

bool NoneMatchNames(const std::string& ifNoneMatch, const std::string& etag) {
    std::size_t at = 0;
    while (at < ifNoneMatch.size()) {
        while (at < ifNoneMatch.size() && (ifNoneMatch[at] == ',' || std::isspace(static_cast<unsigned char>(ifNoneMatch[at])))) ++at;
        std::size_t end = ifNoneMatch.find(',', at);
        if (end == std::string::npos) end = ifNoneMatch.size();
        std::string tag = ifNoneMatch.substr(at, end - at);
        while (!tag.empty() && std::isspace(static_cast<unsigned char>(tag.back()))) tag.pop_back();
        if (tag.rfind("W/", 0) == 0) tag.erase(0, 2);
        if (tag == "*" || tag == etag) return true;
        at = end;
    }
    return false;
}

}  // namespace prelude::devserver
