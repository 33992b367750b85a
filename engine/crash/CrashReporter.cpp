#include "engine/crash/CrashReporter.h"

#include <cxxabi.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <string>
#include <typeinfo>

#include "engine/core/StaticState.h"
#include "engine/core/TypeName.h"
#include "engine/crash/BuildId.h"
#include "engine/crash/StackWalk.h"
#include "engine/crash/SymbolLookup.h"

namespace prelude {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS};
constexpr std::size_t kSignalCount = std::size(kSignals);
constexpr int kMaxFrames = 64;
constexpr std::size_t kLogSlots = 64;
constexpr std::size_t kLogText = 480;
constexpr std::size_t kPathCapacity = 512;
// Enough for the handler, the unwinder and, under the sanitizers, their own handler frames.
constexpr std::size_t kAltStackSize = 256 * 1024;
// How long a second crashing thread waits for the first one's report before it dies too.
constexpr int kWaitForOtherReportMs = 3000;
// Bound on the best-effort symbol lookup that follows the finished report.
constexpr unsigned kSymbolSeconds = 3;

struct FixedText {
    char text[CrashReporter::kInfoCapacity] = {};
    void Set(std::string_view value) {
        std::size_t n = std::min(value.size(), sizeof text - 1);
        if (n) std::memcpy(text, value.data(), n);
        text[n] = '\0';
    }
    std::string_view view() const { return {text, ::strnlen(text, sizeof text)}; }
};

// A log line kept for the next report. A seqlock: `seq` is odd while the slot is being written,
// so a reader in a signal handler can tell a torn slot and skip it instead of waiting.
struct LogSlot {
    std::atomic<std::uint64_t> seq{0};
    LogLevel level = LogLevel::Info;
    std::uint16_t length = 0;
    char text[kLogText] = {};
};

// A module of the stack: the file mapped at `base`, and how much of its start may be read.
struct StackModule {
    std::uint64_t base = 0;
    std::uint64_t readable = 0;
    char path[kPathCapacity] = {};
};

// A module loaded from memory: its mapping's path ("/memfd:... (deleted)") and its report name.
struct MemoryModuleName {
    char mapped[kPathCapacity] = {};
    char name[kPathCapacity] = {};
};
constexpr std::size_t kMemoryModules = 8;

struct CapturedLine {
    LogLevel level;
    std::uint16_t length;
    char text[kLogText];
};

struct State {
    std::atomic<bool> debug{false};
    std::atomic<bool> initialized{false};
    std::atomic<bool> handlersInstalled{false};
    std::atomic<bool> listening{false};
    std::atomic<int> attachedLevel{static_cast<int>(LogLevel::Info)};

    std::filesystem::path folder;
    int dirFd = -1;
    int pendingFd = -1;
    char pendingName[64] = {};

    FixedText appId, channel, version, user;

    struct sigaction previous[kSignalCount] = {};
    std::terminate_handler previousTerminate = nullptr;
    stack_t previousAltStack = {};

    std::atomic<std::uint64_t> nextLine{0};
    LogSlot slots[kLogSlots];

    // 0: no crash yet; 1: a thread is writing its report; 2: the report is written.
    std::atomic<int> crashState{0};
    std::atomic<long> crashThread{0};

    // Scratch for the one thread that writes the report, kept off the (alternate) stack.
    CapturedLine captured[kLogSlots];
    StackModule modules[kMaxFrames + 1];
    int moduleCount = 0;
    int frameModule[kMaxFrames + 1];  // index into `modules`, -1 for none
    std::uint64_t moduleOffsets[kMaxFrames + 1];

    // Written on the main thread before `memoryModuleCount` counts them; read by the handlers.
    MemoryModuleName memoryModules[kMemoryModules];
    std::atomic<std::size_t> memoryModuleCount{0};
};

State& S() {
    static State state;
    return state;
}

alignas(16) char gAltStack[kAltStackSize];

long ThreadId() { return static_cast<long>(::syscall(SYS_gettid)); }

// ---- async-signal-safe output ----

void WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0 && fd >= 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

class ReportWriter {
public:
    ReportWriter(int fd, int echoFd) : fd_(fd), echoFd_(echoFd) {}
    ~ReportWriter() { Flush(); }

