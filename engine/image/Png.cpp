#include "engine/image/Png.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace prelude {
namespace {

std::atomic<std::size_t> budget{kDefaultDecodedImageBudget};

// No single block of the decoder's may pass four times the budget: the header check bounds the
// picture, this bounds what the compressed data expands to (a small file can inflate a
// thousandfold) while leaving room for the rows of 16-bit pictures, twice as wide.
void* DecoderMalloc(std::size_t size) { return size / 4 > budget ? nullptr : std::malloc(size); }
void* DecoderRealloc(void* p, std::size_t size) { return size / 4 > budget ? nullptr : std::realloc(p, size); }

}  // namespace
}  // namespace prelude

// The stb implementations are compiled here with internal linkage, so no other library that
// brings its own copy can clash with ours.
#define STBI_MALLOC(size) prelude::DecoderMalloc(size)
#define STBI_REALLOC(p, size) prelude::DecoderRealloc(p, size)
#define STBI_FREE(p) std::free(p)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 16384
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "engine/core/StaticState.h"

namespace prelude {

static_assert(STBI_MAX_DIMENSIONS == kMaxImageSide);

namespace {

StaticReset resetBudget([] { budget = kDefaultDecodedImageBudget; });

std::string Size(std::size_t bytes) {
    constexpr std::size_t MiB = std::size_t(1) << 20;
    return bytes % MiB == 0 ? std::to_string(bytes / MiB) + " MiB" : std::to_string(bytes >> 10) + " KiB";
}

std::optional<Image> Refuse(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return std::nullopt;
}

// The decoder trusts the chunks too much, so they are walked first. It grows its buffer to the
// length an IDAT chunk claims before reading it: a chunk that claims more bytes than the file
// holds is refused (a small file would make it allocate gigabytes). It copies each IDAT chunk into
// a buffer that does not exist before the first non-empty one: an empty first chunk makes it copy
// nothing from a null pointer, which is undefined; empty chunks carry no pixels, so they are left
// out of `cleaned` (which stays empty, costing no copy, when there is none).
bool WalkChunks(std::span<const std::uint8_t> png, std::vector<std::uint8_t>& cleaned) {
    std::size_t at = 8, copied = 0;  // past the signature
    // The decoder takes a chunk whose length and type are there, even if its CRC is not.
    while (at + 8 <= png.size()) {
        const std::uint8_t* chunk = png.data() + at;
        std::size_t length = std::size_t(chunk[0]) << 24 | std::size_t(chunk[1]) << 16 | std::size_t(chunk[2]) << 8 | chunk[3];
        if (std::memcmp(chunk + 4, "IEND", 4) == 0) break;
        if (length + 12 > png.size() - at) return false;
        if (length == 0 && std::memcmp(chunk + 4, "IDAT", 4) == 0) {
            cleaned.insert(cleaned.end(), png.begin() + std::ptrdiff_t(copied), png.begin() + std::ptrdiff_t(at));
            copied = at + 12;
        }
        at += 12 + length;
    }
    if (copied != 0) cleaned.insert(cleaned.end(), png.begin() + std::ptrdiff_t(copied), png.end());
    return true;
}

}  // namespace

std::size_t DecodedImageBudget() { return budget; }
void SetDecodedImageBudget(std::size_t bytes) { budget = bytes; }

std::optional<Image> DecodePng(std::span<const std::uint8_t> bytes, std::string* error) {
    if (bytes.empty() || bytes.size() > std::size_t(INT32_MAX)) return Refuse(error, "is not a readable PNG");
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels)) return Refuse(error, "is not a readable PNG");
    std::size_t needed = std::size_t(w) * std::size_t(h) * 4;
    if (needed > DecodedImageBudget())
        return Refuse(error, "is " + std::to_string(w) + " x " + std::to_string(h) + " pixels, " + Size(needed) +
                                 " decoded, over the budget of " + Size(DecodedImageBudget()) + " for one picture");
    std::vector<std::uint8_t> cleaned;
    if (!WalkChunks(bytes, cleaned)) return Refuse(error, "is not a readable PNG (a chunk is longer than the file)");
    if (!cleaned.empty()) bytes = cleaned;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4);
    if (!pixels) return Refuse(error, "is not a readable PNG");
    Image image;
    image.Resize(w, h);
    std::memcpy(image.data(), pixels, image.byteSize());
    stbi_image_free(pixels);
    return image;
}

std::optional<Image> ReadPng(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Refuse(error, "cannot be read");
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return DecodePng(bytes, error);
}

std::vector<std::uint8_t> EncodePng(const Image& image) {
    std::vector<std::uint8_t> out;
    if (image.empty()) return out;
    auto append = [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
        auto* begin = static_cast<std::uint8_t*>(data);
        bytes->insert(bytes->end(), begin, begin + size);
    };
    if (!stbi_write_png_to_func(append, &out, image.width(), image.height(), 4, image.data(), image.width() * 4)) out.clear();
    return out;
}

bool WritePng(const std::filesystem::path& file, const Image& image) {
    auto bytes = EncodePng(image);
    if (bytes.empty()) return false;
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    auto temp = file;
    temp += ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            out.close();
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (!ec) return true;
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return false;
}

}  // namespace prelude
