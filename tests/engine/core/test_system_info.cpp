/*
 * Checks how PciGraphicsDeviceName turns a folder of PCI device entries and a list of ID databases
 * into a display name. The fixture writes both into a temporary folder, so the outcome doesn't
 * depend on the hardware of the machine running the test. Every row of the table rebuilds the
 * device folder, then compares the name found with the one expected, nullopt standing for no
 * display controller.
 */
#include <gtest/gtest.h>

#include "engine/core/SystemInfo.h"
#include "tests/support/TempDir.h"

namespace prelude::test {
namespace {

// A few lines in the PCI ID database's layout: vendors, their devices, subsystems, classes.
constexpr const char* kPciIds =
    "# pci.ids excerpt\n"
    "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
    "\t67df  Ellesmere [Radeon RX 470/480/570/570X/580/580X/590]\n"
    "\t\t1002 0b31  Radeon RX 580\n"
    "10de  NVIDIA Corporation\n"
    "\t1b80  GP104 [GeForce GTX 1080]\n"
    "1234  Technical Corp.\n"
    "C 03  Display controller\n"
    "\t00  VGA compatible controller\n";

struct Device {
    const char* address;
    const char* pciClass;
    const char* vendor;
    const char* device;
    const char* bootVga;  // nullptr: no such file
};

class PciGraphics : public ::testing::Test {
protected:
    TempDir temp;
    std::filesystem::path devices = temp / "devices";
    std::filesystem::path database = temp.Write("pci.ids", kPciIds);

    // Each value ends in a newline, so the reader has to strip it before it compares or looks up
    // an ID.
    void Add(const Device& d) {
        std::string base = std::string("devices/") + d.address + "/";
        temp.Write(base + "class", std::string(d.pciClass) + "\n");
        temp.Write(base + "vendor", std::string(d.vendor) + "\n");
        temp.Write(base + "device", std::string(d.device) + "\n");
        if (d.bootVga) temp.Write(base + "boot_vga", std::string(d.bootVga) + "\n");
    }
};

TEST_F(PciGraphics, NamesTheDisplayControllerFromTheDatabase) {
    struct Row {
        std::vector<Device> machine;
        std::vector<std::filesystem::path> databases;
        std::optional<std::string> name;
    };
    // The top byte of the class decides: the bridge's 0x06 is passed over, while 0x0300, 0x0302
    // and 0x0380 all count as display class 03.
    Device bridge{"0000:00:00.0", "0x060000", "0x8086", "0x0d57", nullptr};
    Device amd{"0000:01:00.0", "0x030000", "0x1002", "0x67df", "0"};
    Device nvidia{"0000:02:00.0", "0x030200", "0x10de", "0x1b80", "1"};
    Device unknownDevice{"0000:03:00.0", "0x038000", "0x1234", "0x1111", nullptr};
    Device unknownVendor{"0000:04:00.0", "0x030000", "0xabcd", "0x0001", nullptr};
    std::vector<Row> rows = {
        {{bridge}, {database}, std::nullopt},
        {{bridge, amd}, {database}, "Advanced Micro Devices, Inc. [AMD/ATI] Ellesmere [Radeon RX 470/480/570/570X/580/580X/590]"},
        {{amd, nvidia}, {database}, "NVIDIA Corporation GP104 [GeForce GTX 1080]"},  // the boot display wins
        {{unknownDevice}, {database}, "Technical Corp. device 1111"},
        {{unknownVendor}, {database}, "PCI device abcd:0001"},
        {{amd}, {temp / "missing.ids", database}, "Advanced Micro Devices, Inc. [AMD/ATI] Ellesmere [Radeon RX 470/480/570/570X/580/580X/590]"},
        {{amd}, {}, "PCI device 1002:67df"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Devices of the row before would otherwise stay: the boot display of the third row would
        // win over the device of the fourth.
        std::filesystem::remove_all(devices);
        std::filesystem::create_directories(devices);
        for (const Device& d : rows[i].machine) Add(d);
        EXPECT_EQ(PciGraphicsDeviceName(devices, rows[i].databases), rows[i].name) << "row " << i;
    }
}

TEST_F(PciGraphics, AMachineWithoutPciDevicesNamesNone) {
    EXPECT_EQ(PciGraphicsDeviceName(temp / "no-such-folder", {database}), std::nullopt);
}

}  // namespace
}  // namespace prelude::test