    ReportWriter& Put(std::string_view text) {
        for (char c : text) PutChar(c);
        return *this;
    }
    ReportWriter& PutChar(char c) {
        if (used_ == sizeof buffer_) Flush();
        buffer_[used_++] = c;
        return *this;
    }
    ReportWriter& PutDec(std::int64_t value) {
        char digits[24];
        int n = 0;
        std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        do {
            digits[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        if (value < 0) PutChar('-');
        while (n) PutChar(digits[--n]);
        return *this;
    }
    ReportWriter& PutHex(std::uint64_t value, int width = 0) {
        static constexpr char hex[] = "0123456789abcdef";
        char digits[16];
        int n = 0;
        do {
            digits[n++] = hex[value & 0xF];
            value >>= 4;
        } while (value);
        Put("0x");
        for (int i = n; i < width; ++i) PutChar('0');
        while (n) PutChar(digits[--n]);
        return *this;
    }
    ReportWriter& PutHexByte(unsigned char byte) {
        static constexpr char hex[] = "0123456789abcdef";
        return PutChar(hex[byte >> 4]).PutChar(hex[byte & 0xF]);
    }
    // Keeps every entry on one line; the reader undoes it (UnescapeCrashText).
    ReportWriter& PutEscaped(std::string_view text) {
        static constexpr char hex[] = "0123456789abcdef";
        for (char ch : text) {
            auto c = static_cast<unsigned char>(ch);
            if (c == '\\') Put("\\\\");
            else if (c == '\n') Put("\\n");
            else if (c == '\r') Put("\\r");
            else if (c == '\t') Put("\\t");
            else if (c < 0x20 || c == 0x7F) Put("\\x").PutChar(hex[c >> 4]).PutChar(hex[c & 0xF]);
            else PutChar(ch);
        }
        return *this;
    }
    ReportWriter& Field(std::string_view name, std::string_view value) {
        return Put(name).Put(": ").PutEscaped(value).PutChar('\n');
    }
    void Flush() {
        WriteAll(fd_, buffer_, used_);
        WriteAll(echoFd_, buffer_, used_);
        used_ = 0;
    }

private:
    int fd_, echoFd_;
    char buffer_[2048];
    std::size_t used_ = 0;
};

const char* SignalName(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV";
        case SIGABRT: return "SIGABRT";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGBUS: return "SIGBUS";
    }
    return "signal";
}

std::uintptr_t ProgramCounter(void* context) {
    if (!context) return 0;
    auto* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#elif defined(__arm__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.arm_pc);
#else
    (void)uc;
    return 0;
#endif
}

// ---- modules, from /proc/self/maps (open and read are async-signal-safe; dladdr is not) ----

bool ParseHex(const char*& p, const char* end, std::uint64_t& out) {
    out = 0;
    const char* start = p;
    for (; p < end; ++p) {
        char c = *p;
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) break;
        out = out * 16 + static_cast<std::uint64_t>(digit);
    }
    return p > start;
}

void SkipField(const char*& p, const char* end) {
    while (p < end && *p != ' ') ++p;
    while (p < end && *p == ' ') ++p;
}

// A module's load address is where its mapping at file offset 0 starts; every later mapping of
// the same file shares it.
struct MapsCursor {
    std::uint64_t base = 0;
    std::uint64_t baseStop = 0;  // end of the mapping at offset 0, when it can be read
    char basePath[kPathCapacity] = {};
};

int ModuleAt(std::uint64_t base, std::uint64_t readable, const char* path, std::size_t pathLength) {
    State& s = S();
    for (int m = 0; m < s.moduleCount; ++m)
        if (s.modules[m].base == base) return m;
    StackModule& module = s.modules[s.moduleCount];
    module.base = base;
    module.readable = readable;
    std::memcpy(module.path, path, pathLength);
    module.path[pathLength] = '\0';
    return s.moduleCount++;
}

