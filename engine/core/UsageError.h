#pragma once
#include <string>
#include <string_view>

namespace prelude {

// What a tool prints for a wrong command line: one line, "<tool>: <message> (<tool> --help lists
// the options)", however many lines the message had; scripts read the first line of stderr.
inline std::string UsageErrorLine(std::string_view tool, std::string message) {
    while (!message.empty() && message.back() == '\n') message.pop_back();
    for (std::size_t at = message.find('\n'); at != std::string::npos; at = message.find('\n', at)) message.replace(at, 1, "; ");
    std::string name(tool);
    return name + ": " + message + " (" + name + " --help lists the options)";
}

}  // namespace prelude
