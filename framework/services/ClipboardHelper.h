#pragma once
#include <functional>
#include <optional>
#include <string>

namespace prelude {

// The system clipboard and the documents folder, where the installed bundles and their snapshot
// are kept.
class ClipboardHelper {
public:
    // The clipboard: the window's when the window layer has installed it as the provider, else
    // one kept by the process, so that copy and paste still pair up when running headless.
    static std::string clipBoard();
    static void set_clipBoard(const std::string& value);

    using ClipboardGetter = std::function<std::string()>;
    using ClipboardSetter = std::function<void(const std::string&)>;
    // Both or neither: empty functions return to the process-wide clipboard.
    static void SetClipboardProvider(ClipboardGetter get, ClipboardSetter set);

    // The documents folder joined with `filename`: on Android the parent of the persistent data
    // folder, elsewhere the persistent data folder. A rooted `filename` stands for itself.
    static std::string pathForDocumentsFile(const std::string& filename);

    // Writes `str` and a line break to the documents file, replacing it. File errors are
    // raised (std::filesystem::filesystem_error).
    static void writeStringToFile(const std::string& str, const std::string& filename);
    // The file's first line without its line break; none when the file does not exist or holds
    // no line at all. Other file errors are raised.
    static std::optional<std::string> readStringFromFile(const std::string& filename);
};

}  // namespace prelude
