#include "framework/assets/FileWriter.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "framework/services/DeviceModelEx.h"

namespace prelude {

namespace {

bool Write(const std::string& path, const char* data, std::size_t size) {
    std::int64_t free = DeviceModelEx::GetFreeDiskSpace();
    if (static_cast<std::int64_t>(size) >= free) return false;
    std::filesystem::path target(path);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path());
    auto partial = target;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(data, static_cast<std::streamsize>(size));
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            throw std::system_error(std::make_error_code(std::errc::io_error), "cannot write " + path);
        }
    }
    std::filesystem::rename(partial, target);
    return true;
}

}  // namespace

bool FileWriter::WriteAllBytes(const std::string& path, std::span<const std::uint8_t> loaderBytes) {
    return Write(path, reinterpret_cast<const char*>(loaderBytes.data()), loaderBytes.size());
}

bool FileWriter::WriteAllText(const std::string& path, const std::string& text) { return Write(path, text.data(), text.size()); }

}  // namespace prelude
