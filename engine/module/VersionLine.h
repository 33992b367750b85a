#pragma once
#include <string>
#include <string_view>

namespace prelude {

// The project's version, as the build states it ("1.2.3").
const char* PreludeVersion();

// What a tool's --version prints: "prelude-devserver 1.2.3 (module ABI 4)".
std::string VersionLine(std::string_view program);

}  // namespace prelude
