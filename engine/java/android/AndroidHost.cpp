#include "engine/java/android/AndroidHost.h"

#include <unistd.h>
#include <sys/utsname.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "engine/core/StaticState.h"
#include "engine/core/SystemInfo.h"
#include "engine/core/World.h"
#include "engine/java/JavaRuntime.h"

namespace prelude {
namespace {

struct HostState {
    bool installed = false;
    // Default options probe this machine for their device profile, so creating or resetting the
    // state does that work too.
    AndroidHostOptions options;
    std::shared_ptr<HostObject> activity;
};

HostState& State() {
    static HostState state;
    return state;
}

// Replacing the whole state drops the activity and the installed flag together, after which
// activity() and options() throw until the next Install.
StaticReset reset([] { State() = HostState{}; });

// ---- java.io ----

// A reader over a real file. BufferedReader reads through it, so both share the one stream.
class FileReaderObject : public HostObject {
public:
    explicit FileReaderObject(const std::string& devicePath) : HostObject("java.io.FileReader") {
        auto& files = State().options.files;
        std::filesystem::path file = devicePath;
        // Only the file opened is swapped; the exceptions below still name the device path that
        // the Java caller asked for.
        if (auto it = files.find(devicePath); it != files.end()) file = it->second;
        std::error_code ec;
        // Opening a directory for reading can succeed on Linux and fail only at the first read, so
        // it is ruled out beforehand. With the error code, a missing path merely answers false and
        // falls through to the open check.
        if (std::filesystem::is_directory(file, ec))
            throw JavaException::Throw("java.io.FileNotFoundException", devicePath + " (Is a directory)");
        stream_ = std::make_unique<std::ifstream>(file, std::ios::binary);
        if (!*stream_) throw JavaException::Throw("java.io.FileNotFoundException", devicePath + " (No such file or directory)");
        // Captures `this` and not a shared pointer: the object owns this function, and an owning
        // capture would keep the object alive forever.
        Define("close", [this](const JavaArgs& args) {
            ExpectArgs<>(*this, "close", args);
            Close();
            return JavaValue();
        });
    }

