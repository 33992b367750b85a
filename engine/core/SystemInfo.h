#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace prelude {

// What the engine reports as the graphics chip when the machine names none: the renderer that
// draws every frame in memory.
inline constexpr const char* kSoftwareRendererName = "Prelude Software Renderer";

// Where the PCI ID database may be installed (pciutils' and hwdata's places).
std::vector<std::filesystem::path> DefaultPciIdDatabases();

// The display controller the machine lists on PCI (the boot display first, then by address),
// named as "<vendor> <device>" from the first PCI ID database found; the IDs stand in for names
// the database lacks ("PCI device 1234:1111" without one). None when the machine lists no
// display controller.
std::optional<std::string> PciGraphicsDeviceName(const std::filesystem::path& devices = "/sys/bus/pci/devices",
                                                 const std::vector<std::filesystem::path>& idDatabases = DefaultPciIdDatabases());

// This machine's graphics chip: its PCI display controller, else the software renderer.
std::string GraphicsDeviceNameOfThisMachine();

}  // namespace prelude
