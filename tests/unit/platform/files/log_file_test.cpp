/*
 * Opens, writes and closes log files in a temporary folder made for each test, then reads the
 * bytes back independently of LogFile. The tests fix how the three modes treat existing and
 * missing files, which names are refused, and that bytes pass through unchanged. They also fix the
 * state after a failure: a failed open leaves the log closed and writes to it return false, while
 * a failed write leaves it open.
 */
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

#include "platform/files/log_file.h"

namespace {

namespace fs = std::filesystem;

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quirno-log-file-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable buffer, and pattern
        // holds the real folder name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
    }
    void TearDown() override { fs::remove_all(directory_); }

    std::string path(const char* name) const { return (directory_ / name).string(); }

    static std::string contents(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        // Reads to the end of the file, NUL bytes included. A file that cannot be opened also
        // gives an empty string.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void put(const std::string& file, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is in the file
        // when put returns.
        std::ofstream(file, std::ios::binary) << text;
    }

    fs::path directory_;
};

TEST_F(LogFileTest, ModesOnExistingAndMissingFiles) {
    struct Case {
        const char* name;
        LogFile::Mode mode;
        bool fileExists;
        bool opens;
        const char* expected;
    };
    const Case cases[] = {
        {"append keeps what was there", LogFile::Mode::append, true, true, "old\r\nnew"},
        {"append creates a missing file", LogFile::Mode::append, false, true, "new"},
        {"overwrite empties the file", LogFile::Mode::overwrite, true, true, "new"},
        {"overwrite creates a missing file", LogFile::Mode::overwrite, false, true, "new"},
        {"create makes a new file", LogFile::Mode::create, false, true, "new"},
        {"create never touches an existing file", LogFile::Mode::create, true, false, "old\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path("case.log");
        // All cases share one name, so the file left by the case before has to go first.
        fs::remove(file);
        if (c.fileExists) {
            put(file, "old\r\n");
        }
        LogFile log;
        EXPECT_EQ(log.open(file.c_str(), c.mode), c.opens);
        EXPECT_EQ(log.isOpen(), c.opens);
        // When the open was refused, this write reaches a closed log and the old contents must
        // survive it.
        log.write("new", 3);
        log.close();
        EXPECT_EQ(contents(file), c.expected);
    }
}

TEST_F(LogFileTest, EveryByteValueIsWrittenUnchanged) {
    std::string all;
    for (int value = 0; value < 256; ++value) {
        all += static_cast<char>(value);
    }
    // Line ends in several orders and 0x1A are the bytes a text mode would be likeliest to
    // translate or stop at.
    all += "\r\n\n\r\x1a";
    const std::string file = path("bytes.log");
    LogFile log;
    ASSERT_TRUE(log.open(file.c_str(), LogFile::Mode::create));
    EXPECT_TRUE(log.write(all.data(), all.size()));
    log.close();
    EXPECT_EQ(contents(file), all);
}

TEST_F(LogFileTest, OnlyWritableRegularFilesExist) {
    put(path("plain.log"), "x");
    fs::create_directory(path("folder"));
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    fs::create_symlink(path("plain.log"), path("link.log"));

    EXPECT_TRUE(LogFile::exists(path("plain.log").c_str()));
    // The link is followed, so it counts as the regular file it points to.
    EXPECT_TRUE(LogFile::exists(path("link.log").c_str()));
    EXPECT_FALSE(LogFile::exists(path("missing.log").c_str()));
    EXPECT_FALSE(LogFile::exists(path("folder").c_str()));
    EXPECT_FALSE(LogFile::exists(path("pipe").c_str()));
    EXPECT_FALSE(LogFile::exists(nullptr));
    // Asking whether a file exists must neither empty it nor add to it.
    EXPECT_EQ(contents(path("plain.log")), "x");
}

TEST_F(LogFileTest, NamesThatCannotBeLogFilesFailToOpen) {
    fs::create_directory(path("folder"));
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    // The third name has no parent folder, and opening does not create one.
    const std::string names[] = {path("folder"), path("pipe"), path("no/such/dir.log"), ""};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        for (LogFile::Mode mode :
             {LogFile::Mode::append, LogFile::Mode::overwrite, LogFile::Mode::create}) {
            LogFile log;
            // A FIFO without a reader would block a plain open for writing.
            EXPECT_FALSE(log.open(name.c_str(), mode));
            EXPECT_FALSE(log.isOpen());
            EXPECT_FALSE(log.write("x", 1));
        }
    }
    EXPECT_FALSE(LogFile().open(nullptr, LogFile::Mode::append));
}

TEST_F(LogFileTest, OpeningAgainClosesTheFirstFile) {
    LogFile log;
    ASSERT_TRUE(log.open(path("first.log").c_str(), LogFile::Mode::create));
    ASSERT_TRUE(log.open(path("second.log").c_str(), LogFile::Mode::create));
    log.write("2", 1);
    // The failed open has already closed second.log, so the next write has nowhere to go and must
    // not end up in the earlier file.
    EXPECT_FALSE(log.open(path("folder-missing/x.log").c_str(), LogFile::Mode::create));
    EXPECT_FALSE(log.write("lost", 4));
    EXPECT_EQ(contents(path("first.log")), "");
    EXPECT_EQ(contents(path("second.log")), "2");
}

// Under a file-size limit of 10 bytes (a full disk acts the same): 0 when write reported the
// failure and returned, the file stayed open and what fitted is in the file.
int writePastSizeLimit(const std::string& file) {
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write call fail with an error that LogFile can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    // The hard limit is lowered too, and an ordinary process cannot raise it again.
    limit.rlim_cur = limit.rlim_max = 10;
    setrlimit(RLIMIT_FSIZE, &limit);
    LogFile log;
    log.open(file.c_str(), LogFile::Mode::create);
    // Of the 16 bytes only 10 fit, so part is written before the failure. The second call then
    // starts with no room at all.
    const bool first = log.write("0123456789abcdef", 16);
    const bool again = log.write("x", 1);
    // The log is not closed before this, so the ten bytes must already have reached the file.
    std::ifstream in(file, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return !first && !again && log.isOpen() && written == "0123456789" ? 0 : 1;
}

// Run in a child process, so that the limit stays there.
TEST_F(LogFileTest, FailingWriteReturnsInsteadOfSpinning) {
    const std::string file = path("limited.log");
    // The function's result becomes the child's exit code, 0 only if all its conditions held. A
    // write that retried forever would never get as far as exiting.
    EXPECT_EXIT(std::exit(writePastSizeLimit(file)), ::testing::ExitedWithCode(0), "");
}

} // namespace