void MatchMapsLine(const char* line, std::size_t length, MapsCursor& cursor, const std::uintptr_t* frames, int count) {
    State& s = S();
    const char* p = line;
    const char* end = line + length;
    std::uint64_t start = 0, stop = 0, fileOffset = 0;
    if (!ParseHex(p, end, start) || p >= end || *p != '-') return;
    ++p;
    if (!ParseHex(p, end, stop)) return;
    while (p < end && *p == ' ') ++p;
    bool readable = p < end && *p == 'r';
    SkipField(p, end);  // permissions
    if (!ParseHex(p, end, fileOffset)) return;
    while (p < end && *p == ' ') ++p;
    SkipField(p, end);  // device
    SkipField(p, end);  // inode
    std::size_t pathLength = static_cast<std::size_t>(end - p);
    if (pathLength == 0) return;  // anonymous memory: no module
    if (pathLength >= kPathCapacity) pathLength = kPathCapacity - 1;
    bool samePath = std::strncmp(cursor.basePath, p, pathLength) == 0 && cursor.basePath[pathLength] == '\0';
    if (fileOffset == 0 || !samePath) {
        cursor.base = start - fileOffset;
        cursor.baseStop = fileOffset == 0 && readable ? stop : cursor.base;
        std::memcpy(cursor.basePath, p, pathLength);
        cursor.basePath[pathLength] = '\0';
    }
    for (int i = 0; i < count; ++i) {
        if (s.frameModule[i] >= 0 || frames[i] < start || frames[i] >= stop) continue;
        s.frameModule[i] = ModuleAt(cursor.base, cursor.baseStop - cursor.base, cursor.basePath, pathLength);
        s.moduleOffsets[i] = frames[i] - cursor.base;
    }
}

// The name a module goes by in the report: a module loaded from memory by the name it was given
// (its mapping's path says only "memfd"), any other by its path.
const char* ReportName(const StackModule& module) {
    State& s = S();
    std::size_t named = std::min(s.memoryModuleCount.load(std::memory_order_acquire), kMemoryModules);
    for (std::size_t i = 0; i < named; ++i)
        if (std::strcmp(s.memoryModules[i].mapped, module.path) == 0) return s.memoryModules[i].name;
    return module.path;
}

void ResolveModules(const std::uintptr_t* frames, int count) {
    State& s = S();
    for (int i = 0; i < count; ++i) s.frameModule[i] = -1;
    s.moduleCount = 0;
    int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    MapsCursor cursor;
    char chunk[4096];
    char line[1024];
    std::size_t lineLength = 0;
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (chunk[i] == '\n') {
                MatchMapsLine(line, lineLength, cursor, frames, count);
                lineLength = 0;
            } else if (lineLength < sizeof line) {
                line[lineLength++] = chunk[i];
            }
        }
    }
    if (lineLength) MatchMapsLine(line, lineLength, cursor, frames, count);
    ::close(fd);
}

// ---- the kept log lines ----

void OnLogLine(LogLevel level, std::string_view text, void*) {
    State& s = S();
    if (static_cast<int>(level) < s.attachedLevel.load(std::memory_order_relaxed)) return;
    std::uint64_t n = s.nextLine.fetch_add(1, std::memory_order_relaxed);
    LogSlot& slot = s.slots[n % kLogSlots];
    slot.seq.store(2 * n + 1, std::memory_order_release);
    std::atomic_thread_fence(std::memory_order_release);
    std::size_t length = std::min(text.size(), kLogText);
    if (length) std::memcpy(slot.text, text.data(), length);
    slot.length = static_cast<std::uint16_t>(length);
    slot.level = level;
    slot.seq.store(2 * n + 2, std::memory_order_release);
}

int CaptureLogLines() {
    State& s = S();
    std::uint64_t end = s.nextLine.load(std::memory_order_acquire);
    std::uint64_t begin = end > kLogSlots ? end - kLogSlots : 0;
    int level = s.attachedLevel.load(std::memory_order_relaxed);
    int count = 0;
    for (std::uint64_t n = begin; n < end; ++n) {
        LogSlot& slot = s.slots[n % kLogSlots];
        if (slot.seq.load(std::memory_order_acquire) != 2 * n + 2) continue;
        // Lines kept before the attached level was raised do not count either.
        if (static_cast<int>(slot.level) < level) continue;
        CapturedLine& line = s.captured[count];
        line.level = slot.level;
        line.length = std::min<std::uint16_t>(slot.length, kLogText);
        std::memcpy(line.text, slot.text, line.length);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (slot.seq.load(std::memory_order_relaxed) != 2 * n + 2) continue;
        ++count;
    }
    return count;
}

// ---- the report ----

