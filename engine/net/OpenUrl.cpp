/*
 * Screens an address, announces it in the log and in the current world's events, then starts
 * xdg-open on it if the desktop opener is switched on. The announcement comes before that switch
 * is read, so runs without an opener still record the address.
 */
#include "engine/net/OpenUrl.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/core/World.h"
#include "engine/json/JsonWriter.h"

extern char** environ;

namespace prelude {
namespace {

bool desktopOpener = false;
StaticReset reset([] { desktopOpener = false; });

bool Printable(const std::string& url) {
    // The unsigned type matters: bytes from 0x80 up would be negative as signed chars and be
    // refused.
    for (unsigned char c : url)
        if (c <= ' ' || c == 0x7F) return false;
    return true;
}

}  // namespace

void OpenUrl::SetDesktopOpener(bool enabled) { desktopOpener = enabled; }

bool OpenUrl::Allowed(const std::string& url) {
    for (const char* scheme : {"http://", "https://", "market://"})
        if (url.starts_with(scheme) && url.size() > std::string(scheme).size()) return Printable(url);
    return false;
}

bool OpenUrl::Open(const std::string& url) {
    if (!Allowed(url)) {
        Log::Error("OpenURL: refused to open \"" + url + "\": only http, https and market addresses are opened");
        return false;
    }
    Log::Info("OpenURL: " + url);
    if (World::HasCurrent()) World::Current().events().Emit({{"event", "open_url"}, {"url", url}});
    // True here means accepted and announced, with no program started.
    if (!desktopOpener) return true;
    pid_t pid = 0;
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    // posix_spawnp returns its error number instead of setting errno, hence strerror(rc) below.
    int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        Log::Error("OpenURL: cannot start xdg-open: " + std::string(strerror(rc)));
        return false;
    }
    // The opener hands the address to the browser and exits; reap it so that no zombie stays.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

}  // namespace prelude
