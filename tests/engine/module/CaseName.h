#pragma once
#include <cctype>
#include <string>

namespace prelude::test {

// A table row's description as a test name: letters and digits, the rest "_".
inline std::string CaseName(const std::string& what) {
    std::string name;
    for (char c : what) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

}  // namespace prelude::test
