#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Resources.h"
#include "toolkit/text/FontFace.h"

namespace prelude {

// A dynamic font: a TrueType/OpenType file (or one face of a collection) rasterised with FreeType
// at whatever size a label asks for, antialiased, each glyph kept once rendered.
//
// As a resource it is a .ttf/.ttc/.otf file of the package, or a small descriptor with the
// extension .font that names a font file elsewhere, so a package need not copy a large system font:
//   {"file": "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "face": 0}
// A relative "file" is read beside the descriptor and may not climb out of it with "..";
// an absolute one must lie in the system's font folders.
class Font : public Resource, public FontFace {
public:
    ~Font() override;
    static std::vector<std::string> Extensions() { return {".ttf", ".ttc", ".otf", ".font"}; }
    static Result<std::shared_ptr<Font>> FromFile(const std::filesystem::path& file);
    static Result<std::shared_ptr<Font>> Open(const std::filesystem::path& fontFile, int faceIndex = 0);

    // The font labels fall back to when theirs is missing or lacks a character: the system's
    // CJK font when installed (it also covers Latin and Hangul), else a plain Latin one; none when
    // neither exists.
    static std::shared_ptr<Font> Default();
    static bool IsSystemFontPath(const std::filesystem::path& file);
    // Sizes are clamped to this, so a mistyped size cannot ask FreeType for a poster.
    static constexpr int kMaxPixelSize = 512;

    const std::string& familyName() const { return familyName_; }
    bool HasCharacter(char32_t codepoint) const;
    const Glyph* GetGlyph(char32_t codepoint, int pixelSize) override;
    FontMetrics Metrics(int pixelSize) override;
    std::size_t cachedGlyphCount() const { return glyphs_.size(); }

private:
    struct Cached {
        Glyph glyph;
        std::vector<std::uint8_t> pixels;
        bool present = false;
    };
    bool SetSize(int pixelSize);

    std::shared_ptr<void> library_;  // keeps FreeType alive while this face is
    void* face_ = nullptr;           // FT_Face
    int currentSize_ = 0;
    std::string familyName_;
    std::unordered_map<std::uint64_t, std::unique_ptr<Cached>> glyphs_;
    std::unordered_map<int, FontMetrics> metrics_;
};

}  // namespace prelude
