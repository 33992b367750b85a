#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/FrameTask.h"

namespace prelude {

// Reads a file of the package's streaming folder. The package may only be reachable by address
// (as on Android), so the file is always read through the engine's asynchronous read by
// address, and the frame task ends when the bytes are there.
class StreamingLoader {
public:
    std::optional<std::vector<std::uint8_t>> bytes;
    std::string text;
    // The last read's error text; empty when it succeeded.
    std::string error;

    FrameTask ReadAllBytes(std::string path);
    FrameTask ReadAllText(std::string path);
    void Clean();
};

}  // namespace prelude
