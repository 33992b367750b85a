#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/image/Texture.h"
#include "toolkit/text/FontFace.h"

namespace prelude {

// A font drawn from a picture: each character is a rectangle of an atlas texture, scaled to the
// label's size. The resource is a JSON file with the extension .bmfont, in the terms of the common
// bitmap-font tools (all distances in atlas pixels at the font's own size):
//   {"texture": "UI/Fonts/digits", "size": 32, "lineHeight": 36, "base": 28,
//    "glyphs": [{"id": 48, "x": 0, "y": 0, "width": 20, "height": 30,
//                "xoffset": 0, "yoffset": 2, "xadvance": 22}, ...]}
// "base" is the baseline below the top of a line, "yoffset" a glyph's top below the top of a line.
class BitmapFont : public Resource, public FontFace {
public:
    static std::vector<std::string> Extensions() { return {".bmfont"}; }
    static Result<std::shared_ptr<BitmapFont>> FromFile(const std::filesystem::path& file);
    static std::shared_ptr<BitmapFont> FromJson(const Json& json, std::shared_ptr<Texture> atlas, const std::string& origin);

    int size() const { return size_; }
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    const Glyph* GetGlyph(char32_t codepoint, int pixelSize) override;
    FontMetrics Metrics(int pixelSize) override;

private:
    struct Entry {
        int x, y, width, height, xoffset, yoffset, xadvance;
    };
    std::shared_ptr<Texture> texture_;
    int size_ = 16;
    int lineHeight_ = 16;
    int base_ = 13;
    std::unordered_map<char32_t, Entry> entries_;
    std::unordered_map<std::uint64_t, std::unique_ptr<Glyph>> scaled_;
};

}  // namespace prelude
