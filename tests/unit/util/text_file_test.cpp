/*
 * Runs the text file streams on real files in a temporary directory and checks them against the
 * raw bytes on disk. Reading drops carriage returns and ends at byte 26; writing puts a carriage
 * return before each line feed. Further tests cover reading by lines, going back to the start,
 * which names may be opened, the search that ignores case, and the ways an output file is
 * truncated, appended to or replaced. Output is checked through the result of close(), since text
 * still in a buffer may fail to reach the disk only then.
 */
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/files/text_file.h"
#include "tests/unit/support/file_size_limit.h"
#include "util/string.h"

namespace {

class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp puts the name it chose in place of the X characters.
        char pattern[] = "/tmp/quirno-text-file-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }

    std::string path(const std::string& name) const { return directory_ + "/" + name; }

    // Binary mode keeps the bytes as given, and the stream closes on return, so a test can open
    // the file at once.
    void writeRaw(const std::string& name, const std::string& bytes) const {
        std::ofstream out(path(name), std::ios::binary);
        out << bytes;
    }

    // Shows what is really on disk, without the translation under test. A file that cannot be
    // opened reads as an empty string.
    std::string readRaw(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string readText(const std::string& name) const {
        TextInputFile in;
        EXPECT_TRUE(in.open(path(name).c_str()));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string directory_;
};

TEST_F(TextFileTest, ReadingDropsCarriageReturnsAndStopsAtByte26) {
    struct Case {
        const char* name;
        std::string disk;
        std::string read;
    };
    // A literal is split after \x1a where the next letter is a hexadecimal digit, which would
    // otherwise become part of the escape. The explicit lengths keep the NUL byte, at which a
    // plain C string would end. The byte \xff must come through as data: as a signed char it
    // equals the usual end-of-file value.
    const Case cases[] = {
        {"crlf lines", "one\r\ntwo\r\n", "one\ntwo\n"},
        {"lone carriage returns", "a\rb\r\r\nc\r", "ab\nc"},
        {"byte 26 ends the data",
         std::string("ab\x1a"
                     "cd\r\n",
                     7),
         "ab"},
        {"byte 26 first",
         std::string("\x1a"
                     "abc",
                     4),
         ""},
        {"nul and high bytes pass", std::string("a\0\xff\xb0\n", 5),
         std::string("a\0\xff\xb0\n", 5)},
        {"empty file", "", ""},
        {"carriage returns only", "\r\r\r", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeRaw("in.txt", c.disk);
        EXPECT_EQ(readText("in.txt"), c.read);
    }
}

TEST_F(TextFileTest, WritingStoresLineFeedAsCarriageReturnLineFeed) {
    struct Case {
        const char* name;
        std::string written;
        std::string disk;
    };
    // A carriage return already in the text is not merged with the added one, so "b\r\n" is stored
    // as "b\r\r\n". Reading that back drops both, which means a carriage return does not survive
    // the round trip.
    const Case cases[] = {
        {"lines", "one\ntwo\n", "one\r\ntwo\r\n"},
        {"carriage return stays single", "a\rb\r\n", "a\rb\r\r\n"},
        {"byte 26 is written as it is",
         std::string("a\x1a"
                     "b",
                     3),
         std::string("a\x1a"
                     "b",
                     3)},
        {"line feeds only", "\n\n", "\r\n\r\n"},
        {"nothing", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextOutputFile out;
        ASSERT_TRUE(out.open(path("out.txt").c_str()));
        out.write(c.written.data(), static_cast<std::streamsize>(c.written.size()));
        EXPECT_TRUE(out.close());
        EXPECT_EQ(readRaw("out.txt"), c.disk);
    }
}

TEST_F(TextFileTest, ABinaryRecordWithALineFeedGrowsByOneByteAndReadsBack) {
    std::string record(26, '\0');
    for (size_t i = 0; i < record.size(); ++i) {
        // The values run 1, 8, 15 up to 176, each one more than a multiple of 7, so 10, 13 and 26
        // do not occur by themselves. The line feed set below is then the one byte that grows, and
        // 26 bytes become 27 on disk.
        record[i] = static_cast<char>(i * 7 + 1);
    }
    record[0] = 10; // port index 10 (COM11)
    record[5] = 0;
    // The round trip depends on this: reading would drop a 13 and would end the data at a 26.
    ASSERT_EQ(record.find('\r'), std::string::npos);
    ASSERT_EQ(record.find('\x1a'), std::string::npos);
    {
        TextOutputFile out;
        ASSERT_TRUE(out.open(path("settings.PTR").c_str()));
        out.write(record.data(), 26);
        ASSERT_TRUE(out.close());
    }
    const std::string disk = readRaw("settings.PTR");
    EXPECT_EQ(disk.size(), 27u);
    EXPECT_EQ(disk.substr(0, 2), "\r\n");

    TextInputFile in;
    ASSERT_TRUE(in.open(path("settings.PTR").c_str()));
    char back[26];
    in.read(back, 26);
    EXPECT_EQ(in.gcount(), 26);
    // Exactly 26 bytes were asked for and delivered, so the read never ran into the end of the
    // file and no state bit is set.
    EXPECT_TRUE(in.good());
    EXPECT_EQ(std::string(back, 26), record);
}

TEST_F(TextFileTest, ARecordCutShortByByte26) {
    std::string record(26, 'r');
    // Writing stores this byte unchanged, but reading takes it as the end. Bytes 0 to 13 come
    // back, and the read of 26 fails with a count of 14.
    record[14] = 26;
    {
        TextOutputFile out;
        ASSERT_TRUE(out.open(path("settings.PTR").c_str()));
        out.write(record.data(), 26);
        ASSERT_TRUE(out.close());
    }
    TextInputFile in;
    ASSERT_TRUE(in.open(path("settings.PTR").c_str()));
    char back[26];
    in.read(back, 26);
    EXPECT_EQ(in.gcount(), 14);
    EXPECT_TRUE(in.fail());
}

TEST_F(TextFileTest, LargeFilesTranslateAcrossBufferBoundaries) {
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        // Every third character is a line feed and the rest are lower-case letters, so nothing in
        // the text is dropped on reading. Its 6667 line feeds make 26667 bytes on disk.
        text += static_cast<char>(i % 3 == 0 ? '\n' : 'a' + i % 26);
    }
    {
        TextOutputFile out;
        ASSERT_TRUE(out.open(path("big.txt").c_str()));
        // Written one character at a time, so the translation cannot rely on seeing a larger piece
        // of the text in one call.
        for (const char c : text) {
            out.put(c);
        }
        ASSERT_TRUE(out.close());
    }
    std::string expectedDisk;
    for (const char c : text) {
        if (c == '\n') {
            expectedDisk += '\r';
        }
        expectedDisk += c;
    }
    EXPECT_EQ(readRaw("big.txt"), expectedDisk);
    EXPECT_EQ(readText("big.txt"), text);

    // A whole buffer of carriage returns reads as nothing, and what follows still comes.
    writeRaw("returns.txt", std::string(10000, '\r') + "end");
    EXPECT_EQ(readText("returns.txt"), "end");
}

TEST_F(TextFileTest, ReadLineOverATextFile) {
    const std::string long200(200, 'L');
    const std::string exact131(131, 'E');
    writeRaw("script.scr", "first\r\n" + long200 + "\r\n" + exact131 + "\r\n\r\nlast");
    TextInputFile in;
    ASSERT_TRUE(in.open(path("script.scr").c_str()));
    String line;
    struct Expected {
        std::string line;
        bool eof;
        bool fail;
    };
    // A read takes at most 131 characters and leaves the rest for the next, so 200 come as 131 and
    // 69. A line of exactly 131 stops before its line end, and the next read returns that end as
    // an empty line; the second empty line is the one in the file. The last line has no line feed,
    // so it sets end-of-file but does not fail. The read after it fails.
    const Expected expected[] = {
        {"first", false, false},
        {std::string(131, 'L'), false, false},
        {std::string(69, 'L'), false, false},
        {exact131, false, false},
        {"", false, false},
        {"", false, false},
        {"last", true, false},
        {"", true, true},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE("read " + std::to_string(i + 1));
        readLine(in, line);
        EXPECT_EQ(std::string(line.text()), expected[i].line);
        EXPECT_EQ(in.eof(), expected[i].eof);
        EXPECT_EQ(in.fail(), expected[i].fail);
    }
}

TEST_F(TextFileTest, RewindGoesBackToTheFirstLine) {
    // The second line ends at byte 26, not at a line feed, so the text after that byte must never
    // appear.
    writeRaw("loop.scr", std::string("one\r\ntwo", 8) + "\x1a" + "junk");
    TextInputFile in;
    ASSERT_TRUE(in.open(path("loop.scr").c_str()));
    String line;
    readLine(in, line);
    readLine(in, line);
    EXPECT_STREQ(line.text(), "two");
    EXPECT_TRUE(in.eof());
    // Reading past the end sets the fail state too, and rewind() has to clear both before lines
    // can be read again.
    readLine(in, line);
    EXPECT_TRUE(in.fail());

    EXPECT_TRUE(in.rewind());
    EXPECT_TRUE(in.good());
    readLine(in, line);
    EXPECT_STREQ(line.text(), "one");

    // seekg to the start works as well (C++ clears end-of-file first).
    readLine(in, line);
    // End-of-file alone is set here, and that matters: seekg does not move a stream whose fail
    // state is set, so after a failed read rewind() is the way back.
    EXPECT_TRUE(in.eof());
    in.seekg(0);
    EXPECT_FALSE(in.fail());
    readLine(in, line);
    EXPECT_STREQ(line.text(), "one");

    // Only the start can be sought.
    in.seekg(3);
    EXPECT_TRUE(in.fail());
}

TEST_F(TextFileTest, OnlyRegularFilesOpenForReading) {
    ASSERT_EQ(mkdir(path("dir").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    const std::string refused[] = {path("dir"), path("fifo"),        "/dev/null",
                                   "/dev/zero", path("missing.scr"), ""};
    // The search that ignores case is switched on to show that it does not loosen the rule. The
    // time limit catches a blocking open: a FIFO without a writer would hold up an ordinary open
    // for reading.
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        TextInputFile in;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(in.open(name.c_str(), true));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_FALSE(in.isOpen());
        EXPECT_TRUE(in.fail());
        // Starts with text in it, to show that reading from a stream that did not open empties the
        // line.
        String line("x");
        readLine(in, line);
        EXPECT_STREQ(line.text(), "");
    }
    TextInputFile in;
    EXPECT_FALSE(in.open(nullptr));
}

// The rule about regular files applies to what the link leads to, not to the link itself.
TEST_F(TextFileTest, ASymbolicLinkToARegularFileOpens) {
    writeRaw("target.scr", "linked\r\n");
    ASSERT_EQ(symlink(path("target.scr").c_str(), path("link.scr").c_str()), 0);
    EXPECT_EQ(readText("link.scr"), "linked\n");
}

TEST_F(TextFileTest, CaseInsensitiveFallbackForTheLastComponent) {
    writeRaw("test.scr", "lower\r\n");
    ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
    writeRaw("sub/Inner.Scr", "inner\r\n");

    struct Case {
        std::string name;
        bool fallback;
        const char* content; // null: does not open
    };
    // These cases need a file system that tells upper from lower case; elsewhere TEST.SCR would
    // open without the fallback. The whole last component must match apart from case, so TEST.SC
    // does not find test.scr.
    const Case cases[] = {
        {path("test.scr"), false, "lower\n"},
        {path("TEST.SCR"), false, nullptr},
        {path("TEST.SCR"), true, "lower\n"},
        {path("Test.Scr"), true, "lower\n"},
        {path("sub/INNER.SCR"), true, "inner\n"},
        {path("SUB/inner.scr"), true, nullptr}, // only the last component
        {path("TEST.SC"), true, nullptr},
        {path("SUB"), true, nullptr}, // a directory, whatever its case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.fallback ? " with fallback" : ""));
        TextInputFile in;
        const bool opened = in.open(c.name.c_str(), c.fallback);
        EXPECT_EQ(opened, c.content != nullptr);
        if (opened) {
            EXPECT_EQ(
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                c.content);
        }
    }
}

// A name without a folder part is searched for in the working directory. That directory belongs to
// the whole process, so the result is kept in a variable and checked after the old directory is
// back.
TEST_F(TextFileTest, CaseInsensitiveFallbackInTheCurrentDirectory) {
    writeRaw("alt-f1.scr", "alt\r\n");
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(directory_.c_str()), 0);
    TextInputFile in;
    const bool opened = in.open("ALT-F1.SCR", true);
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_TRUE(opened);
}

TEST_F(TextFileTest, AnExactNameWinsAndSeveralMatchesPickTheFirstInByteOrder) {
    writeRaw("A.SCR", "upper\r\n");
    writeRaw("a.scr", "lower\r\n");
    writeRaw("b.Scr", "mixed\r\n");
    writeRaw("B.sCR", "other\r\n");
    TextInputFile in;
    ASSERT_TRUE(in.open(path("A.SCR").c_str(), true));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              "upper\n");
    ASSERT_TRUE(in.open(path("B.SCR").c_str(), true));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              "other\n");
}

TEST_F(TextFileTest, TheFallbackPassesOverDirectoriesOfTheSameName) {
    // The directory's name sorts before the file's, 'R' before 'r', so taking the first match in
    // byte order without looking at its type would pick the directory.
    ASSERT_EQ(mkdir(path("Run.scr").c_str(), 0755), 0);
    writeRaw("run.SCR", "file\r\n");
    TextInputFile in;
    ASSERT_TRUE(in.open(path("RUN.SCR").c_str(), true));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              "file\n");
}

