#include "apps/prelude-symbolize/Symbolizer.h"

#include <fcntl.h>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <fmt/format.h>

#include "engine/crash/BuildId.h"

extern char** environ;

namespace prelude::symbolize {
namespace {

namespace fs = std::filesystem;

bool IsFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// A return address points after its call; the call is the instruction before it. Only the first
// frame of a signal report is the faulting instruction itself.
std::uint64_t LookupOffset(const CrashReport& report, const CrashFrame& frame) {
    bool faulting = frame.index == 0 && report.Field("kind") == "signal";
    return faulting || frame.offset == 0 ? frame.offset : frame.offset - 1;
}

struct Child {
    pid_t pid = -1;
    int input = -1;
    int output = -1;
};

// The symbolizer with its standard input and output on pipes; no shell sees any of the paths.
Result<Child> Spawn(const fs::path& program) {
    // Asked first: where posix_spawn forks without waiting for the exec (qemu-user, some C
    // libraries), a program that cannot run would only show as a broken pipe.
    if (access(program.c_str(), X_OK) != 0) return Error{program.string(), "", std::string("cannot be run: ") + std::strerror(errno)};
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return Error{program.string(), "", std::string("no pipe to it: ") + std::strerror(errno)};
    if (pipe2(out, O_CLOEXEC) != 0) {
        Error failed{program.string(), "", std::string("no pipe to it: ") + std::strerror(errno)};
        close(in[0]);
        close(in[1]);
        return failed;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::string path = program.string();
    std::vector<std::string> args = {path, "--demangle", "--functions=linkage", "--inlining", "--output-style=LLVM"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Child child;
    int failed = posix_spawn(&child.pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (failed) {
        close(in[1]);
        close(out[0]);
        return Error{path, "", std::string("cannot be run: ") + std::strerror(failed)};
    }
    child.input = in[1];
    child.output = out[0];
    return child;
}

// The errno of a failed write; 0 when all was written. A symbolizer that ends before it has read
// every question must not take this process with it: SIGPIPE is held back while writing, and the
// one a closed pipe raised is taken, so the write answers EPIPE instead.
int WriteAll(int fd, const std::string& text) {
    sigset_t pipeSignal, before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    int failure = 0;
    for (std::size_t done = 0; done < text.size() && !failure;) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) failure = n < 0 ? errno : EPIPE;
        else done += static_cast<std::size_t>(n);
    }
    if (failure == EPIPE) {
        const timespec now{};
        sigtimedwait(&pipeSignal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return failure;
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[8192];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

// "file:line:column" (the file may hold colons); "??:0:0" when unknown.
SourcePlace ParsePlace(const std::string& function, const std::string& where) {
    SourcePlace place{function, "", 0, 0};
    std::size_t last = where.rfind(':');
    std::size_t before = last == std::string::npos || last == 0 ? std::string::npos : where.rfind(':', last - 1);
    if (before == std::string::npos) return place;
    place.file = where.substr(0, before);
    place.line = std::atoi(where.c_str() + before + 1);
    place.column = std::atoi(where.c_str() + last + 1);
    if (place.file == "??") place.file.clear();
    return place;
}

// The answer is, for each address asked, pairs of lines (function, place) and an empty line.
std::vector<std::vector<SourcePlace>> ParseAnswers(const std::string& text) {
    std::vector<std::vector<SourcePlace>> answers(1);
    std::istringstream in(text);
    std::string function, where;
    while (std::getline(in, function)) {
        if (function.empty()) {
            answers.emplace_back();
            continue;
        }
        if (!std::getline(in, where)) break;
        answers.back().push_back(ParsePlace(function, where));
    }
    if (answers.back().empty()) answers.pop_back();
    return answers;
}

// The report comes from someone's machine: a build id that is not hex could lead the path out of
// the debug folder.
bool IsBuildId(const std::string& text) {
    return text.size() > 2 && text.size() <= 2 * kMaxBuildIdBytes &&
           text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

std::optional<fs::path> FindDebugFile(const CrashModule& module, const std::vector<fs::path>& debugDirs) {
    if (IsBuildId(module.buildId)) {
        for (const auto& dir : debugDirs) {
            fs::path file = dir / ".build-id" / module.buildId.substr(0, 2) / (module.buildId.substr(2) + ".debug");
            if (IsFile(file)) return file;
        }
    }
    fs::path self = module.name;
    if (self.is_absolute() && IsFile(self) && (module.buildId.empty() || BuildIdOfFile(self) == module.buildId)) return self;
    return std::nullopt;
}

std::optional<fs::path> FindLlvmSymbolizer(const fs::path& given) {
    if (!given.empty()) return IsFile(given) ? std::optional(given) : std::nullopt;
    const char* path = std::getenv("PATH");
    std::vector<fs::path> candidates;
    std::string folders = path ? path : "";
    for (const char* name : {"llvm-symbolizer", "llvm-symbolizer-14"}) {
        std::size_t start = 0;
        while (start <= folders.size()) {
            std::size_t end = folders.find(':', start);
            if (end == std::string::npos) end = folders.size();
            if (end > start) candidates.push_back(fs::path(folders.substr(start, end - start)) / name);
            start = end + 1;
        }
    }
    candidates.push_back("/usr/lib/llvm-14/bin/llvm-symbolizer");
    for (const auto& candidate : candidates)
        if (IsFile(candidate) && access(candidate.c_str(), X_OK) == 0) return candidate;
    return std::nullopt;
}

Result<std::vector<SymbolizedFrame>> Symbolize(const CrashReport& report, const std::vector<fs::path>& debugDirs, const fs::path& llvmSymbolizer) {
    std::vector<SymbolizedFrame> frames;
    std::string questions;
    std::vector<std::size_t> asked;
    for (const CrashFrame& frame : report.frames) {
        SymbolizedFrame out{frame, {}, {}};
        if (const CrashModule* module = report.ModuleOf(frame)) {
            auto file = FindDebugFile(*module, debugDirs);
            // The symbolizer reads one question a line, the file in double quotes.
            std::string name = file ? file->string() : "";
            if (file && name.find_first_of("\"\n") == std::string::npos) {
                out.debugFile = *file;
                questions += fmt::format("\"{}\" 0x{:x}\n", name, LookupOffset(report, frame));
                asked.push_back(frames.size());
            }
        }
        frames.push_back(std::move(out));
    }
    if (asked.empty()) return frames;

    auto spawned = Spawn(llvmSymbolizer);
    if (!spawned) return spawned.error();
    Child child = *spawned;
    int writeError = WriteAll(child.input, questions);
    close(child.input);
    std::string answer = writeError ? "" : ReadAll(child.output);
    close(child.output);
    int status = 0;
    waitpid(child.pid, &status, 0);
    if (writeError) return Error{llvmSymbolizer.string(), "", std::string("the questions could not be written to it: ") + std::strerror(writeError)};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Error{llvmSymbolizer.string(), "", fmt::format("failed (status {})", status)};
    auto answers = ParseAnswers(answer);
    for (std::size_t i = 0; i < asked.size() && i < answers.size(); ++i) frames[asked[i]].places = std::move(answers[i]);
    return frames;
}

std::string FormatStack(const std::vector<SymbolizedFrame>& frames) {
    std::string out;
    for (const auto& f : frames) {
        std::string where = f.frame.module.empty() ? std::string("?") : fmt::format("{}+0x{:x}", f.frame.module, f.frame.offset);
        std::string head = fmt::format("#{} 0x{:016x}", f.frame.index, f.frame.address);
        if (f.places.empty()) {
            out += fmt::format("{} in ?? ({}{})\n", head, where, f.frame.module.empty() || !f.debugFile.empty() ? "" : ", no debug file");
            continue;
        }
        for (std::size_t i = 0; i < f.places.size(); ++i) {
            const SourcePlace& p = f.places[i];
            std::string source = p.file.empty() ? "" : fmt::format(" at {}:{}:{}", p.file, p.line, p.column);
            if (i == 0) out += fmt::format("{} in {}{} ({})\n", head, p.function, source, where);
            else out += fmt::format("{:>{}} inlined into {}{}\n", "", head.size(), p.function, source);
        }
    }
    return out;
}

}  // namespace prelude::symbolize
