/*
 * Runs ReceivedFile on a real file system, in a fresh temporary directory that is made current so
 * that plain names land there. The calls follow the order of a transfer: create, write, optionally
 * setModificationTime, then close, after which the tests read back contents, date and directory
 * entries. The data stays out of sight under the final name until the close or the destructor. The
 * tests change the process's current directory and TZ, so they cannot share a process with threads
 * that depend on either.
 */
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/files/received_file.h"

namespace fs = std::filesystem;

namespace {

// Each test runs in a directory of its own, which is the current directory meanwhile.
class ReceivedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quirno-received-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's, so it needs a writable string, and the path
        // is taken from it only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
        previous_ = fs::current_path();
        fs::current_path(directory_);
    }
    void TearDown() override {
        // Goes back first, so that the process is not left in a directory that no longer exists.
        fs::current_path(previous_);
        fs::remove_all(directory_);
    }

    // A file that cannot be opened reads as an empty string, so a missing file looks the same as
    // an empty one.
    static std::string contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void put(const fs::path& path, const std::string& text) {
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement.
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path directory_;
    fs::path previous_;
};

// Sets TZ for the life of the object.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            // Copied at once, because the setenv below may invalidate the pointer from getenv.
            saved_ = old;
        }
        setenv("TZ", zone, 1);
        // Makes the C library take up the new zone for its local time conversions.
        tzset();
    }
    ~TimeZone() {
        if (saved_.empty()) {
            unsetenv("TZ");
        } else {
            setenv("TZ", saved_.c_str(), 1);
        }
        tzset();
    }

private:
    std::string saved_;
};

// If stat fails, the test is marked as failed and the zeroed structure yields 0.
time_t modificationTimeOf(const char* name) {
    struct stat status {};
    EXPECT_EQ(stat(name, &status), 0);
    return status.st_mtime;
}

} // namespace

TEST_F(ReceivedFileTest, CreatesReplacesAndWritesRawBytes) {
    put("old.bin", std::string(5000, 'x'));
    // Pieces of every size around the file's own buffer, the bytes 0 to 255 among them.
    std::string data;
    for (size_t i = 0; i < 300000; ++i) {
        // i * 31 alone repeats every 256 bytes and would hide a piece stored in the wrong place.
        // The second term shifts the pattern: byte 0 is 0, but byte 65536 is 67.
        data += static_cast<char>(i * 31 + i / 977);
    }
    // The first three pieces add up to exactly 65536, the next adds a single byte, and then come a
    // piece of 65536 and a larger one. The total is 201076 bytes, well over the 5000 of the old
    // file.
    const size_t pieces[] = {10, 1024, 65536 - 1034, 1, 65536, 70000, 3};
    for (const char* name : {"new.bin", "old.bin"}) {
        SCOPED_TRACE(name);
        ReceivedFile file;
        ASSERT_TRUE(file.create(name));
        size_t offset = 0;
        for (size_t piece : pieces) {
            EXPECT_TRUE(file.write(reinterpret_cast<const uint8_t*>(data.data()) + offset, piece));
            offset += piece;
        }
        EXPECT_TRUE(file.close());
        EXPECT_EQ(contents(name), data.substr(0, offset));
    }
}

TEST_F(ReceivedFileTest, DateIsTheSendersCalendarTimeTakenAsLocalTime) {
    const uint32_t sent = 1704164645; // 2024-01-02 03:04:05 as counted by the sender
    // EST5 means five hours behind UTC with no summer time, so the expected value is 18000 s
    // larger.
    const std::vector<std::pair<const char*, time_t>> zones = {
        {"UTC0", 1704164645}, {"EST5", 1704164645 + 5 * 3600}, // 03:04:05 local is 08:04:05 UTC
    };
    for (const auto& [zone, expected] : zones) {
        SCOPED_TRACE(zone);
        TimeZone timeZone(zone);
        ReceivedFile file;
        ASSERT_TRUE(file.create("dated.txt"));
        const uint8_t data[] = "written before the date is set";
        ASSERT_TRUE(file.write(data, sizeof data));
        // Set while the file is still open, so the date must survive whatever the close does.
        ASSERT_TRUE(file.setModificationTime(sent));
        EXPECT_TRUE(file.close());
        EXPECT_EQ(modificationTimeOf("dated.txt"), expected);
        EXPECT_EQ(contents("dated.txt").size(), sizeof data);
    }
}