TEST_F(TextFileTest, ReopeningClosesTheFileBefore) {
    writeRaw("one.scr", "1\r\n");
    writeRaw("two.scr", "2\r\n");
    TextInputFile in;
    String line;
    ASSERT_TRUE(in.open(path("one.scr").c_str()));
    readLine(in, line);
    readLine(in, line);
    // The stream is left failed on purpose: opening the next file must clear this state as well as
    // change the file.
    EXPECT_TRUE(in.fail());
    ASSERT_TRUE(in.open(path("two.scr").c_str()));
    EXPECT_TRUE(in.good());
    readLine(in, line);
    EXPECT_STREQ(line.text(), "2");
    in.close();
    EXPECT_FALSE(in.isOpen());
    EXPECT_FALSE(in.rewind());
}

TEST_F(TextFileTest, OutputTruncatesOrAppends) {
    writeRaw("out.txt", "old contents\r\n");
    TextOutputFile out;
    ASSERT_TRUE(out.open(path("out.txt").c_str()));
    out << "new\n";
    ASSERT_TRUE(out.close());
    EXPECT_EQ(readRaw("out.txt"), "new\r\n");

    ASSERT_TRUE(out.open(path("out.txt").c_str(), TextOutputFile::Mode::append));
    out << "more\n";
    ASSERT_TRUE(out.close());
    EXPECT_EQ(readRaw("out.txt"), "new\r\nmore\r\n");
    EXPECT_FALSE(out.isOpen());
    // Closing again with no file open counts as success, so a caller need not track whether it has
    // closed already.
    EXPECT_TRUE(out.close());
}