struct CrashDetails {
    const char* kind = "signal";
    int signal = 0;
    int signalCode = 0;
    std::uintptr_t faultAddress = 0;
    long senderPid = 0;
    std::uintptr_t pc = 0;
    std::string_view exceptionType;
    std::string_view exceptionMessage;
    bool hasException = false;
    const std::uintptr_t* frames = nullptr;
    int frameCount = 0;
};

void SymbolLines(ReportWriter& w, const CrashDetails& d) {
    w.Put("symbols:\n");
    for (int i = 0; i < d.frameCount; ++i) {
        // Return addresses point past the call; look up the call itself.
        std::uintptr_t lookup = d.frames[i] - ((i > 0 || d.pc == 0) ? 1 : 0);
        w.PutChar('#').PutDec(i).PutChar(' ');
        FoundSymbol symbol;
        if (ExportedSymbolAt(lookup, symbol)) w.PutEscaped(Demangle(symbol.name)).Put("+").PutHex(d.frames[i] - symbol.start);
        else w.PutChar('?');
        w.PutChar('\n');
    }
}

void WriteReport(const CrashDetails& d) {
    State& s = S();
    if (s.pendingFd < 0) return;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::int64_t ms = static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    long pid = static_cast<long>(::getpid());

    ReportWriter w(s.pendingFd, s.debug.load() ? STDERR_FILENO : -1);
    w.Put("prelude-crash-report 1\n");
    w.Field("app_id", s.appId.view());
    w.Put("report_id: ").PutDec(ms).PutChar('-').PutDec(pid).PutChar('\n');
    w.Put("time_ms: ").PutDec(ms).PutChar('\n');
    w.Put("pid: ").PutDec(pid).PutChar('\n');
    w.Put("tid: ").PutDec(ThreadId()).PutChar('\n');
    w.Put("debug: ").PutDec(s.debug.load() ? 1 : 0).PutChar('\n');
    w.Field("channel", s.channel.view());
    w.Field("app_version", s.version.view());
    w.Field("user", s.user.view());
    w.Put("kind: ").Put(d.kind).PutChar('\n');
    if (d.signal) {
        w.Put("signal: ").Put(SignalName(d.signal)).PutChar('\n');
        w.Put("signal_number: ").PutDec(d.signal).PutChar('\n');
        w.Put("signal_code: ").PutDec(d.signalCode).PutChar('\n');
        // A signal sent by kill() or raise() has a sender instead of a faulting address.
        if (d.signalCode <= 0) w.Put("sender_pid: ").PutDec(d.senderPid).PutChar('\n');
        else w.Put("fault_address: ").PutHex(d.faultAddress, 16).PutChar('\n');
        w.Put("pc: ").PutHex(d.pc, 16).PutChar('\n');
    }
    if (d.hasException) {
        w.Field("exception_type", d.exceptionType);
        w.Field("exception_message", d.exceptionMessage);
    }

    ResolveModules(d.frames, d.frameCount);
    w.Put("frames: ").PutDec(d.frameCount).PutChar('\n');
    for (int i = 0; i < d.frameCount; ++i) {
        w.PutChar('#').PutDec(i).PutChar(' ').PutHex(d.frames[i], 16).PutChar(' ');
        if (s.frameModule[i] >= 0) w.PutEscaped(ReportName(s.modules[s.frameModule[i]])).PutChar('+').PutHex(s.moduleOffsets[i]);
        else w.PutChar('?');
        w.PutChar('\n');
    }
    w.Put("modules: ").PutDec(s.moduleCount).PutChar('\n');
    for (int m = 0; m < s.moduleCount; ++m) {
        const StackModule& module = s.modules[m];
        unsigned char id[kMaxBuildIdBytes];
        std::size_t n = BuildIdOfMappedImage(reinterpret_cast<const unsigned char*>(module.base), module.readable, id);
        if (n == 0) w.PutChar('-');
        for (std::size_t b = 0; b < n; ++b) w.PutHexByte(id[b]);
        w.PutChar(' ').PutEscaped(ReportName(module)).PutChar('\n');
    }

    int lines = CaptureLogLines();
    w.Put("log: ").PutDec(lines).PutChar('\n');
    for (int i = 0; i < lines; ++i) {
        const CapturedLine& line = s.captured[i];
        w.Put(LogLevelName(line.level)).Put(": ").PutEscaped({line.text, line.length}).PutChar('\n');
    }
    w.Flush();
    ::fsync(s.pendingFd);

    // The report is whole from here on; give it its final name so it counts as stored.
    char finalName[64];
    {
        char* p = finalName;
        auto put = [&](const char* text) {
            while (*text && p < finalName + sizeof finalName - 1) *p++ = *text++;
        };
        auto putDec = [&](std::int64_t value) {
            char digits[24];
            int n = 0;
            do {
                digits[n++] = static_cast<char>('0' + value % 10);
                value /= 10;
            } while (value > 0);
            while (n && p < finalName + sizeof finalName - 1) *p++ = digits[--n];
        };
        put("crash-");
        putDec(ms);
        put("-");
        putDec(pid);
        put(".report");
        *p = '\0';
    }
    ::renameat(s.dirFd, s.pendingName, s.dirFd, finalName);

    // Symbol names are a convenience on top of the module offsets: the lookup may take the loader's
    // lock and demangling allocates, so they run only after the report is safe, under an alarm
    // that ends a hung process.
    ::alarm(kSymbolSeconds);
    SymbolLines(w, d);
    w.Put("end\n");
    w.Flush();
    ::fsync(s.pendingFd);
    ::alarm(0);
}

