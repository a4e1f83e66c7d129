/*
 * Compares the whole text of printAdaptersAndProfiles for adapters and profiles handed in as
 * records, so order, indentation and line ends count too. What the records refer to on disk is a
 * plain file in a temporary folder, a link to it, and COM5 mapped to it. Port numbers in the
 * records count from 0, so 4 is COM5.
 */
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include "app/gnu_options.h"
#include "platform/serial/serial_device_paths.h"
#include "tests/unit/app/temporary_folder.h"

namespace {

// Two adapters, one of them COM5's device and a profile's; the profiles' ports after them.
class AdapterList : public ::testing::Test {
protected:
    // The file has to exist before the link and the path behind it are taken. Mapping and link
    // lead to the same file, which is how the adapter comes to be used by COM5.
    void SetUp() override {
        folder_.write("ttyUSB0", "");
        std::filesystem::create_symlink(folder_.file("ttyUSB0"), link());
        device_ = devicePathBehind(folder_.file("ttyUSB0"));
        mapPortPath(4, folder_.file("ttyUSB0"));
    }
    // The port mapping lives outside the fixture and would otherwise carry over into the next
    // test.
    void TearDown() override { clearPortPathOptions(); }

    std::string link() const { return folder_.file("usb-Maker_USB_Serial_A10K2XYZ-if00-port0"); }
    std::string listed(const ProgramOptions& options, const std::vector<SerialAdapter>& adapters) {
        std::ostringstream out;
        printAdaptersAndProfiles(options, adapters, out);
        return out.str();
    }

    TemporaryFolder folder_;
    std::string device_;
};

TEST_F(AdapterList, AdaptersWithTheirMakerAndUsersThenTheProfilesPorts) {
    ProgramOptions options;
    options.profilesFile = "/home/lab/.config/quirno/profiles";
    // The meter's COM5 goes through the link, so it also counts as a user of the adapter. The
    // network port is listed without being tried, and a profile without ports gets no line.
    options.profiles = {{"meter", {{4, link()}, {5, "/nonexistent/quirno-test"}}},
                        {"psu", {{1, "tcp:lab-server:4001"}}},
                        {"plain", {}}};
    // One adapter with all its details, one whose device path is empty and which is listed as
    // gone, and one with just a model, printed without stray commas.
    const std::vector<SerialAdapter> adapters = {
        {link(), device_, "Maker", "USB Serial", "A10K2XYZ"},
        {"/dev/serial/by-id/usb-Gone-if00", "", "", "", ""},
        {"/dev/serial/by-id/usb-Maker_Meter-if00", "/dev/quirno-test-acm", "", "Meter", ""},
    };
    EXPECT_EQ(listed(options, adapters),
              "\nAdapters in /dev/serial/by-id:\n" + link() + " -> " + device_ +
                  "\n"
                  "       Maker, USB Serial, serial number A10K2XYZ; used by COM5, profile "
                  "meter as COM5\n"
                  "/dev/serial/by-id/usb-Gone-if00 -> (gone)\n"
                  "       no maker, model or serial number known\n"
                  "/dev/serial/by-id/usb-Maker_Meter-if00 -> /dev/quirno-test-acm\n"
                  "       Meter\n"
                  "\nPorts of the profiles in /home/lab/.config/quirno/profiles:\n"
                  "meter: COM5   " +
                  link() + " -> " + folder_.file("ttyUSB0") +
                  "  present, not a character device\n"
                  "meter: COM6   /nonexistent/quirno-test  not present\n"
                  "psu: COM2   tcp:lab-server:4001  network port; quirno --profile=psu --ports "
                  "tries it\n");
}

TEST_F(AdapterList, NothingToAddAddsNothing) {
    EXPECT_EQ(listed({}, {}), "") << "--ports stays the twelve COM lines";
}

} // namespace
