#pragma once
#include <cstdint>
#include <span>

namespace prelude {

// How strictly a host must match the interface a metadata document describes.
//  Consistent: the host's ABI version is the described one.
//  SuperSet:   the host's ABI version is the described one or a later one; a later host keeps
//              the entry points of the earlier interfaces, so the description only has to be a
//              subset of what the host offers.
// In both modes every described entry point must be exported by the host.
enum class MetadataMode : std::int32_t { Consistent = 1, SuperSet = 2 };

// The answer of LoadMetadata; the numbers are part of the log lines, so they never change.
enum class MetadataResult : std::int32_t {
    Ok = 0,
    BadFormat = 1,          // not a metadata document (see engine/module/README.md)
    InvalidMode = 2,        // a mode that is none of MetadataMode's
    AbiMismatch = 3,        // the host's ABI version does not satisfy the document in this mode
    MissingEntryPoint = 4,  // an entry point the document names is not exported by the host
    AlreadyLoaded = 5,      // an interface of this name is registered already
};

const char* MetadataModeName(MetadataMode mode);
const char* MetadataResultName(MetadataResult result);

// Checks a metadata document (the interface of the host that a module was built against)
// against this host and registers it under its name. Every failure is also logged with the
// document's name (or "metadata" when the document has none) and the reason.
MetadataResult LoadMetadata(std::span<const std::uint8_t> bytes, MetadataMode mode);

}  // namespace prelude
