/*
 * Finds the GNU build id in an ELF image by walking its program headers to the note segments.
 * FindBuildId serves both layouts: it checks the headers, then hands note segments to NotesBuildId
 * until one yields an id. The mapped entry point returns raw bytes, while the two file entry
 * points add the hex step. A length of 0 means no id, and then the id buffer is left unwritten.
 */
#include "engine/crash/BuildId.h"

#include <elf.h>
#include <link.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace prelude {
namespace {

// Where the notes are depends on how the image is laid out: in a file by their offset, once
// mapped by their address relative to the first loaded segment.
enum class Layout { File, Mapped };

// Subtracts rather than adding at and length, because a sum of values read from the image could
// wrap round and pass. With size 100 and at 90, a length of 20 fails against the 10 bytes left.
bool Within(std::size_t size, std::uint64_t at, std::uint64_t length) { return at <= size && length <= size - at; }

std::size_t NotesBuildId(const unsigned char* image, std::size_t size, std::uint64_t at, std::uint64_t length,
                         unsigned char (&id)[kMaxBuildIdBytes]) {
    if (!Within(size, at, length)) return 0;
    std::uint64_t end = at + length;
    auto align4 = [](std::uint64_t n) { return (n + 3) & ~std::uint64_t(3); };
    while (end - at >= sizeof(ElfW(Nhdr))) {
        ElfW(Nhdr) note;
        std::memcpy(&note, image + at, sizeof note);
        std::uint64_t name = at + sizeof note;
        std::uint64_t desc = name + align4(note.n_namesz);
        std::uint64_t next = desc + align4(note.n_descsz);
        // A note at 0x200 with a 20-byte id has its name at 0x20C, the id at 0x210 and the next
        // note at 0x224. Refusing a next beyond end keeps the reads below inside the segment and
        // end - at from wrapping.
        if (next > end || next <= at) return 0;
        if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(image + name, "GNU", 4) == 0 &&
            note.n_descsz > 0 && note.n_descsz <= kMaxBuildIdBytes) {
            std::memcpy(id, image + desc, note.n_descsz);
            return note.n_descsz;
        }
        at = next;
    }
    return 0;
}

std::size_t FindBuildId(const unsigned char* image, std::size_t size, Layout layout, unsigned char (&id)[kMaxBuildIdBytes]) {
    ElfW(Ehdr) header;
    if (size < sizeof header) return 0;
    std::memcpy(&header, image, sizeof header);
    // The ElfW types have this process's word size, so an image of the other class is refused
    // rather than misread.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) ||
        header.e_phentsize != sizeof(ElfW(Phdr)))
        return 0;
    if (!Within(size, header.e_phoff, std::uint64_t(header.e_phnum) * sizeof(ElfW(Phdr)))) return 0;
    auto segment = [&](int i) {
        ElfW(Phdr) p;
        std::memcpy(&p, image + header.e_phoff + std::size_t(i) * sizeof p, sizeof p);
        return p;
    };
    // The mapping at file offset 0 starts at the first loaded segment's page.
    std::uint64_t firstPage = 0;
    for (int i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) p = segment(i);
        if (p.p_type != PT_LOAD) continue;
        // With p_vaddr 0x400000 and p_offset 0, a note at 0x400338 lies 0x338 bytes past the
        // mapped base.
        firstPage = p.p_vaddr - p.p_offset;
        break;
    }
    for (int i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) p = segment(i);
        if (p.p_type != PT_NOTE) continue;
        std::uint64_t at = layout == Layout::File ? p.p_offset : p.p_vaddr - firstPage;
        if (std::size_t n = NotesBuildId(image, size, at, p.p_filesz, id)) return n;
    }
    return 0;
}

std::string Hex(const unsigned char* bytes, std::size_t n) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xF];
    }
    return out;
}

}  // namespace

// The signal handler's report takes this path, so nothing that allocates, such as Hex, may be
// added to it.
std::size_t BuildIdOfMappedImage(const unsigned char* base, std::size_t readable, unsigned char (&id)[kMaxBuildIdBytes]) {
    return base ? FindBuildId(base, readable, Layout::Mapped, id) : 0;
}

std::string BuildIdOfImage(std::span<const std::uint8_t> file) {
    unsigned char id[kMaxBuildIdBytes];
    std::size_t n = FindBuildId(file.data(), file.size(), Layout::File, id);
    return Hex(id, n);
}

std::string BuildIdOfFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    return BuildIdOfImage(bytes);
}

}  // namespace prelude
