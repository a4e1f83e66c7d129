/*
 * Checks logs that are split into several files, by size or at midnight, and the parsing of the
 * options that name and split them. Received batches and annotations go through the log buffer
 * into the current piece, and when that is full or its day is over a new piece is opened under a
 * name that is still free. The tests rely on the pieces sorting by name in the order they were
 * written, so that joining them gives the whole log back. Flushing and closing matter, since text
 * can still wait in the buffer before them.
 */
#include <algorithm>
#include <filesystem>

#include "app/annotation.h"
#include "app/log_pieces.h"
#include "tests/unit/app/received_data_fixture.h"

namespace {

class LogPiecesTest : public ReceivedDataTest {
protected:
    // The files of the folder whose names start with prefix, in the order of their names.
    std::vector<std::string> pieces(const std::string& prefix) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
            const std::string name = entry.path().filename().string();
            // True only when the name begins with the prefix, as rfind() may look at position 0
            // alone. The unnumbered first piece matches too and sorts before the numbered ones.
            if (name.rfind(prefix, 0) == 0) {
                names.push_back(name);
            }
        }
        // The order ls lists them in.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string joined(const std::string& prefix) const {
        std::string all;
        for (const std::string& name : pieces(prefix)) {
            all += contents(name);
        }
        return all;
    }

    void logTheSequence(const std::string& name, bool stamps);

    static void annotate(const std::string& text) {
        // The CR ends the annotation, as Enter would. drawAnnotation() then shows it and enters it
        // in the log in braces.
        terminal.annotationText = String((text + "\r").c_str());
        drawAnnotation();
    }
};

// One log of the same batches, flushes and annotations each time: batches of every length
// around the split's size, flushes by size and by quiet line, annotations between them.
void LogPiecesTest::logTheSequence(const std::string& name, bool stamps) {
    ReceivedDataOptions options;
    options.logStamps = stamps ? 1 : 0;
    options.stampFormat = StampFormat::elapsed;
    start(options);
    openLog(name.c_str(), LogMode::overwrite);
    for (int i = 0; i < 40; ++i) {
        // The lengths run from 1 to 150 in a scattered but repeatable order: batch 0 has 1 byte
        // and batch 1 has 997 % 150 + 1 = 98. The letter changes with each batch, so a lost or
        // swapped piece shows in the comparison.
        const std::string batch(static_cast<size_t>(i * 997 % 150 + 1),
                                static_cast<char>('a' + i % 26));
        arrive(batch + (i % 4 == 0 ? "\r" : "\r\n"), i % 3 == 0 ? 30 : 1);
        if (i % 10 == 9) {
            logIdleFlush();
            annotate("note " + std::to_string(i));
        }
    }
    closeLogAtExit();
}

