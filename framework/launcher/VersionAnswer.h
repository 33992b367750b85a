#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/json/JsonReader.h"

namespace prelude {

// One answer of the version server, read but not yet acted on. Reading never throws: an answer
// that is not JSON, has no "add_data" object, or holds a value of the wrong form is Unreadable.
struct VersionAnswer {
    enum class Kind { Accepted, Rejected, Unreadable };
    Kind kind = Kind::Unreadable;
    std::string problem;  // Unreadable: what is wrong, for the log

    // Rejected: the error code (a string ID) and, for "9735", the store page if the answer has one.
    std::string errorCode;
    std::optional<std::string> marketUrl;

    // Accepted: the "add_data" object and what the boot road reads of it.
    JsonValue addData;
    std::string serverStatus;
    std::string resourcesVersion;
    std::optional<std::string> notice;  // none for a JSON null
    std::string publicIp;
    std::int32_t contentsOpenVersion = 0;
    const JsonValue* adrsList() const;  // none when absent or not an object

    static VersionAnswer Read(std::string_view text);
};

// The code of a rejection that points the player at the store.
inline constexpr const char* kStoreUpdateErrorCode = "9735";

}  // namespace prelude