// One report per process. A second thread that crashes while the first writes waits for it
// (briefly); a crash inside our own handler, or the abort that follows a reported exception,
// goes straight on to the earlier handler.
bool ClaimReport() {
    State& s = S();
    long tid = ThreadId();
    int expected = 0;
    if (s.crashState.compare_exchange_strong(expected, 1)) {
        s.crashThread.store(tid);
        return true;
    }
    if (s.crashThread.load() != tid) {
        for (int waited = 0; waited < kWaitForOtherReportMs && s.crashState.load() != 2; waited += 10) {
            timespec pause{0, 10'000'000};
            ::nanosleep(&pause, nullptr);
        }
    }
    return false;
}

int SignalIndex(int sig) {
    for (std::size_t i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == sig) return static_cast<int>(i);
    return -1;
}

// Hands the signal to whoever had it before us. A fault re-executes the faulting instruction
// when the handler returns, so restoring the earlier action and returning delivers it there; a
// signal that was sent (kill, raise, abort) has to be sent again.
void PassOn(int sig, siginfo_t* info) {
    State& s = S();
    int index = SignalIndex(sig);
    struct sigaction action {};
    if (index >= 0) action = s.previous[index];
    if (index < 0 || (!(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN)) {
        std::memset(&action, 0, sizeof action);
        action.sa_handler = SIG_DFL;
    }
    ::sigaction(sig, &action, nullptr);
    if (!info || info->si_code <= 0 || sig == SIGABRT) ::raise(sig);
}

void OnSignal(int sig, siginfo_t* info, void* context) {
    int savedErrno = errno;
    State& s = S();
    if (ClaimReport()) {
        std::uintptr_t raw[kMaxFrames];
        int count = CaptureStack(raw, kMaxFrames);
        CrashDetails d;
        d.kind = "signal";
        d.signal = sig;
        d.signalCode = info ? info->si_code : 0;
        d.faultAddress = info ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0;
        d.senderPid = info && info->si_code <= 0 ? static_cast<long>(info->si_pid) : 0;
        d.pc = ProgramCounter(context);
        // The stack starts inside this handler; the interrupted code starts at the frame whose
        // address is the signal's program counter.
        static std::uintptr_t frames[kMaxFrames + 1];
        int first = -1;
        for (int i = 0; i < count && first < 0; ++i)
            if (d.pc && raw[i] == d.pc) first = i;
        int n = 0;
        if (first < 0 && d.pc) frames[n++] = d.pc;
        for (int i = first < 0 ? 0 : first; i < count; ++i) frames[n++] = raw[i];
        d.frames = frames;
        d.frameCount = n;
        WriteReport(d);
        s.crashState.store(2);
    }
    PassOn(sig, info);
    errno = savedErrno;
}

// Not a signal handler: the exception's type and message may be read with ordinary code.
void OnTerminate() {
    State& s = S();
    if (ClaimReport()) {
        std::string type = "none", message;
        bool hasException = false;
        if (std::exception_ptr current = std::current_exception()) {
            hasException = true;
            if (const std::type_info* info = abi::__cxa_current_exception_type()) type = Demangle(info->name());
            try {
                std::rethrow_exception(current);
            } catch (const std::exception& e) {
                message = e.what();
            } catch (...) {
            }
        }
        std::uintptr_t raw[kMaxFrames];
        int count = CaptureStack(raw, kMaxFrames);
        CrashDetails d;
        d.kind = "exception";
        d.hasException = true;
        d.exceptionType = hasException ? std::string_view(type) : std::string_view("none");
        d.exceptionMessage = message;
        d.frames = raw + (count > 1 ? 1 : 0);  // without this handler's own frame
        d.frameCount = count > 1 ? count - 1 : count;
        WriteReport(d);
        s.crashState.store(2);
    }
    std::terminate_handler next = s.previousTerminate;
    if (next && next != &OnTerminate) next();
    std::abort();
}

// A report file left by a process that died before it could rename it, or an unused one (the
// process was killed without crashing). Our own pid's file, if any, is such a leftover too: this
// process has none open when it tidies. Only regular files are reports; a link in its place is
// removed, never followed.
void TidyPendingFiles(const std::filesystem::path& folder) {
    std::error_code ec;
    long self = static_cast<long>(::getpid());
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        if (!name.starts_with(".pending-") || !name.ends_with(".report")) continue;
        long pid = std::strtol(name.c_str() + 9, nullptr, 10);
        if (pid <= 0) continue;
        if (pid != self && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) continue;  // still running
        std::error_code sizeError;
        auto status = std::filesystem::symlink_status(entry.path(), sizeError);
        if (sizeError) continue;
        if (std::filesystem::is_symlink(status)) {
            std::filesystem::remove(entry.path(), sizeError);
            continue;
        }
        if (!std::filesystem::is_regular_file(status)) continue;
        auto size = std::filesystem::file_size(entry.path(), sizeError);
        if (sizeError) continue;
        if (size == 0) {
            std::filesystem::remove(entry.path(), sizeError);
            continue;
        }
        auto written = std::filesystem::last_write_time(entry.path(), sizeError);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::file_clock::to_sys(written).time_since_epoch())
                      .count();
        std::filesystem::rename(entry.path(), folder / ("crash-" + std::to_string(ms) + "-" + std::to_string(pid) + ".report"),
                                sizeError);
    }
}

