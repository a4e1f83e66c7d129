/*
 * Checks listSerialAdapters() against a small imitation of /dev and /sys in a temporary folder, so
 * no adapter has to be plugged in. The fixture lays out device files, attribute files and class
 * links before each test; a test then adds the by-id links it needs and passes both folders to the
 * function. The links are relative and so resolve inside the temporary folder, which is why
 * expected device paths are built with root() too.
 */
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/serial/device/serial_adapters.h"
#include "tests/unit/app/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

// A machine in a folder: dev/ with its by-id links, sys/ as the kernel lays out a USB serial
// adapter (class/tty/NAME/device leads to the port's folder under the USB device, whose
// attributes name its maker, model and serial number) and a CDC ACM one (the interface's folder).
class FakeMachine : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so nothing runs without a
        // folder.
        ASSERT_FALSE(folder_.path().empty());
        fs::create_directories(byId());
        for (const char* device : {"ttyUSB0", "ttyACM0", "ttyS4"}) {
            write("dev/" + std::string(device), "");
        }
        const std::string usb = "sys/devices/pci0000:00/0000:00:14.0/usb1/1-2";
        // The values end in a newline, as sysfs attributes do; the expected ones further down have
        // none.
        attributes(usb, {{"idVendor", "1234\n"},
                         {"manufacturer", "Maker\n"},
                         {"product", "USB Serial\n"},
                         {"serial", "A10K2XYZ\n"}});
        // From the folder the class link names, the attributes lie two levels up; for ttyACM0
        // below it is one level. A lookup of fixed depth would miss one of them.
        fs::create_directories(root(usb + "/1-2:1.0/ttyUSB0/tty/ttyUSB0"));
        classLink("ttyUSB0", "../../../devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0");
        const std::string acm = "sys/devices/pci0000:00/0000:00:14.0/usb1/1-3";
        // Maker and serial number are absent, and the product holds an escape character and a
        // trailing space: it must be listed as "Meter?[2J 42".
        attributes(acm, {{"idVendor", "4321\n"}, {"product", "Meter\x1b[2J 42 \n"}});
        fs::create_directories(root(acm + "/1-3:1.0/tty/ttyACM0"));
        classLink("ttyACM0", "../../../devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0");
        // A port on a board: no USB device above it.
        fs::create_directories(root("sys/devices/platform/serial8250/tty/ttyS4"));
        classLink("ttyS4", "../../../devices/platform/serial8250");
    }

    std::string root(const std::string& name) const { return folder_.file(name); }
    std::string byId() const { return root("dev/serial/by-id"); }
    void write(const std::string& name, const std::string& text) const {
        // ofstream creates no folders, so the missing ones are made first.
        fs::create_directories(fs::path(root(name)).parent_path());
        std::ofstream(root(name)) << text;
    }
    void attributes(const std::string& folder,
                    std::initializer_list<std::pair<const char*, const char*>> values) const {
        for (const auto& [name, value] : values) {
            write(folder + "/" + name, value);
        }
    }
    // The target counts from sys/class/tty/NAME, so "../../../" leads to sys.
    void classLink(const std::string& name, const std::string& target) const {
        fs::create_directories(root("sys/class/tty/" + name));
        fs::create_symlink(target, root("sys/class/tty/" + name + "/device"));
    }
    void byIdLink(const std::string& name, const std::string& target) const {
        fs::create_symlink(target, byId() + "/" + name);
    }

    TemporaryFolder folder_;
};

TEST_F(FakeMachine, EachLinkWithWhatSysfsSaysOfItsDevice) {
    byIdLink("usb-Maker_USB_Serial_A10K2XYZ-if00-port0", "../../ttyUSB0");
    byIdLink("usb-Maker_Meter_42-if00", "../../ttyACM0");
    byIdLink("pci-board-port4", "../../ttyS4");
    // ttyUSB7 does not exist: the link must still be listed, with an empty device.
    byIdLink("usb-Gone_Adapter-if00-port0", "../../ttyUSB7");
    struct Expected {
        std::string name;
        std::string device;
        std::string maker;
        std::string model;
        std::string serialNumber;
    };
    // In order of link name, not of creation; the comparison goes by index, so the sorting is
    // tested too.
    const Expected expected[] = {
        {"pci-board-port4", root("dev/ttyS4"), "", "", ""},
        {"usb-Gone_Adapter-if00-port0", "", "", "", ""},
        {"usb-Maker_Meter_42-if00", root("dev/ttyACM0"), "", "Meter?[2J 42", ""},
        {"usb-Maker_USB_Serial_A10K2XYZ-if00-port0", root("dev/ttyUSB0"), "Maker", "USB Serial",
         "A10K2XYZ"},
    };
    const std::vector<SerialAdapter> adapters = listSerialAdapters(byId(), root("sys"));
    ASSERT_EQ(adapters.size(), std::size(expected));
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(adapters[i].link, byId() + "/" + expected[i].name);
        EXPECT_EQ(adapters[i].device, expected[i].device);
        EXPECT_EQ(adapters[i].maker, expected[i].maker);
        EXPECT_EQ(adapters[i].model, expected[i].model);
        EXPECT_EQ(adapters[i].serialNumber, expected[i].serialNumber);
    }
}

TEST_F(FakeMachine, NoFolderNoAdapters) {
    // A missing folder and an empty one both give an empty list, not an error.
    EXPECT_TRUE(listSerialAdapters(root("dev/serial/none"), root("sys")).empty());
    EXPECT_TRUE(listSerialAdapters(byId(), root("sys")).empty());
    byIdLink("usb-Maker_X-if00-port0", "../../ttyUSB0");
    // Without a sysfs tree the link still resolves to its device; just the descriptive fields stay
    // empty.
    const std::vector<SerialAdapter> withoutSysfs = listSerialAdapters(byId(), root("nosys"));
    ASSERT_EQ(withoutSysfs.size(), 1u);
    EXPECT_EQ(withoutSysfs[0].device, root("dev/ttyUSB0"));
    EXPECT_EQ(withoutSysfs[0].model, "") << "nothing known, nothing made up";
}

} // namespace
