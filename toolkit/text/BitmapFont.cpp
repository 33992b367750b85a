/*
 * Turns a JSON description and a picture into a font, then hands out its characters scaled to a
 * requested pixel size. Loading runs from the file through the atlas texture to a table of entries
 * kept in atlas pixels. Glyphs and line metrics are multiplied by the same factor, requested size
 * over the font's own, so they stay in proportion. A scaled glyph is made on first request and
 * kept; it points into the atlas image, which the font holds.
 */
#include "toolkit/text/BitmapFont.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/json/JsonWriter.h"

namespace prelude {

Result<std::shared_ptr<BitmapFont>> BitmapFont::FromFile(const std::filesystem::path& file) {
    auto read = ReadJsonFile(file);
    if (!read) return read.error();
    const Json& json = *read;
    if (!json.is_object() || !json.contains("texture") || !json["texture"].is_string())
        return Error{file.string(), "", "a bitmap font must be a JSON object with a \"texture\""};
    const std::string texture = json["texture"].get<std::string>();
    auto atlas = CurrentResources().Read<Texture>(texture);
    if (!atlas) return atlas.error();
    if (!*atlas) return Error{file.string(), "\"texture\"", "'" + texture + "' is missing"};
    return FromJson(json, std::move(*atlas), file.string());
}

std::shared_ptr<BitmapFont> BitmapFont::FromJson(const Json& json, std::shared_ptr<Texture> atlas, const std::string& origin) {
    if (!atlas || !json.is_object()) return nullptr;
    auto font = std::make_shared<BitmapFont>();
    font->texture_ = std::move(atlas);
    // A missing key and a value that is no whole number both take the fallback, so one bad field
    // does not fail the font.
    auto number = [&](const Json& j, const char* key, int fallback) {
        auto it = j.find(key);
        auto n = it != j.end() ? WholeNumber<int>(*it) : std::nullopt;
        return n.value_or(fallback);
    };
    // At least 1, because Metrics and GetGlyph divide by it.
    font->size_ = std::max(1, number(json, "size", 16));
    font->lineHeight_ = std::max(1, number(json, "lineHeight", font->size_));
    // Integer arithmetic: without a "base", size 32 gives 25.
    font->base_ = number(json, "base", font->size_ * 4 / 5);
    int aw = font->texture_->width(), ah = font->texture_->height();
    if (auto glyphs = json.find("glyphs"); glyphs != json.end() && glyphs->is_array()) {
        for (auto& g : *glyphs) {
            if (!g.is_object() || !g.contains("id") || !WholeNumber<std::uint32_t>(g["id"])) continue;
            Entry e{number(g, "x", 0), number(g, "y", 0), number(g, "width", 0), number(g, "height", 0),
                    number(g, "xoffset", 0), number(g, "yoffset", 0), number(g, "xadvance", 0)};
            // A rectangle outside the atlas would read past the picture: drop it, keep the rest.
            if (e.x < 0 || e.y < 0 || e.width < 0 || e.height < 0 || e.width > aw - e.x || e.height > ah - e.y) {
                Log::Warning("Bitmap font '" + origin + "': glyph " + g["id"].dump() + " lies outside its texture; ignored");
                continue;
            }
            font->entries_[*WholeNumber<std::uint32_t>(g["id"])] = e;
        }
    }
    return font;
}

FontMetrics BitmapFont::Metrics(int pixelSize) {
    float k = float(std::max(pixelSize, 1)) / float(size_);
    return {float(base_) * k, float(lineHeight_) * k};
}

const Glyph* BitmapFont::GetGlyph(char32_t codepoint, int pixelSize) {
    auto it = entries_.find(codepoint);
    if (it == entries_.end()) return nullptr;
    pixelSize = std::max(pixelSize, 1);
    // The size fills the upper 32 bits and the character the lower, so each pair has its own slot.
    auto& slot = scaled_[std::uint64_t(pixelSize) << 32 | codepoint];
    if (!slot) {
        const Entry& e = it->second;
        float k = float(pixelSize) / float(size_);
        slot = std::make_unique<Glyph>();
        slot->advance = float(e.xadvance) * k;
        slot->left = float(e.xoffset) * k;
        // yoffset runs down from the line's top, top runs up from the baseline: base 28 and
        // yoffset 2 at half size give 13.
        slot->top = float(base_ - e.yoffset) * k;
        slot->width = float(e.width) * k;
        slot->height = float(e.height) * k;
        slot->atlas = &texture_->image();
        slot->srcX = e.x;
        slot->srcY = e.y;
        slot->srcWidth = e.width;
        slot->srcHeight = e.height;
    }
    return slot.get();
}

}  // namespace prelude