void ClosePending() {
    State& s = S();
    if (s.pendingFd >= 0) {
        ::close(s.pendingFd);
        s.pendingFd = -1;
        // Unused: nothing crashed. After a crash the name is already gone.
        if (s.crashState.load() == 0 && s.dirFd >= 0) ::unlinkat(s.dirFd, s.pendingName, 0);
    }
    if (s.dirFd >= 0) {
        ::close(s.dirFd);
        s.dirFd = -1;
    }
}

void RemoveHandlers() {
    State& s = S();
    if (!s.handlersInstalled.exchange(false)) return;
    for (std::size_t i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &s.previous[i], nullptr);
    std::set_terminate(s.previousTerminate);
    s.previousTerminate = nullptr;
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == gAltStack) {
        if (s.previousAltStack.ss_flags & SS_DISABLE) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            ::sigaltstack(&off, nullptr);
        } else {
            ::sigaltstack(&s.previousAltStack, nullptr);
        }
    }
}

StaticReset reset([] { CrashReporter::Shutdown(); });

}  // namespace

void CrashReporter::SetDebugMode(bool enabled) { S().debug.store(enabled); }
bool CrashReporter::debugMode() { return S().debug.load(); }
bool CrashReporter::initialized() { return S().initialized.load(); }
bool CrashReporter::exceptionHandlerEnabled() { return S().handlersInstalled.load(); }
std::filesystem::path CrashReporter::reportFolder() { return S().folder; }

bool CrashReporter::NameMemoryModule(std::string_view mappedPath, std::string_view name) {
    State& s = S();
    std::size_t n = s.memoryModuleCount.load();
    if (n >= kMemoryModules || mappedPath.size() >= kPathCapacity) return false;
    auto copy = [](char (&to)[kPathCapacity], std::string_view text) {
        std::size_t length = std::min(text.size(), kPathCapacity - 1);
        std::memcpy(to, text.data(), length);
        to[length] = '\0';
    };
    copy(s.memoryModules[n].mapped, mappedPath);
    copy(s.memoryModules[n].name, name);
    s.memoryModuleCount.store(n + 1, std::memory_order_release);
    return true;
}

