#pragma once
#include <string>

namespace prelude {

// Opens an address in the desktop's browser or store, the way a phone hands a link to its store.
// Only http://, https:// and market:// addresses are opened; anything else is refused with an
// error log. Every accepted address is announced as {"event":"open_url","url":...} in the
// current world's event log. The opener is started directly (posix_spawn, no shell, the address as
// one argument) and only when a person can see it: `SetDesktopOpener(true)` on a windowed run.
class OpenUrl {
public:
    static bool Open(const std::string& url);
    static bool Allowed(const std::string& url);
    static void SetDesktopOpener(bool enabled);
};

}  // namespace prelude
