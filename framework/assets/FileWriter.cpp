#include "framework/assets/FileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "framework/services/DeviceModelEx.h"

namespace prelude {

namespace {

[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& file, int error) {
    throw std::system_error(error, std::generic_category(), what + " " + file.string());
}

// The whole buffer, then the data on the disk: a rename that follows never names a file whose
// bytes a power loss could still take.
void WriteAndSync(const std::filesystem::path& file, const char* data, std::size_t size) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) Fail("cannot open", file, errno);
    for (std::size_t done = 0; done < size;) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int error = n < 0 ? errno : EIO;
            ::close(fd);
            Fail("cannot write", file, error);
        }
        done += std::size_t(n);
    }
    if (::fsync(fd) != 0) {
        int error = errno;
        ::close(fd);
        Fail("cannot flush", file, error);
    }
    if (::close(fd) != 0) Fail("cannot close", file, errno);
}

// Makes the rename itself durable.
void SyncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Fail("cannot open the folder", folder, errno);
    int result = ::fsync(fd);
    int error = errno;
    ::close(fd);
    if (result != 0) Fail("cannot flush the folder", folder, error);
}

bool HasRoom(std::size_t size) { return static_cast<std::int64_t>(size) < DeviceModelEx::GetFreeDiskSpace(); }

void ReplaceFile(const std::string& path, const char* data, std::size_t size) {
    std::filesystem::path target(path);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path());
    auto partial = target;
    partial += ".partial";
    try {
        WriteAndSync(partial, data, size);
        std::filesystem::rename(partial, target);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        throw;
    }
    SyncFolder(target.parent_path());
}

bool Write(const std::string& path, const char* data, std::size_t size) {
    if (!HasRoom(size)) return false;
    ReplaceFile(path, data, size);
    return true;
}

}  // namespace

bool FileWriter::WriteAllBytes(const std::string& path, std::span<const std::uint8_t> loaderBytes) {
    return Write(path, reinterpret_cast<const char*>(loaderBytes.data()), loaderBytes.size());
}

bool FileWriter::WriteAllText(const std::string& path, const std::string& text) { return Write(path, text.data(), text.size()); }

bool FileWriter::HasRoomFor(std::size_t length) const { return HasRoom(length); }

void FileWriter::Replace(const std::string& path, std::span<const std::uint8_t> bytes) const {
    ReplaceFile(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace prelude
