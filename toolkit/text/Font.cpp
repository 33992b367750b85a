/*
 * Opens outline font files with FreeType and renders their characters to coverage masks on demand.
 * A resource is either a font file opened directly or a descriptor whose target path is checked
 * before it is opened. Every opened face shares one FreeType library, which lives as long as some
 * font holds it. Glyphs and metrics are cached per pixel size; on a cache miss the face is
 * switched to that size first, since a FreeType face has one current size at a time.
 */
#include "toolkit/text/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/core/PackagePath.h"
#include "engine/json/JsonWriter.h"

namespace prelude {
namespace {

struct Library {
    FT_Library handle = nullptr;
    Library() {
        if (FT_Init_FreeType(&handle) != 0) handle = nullptr;
    }
    ~Library() {
        if (handle) FT_Done_FreeType(handle);
    }
};

// Only a weak reference is kept here, so the library closes with its last font and a later call
// starts a new one. The lock keeps two threads from each creating one.
std::shared_ptr<Library> SharedLibrary() {
    static std::mutex mutex;
    static std::weak_ptr<Library> shared;
    std::lock_guard lock(mutex);
    auto library = shared.lock();
    if (!library) {
        library = std::make_shared<Library>();
        shared = library;
    }
    return library;
}

FT_Face Face(void* f) { return static_cast<FT_Face>(f); }

// Compares path text only. The added slash makes the match end at a folder name, so
// "/usr/share/fonts2/a.ttf" does not count as inside "/usr/share/fonts".
bool Inside(const std::filesystem::path& file, const std::filesystem::path& folder) {
    auto f = file.lexically_normal().string();
    auto d = folder.lexically_normal().string();
    if (!d.empty() && d.back() != '/') d += '/';
    return f.rfind(d, 0) == 0;
}

}  // namespace

// The face must go before the library it came from. This body runs before the members are
// destroyed, so library_ still holds FreeType here.
Font::~Font() {
    if (face_) FT_Done_Face(Face(face_));
}

bool Font::IsSystemFontPath(const std::filesystem::path& file) {
    if (!file.is_absolute()) return false;
    for (auto& part : file)
        if (part == "..") return false;
    for (const char* folder : {"/usr/share/fonts", "/usr/local/share/fonts"})
        if (Inside(file, folder)) return true;
    return false;
}

Result<std::shared_ptr<Font>> Font::Open(const std::filesystem::path& fontFile, int faceIndex) {
    auto library = SharedLibrary();
    if (!library->handle) return Error{fontFile.string(), "", "FreeType could not be started"};
    FT_Face face = nullptr;
    if (FT_New_Face(library->handle, fontFile.c_str(), faceIndex, &face) != 0 || !face)
        return Error{fontFile.string(), "", "cannot be opened as face " + std::to_string(faceIndex) + " of a font"};
    // Glyphs are rendered from outlines at arbitrary sizes, so a font with bitmap strikes alone is
    // refused. The face has no owner yet and must be released by hand.
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return Error{fontFile.string(), "", "has no outlines"};
    }
    // Character lookups below pass Unicode code points, so the face's Unicode table is selected.
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    auto font = std::shared_ptr<Font>(new Font());
    font->library_ = library;
    font->face_ = face;
    font->familyName_ = face->family_name ? face->family_name : "";
    return font;
}

Result<std::shared_ptr<Font>> Font::FromFile(const std::filesystem::path& file) {
    if (file.extension() != ".font") return Open(file);
    auto read = ReadJsonFile(file);
    if (!read) return read.error();
    const Json& json = *read;
    if (!json.is_object() || !json.contains("file") || !json["file"].is_string())
        return Error{file.string(), "", "a font descriptor must be {\"file\": \"path of a font file\"}"};
    // An absent "face" means 0, while one that is present but not a whole number leaves this empty
    // and is reported below.
    std::optional<int> faceIndex = json.contains("face") ? WholeNumber<int>(json["face"]) : 0;
    if (!faceIndex || *faceIndex < 0) return Error{file.string(), "\"face\"", "must be a face number from 0, found " + JsonExcerpt(json["face"])};
    std::string named = json["file"].get<std::string>();
    std::filesystem::path target = named;
    if (target.is_absolute()) {
        if (!IsSystemFontPath(target)) return Error{file.string(), "\"file\"", "'" + named + "' is not in a system font folder"};
    } else {
        // Beside the descriptor or below it, and really there: not through a link to elsewhere.
        auto inside = ResolveInPackage(file.parent_path(), named);
        if (!inside) return Error{file.string(), "\"file\"", inside.error().Text()};
        target = *inside;
    }
    auto font = Open(target, *faceIndex);
    // The error is wrapped again so that it names the descriptor and its key, not just the font
    // file.
    if (!font) return Error{file.string(), "\"file\"", font.error().Text()};
    return font;
}

