/*
 * Routes clipboard text either to an installed pair of provider functions or to a string held in
 * the process, and reads and writes small text files under the documents folder. The clipboard
 * calls share one mutex-guarded state, and the provider can be swapped at run time. Both file
 * calls build their path with pathForDocumentsFile(), which needs a current World, and report
 * failures through Fail().
 */
#include "framework/services/ClipboardHelper.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>

#include "engine/core/StaticState.h"
#include "engine/core/World.h"

namespace prelude {
namespace {

struct ClipboardState {
    // Guards the three members below; every access in this code takes it first.
    std::mutex mutex;
    std::string text;
    ClipboardHelper::ClipboardGetter get;
    ClipboardHelper::ClipboardSetter set;
};

// The function-local static is built on first use, so it is ready even if another static
// initialiser asks for it.
ClipboardState& Clipboard() {
    static ClipboardState state;
    return state;
}

StaticReset reset([] {
    auto& c = Clipboard();
    std::lock_guard lock(c.mutex);
    c.text.clear();
    c.get = nullptr;
    c.set = nullptr;
});

// The platform's path-combine rule: a rooted second part replaces the first, and a separator is
// added only when the first part does not already end in one.
std::string CombinePath(const std::string& folder, const std::string& name) {
    if (name.empty()) return folder;
    // "/data/a" with "b" gives "/data/a/b", while "/data/a" with "/x" gives "/x".
    if (folder.empty() || name.front() == '/') return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

[[noreturn]] void Fail(const std::string& what, const std::string& path, std::error_code ec) {
    throw std::filesystem::filesystem_error(what, std::filesystem::path(path), ec);
}

}  // namespace

std::string ClipboardHelper::clipBoard() {
    auto& c = Clipboard();
    ClipboardGetter get;
    {
        std::lock_guard lock(c.mutex);
        if (!c.get) return c.text;
        // The function is copied so that it can run after the lock is released. Called under the
        // lock, a provider that came back into this class would deadlock on the non-recursive
        // mutex.
        get = c.get;
    }
    return get();
}

void ClipboardHelper::set_clipBoard(const std::string& value) {
    auto& c = Clipboard();
    ClipboardSetter set;
    {
        std::lock_guard lock(c.mutex);
        if (!c.set) {
            c.text = value;
            return;
        }
        set = c.set;
    }
    set(value);
}

// The process-held text is not touched here, so what was stored before a provider was installed
// reads back once it is removed.
void ClipboardHelper::SetClipboardProvider(ClipboardGetter get, ClipboardSetter set) {
    auto& c = Clipboard();
    std::lock_guard lock(c.mutex);
    if (get && set) {
        c.get = std::move(get);
        c.set = std::move(set);
    } else {
        c.get = nullptr;
        c.set = nullptr;
    }
}

std::string ClipboardHelper::pathForDocumentsFile(const std::string& filename) {
    const ApplicationState& app = World::Current().application();
    std::string folder = app.persistentDataPath.generic_string();
    // "/x/app/files" becomes "/x/app"; a path without a slash is left as it is.
    if (app.platform == Platform::Android) {
        // Android's data folder ends in "files"; the documents live one level up.
        if (std::size_t slash = folder.rfind('/'); slash != std::string::npos) folder.resize(slash);
    }
    return CombinePath(folder, filename);
}

void ClipboardHelper::writeStringToFile(const std::string& str, const std::string& filename) {
    std::string path = pathForDocumentsFile(filename);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The stream is not bound to set errno, and a zero code would read as success in the
    // exception, hence the EIO fallback.
    if (!out) Fail("cannot open for writing", path, std::error_code(errno ? errno : EIO, std::generic_category()));
    out << str << '\n';
    // Closing flushes the buffer, so an error such as a full disk may show only in the check after
    // it.
    out.close();
    if (!out) Fail("cannot write", path, std::error_code(EIO, std::generic_category()));
}

std::optional<std::string> ClipboardHelper::readStringFromFile(const std::string& filename) {
    std::string path = pathForDocumentsFile(filename);
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    // Tested before ec because status() may set ec for a missing path too, and a missing file is
    // an ordinary answer here.
    if (status.type() == std::filesystem::file_type::not_found) return std::nullopt;
    if (ec) Fail("cannot read", path, ec);
    // Some systems let a directory be opened for reading; the failed getline would then pass for
    // an empty file.
    if (std::filesystem::is_directory(status)) Fail("cannot read", path, std::make_error_code(std::errc::is_a_directory));
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail("cannot open for reading", path, std::error_code(errno ? errno : EACCES, std::generic_category()));
    std::string line;
    // An empty file gives none, but a file holding just a line break gives an empty string, so an
    // empty text written by writeStringToFile() reads back as empty.
    if (!std::getline(in, line)) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace prelude
