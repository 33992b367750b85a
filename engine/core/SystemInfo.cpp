/*
 * Names the graphics device from the PCI entries in sysfs and a text database of IDs.
 * FindDisplayController picks one device and reads its two IDs, LookUpNames scans the database for
 * their names, and PciGraphicsDeviceName joins what was found, with IDs in place of missing names.
 * Without a display controller the software renderer's name is used.
 */
#include "engine/core/SystemInfo.h"

#include <algorithm>
#include <fstream>

namespace prelude {
namespace {

namespace fs = std::filesystem;

// A file that is missing or unreadable gives an empty string, which callers treat as no match.
std::string FirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// "0x10de" → "10de"; sysfs writes the IDs in lower-case hex.
std::string HexId(const fs::path& file) {
    std::string text = FirstLine(file);
    if (text.starts_with("0x")) text.erase(0, 2);
    return text;
}

struct DisplayDevice {
    std::string vendor, device;
};

std::optional<DisplayDevice> FindDisplayController(const fs::path& devices) {
    std::error_code ec;
    std::vector<fs::path> displays;
    // With ec, a missing directory yields an empty range instead of an exception, and so no
    // display.
    for (const auto& entry : fs::directory_iterator(devices, ec)) {
        // Class 0x03xxxx: display controllers (VGA, 3D, other).
        if (FirstLine(entry.path() / "class").starts_with("0x03")) displays.push_back(entry.path());
    }
    if (displays.empty()) return std::nullopt;
    // Directory order is unspecified; sorting makes the fallback choice the same on each run.
    std::sort(displays.begin(), displays.end());
    auto boot = std::find_if(displays.begin(), displays.end(), [](const fs::path& d) { return FirstLine(d / "boot_vga") == "1"; });
    const fs::path& chosen = boot != displays.end() ? *boot : displays.front();
    return DisplayDevice{HexId(chosen / "vendor"), HexId(chosen / "device")};
}

// Vendor lines are "vvvv  Name", their devices "\tdddd  Name"; the class lists after the
// vendors start with "C ".
void LookUpNames(const fs::path& database, const DisplayDevice& ids, std::string& vendor, std::string& device) {
    std::ifstream in(database);
    std::string line;
    bool inVendor = false;
    // The ID takes four characters from idStart: in "1234  Name" the search begins at 4 and finds
    // the name at 6; for a device line after its tab, idStart is 1.
    auto nameAfterId = [](const std::string& text, std::size_t idStart) {
        auto start = text.find_first_not_of(' ', idStart + 4);
        return start == std::string::npos ? std::string() : text.substr(start);
    };
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line.starts_with("C ")) break;
        if (line[0] != '\t') {
            // A second vendor line ends the wanted vendor's block, so the device isn't listed; the
            // vendor name already found is kept.
            if (inVendor) break;
            inVendor = line.compare(0, 4, ids.vendor) == 0 && line.size() > 4 && line[4] == ' ';
            if (inVendor) vendor = nameAfterId(line, 0);
        } else if (inVendor && line.size() > 5 && line[1] != '\t' && line.compare(1, 4, ids.device) == 0 && line[5] == ' ') {
            device = nameAfterId(line, 1);
            return;
        }
    }
}

}  // namespace

std::vector<fs::path> DefaultPciIdDatabases() { return {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"}; }

std::optional<std::string> PciGraphicsDeviceName(const fs::path& devices, const std::vector<fs::path>& idDatabases) {
    auto ids = FindDisplayController(devices);
    if (!ids) return std::nullopt;
    std::string vendor, device;
    for (const fs::path& database : idDatabases) {
        std::error_code ec;
        if (!fs::is_regular_file(database, ec)) continue;
        LookUpNames(database, *ids, vendor, device);
        // The first database that exists decides, even if it lacks the IDs.
        break;
    }
    if (vendor.empty()) return "PCI device " + ids->vendor + ":" + ids->device;
    // A known vendor with an unknown device 1111 gives "<vendor> device 1111".
    return vendor + " " + (device.empty() ? "device " + ids->device : device);
}

std::string GraphicsDeviceNameOfThisMachine() { return PciGraphicsDeviceName().value_or(kSoftwareRendererName); }

}  // namespace prelude