    // Java's readLine: the text up to "\n" or "\r\n", or null at the end of the file.
    std::optional<std::string> ReadLine() {
        if (!stream_) throw JavaException::Throw("java.io.IOException", "Stream closed");
        std::string line;
        // A last line without a newline is still returned; the call after it fails and answers
        // null. An empty line in the middle is an empty string, not null.
        if (!std::getline(*stream_, line)) {
            if (stream_->bad()) throw JavaException::Throw("java.io.IOException", "read failed");
            return std::nullopt;
        }
        // getline removes the "\n" but leaves the "\r" of a "\r\n" ending, so "abc\r" becomes
        // "abc".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }
    // Closing twice is harmless, as the second reset finds no stream. The missing stream is also
    // how ReadLine knows to throw.
    void Close() { stream_.reset(); }

private:
    std::unique_ptr<std::ifstream> stream_;
};

// Wraps a FileReader and holds a reference to it, so the stream's owner lives at least as long as
// this reader. Closing either one closes both.
class BufferedReaderObject : public HostObject {
public:
    BufferedReaderObject(JavaObject reader, std::int32_t bufferSize) : HostObject("java.io.BufferedReader"), reader_(std::move(reader)) {
        // The size is only validated, as Java does; it has no effect on how the stream is read.
        if (bufferSize <= 0) throw JavaException::Throw("java.lang.IllegalArgumentException", "Buffer size <= 0");
        Define("readLine", [this](const JavaArgs& args) {
            ExpectArgs<>(*this, "readLine", args);
            return JavaValue(source().ReadLine());
        });
        Define("close", [this](const JavaArgs& args) {
            ExpectArgs<>(*this, "close", args);
            source().Close();
            return JavaValue();
        });
    }

private:
    // The unchecked cast relies on the class's constructor function, which admits nothing but a
    // non-null FileReaderObject.
    FileReaderObject& source() { return static_cast<FileReaderObject&>(*reader_.host()); }
    JavaObject reader_;
};

std::shared_ptr<HostClass> FileReaderClass() {
    auto c = std::make_shared<HostClass>("java.io.FileReader", [](const JavaArgs& args) -> std::shared_ptr<HostObject> {
        if (args.size() != 1 || !args[0].Is<std::string>())
            throw JavaException(JavaErrorKind::MethodNotFound, "java.lang.NoSuchMethodError: no such constructor of java.io.FileReader");
        return std::make_shared<FileReaderObject>(args[0].As<std::string>());
    });
    return c;
}

std::shared_ptr<HostClass> BufferedReaderClass() {
    auto c = std::make_shared<HostClass>("java.io.BufferedReader", [](const JavaArgs& args) -> std::shared_ptr<HostObject> {
        auto noSuchConstructor = [] {
            return JavaException(JavaErrorKind::MethodNotFound, "java.lang.NoSuchMethodError: no such constructor of java.io.BufferedReader");
        };
        // The count is tested first because the checks after it index into the arguments.
        if (args.empty() || args.size() > 2 || (args.size() == 2 && !args[1].Is<std::int32_t>())) throw noSuchConstructor();
        // Null has to be caught before the type test, which would report it as a missing
        // constructor.
        if (args[0].IsNull()) throw JavaException::Throw("java.lang.NullPointerException", "");
        // Only a FileReader is accepted, so wrapping one BufferedReader in another fails as a
        // missing constructor.
        if (!args[0].Is<JavaObject>() || !dynamic_cast<FileReaderObject*>(args[0].As<JavaObject>().host())) throw noSuchConstructor();
        return std::make_shared<BufferedReaderObject>(args[0].As<JavaObject>(), args.size() == 2 ? args[1].As<std::int32_t>() : 8192);
    });
    return c;
}

// ---- android ----

std::shared_ptr<HostClass> SystemPropertiesClass() {
    auto c = std::make_shared<HostClass>("android.os.SystemProperties");
    // The methods keep a plain reference to their owner. Capturing `c` itself would make the class
    // own a function that owns the class.
    HostClass& self = *c;
    c->Define("get", [&self](const JavaArgs& args) {
        std::string key, fallback;
        // Any count other than two goes to the one-argument check, so zero or three arguments
        // throw MethodNotFound there.
        if (args.size() == 2) std::tie(key, fallback) = ExpectArgs<std::string, std::string>(self, "get", args);
        else std::tie(key) = ExpectArgs<std::string>(self, "get", args);
        auto& properties = State().options.systemProperties;
        auto it = properties.find(key);
        // A property that is present but empty counts as missing and also yields the fallback.
        return JavaValue(it == properties.end() || it->second.empty() ? fallback : it->second);
    });
    return c;
}

std::shared_ptr<HostObject> NewPackageManager() {
    auto pm = std::make_shared<HostObject>("android.app.ApplicationPackageManager");
    HostObject& self = *pm;
    pm->Define("hasSystemFeature", [&self](const JavaArgs& args) {
        auto [feature] = ExpectArgs<std::string>(self, "hasSystemFeature", args);
        return JavaValue(State().options.systemFeatures.count(feature) != 0);
    });
    return pm;
}

std::shared_ptr<HostObject> NewActivity() {
    auto activity = std::make_shared<HostObject>(AndroidHost::ActivityClass);
    HostObject& self = *activity;
    auto packageManager = NewPackageManager();
    // The package manager is created once and captured, so every call answers the same object and
    // references to it compare equal.
    activity->Define("getPackageManager", [&self, packageManager](const JavaArgs& args) {
        ExpectArgs<>(self, "getPackageManager", args);
        return JavaValue(JavaObject(packageManager));
    });
    return activity;
}

std::shared_ptr<HostClass> NewDiskSpaceClass() {
    auto c = std::make_shared<HostClass>(AndroidHost::DiskSpaceClass);
    HostClass& self = *c;
    c->Define("GetFreeDiskSpace", [&self](const JavaArgs& args) {
        ExpectArgs<>(self, "GetFreeDiskSpace", args);
        auto& options = State().options;
        // A fixed answer wins, and the file system isn't touched at all.
        if (options.freeDiskSpace) return JavaValue(*options.freeDiskSpace);
        std::error_code ec;
        auto space = std::filesystem::space(options.dataFolder.empty() ? "." : options.dataFolder, ec);
        if (ec) throw JavaException::Throw("java.lang.IllegalArgumentException", options.dataFolder.string() + ": " + ec.message());
        // Results are matched by exact type, so callers must ask for a long; the cast picks that
        // alternative of JavaValue.
        return JavaValue(static_cast<std::int64_t>(space.available));
    });
    return c;
}

std::string ProcessorTypeOfThisMachine() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        // Cuts the padding before the colon: in "model name\t: X" the colon is at 11 and the last
        // non-blank at 9, so the key is the first 10 characters, "model name".
        std::string key = line.substr(0, line.find_last_not_of(" \t", colon - 1) + 1);
        if (key == "model name" || key == "Hardware") {
            auto start = line.find_first_not_of(" \t", colon + 1);
            // A matching key with a blank value doesn't end the search; later lines may still
            // supply a name.
            if (start != std::string::npos) return line.substr(start);
        }
    }
    // Reached when cpuinfo can't be read or has neither key; the machine name is then the
    // architecture, such as "x86_64".
    utsname name{};
    if (uname(&name) == 0) return name.machine;
    return "unknown";
}

std::string Trimmed(std::string text) {
    auto end = text.find_last_not_of(" \t\r\n");
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text.substr(std::min(text.size(), text.find_first_not_of(" \t")));
}

std::string FirstLineOf(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return Trimmed(line);
}

// The highest clock the first core reaches, else the clock /proc/cpuinfo shows now.
int ProcessorFrequencyOfThisMachine() {
    if (std::string khz = FirstLineOf("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"); !khz.empty())
        try {
            return static_cast<int>(std::stol(khz) / 1000);
        } catch (const std::exception&) {
        }
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line))
        if (line.starts_with("cpu MHz"))
            if (auto colon = line.find(':'); colon != std::string::npos) try {
                    return static_cast<int>(std::stod(line.substr(colon + 1)) + 0.5);
                } catch (const std::exception&) {
                }
    return 0;
}

