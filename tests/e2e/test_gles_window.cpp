// `prelude --window --renderer gles` on a display (a desktop, or CI's virtual one): the window
// itself, as the X server holds it, shows the login scene the run's screenshot shows, drawn
// through GLES or, where no context can be made, in software.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "engine/image/Png.h"
#include "tests/e2e/ClientRun.h"
#include "tests/e2e/DevServerProcess.h"
#include "tests/e2e/SnapshotFiles.h"
#include "tests/support/PixelDifference.h"
#include "tests/support/TempDir.h"

using namespace prelude;
using namespace prelude::test;
namespace fs = std::filesystem;

namespace {

// The client in a window, stopped (as Ctrl-C would) when the object dies.
struct WindowedClient {
    pid_t pid;
    WindowedClient(const std::vector<std::string>& args, const fs::path& output) : pid(StartClient(args, output, false)) {}
    ~WindowedClient() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    WindowedClient(const WindowedClient&) = delete;
    WindowedClient& operator=(const WindowedClient&) = delete;
};

::Window FindWindow(Display* display, ::Window under, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(display, under, &name) && name) {
        const bool found = title == name;
        XFree(name);
        if (found) return under;
    }
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    ::Window found = 0;
    if (XQueryTree(display, under, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) found = FindWindow(display, children[i], title);
        if (children) XFree(children);
    }
    return found;
}

// What the X server shows of the window titled `title`, as an RGBA image.
std::optional<Image> WindowContent(const std::string& title) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;
    std::optional<Image> out;
    if (::Window window = FindWindow(display, DefaultRootWindow(display), title)) {
        XWindowAttributes a;
        XGetWindowAttributes(display, window, &a);
        if (XImage* shot = XGetImage(display, window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap)) {
            Image image(a.width, a.height);
            for (int y = 0; y < a.height; ++y)
                for (int x = 0; x < a.width; ++x) image.SetPixel(x, y, std::uint32_t(XGetPixel(shot, x, y) & 0xffffff) << 8 | 0xff);
            XDestroyImage(shot);
            out = std::move(image);
        }
    }
    XCloseDisplay(display);
    return out;
}

std::optional<fs::path> Picture(const fs::path& folder, const std::string& moment) {
    if (!fs::is_directory(folder)) return std::nullopt;
    for (auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().ends_with("-" + moment + ".png")) return e.path();
    return std::nullopt;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

// Through GLES, and on a machine whose EGL has no driver (here: none of its vendor libraries is
// found), where the window opens for the software renderer after one line saying so.
TEST(GlesWindow, ShowsTheLoginScene) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    struct Case {
        const char* name;
        const char* eglVendors;  // for __EGL_VENDOR_LIBRARY_FILENAMES; none: the machine's
        const char* logged;
    };
    for (const Case& c : {Case{"GLES", nullptr, "Drawing through OpenGL ES"},
                          Case{"no EGL driver", "/nonexistent/egl_vendor.json", "OpenGL ES cannot be used here"}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        DevServerProcess server({"--config", (fs::path(std::getenv("PRELUDE_SOURCE_DIR")) / "content/demo/devserver.json").string(),
                                 "--static", DemoContentTree().string()});
        ASSERT_GT(server.port(), 0);
        if (c.eglVendors) setenv("__EGL_VENDOR_LIBRARY_FILENAMES", c.eglVendors, 1);
        WindowedClient client({"--window", "--renderer", "gles", "--fast", "--audio", "none", "--package", DemoPackage().string(),
                               "--data", (dir / "data").string(), "--online", "--network-setting",
                               server.WriteNetworkSetting(dir / "network.json").string(), "--answer", "UI_UPDATE_FILE=1",
                               "--screenshots", (dir / "shots").string()},
                              dir / "output.txt");
        unsetenv("__EGL_VENDOR_LIBRARY_FILENAMES");
        std::optional<fs::path> login;
        for (auto start = std::chrono::steady_clock::now(); !login && std::chrono::steady_clock::now() - start < std::chrono::seconds(90);) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            login = Picture(dir / "shots", "game-login");
        }
        const std::string output = ReadAll(dir / "output.txt");
        ASSERT_TRUE(login) << output;
        EXPECT_EQ(Count(output, c.logged), 1) << output;
        EXPECT_LE(Count(output, "could not be opened"), 1) << "the window's failure is told once, in that line: " << output;
        auto screenshot = ReadPng(*login);
        ASSERT_TRUE(screenshot);
        // The login scene stays (nothing presses its button); let the window show it (a machine
        // busy with other tests may take a while to map the window and present the scene's
        // frames). Its sparks and the moon's glow move on, so a few pixels differ from the
        // screenshot's frame; a window showing another scene, or nothing, differs almost everywhere.
        std::optional<Image> shown;
        PixelDifference d;
        for (int attempt = 0; attempt < 60; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            shown = WindowContent("Prelude Demo");
            if (!shown) continue;
            d = ComparePixels(*screenshot, *shown, 24);
            if (d.sameSize && d.overTolerance * 20 < (long long)screenshot->width() * screenshot->height()) break;
        }
        ASSERT_TRUE(shown) << "no window titled Prelude Demo: " << ReadAll(dir / "output.txt");
        EXPECT_TRUE(d.sameSize) << shown->width() << "x" << shown->height();
        EXPECT_LT(d.overTolerance * 20, (long long)screenshot->width() * screenshot->height()) << d;
    }
}
