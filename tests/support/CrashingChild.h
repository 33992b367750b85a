#pragma once
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace prelude::test {

// Runs `body` in a child process and answers its wait status. The child's stderr goes to
// `stderrFile` so that a crash does not clutter the test output.
inline int RunChild(const std::filesystem::path& stderrFile, const std::function<void()>& body) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen(stderrFile.c_str(), "w", stderr)) _exit(3);
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// A real fault that no sanitizer claims first: the page is mapped but not accessible.
[[gnu::noinline]] inline void WriteToGuardPage() {
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

}  // namespace prelude::test