void CrashReporter::SetAttachedLogLevel(LogLevel level) { S().attachedLevel.store(static_cast<int>(level)); }
LogLevel CrashReporter::attachedLogLevel() { return static_cast<LogLevel>(S().attachedLevel.load()); }

void CrashReporter::SetDefaultInfo(std::string_view channel, std::string_view version, std::string_view user) {
    State& s = S();
    s.channel.Set(channel);
    s.version.Set(version);
    s.user.Set(user);
    if (s.debug.load()) Log::Info("CrashReporter: default report information set");
}

bool CrashReporter::Init(std::string_view appId, const std::filesystem::path& reportFolder) {
    State& s = S();
    // The client starts before the game knows its id; the game's own Init then only adds it.
    if (s.initialized.load() && s.folder == reportFolder) {
        s.appId.Set(appId);
        return true;
    }
    std::error_code ec;
    std::filesystem::create_directories(reportFolder, ec);
    // The folder and the files in it are never links: a planted one would aim our writes (and a
    // later upload) at someone else's file.
    int dirFd = ec ? -1 : ::open(reportFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0) {
        std::string why = ec ? ec.message() : std::strerror(errno);
        Log::Error("CrashReporter: cannot keep reports in " + reportFolder.string() + ": " + why);
        return false;
    }
    // Init for another folder starts over there with a fresh file.
    ClosePending();
    s.initialized.store(false);
    try {
        TidyPendingFiles(reportFolder);
    } catch (const std::exception& e) {
        Log::Warning(std::string("CrashReporter: could not tidy the report folder: ") + e.what());
    }

    char name[64];
    std::snprintf(name, sizeof name, ".pending-%ld.report", static_cast<long>(::getpid()));
    int pendingFd = ::openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (pendingFd < 0) {
        std::string why = std::strerror(errno);
        ::close(dirFd);
        Log::Error("CrashReporter: cannot create a report file in " + reportFolder.string() + ": " + why);
        return false;
    }

    s.dirFd = dirFd;
    s.pendingFd = pendingFd;
    std::memcpy(s.pendingName, name, sizeof name);
    s.folder = reportFolder;
    s.appId.Set(appId);

    // The unwinder sets itself up on its first walk; do that now rather than in a handler.
    WarmUpStackWalk();

    if (!s.listening.exchange(true)) Log::SetListener(&OnLogLine, nullptr);
    s.initialized.store(true);
    if (s.debug.load()) Log::Info("CrashReporter: started; reports are kept in " + reportFolder.string());
    return true;
}

void CrashReporter::EnableExceptionHandler() {
    State& s = S();
    if (!s.initialized.load()) {
        Log::Error("CrashReporter: the exception handler needs Init first");
        return;
    }
    if (s.handlersInstalled.load()) return;

    stack_t stack{};
    stack.ss_sp = gAltStack;
    stack.ss_size = sizeof gAltStack;
    ::sigaltstack(&stack, &s.previousAltStack);

    for (std::size_t i = 0; i < kSignalCount; ++i) {
        struct sigaction action {};
        action.sa_sigaction = &OnSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(kSignals[i], &action, &s.previous[i]);
    }
    s.previousTerminate = std::set_terminate(&OnTerminate);
    s.handlersInstalled.store(true);
    if (s.debug.load()) Log::Info("CrashReporter: handlers for unhandled exceptions and fatal signals installed");
}

void CrashReporter::Shutdown() {
    State& s = S();
    RemoveHandlers();
    if (s.listening.exchange(false)) Log::SetListener(nullptr, nullptr);
    ClosePending();
    s.initialized.store(false);
    s.folder.clear();
    s.appId.Set({});
    s.channel.Set({});
    s.version.Set({});
    s.user.Set({});
    s.debug.store(false);
    s.attachedLevel.store(static_cast<int>(LogLevel::Info));
    s.nextLine.store(0);
    for (auto& slot : s.slots) slot.seq.store(0);
    s.crashState.store(0);
    s.crashThread.store(0);
}

}  // namespace prelude
