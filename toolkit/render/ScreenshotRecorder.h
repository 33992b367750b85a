#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace prelude {

class Image;

// Numbered screenshots in one folder, so a run can be looked at afterwards in order:
// "0001-scene-boot.png", "0002-end.png". Reasons are reduced to letters, digits, '-' and '_',
// since they may carry scene names from outside.
class ScreenshotRecorder {
public:
    explicit ScreenshotRecorder(std::filesystem::path folder);

    // Writes a frame; the file written, or none when it could not be.
    std::optional<std::filesystem::path> Capture(const std::string& reason, const Image& frame);
    const std::filesystem::path& folder() const { return folder_; }
    int count() const { return count_; }

    static std::string SafeName(const std::string& reason);

private:
    std::filesystem::path folder_;
    int count_ = 0;
};

}  // namespace prelude
