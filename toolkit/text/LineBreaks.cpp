#include "toolkit/text/LineBreaks.h"

#include <linebreak.h>

#include <mutex>

namespace prelude {
namespace {

bool IsHangul(char32_t c) {
    return (c >= 0x1100 && c <= 0x11ff) || (c >= 0x3130 && c <= 0x318f) || (c >= 0xa960 && c <= 0xa97f) || (c >= 0xac00 && c <= 0xd7ff);
}
bool IsKana(char32_t c) { return (c >= 0x3040 && c <= 0x30ff) || (c >= 0x31f0 && c <= 0x31ff) || (c >= 0xff66 && c <= 0xff9f); }
bool IsHan(char32_t c) { return (c >= 0x3400 && c <= 0x9fff) || (c >= 0xf900 && c <= 0xfaff) || (c >= 0x20000 && c <= 0x3ffff); }

// What a Korean word is made of: letters and digits of any script (keep-all never splits between
// two of them; spaces and punctuation are where its words meet).
bool IsWordCharacter(char32_t c) {
    return IsHangul(c) || IsHan(c) || IsKana(c) || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0xc0 && c <= 0x24f && c != 0xd7 && c != 0xf7) || (c >= 0xff10 && c <= 0xff19) || (c >= 0xff21 && c <= 0xff3a) ||
           (c >= 0xff41 && c <= 0xff5a);
}

// Strict kinsoku: small kana, the prolonged sound mark and iteration marks never start a line
// (the algorithm's default lets them, as conditional Japanese starters).
bool NeverStartsALine(char32_t c) {
    static constexpr std::u32string_view kSmall = U"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿーゝゞヽヾ々ｧｨｩｪｫｯｬｭｮｰ";
    return kSmall.find(c) != std::u32string_view::npos;
}

}  // namespace

std::string_view LineBreakLanguage(std::u32string_view text) {
    bool han = false;
    for (char32_t c : text) {
        if (IsKana(c)) return "ja";
        if (IsHangul(c)) return "ko";
        han = han || IsHan(c);
    }
    return han ? "zh" : "en";
}

std::vector<bool> LineBreakOpportunities(std::u32string_view text) {
    std::vector<bool> breaks(text.size(), false);
    if (text.size() < 2) return breaks;
    static std::once_flag initialised;
    std::call_once(initialised, init_linebreak);
    const std::string language(LineBreakLanguage(text));
    // brks[i] tells whether a line may break after character i.
    std::vector<char> brks(text.size());
    static_assert(sizeof(utf32_t) == sizeof(char32_t));
    set_linebreaks_utf32(reinterpret_cast<const utf32_t*>(text.data()), text.size(), language.c_str(), brks.data());
    const bool korean = language == "ko", cjk = language != "en";
    for (std::size_t i = 1; i < text.size(); ++i) {
        bool allowed = brks[i - 1] == LINEBREAK_ALLOWBREAK;
        if (korean && IsWordCharacter(text[i - 1]) && IsWordCharacter(text[i])) allowed = false;
        if (cjk && NeverStartsALine(text[i])) allowed = false;
        breaks[i] = allowed;
    }
    return breaks;
}

}  // namespace prelude
