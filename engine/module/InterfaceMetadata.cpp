#include "engine/module/InterfaceMetadata.h"

#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "engine/base/Result.h"
#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/json/JsonReader.h"
#include "engine/module/ModuleAbi.h"

namespace prelude {
namespace {

constexpr std::string_view kFormat = "prelude-interface";

struct InterfaceMetadata {
    std::string name;
    std::uint32_t abiVersion = 0;
    std::vector<std::string> entryPoints;
};

// The names of the interfaces checked and registered so far.
std::vector<std::string> registered;
StaticReset reset([] { registered.clear(); });

// Hands `result` back after logging, so that a check can fail in a single return statement.
MetadataResult Fail(MetadataResult result, std::string_view name, const std::string& reason) {
    Log::Error(fmt::format("{}: {} ({})", name.empty() ? "metadata" : name, reason, MetadataResultName(result)));
    return result;
}

// Reads the document; fails with the member at fault when its form is wrong. `out` keeps the name
// read before the failure, so that the log names the interface.
Result<void> Parse(std::span<const std::uint8_t> bytes, InterfaceMetadata& out) {
    JsonValue doc;
    try {
        doc = JsonValue::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const JsonError& e) {
        return Error{"", "", e.what()};
    }
    const JsonValue* format = doc.Find("format");
    const JsonValue* name = doc.Find("name");
    const JsonValue* abi = doc.Find("abiVersion");
    const JsonValue* entryPoints = doc.Find("entryPoints");
    if (!format || !format->IsString() || format->AsString() != kFormat)
        return Error{"", "", fmt::format("\"format\" is not \"{}\"", kFormat)};
    if (!name || !name->IsString() || name->AsString().empty()) return Error{"", "", "\"name\" is not a non-empty string"};
    out.name = name->AsString();
    if (!abi || (abi->Kind() != JsonKind::Integer && abi->Kind() != JsonKind::Long) || abi->AsInt64() < 1 ||
        abi->AsInt64() > UINT32_MAX)
        return Error{"", "", "\"abiVersion\" is not a whole number from 1 to 4294967295"};
    out.abiVersion = static_cast<std::uint32_t>(abi->AsInt64());
    if (!entryPoints || !entryPoints->IsArray()) return Error{"", "", "\"entryPoints\" is not a list"};
    for (const JsonValue& entry : entryPoints->Elements()) {
        if (!entry.IsString() || entry.AsString().empty())
            return Error{"", "", "\"entryPoints\" holds something other than a symbol name"};
        out.entryPoints.push_back(entry.AsString());
    }
    return {};
}

}  // namespace

const char* MetadataModeName(MetadataMode mode) {
    switch (mode) {
        case MetadataMode::Consistent: return "Consistent";
        case MetadataMode::SuperSet: return "SuperSet";
    }
    return "Invalid";
}

const char* MetadataResultName(MetadataResult result) {
    switch (result) {
        case MetadataResult::Ok: return "Ok";
        case MetadataResult::BadFormat: return "BadFormat";
        case MetadataResult::InvalidMode: return "InvalidMode";
        case MetadataResult::AbiMismatch: return "AbiMismatch";
        case MetadataResult::MissingEntryPoint: return "MissingEntryPoint";
        case MetadataResult::AlreadyLoaded: return "AlreadyLoaded";
    }
    return "Unknown";
}

MetadataResult LoadMetadata(std::span<const std::uint8_t> bytes, MetadataMode mode) {
    InterfaceMetadata metadata;
    if (auto parsed = Parse(bytes, metadata); !parsed) return Fail(MetadataResult::BadFormat, metadata.name, parsed.error().reason);
    if (mode != MetadataMode::Consistent && mode != MetadataMode::SuperSet)
        return Fail(MetadataResult::InvalidMode, metadata.name, fmt::format("mode {} is not a metadata mode", static_cast<int>(mode)));

    bool abiFits = mode == MetadataMode::Consistent ? metadata.abiVersion == kModuleAbiVersion : metadata.abiVersion <= kModuleAbiVersion;
    if (!abiFits)
        return Fail(MetadataResult::AbiMismatch, metadata.name,
                    fmt::format("describes ABI version {}, the host has {}", metadata.abiVersion, kModuleAbiVersion));
    for (const std::string& symbol : metadata.entryPoints)
        if (!dlsym(RTLD_DEFAULT, symbol.c_str()))
            return Fail(MetadataResult::MissingEntryPoint, metadata.name, fmt::format("the host does not export {}", symbol));

    if (std::find(registered.begin(), registered.end(), metadata.name) != registered.end())
        return Fail(MetadataResult::AlreadyLoaded, metadata.name, "an interface of this name is loaded already");
    registered.push_back(metadata.name);
    return MetadataResult::Ok;
}

}  // namespace prelude