// The search runs once, on the first call, and its result is kept even when nothing was found. A
// candidate that exists but cannot be opened is passed over for the next.
std::shared_ptr<Font> Font::Default() {
    static std::shared_ptr<Font> font = [] {
        for (const char* candidate : {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
            std::error_code ec;
            if (std::filesystem::exists(candidate, ec))
                if (auto f = Open(candidate)) return *f;
        }
        Log::Warning("No default font is installed; labels without a font of their own draw no text");
        return std::shared_ptr<Font>();
    }();
    return font;
}

bool Font::HasCharacter(char32_t codepoint) const { return FT_Get_Char_Index(Face(face_), codepoint) != 0; }

// currentSize_ changes only on success, so a failed size is tried again next time. It starts at 0
// and callers clamp to at least 1, so the first call does set the face.
bool Font::SetSize(int pixelSize) {
    if (pixelSize == currentSize_) return true;
    if (FT_Set_Pixel_Sizes(Face(face_), 0, FT_UInt(pixelSize)) != 0) return false;
    currentSize_ = pixelSize;
    return true;
}

FontMetrics Font::Metrics(int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    if (auto it = metrics_.find(pixelSize); it != metrics_.end()) return it->second;
    // Estimates used when the size cannot be set or the face reports no positive ascent.
    FontMetrics m{float(pixelSize) * 0.8f, float(pixelSize) * 1.2f};
    if (SetSize(pixelSize)) {
        const FT_Size_Metrics& sm = Face(face_)->size->metrics;
        // FreeType gives these in 64ths of a pixel, with the descender negative below the
        // baseline: 960 and -256 become an ascent of 15 and a line height of 19.
        float ascent = float(sm.ascender) / 64.0f;
        float descent = -float(sm.descender) / 64.0f;
        if (ascent > 0) m = {std::ceil(ascent), std::ceil(ascent + descent)};
    }
    metrics_[pixelSize] = m;
    return m;
}

const Glyph* Font::GetGlyph(char32_t codepoint, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    std::uint64_t key = std::uint64_t(pixelSize) << 32 | codepoint;
    auto& slot = glyphs_[key];
    if (slot) return slot->present ? &slot->glyph : nullptr;
    // The slot is filled before anything can fail. Each early return below leaves present false,
    // so a missing or unrenderable character is remembered and not tried again.
    slot = std::make_unique<Cached>();
    FT_Face face = Face(face_);
    FT_UInt index = FT_Get_Char_Index(face, codepoint);
    if (index == 0 || !SetSize(pixelSize)) return nullptr;
    // Light hinting keeps CJK strokes even without distorting Latin shapes; embedded bitmap
    // strikes are skipped because they are one bit deep.
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0) return nullptr;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_LIGHT) != 0) return nullptr;
    const FT_Bitmap& bm = face->glyph->bitmap;
    Cached& c = *slot;
    c.present = true;
    c.glyph.advance = float(face->glyph->advance.x) / 64.0f;
    c.glyph.left = float(face->glyph->bitmap_left);
    c.glyph.top = float(face->glyph->bitmap_top);
    c.glyph.width = float(bm.width);
    c.glyph.height = float(bm.rows);
    // The pixels are copied because the face reuses its single glyph slot for the next character
    // loaded.
    c.pixels.resize(std::size_t(bm.width) * bm.rows);
    for (unsigned y = 0; y < bm.rows; ++y) {
        const unsigned char* row = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
        for (unsigned x = 0; x < bm.width; ++x) {
            // One-bit rows pack eight pixels to a byte, leftmost in the highest bit: x = 10 reads
            // bit 5 of byte 1 and becomes 0 or 255.
            std::uint8_t v = bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255 : row[x];
            c.pixels[std::size_t(y) * bm.width + x] = v;
        }
    }
    // Stays valid while the font lives: the entry sits behind a unique_ptr, so growth of the map
    // does not move it, and its pixels are not resized again.
    c.glyph.mask = c.pixels.data();
    c.glyph.maskStride = int(bm.width);
    c.glyph.srcWidth = int(bm.width);
    c.glyph.srcHeight = int(bm.rows);
    return &c.glyph;
}

}  // namespace prelude
