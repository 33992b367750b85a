/*
 * Reads a whole file into a string under a size limit. The path is opened once without blocking,
 * the open descriptor is checked for type and size, and the content is then read to its end into a
 * growing buffer, whatever size was reported.
 */
#include "engine/core/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace prelude {
namespace {

struct Descriptor {
    int fd;
    // Runs on every return path; a failed open leaves a negative value, which is not closed.
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

Error Failed(const std::filesystem::path& file, std::string reason) { return {file.string(), "", std::move(reason)}; }

Error TooLarge(const std::filesystem::path& file, std::size_t maxBytes) {
    return Failed(file, "larger than the " + std::to_string(maxBytes) + " bytes a document may have");
}

}  // namespace

Result<std::string> ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes) {
    // Opening a FIFO for reading waits for a writer unless it is non-blocking.
    Descriptor d{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (d.fd < 0) {
        return Failed(file, std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(d.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return Failed(file, "not a regular file");
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        return TooLarge(file, maxBytes);
    }
    ::fcntl(d.fd, F_SETFL, ::fcntl(d.fd, F_GETFL) & ~O_NONBLOCK);
    // The size is a hint only: files under /proc say 0, and a file may grow while it is read.
    std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            // A full buffer above the limit proves the file too large, so growth stops one byte
            // past the limit. With a reported size of 0 the buffer goes from 1 to 4096 to 8192
            // bytes.
            if (bytes.size() > maxBytes) {
                return TooLarge(file, maxBytes);
            }
            bytes.resize(std::min(maxBytes + 1, std::max<std::size_t>(bytes.size() * 2, 4096)));
        }
        ssize_t n = ::read(d.fd, bytes.data() + used, bytes.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            return Failed(file, std::strerror(errno));
        }
        // Zero means the end of the file, since the check above keeps room for at least one byte
        // in each request.
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    if (used > maxBytes) {
        return TooLarge(file, maxBytes);
    }
    bytes.resize(used);
    return bytes;
}

}  // namespace prelude
