/*
 * Saves frames as PNG files in one folder, each named from a four-digit running number and a
 * cleaned-up reason.
 */
#include "toolkit/render/ScreenshotRecorder.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/image/Png.h"

namespace prelude {

ScreenshotRecorder::ScreenshotRecorder(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::string ScreenshotRecorder::SafeName(const std::string& reason) {
    std::string out;
    for (char c : reason) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        out.push_back(ok ? c : '_');
        // Each input byte gives one output character, so a two-byte UTF-8 letter becomes two
        // underscores.
        if (out.size() >= 64) break;
    }
    return out.empty() ? "frame" : out;
}

std::optional<std::filesystem::path> ScreenshotRecorder::Capture(const std::string& reason, const Image& frame) {
    char number[16];
    // The count rises only after a successful write, so a failed capture leaves its number to the
    // next one.
    std::snprintf(number, sizeof number, "%04d", count_ + 1);
    auto file = folder_ / (std::string(number) + "-" + SafeName(reason) + ".png");
    if (!WritePng(file, frame)) {
        Log::Error("The screenshot '" + file.string() + "' could not be written");
        return std::nullopt;
    }
    ++count_;
    return file;
}

}  // namespace prelude