// The firmware's maker and product names; machines without them (containers, boards without
// DMI) answer what uname calls the machine.
std::string DeviceModelOfThisMachine() {
    std::string vendor = FirstLineOf("/sys/class/dmi/id/sys_vendor");
    std::string product = FirstLineOf("/sys/class/dmi/id/product_name");
    std::string model = Trimmed(vendor + " " + product);
    if (!model.empty()) return model;
    utsname name{};
    return uname(&name) == 0 ? std::string(name.machine) : "unknown";
}

}  // namespace

DeviceProfile DeviceProfile::OfThisMachine() {
    DeviceProfile profile;
    profile.processorType = ProcessorTypeOfThisMachine();
    profile.processorCount = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    profile.processorFrequency = ProcessorFrequencyOfThisMachine();
    profile.deviceModel = DeviceModelOfThisMachine();
    profile.graphicsDeviceName = GraphicsDeviceNameOfThisMachine();
    long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0) profile.systemMemorySize = static_cast<int>(static_cast<long long>(pages) * pageSize / (1024 * 1024));
    return profile;
}

// Methods that other layers added to an earlier activity don't carry over, so they must be defined
// again after each Install.
void AndroidHost::Install(World& world, AndroidHostOptions options) {
    auto& s = State();
    // Must happen before the options are moved into the state, where the disk-space method reads
    // the folder.
    if (options.dataFolder.empty()) options.dataFolder = world.application().persistentDataPath;
    s.options = std::move(options);
    // A world on another platform keeps the graphics name it already has.
    if (world.application().platform == Platform::Android) world.application().graphicsDeviceName = s.options.device.graphicsDeviceName;
    s.activity = NewActivity();
    s.installed = true;

    auto player = std::make_shared<HostClass>(PlayerClass);
    // The field shares the activity kept in the state, so methods added through activity() are
    // visible to callers that read currentActivity.
    player->SetField("currentActivity", JavaObject(s.activity));
    JavaRuntime::RegisterClass(player);
    JavaRuntime::RegisterClass(FileReaderClass());
    JavaRuntime::RegisterClass(BufferedReaderClass());
    JavaRuntime::RegisterClass(SystemPropertiesClass());
    JavaRuntime::RegisterClass(NewDiskSpaceClass());
    JavaRuntime::Attach(world);
}

bool AndroidHost::Installed() { return State().installed; }

HostObject& AndroidHost::activity() {
    if (!State().activity) throw std::logic_error("the Android host is not installed");
    return *State().activity;
}

AndroidHostOptions& AndroidHost::options() {
    if (!State().installed) throw std::logic_error("the Android host is not installed");
    return State().options;
}

// With no host installed, the machine is probed anew on each call, including a read of
// /proc/cpuinfo.
DeviceProfile AndroidHost::device() { return State().installed ? State().options.device : DeviceProfile::OfThisMachine(); }

}  // namespace prelude
