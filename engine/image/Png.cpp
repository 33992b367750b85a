#include "engine/image/Png.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include <spng.h>

// The encoder for screenshots is stb's, compiled here with internal linkage, so no other library
// that brings its own copy can clash with ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "engine/core/StaticState.h"

namespace prelude {
namespace {

std::atomic<std::size_t> budget{kDefaultDecodedImageBudget};
StaticReset resetBudget([] { budget = kDefaultDecodedImageBudget; });

// No single block of the decoder's may pass the budget: the header check bounds the picture, and
// this bounds whatever else a forged file could make the decoder ask for.
void* DecoderMalloc(std::size_t size) { return size > budget ? nullptr : std::malloc(size); }
void* DecoderRealloc(void* p, std::size_t size) { return size > budget ? nullptr : std::realloc(p, size); }
void* DecoderCalloc(std::size_t count, std::size_t size) {
    return count != 0 && size > budget / count ? nullptr : std::calloc(count, size);
}
spng_alloc decoderAlloc{DecoderMalloc, DecoderRealloc, DecoderCalloc, std::free};

using Decoder = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

std::string Size(std::size_t bytes) {
    constexpr std::size_t MiB = std::size_t(1) << 20;
    return bytes % MiB == 0 ? std::to_string(bytes / MiB) + " MiB" : std::to_string(bytes >> 10) + " KiB";
}

Error Refuse(std::string why) { return {"", "", std::move(why)}; }

Error Unreadable(int code) {
    // The bytes are all there is: a chunk that claims more than the file holds runs into its end
    // before anything is allocated for it.
    std::string why = code == SPNG_IO_EOF ? "the file ends early" : spng_strerror(code);
    return Refuse("not a readable PNG (" + why + ")");
}

}  // namespace

std::size_t DecodedImageBudget() { return budget; }
void SetDecodedImageBudget(std::size_t bytes) { budget = bytes; }

Result<Image> DecodePng(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0)
        return Refuse("not a readable PNG (it does not start as a PNG does)");
    Decoder decoder(spng_ctx_new2(&decoderAlloc, 0), spng_ctx_free);
    if (!decoder) return Refuse("not a readable PNG (no memory for the decoder)");
    spng_ctx* ctx = decoder.get();
    // No chunk is longer than the file, and the ancillary chunks kept add up to a quarter of the
    // budget at most.
    spng_set_image_limits(ctx, kMaxImageSide, kMaxImageSide);
    spng_set_chunk_limits(ctx, bytes.size(), DecodedImageBudget() / 4);
    spng_set_png_buffer(ctx, bytes.data(), bytes.size());

    spng_ihdr header{};
    if (int code = spng_get_ihdr(ctx, &header)) return Unreadable(code);
    std::size_t needed = std::size_t(header.width) * std::size_t(header.height) * 4;
    if (needed > DecodedImageBudget())
        return Refuse(std::to_string(header.width) + " x " + std::to_string(header.height) + " pixels, " + Size(needed) +
                      " decoded, over the budget of " + Size(DecodedImageBudget()) + " for one picture");
    Image image;
    image.Resize(int(header.width), int(header.height));
    if (int code = spng_decode_image(ctx, image.data(), image.byteSize(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
        return Unreadable(code);
    return image;
}

Result<Image> ReadPng(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Error{file.string(), "", "cannot be read"};
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto image = DecodePng(bytes);
    if (!image) return Error{file.string(), "", image.error().reason};
    return image;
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
