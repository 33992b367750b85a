/*
 * Swaps a file's contents in one step by preparing the new bytes in a neighbouring file and
 * renaming it over the target. The order keeps the old file whole: write, fsync, close, rename,
 * and last the folder's fsync, which makes the new name itself durable.
 */
#include "engine/bundles/FileReplace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace prelude {

namespace {

[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& file, int error) {
    throw std::system_error(error, std::generic_category(), what + " " + file.string());
}

// The whole buffer, then the data on the disk: a rename that follows never names a file whose
// bytes a power loss could still take.
void WriteAndSync(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) Fail("cannot open", file, errno);
    // One write may take only part of the buffer, so `done` advances by what was taken: of 10
    // bytes with 4 accepted, the next call sends 6 from offset 4. An empty buffer skips the loop
    // and yields an empty file.
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so EIO is reported for it; errno is copied
            // before close can overwrite it.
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

}  // namespace

void SyncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Fail("cannot open the folder", folder, errno);
    int result = ::fsync(fd);
    int error = errno;
    ::close(fd);
    if (result != 0) Fail("cannot flush the folder", folder, error);
}

std::filesystem::path PartialFileOf(const std::filesystem::path& target) {
    auto partial = target;
    partial += "..partial";
    return partial;
}

void ReplaceFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes, FolderSync folderSync) {
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path());
    const auto partial = PartialFileOf(target);
    try {
        WriteAndSync(partial, bytes);
        std::filesystem::rename(partial, target);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        throw;
    }
    // Outside the try: the target already holds the new bytes, so a failure here throws with the
    // replacement in place.
    if (folderSync == FolderSync::Now) SyncFolder(target.parent_path());
}

}  // namespace prelude
