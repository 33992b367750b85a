#pragma once
#include <filesystem>
#include <ostream>

namespace prelude::bundletool {

// Lines for a person, or one JSON document for a script.
enum class InspectFormat { Text, Json };

// Each prints to `out` and answers false (the reason printed to `err`) when its input is unusable.
bool InspectBundle(const std::filesystem::path& bundle, InspectFormat format, std::ostream& out, std::ostream& err);
bool InspectSnapshot(const std::filesystem::path& snapshot, InspectFormat format, std::ostream& out, std::ostream& err);
// The bundles a client holding `from` downloads to reach `to`, and their total size.
bool DiffSnapshots(const std::filesystem::path& from, const std::filesystem::path& to, InspectFormat format, std::ostream& out,
                   std::ostream& err);

}  // namespace prelude::bundletool
