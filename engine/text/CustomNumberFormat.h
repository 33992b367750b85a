#pragma once
#include <string>
#include <string_view>

#include "engine/text/DecimalDigits.h"

namespace prelude::text_detail {

// Applies a custom numeric pattern ("#,##0.00", "0.##", "0.0;(0.0);zero", "0.00E+00") to a
// number's unrounded digits.
std::string FormatCustom(DecimalDigits number, std::string_view pattern);

}  // namespace prelude::text_detail
