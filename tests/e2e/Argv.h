#pragma once
#include <string>
#include <vector>

namespace prelude::test {

// The null-ended argument list that execv and posix_spawn take. It points into `args`, which
// must outlive it unchanged.
inline std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

}  // namespace prelude::test