TEST_F(ReceivedFileTest, RefusesNamesAndEntriesThatAreNotAPlainFileHere) {
    fs::create_directory("sub");
    put("target", "keep");
    struct Case {
        const char* name;
        std::function<void()> prepare;
    };
    // The directory of "sub/inner" exists, so the refusal comes from the slash in the name.
    // Opening through the dangling link would create sub/made-by-link, and opening a FIFO for
    // writing can block until there is a reader.
    const std::vector<Case> cases = {
        {"", [] {}},
        {".", [] {}},
        {"..", [] {}},
        {"sub/inner", [] {}},
        {"ctrl\x01", [] {}},
        {"tab\tname", [] {}},
        {"del\x7f", [] {}},
        {"sub", [] {}}, // a directory
        {"link", [] { fs::create_symlink("target", "link"); }},
        {"dangling", [] { fs::create_symlink("sub/made-by-link", "dangling"); }},
        {"fifo", [] { ASSERT_EQ(mkfifo("fifo", 0600), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("name \"") + c.name + "\"");
        c.prepare();
        ReceivedFile file;
        EXPECT_FALSE(file.create(c.name));
        EXPECT_FALSE(file.isOpen());
    }
    EXPECT_EQ(contents("target"), "keep");
    EXPECT_FALSE(fs::exists("sub/made-by-link"));
    EXPECT_FALSE(fs::exists("sub/inner"));
}

namespace {

std::vector<std::string> entriesHere() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified, so the names are sorted to compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST_F(ReceivedFileTest, TheFileTakesItsNameOnlyWhenClosedAndNeverWritesThroughAnEntry) {
    fs::create_directory("elsewhere");
    put("elsewhere/outside", "outside");
    // "planted" and "outside" are two names of one file. Writing in place, even after truncating,
    // would change both; putting a new file under the name leaves "outside" alone.
    fs::create_hard_link("elsewhere/outside", "planted");
    put("plain", "old");
    const uint8_t data[] = {'n', 'e', 'w', 0, 0xFF};
    // Built with an explicit length, because the data contains a NUL.
    const std::string received(reinterpret_cast<const char*>(data), sizeof data);
    for (const char* name : {"planted", "plain", "fresh"}) {
        SCOPED_TRACE(name);
        // The marker tells a missing file from an empty one, which contents() cannot do.
        const std::string before = fs::exists(name) ? contents(name) : "(none)";
        ReceivedFile file;
        ASSERT_TRUE(file.create(name));
        ASSERT_TRUE(file.write(data, sizeof data));
        ASSERT_TRUE(file.setModificationTime(1704164645)); // written out, not yet named
        EXPECT_EQ(fs::exists(name) ? contents(name) : "(none)", before);
        EXPECT_TRUE(file.close());
        EXPECT_EQ(contents(name), received);
    }
    EXPECT_EQ(contents("elsewhere/outside"), "outside");
    EXPECT_EQ(entriesHere(), (std::vector<std::string>{"elsewhere", "fresh", "plain", "planted"}))
        << "no temporary file is left behind";
}

TEST_F(ReceivedFileTest, APartFileEndedEarlyKeepsWhatArrivedUnderItsName) {
    const uint8_t data[] = "the first block";
    {
        ReceivedFile file;
        ASSERT_TRUE(file.create("cut.bin"));
        // Nine bytes are "the first"; no close follows, so the destructor has to put the file
        // under its name.
        ASSERT_TRUE(file.write(data, 9));
    } // the transfer ends here, as after a cancel
    EXPECT_EQ(contents("cut.bin"), "the first");
}

TEST_F(ReceivedFileTest, TheProgramsOwnFilesAreRefusedByAnyName) {
    put("QUIRNO.LOG", "logged");
    put("quirno.PTR", "settings");
    // A second name for the same file, which a comparison of names would let through; the identity
    // is the same under both.
    fs::create_hard_link("quirno.PTR", "other-name");
    const auto log = fileIdentityAt("QUIRNO.LOG");
    const auto settings = fileIdentityAt("quirno.PTR");
    ASSERT_TRUE(log && settings);
    for (const char* name : {"QUIRNO.LOG", "quirno.PTR", "other-name"}) {
        SCOPED_TRACE(name);
        ReceivedFile file;
        EXPECT_FALSE(file.create(name, {*log, *settings}));
        EXPECT_FALSE(file.isOpen());
    }
    EXPECT_EQ(contents("QUIRNO.LOG"), "logged");
    EXPECT_EQ(contents("other-name"), "settings");
    ReceivedFile other;
    // The same name is accepted once its identity is not in the list, so the list decides and not
    // the name.
    EXPECT_TRUE(other.create("QUIRNO.LOG", {*settings})) << "an ordinary file is replaced";
}
