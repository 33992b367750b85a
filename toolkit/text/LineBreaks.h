#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace prelude {

// The language whose line-breaking customs a text follows, told by its script: kana make it
// Japanese, Hangul Korean, Han characters without either Chinese; anything else breaks as English.
// Answered as a language tag ("ja", "ko", "zh", "en").
std::string_view LineBreakLanguage(std::u32string_view text);

// Where lines may break in `text`: element i is true when a line may start at character i (never
// at 0). The Unicode line-breaking algorithm decides, in the text's language, with its customs on
// top: Korean breaks only where words meet (a word of Hangul syllables is never split); Chinese
// and Japanese keep closing punctuation, small kana and the prolonged sound mark off the start of
// a line and opening brackets off its end. Line feeds are breaks a layout makes itself.
std::vector<bool> LineBreakOpportunities(std::u32string_view text);

}  // namespace prelude
