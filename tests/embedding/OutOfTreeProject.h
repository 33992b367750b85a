#pragma once
// A CMake project of its own (a fixture folder) configured and built in a temp folder against the
// package this build installs, with this build's CMake, generator and compiler, as a studio's
// project is.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/TempDir.h"

namespace prelude::test {

inline std::string Quoted(const std::string& text) { return "'" + text + "'"; }

inline std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class OutOfTreeProject {
public:
    explicit OutOfTreeProject(std::filesystem::path source) : source_(std::move(source)) {}

    bool Configure(const std::string& extra = "") {
        return Run(Quoted(PRELUDE_CMAKE) + " -S " + Quoted(source_.string()) + " -B " + Quoted(build().string()) + " -G " +
                   Quoted(PRELUDE_CMAKE_GENERATOR) + " -DCMAKE_MAKE_PROGRAM=" + Quoted(PRELUDE_CMAKE_MAKE_PROGRAM) +
                   " -DCMAKE_CXX_COMPILER=" + Quoted(PRELUDE_CXX_COMPILER) +
                   " -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_PREFIX_PATH=" + Quoted(PRELUDE_SDK_DIR) + " " + extra);
    }
    bool Build() { return Run(Quoted(PRELUDE_CMAKE) + " --build " + Quoted(build().string())); }
    // Any command; its output becomes output() and joins log().
    bool Run(const std::string& command) {
        auto file = dir_ / "output.txt";
        int status = std::system((command + " > " + Quoted(file.string()) + " 2>&1").c_str());
        output_ = ReadText(file);
        log_ += output_;
        return status == 0;
    }

    std::filesystem::path build() const { return dir_ / "build"; }
    // What the last command printed, and everything every command printed.
    const std::string& output() const { return output_; }
    const std::string& log() const { return log_; }

private:
    std::filesystem::path source_;
    TempDir dir_;
    std::string output_;
    std::string log_;
};

}  // namespace prelude::test