TEST_F(TextFileTest, OutputFailuresAreReported) {
    ASSERT_EQ(mkdir(path("dir").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    // A FIFO with a reader would open, and a device takes what is written to it.
    const int reader = open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    // O_NONBLOCK lets the read end open although no writer is there yet.
    ASSERT_GE(reader, 0);
    for (const std::string& name :
         {path("dir"), path("no/such/dir.txt"), path("fifo"), std::string("/dev/null")}) {
        SCOPED_TRACE(name);
        TextOutputFile out;
        EXPECT_FALSE(out.open(name.c_str()));
        EXPECT_FALSE(out.isOpen());
        EXPECT_TRUE(out.fail());
    }
    close(reader);
    {
        FileSizeLimit disk(4);
        TextOutputFile out;
        ASSERT_TRUE(out.open(path("full.txt").c_str()));
        // The text takes 18 bytes on disk with its added carriage return, far more than the limit
        // of 4, and close() must report the loss.
        out << "cannot be stored\n";
        EXPECT_FALSE(out.close());
        EXPECT_TRUE(out.bad());
    }
    writeRaw("target.txt", "old");
    // The relative target is resolved from the folder of the link, not from the working directory.
    ASSERT_EQ(symlink("target.txt", path("link.txt").c_str()), 0);
    TextOutputFile out;
    ASSERT_TRUE(out.open(path("link.txt").c_str())) << "a link to a regular file is followed";
    out << "new";
    ASSERT_TRUE(out.close());
    EXPECT_EQ(readRaw("target.txt"), "new");
}

// For the life of the object the folder takes no new file while its files stay writable: its
// permissions say so, and a test run as root, whom they do not stop, acts as nobody meanwhile.
class FolderWithoutNewFiles {
public:
    // The permissions are changed first, because after the switch of user the process would no
    // longer be allowed to change a folder that root owns.
    explicit FolderWithoutNewFiles(std::string folder) : folder_(std::move(folder)) {
        chmod(folder_.c_str(), 0555);
        asNobody_ = geteuid() == 0 && seteuid(65534) == 0;
    }
    // Goes back in the opposite order: root first, then the permissions. Without the write
    // permission the fixture could not empty the folder when it is not run as root.
    ~FolderWithoutNewFiles() {
        if (asNobody_) {
            EXPECT_EQ(seteuid(0), 0);
        }
        chmod(folder_.c_str(), 0755);
    }
    // A copy would restore the user and the permissions a second time, and too early for the other
    // object.
    FolderWithoutNewFiles(const FolderWithoutNewFiles&) = delete;
    FolderWithoutNewFiles& operator=(const FolderWithoutNewFiles&) = delete;

private:
    std::string folder_;
    // Set only when the switch of user was made and succeeded, so the destructor undoes no switch
    // that did not happen.
    bool asNobody_ = false;
};

TEST_F(TextFileTest, AReplacedFileIsTheOldOneWholeUntilTheNewOneIsWrittenWhole) {
    const std::string old = "old record\r\n";
    writeRaw("settings.ptr", old);
    // An unusual mode, so that the check further down can tell a kept mode from one given to a new
    // file by default.
    ASSERT_EQ(chmod(path("settings.ptr").c_str(), 0640), 0);
    {
        TextOutputFile out;
        ASSERT_TRUE(out.open(path("settings.ptr").c_str(), TextOutputFile::Mode::replace));
        out << "new record\n";
        // Pushes the text out of the stream's buffer. The old content seen next then shows that
        // the bytes went somewhere else, not that they were still waiting in memory.
        out.flush();
        // A crash now, with the bytes written but not yet in place, leaves the old file.
        EXPECT_EQ(readRaw("settings.ptr"), old);
        ASSERT_TRUE(out.close());
    }
    EXPECT_EQ(readRaw("settings.ptr"), "new record\r\n");
    struct stat status {};
    ASSERT_EQ(stat(path("settings.ptr").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u) << "the new file keeps the old one's permissions";

    // Writes cut short as on a full disk: before any byte, in the middle, before the last.
    for (rlim_t room : {rlim_t{0}, rlim_t{5}, rlim_t{11}}) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        // Has to come before the limit: the old record is 12 bytes long and would not fit into any
        // of the three sizes. The new one also needs 12, so even 11 falls one short.
        writeRaw("settings.ptr", old);
        FileSizeLimit disk(room);
        TextOutputFile out;
        ASSERT_TRUE(out.open(path("settings.ptr").c_str(), TextOutputFile::Mode::replace));
        out << "new record\n";
        EXPECT_FALSE(out.close());
        EXPECT_EQ(readRaw("settings.ptr"), old);
    }
    // Lists the folder after one successful and three failed replacements, as each of them could
    // leave a partly written file behind.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"settings.ptr"}) << "no new file stays behind";
}

TEST_F(TextFileTest, AReplacementFollowsALinkAndIsWrittenInPlaceWhereTheFolderTakesNoNewFile) {
    ASSERT_EQ(mkdir(path("real").c_str(), 0755), 0);
    writeRaw("real/target.ptr", "old");
    ASSERT_EQ(symlink("real/target.ptr", path("link.ptr").c_str()), 0);
    TextOutputFile out;
    ASSERT_TRUE(out.open(path("link.ptr").c_str(), TextOutputFile::Mode::replace));
    out << "new";
    ASSERT_TRUE(out.close());
    EXPECT_EQ(readRaw("real/target.ptr"), "new");
    EXPECT_TRUE(std::filesystem::is_symlink(path("link.ptr"))) << "the link stays a link";
    // One entry means that the replacement left nothing beside the target in its folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path("real")), {}), 1);

    // When the test runs as root, the file belongs to root and is written below as another user,
    // who needs write permission for others.
    ASSERT_EQ(chmod(path("real/target.ptr").c_str(), 0666), 0);
    // mkdtemp creates the folder with access for its owner alone, so that other user could not
    // even reach real/ without this.
    ASSERT_EQ(chmod(directory_.c_str(), 0755), 0);
    {
        // With no new file possible beside the target, the replacement writes into the existing
        // one. That way out needs a file to write into, so a missing name fails to open.
        FolderWithoutNewFiles readOnly(path("real"));
        ASSERT_TRUE(out.open(path("link.ptr").c_str(), TextOutputFile::Mode::replace));
        out << "in place";
        EXPECT_TRUE(out.close());
        TextOutputFile created;
        EXPECT_FALSE(created.open(path("real/new.ptr").c_str(), TextOutputFile::Mode::replace))
            << "nor is a missing file made there";
    }
    EXPECT_EQ(readRaw("real/target.ptr"), "in place");
}

} // namespace