// The pieces put together are the log one file would hold, and each but the last holds
// exactly the size.
TEST_F(LogPiecesTest, PiecesSplitAtASizeJoinToTheWholeLog) {
    struct Case {
        const char* name;
        uint64_t size;
        bool stamps;
    };
    const Case cases[] = {
        {"one byte", 1, false},          {"seven bytes", 7, false}, {"a batch's size", 100, false},
        {"beyond a flush", 2000, false}, {"with stamps", 64, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The whole log is written first, while no split is set yet, and serves as the reference
        // for the pieces.
        logTheSequence("whole.log", c.stamps);
        logOptions.split = {LogSplit::Kind::size, c.size};
        logTheSequence("piece.log", c.stamps);
        const std::vector<std::string> names = pieces("piece.log");
        ASSERT_GT(names.size(), 1u);
        EXPECT_EQ(names.front(), "piece.log");
        EXPECT_EQ(names[1], "piece.log.000001");
        // The last piece holds whatever is left and is not checked. Since the sizes are exact, a
        // cut may fall inside a line or a stamp.
        for (size_t i = 0; i + 1 < names.size(); ++i) {
            EXPECT_EQ(contents(names[i]).size(), c.size) << names[i];
        }
        EXPECT_EQ(joined("piece.log"), contents("whole.log"));
        TearDown();
    }
}

TEST_F(LogPiecesTest, ADailyLogGoesOnInANewPieceAtMidnight) {
    start({});
    logOptions.split = {LogSplit::Kind::daily, 0};
    wall_.current = {2027, 1, 2, 23, 59, 59, 900};
    // Both the name already filled in for the first day and the pattern are passed, because the
    // pattern is what names the pieces of later days.
    openLogNamed("day-20270102.log", "day-%Y%m%d.log", LogMode::overwrite);
    arrive("before midnight, ");
    arrive("still the old day\r\n", 5); // kept in the buffer: the line was not quiet yet
    wall_.current = {2027, 1, 3, 0, 0, 0, 50};
    arrive("after midnight\r\n", 5);
    annotate("a note of the new day");
    wall_.current = {2027, 1, 4, 0, 0, 1, 0};
    // An annotation with no new data is enough to start the third day's file. The batch still in
    // the buffer belongs to the day before and is written to that day's file.
    annotate("the third day");
    arrive("and on", 5);
    closeLogAtExit();
    EXPECT_EQ(pieces("day-"), (std::vector<std::string>{"day-20270102.log", "day-20270103.log",
                                                        "day-20270104.log"}));
    EXPECT_EQ(contents("day-20270102.log"), "before midnight, still the old day\r\n");
    EXPECT_EQ(contents("day-20270103.log"), "{a note of the new day}\r\nafter midnight\r\n");
    EXPECT_EQ(contents("day-20270104.log"), "{the third day}\r\nand on");
}

TEST_F(LogPiecesTest, APieceNeverReplacesAFile) {
    start({});
    logOptions.split = {LogSplit::Kind::size, 4};
    put("kept.log.000002", "someone's file");
    std::filesystem::create_directory("kept.log.000003");
    openLog("kept.log", LogMode::overwrite);
    // Fourteen bytes make the pieces abcd, efgh, ijkl and mn. The numbers 2 and 3 are taken by a
    // file and a folder, so the third piece moves on to 4 and the last to 5.
    arrive("abcdefghijklmn");
    closeLogAtExit();
    EXPECT_EQ(contents("kept.log"), "abcd");
    EXPECT_EQ(contents("kept.log.000001"), "efgh");
    EXPECT_EQ(contents("kept.log.000002"), "someone's file");
    EXPECT_EQ(contents("kept.log.000004"), "ijkl");
    EXPECT_EQ(contents("kept.log.000005"), "mn");
}

// Ten thousand pieces and more still sort in their order.
TEST_F(LogPiecesTest, PiecesPastTenThousandSortInTheirOrder) {
    start({});
    logOptions.split = {LogSplit::Kind::size, 1};
    openLog("many.log", LogMode::overwrite);
    std::string stream;
    // With one byte to a piece this gives 10002 files. The first has no number, so the numbers end
    // at 10001, and the padding to six digits keeps 009999 ahead of 010000 in a plain sort.
    for (int i = 0; i < 10002; ++i) {
        stream += static_cast<char>('a' + i % 26);
    }
    // substr() stops at the end of the stream, so the eleventh batch carries only the last two
    // bytes.
    for (size_t at = 0; at < stream.size(); at += 1000) {
        arrive(stream.substr(at, 1000));
        logIdleFlush();
    }
    closeLogAtExit();
    const std::vector<std::string> names = pieces("many.log");
    ASSERT_EQ(names.size(), stream.size());
    EXPECT_EQ(names[9999], "many.log.009999");
    EXPECT_EQ(names.back(), "many.log.010001");
    EXPECT_EQ(joined("many.log"), stream);
}

// A second split log of the same name leaves the first one's pieces as they are and writes its
// own after them, so that each log is a run of names; without a split the name is the log's.
TEST_F(LogPiecesTest, ASecondSplitLogOfTheSameNameFollowsTheFirst) {
    struct Case {
        const char* name;
        LogMode mode;
        LogSplit split;
        std::vector<std::string> second; // its files, in order
    };
    const LogSplit bySize{LogSplit::Kind::size, 4};
    const Case cases[] = {
        {"emptied", LogMode::overwrite, bySize, {"p.log.000003", "p.log.000004", "p.log.000005"}},
        {"appended", LogMode::append, bySize, {"p.log.000003", "p.log.000004", "p.log.000005"}},
        {"not split", LogMode::overwrite, {}, {"p.log"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        start({});
        logOptions.split = bySize;
        openLog("p.log", LogMode::overwrite);
        // Ten bytes at four to a piece fill p.log and 000001 and leave two bytes in 000002. The
        // second log starts at 000003 even when appending, and does not fill up that short piece.
        arrive("first run.");
        closeLogAtExit();
        logOptions.split = c.split;
        openLog("p.log", c.mode);
        arrive("second run");
        closeLogAtExit();
        std::string second;
        for (const std::string& name : c.second) {
            second += contents(name);
        }
        EXPECT_EQ(second, "second run");
        // Without a split the second log has emptied p.log itself, so the first log is no longer
        // whole and is not checked.
        if (c.split.kind != LogSplit::Kind::none) {
            const std::vector<std::string> first{"p.log", "p.log.000001", "p.log.000002"};
            std::vector<std::string> all = first;
            all.insert(all.end(), c.second.begin(), c.second.end());
            EXPECT_EQ(pieces("p.log"), all);
            EXPECT_EQ(contents("p.log") + contents("p.log.000001") + contents("p.log.000002"),
                      "first run.");
        }
        TearDown();
    }
}

TEST_F(LogPiecesTest, APieceThatCannotBeCreatedStopsLoggingWithAnError) {
    start({});
    logOptions.split = {LogSplit::Kind::size, 6};
    // The folder goes away while the log runs: its file stays open, a new one cannot be made.
    std::filesystem::create_directory("folder");
    openLog("folder/lost.log", LogMode::overwrite);
    // An open file follows the rename, so the first piece can still be filled, while a new one
    // under "folder/" has no directory to go into.
    std::filesystem::rename("folder", "moved");
    // Queued beforehand to answer the error window, which comes up while the log is being written.
    keys_.push(' ');
    arrive("123456789");
    serial_.advance(logQuietMs);
    logIdleFlush();
    EXPECT_EQ(terminal.loggingActive, 0);
    EXPECT_EQ(logField(), "Log");
    ASSERT_EQ(keys_.screens.size(), 1u);
    std::string shown;
    for (const Cell& cell : keys_.screens[0]) {
        shown += static_cast<char>(cell.character);
    }
    EXPECT_NE(shown.find("ERROR:  Unable to open file folder/lost.log, logging stopped"),
              std::string::npos);
    // The first six bytes fill the piece; the other three needed the next one.
    EXPECT_EQ(contents("moved/lost.log"), "123456");
    arrive("more");
    EXPECT_EQ(contents("moved/lost.log"), "123456") << "nothing goes on after the failed piece";
}

TEST_F(LogPiecesTest, TheCommandLinesLogStartsWithItsNameFilled) {
    struct Case {
        bool append;
        std::string expected;
    };
    const Case cases[] = {{false, "new"}, {true, "old, new"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.append ? "append" : "overwrite");
        SetUp();
        start({});
        wall_.current = {2027, 3, 4, 5, 6, 7, 0};
        // The name is what the pattern gives for the clock set above. A file already there shows
        // the difference between appending and starting afresh.
        put("run-20270304-050607.log", "old, ");
        logOptions.name = "run-%Y%m%d-%H%M%S.log";
        logOptions.append = c.append;
        startLogAtStartUp();
        EXPECT_EQ(terminal.loggingActive, 1);
        arrive("new");
        closeLogAtExit();
        EXPECT_EQ(contents("run-20270304-050607.log"), c.expected);
        TearDown();
    }
}

TEST(LogNameTest, FieldsAreFilledAndOthersRefused) {
    const WallTime at{2027, 1, 2, 3, 4, 5, 678};
    // A doubled percent sign gives a single one, and text between the fields is kept as it is.
    EXPECT_EQ(expandLogName("a-%Y-%m-%d_%H.%M.%S-100%%.log", at), "a-2027-01-02_03.04.05-100%.log");
    struct Case {
        const char* name;
        const char* complaint;
    };
    const Case cases[] = {
        {"plain.log", ""},
        {"%Y%m%d", ""},
        {"%j.log", "invalid field '%j' in '--log=%j.log': the fields are %Y %m %d %H %M %S and %%"},
        {"log%", "invalid field '%' in '--log=log%': the fields are %Y %m %d %H %M %S and %%"},
        {"", "'--log' needs a file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string complaint;
        // The check succeeds exactly when it leaves no complaint, so the expected result is read
        // from the expected text.
        EXPECT_EQ(checkLogNameFields(c.name, complaint), *c.complaint == '\0');
        EXPECT_EQ(complaint, c.complaint);
    }
}

TEST(LogSplitTest, DailyOrASize) {
    struct Case {
        const char* value;
        bool good;
        // The defaults let a refused value be listed with two fields; its kind and size are not
        // looked at.
        LogSplit::Kind kind = LogSplit::Kind::none;
        uint64_t bytes = 0;
    };
    // The suffixes are powers of 1024 and their case counts: 500k is 500 * 1024 = 512000, while
    // 10m is refused. 2G is one more than a signed 32-bit number holds. Of the two very long
    // values, the first is too large for 64 bits as it stands and the second only once it is
    // multiplied.
    const Case cases[] = {
        {"daily", true, LogSplit::Kind::daily, 0},
        {"1", true, LogSplit::Kind::size, 1},
        {"1000000", true, LogSplit::Kind::size, 1000000},
        {"500k", true, LogSplit::Kind::size, 512000},
        {"10M", true, LogSplit::Kind::size, 10485760},
        {"2G", true, LogSplit::Kind::size, 2147483648ULL},
        {"0", false},
        {"", false},
        {"k", false},
        {"10m", false},
        {"Daily", false},
        {"-5", false},
        {"5 M", false},
        {"99999999999999999999999", false},
        {"9999999999999G", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        LogSplit split;
        std::string complaint;
        EXPECT_EQ(parseLogSplit(c.value, split, complaint), c.good);
        if (c.good) {
            EXPECT_EQ(split.kind, c.kind);
            EXPECT_EQ(split.bytes, c.bytes);
        } else {
            EXPECT_EQ(complaint, std::string("invalid argument '") + c.value +
                                     "' for '--log-split': 'daily' or a size such as 1000000, "
                                     "500k, 10M or 1G");
        }
    }
}

} // namespace
