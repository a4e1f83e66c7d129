/*
 * Checks when received bytes waiting in terminal.logBuffer reach the log file: when more than
 * 24000 are waiting, when the line has been quiet for 20 ms, or when the log is closed. receive
 * adds a batch and runs the size check, serial_.advance moves the clock that measures quiet, and
 * logIdleFlush is the pass made while no data arrives. terminal.logFill counts the waiting bytes
 * and is checked against the file's size or contents. A log has to be open first, otherwise the
 * bytes are not kept.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "data_log_fixture.h"

namespace {

using DataLogBufferTest = DataLogTest;

// Logging to log.bin, started without the prompt.
void startLog() {
    openLog("log.bin", LogMode::overwrite);
}

TEST_F(DataLogBufferTest, WrittenBySizeWhileDataFlowsAndWhenTheLineGoesQuiet) {
    struct Step {
        enum Kind { batch, idle } kind;
        int32_t count; // bytes of a batch, or milliseconds since the last step before an idle pass
        size_t inFile; // bytes in the file after the step
        int32_t buffered;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // The threshold itself is still held: 24000 bytes wait, 24001 are written together. In the 19
    // ms case each idle pass of 18 ms plus the 1 ms before the next batch stays under 20, so only
    // the third batch, at 27000 bytes, causes a write. In the last case the second batch restarts
    // the count; measured from the first, the second idle pass would be at 31 ms and would write.
    const Case cases[] = {
        {"exactly the threshold stays buffered",
         {{Step::batch, 12000, 0, 12000}, {Step::batch, 12000, 0, 24000}}},
        {"one byte past the threshold writes everything",
         {{Step::batch, 24000, 0, 24000}, {Step::batch, 1, 24001, 0}}},
        {"one big batch is written at once", {{Step::batch, 30000, 30000, 0}}},
        {"an idle pass 19 ms after the batch writes nothing",
         {{Step::batch, 10, 0, 10}, {Step::idle, 19, 0, 10}}},
        {"two hundredths of quiet write the rest",
         {{Step::batch, 10, 0, 10}, {Step::idle, 19, 0, 10}, {Step::idle, 1, 10, 0}}},
        {"batches 19 ms apart are held until the threshold",
         {{Step::batch, 9000, 0, 9000},
          {Step::idle, 18, 0, 9000},
          {Step::batch, 9000, 0, 18000},
          {Step::idle, 18, 0, 18000},
          {Step::batch, 9000, 27000, 0},
          {Step::idle, 20, 27000, 0}}},
        {"quiet is counted from the last batch",
         {{Step::batch, 5, 0, 5},
          {Step::idle, 15, 0, 5},
          {Step::batch, 5, 0, 10},
          {Step::idle, 15, 0, 10},
          {Step::idle, 5, 10, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startLog();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            const Step& step = c.steps[i];
            if (step.kind == Step::batch) {
                // Time passes before the bytes arrive, so the batch itself is stamped at the new
                // time and its quiet period starts from zero.
                serial_.advance(1);
                receive(std::string(static_cast<size_t>(step.count), 'b'));
            } else {
                serial_.advance(step.count);
                logIdleFlush();
            }
            // The file is read while the log is still open, so the bytes must have left the
            // program's own buffers by now.
            EXPECT_EQ(contents("log.bin").size(), step.inFile);
            EXPECT_EQ(terminal.logFill, step.buffered);
        }
        // Closing empties the buffer, so the next case starts with logFill at 0 and its overwrite
        // open starts from an empty file.
        closeLogAtExit();
    }
}

TEST_F(DataLogBufferTest, WithoutLoggingTheBufferIsOnlyTheReadBuffer) {
    receive("abc");
    EXPECT_EQ(terminal.logFill, 0);
    terminal.logFill = 5; // a batch being drawn when the pass turned idle
    // With no log running an idle pass discards the bytes instead of keeping them for a file.
    logIdleFlush();
    EXPECT_EQ(terminal.logFill, 0);
    // -1 means no flush is pending, which is different from 0, a flush that is due now.
    EXPECT_EQ(msUntilLogFlush(), -1);
    writeAnnotationToLog("{x}\r\n", 5);
    EXPECT_FALSE(std::filesystem::exists(defaultLogName));
}

TEST_F(DataLogBufferTest, TimeUntilTheIdleFlush) {
    startLog();
    EXPECT_EQ(msUntilLogFlush(), -1) << "nothing buffered";
    receive("x");
    EXPECT_EQ(msUntilLogFlush(), 20);
    serial_.advance(7);
    EXPECT_EQ(msUntilLogFlush(), 13);
    // time_ supplies the date and time of day, while quiet is measured on the serial clock, so the
    // wait stays at 20 - 7 = 13.
    time_.advance(-100);
    EXPECT_EQ(msUntilLogFlush(), 13) << "setting the date and time back changes nothing";
    serial_.advance(13);
    EXPECT_EQ(msUntilLogFlush(), 0);
    logIdleFlush();
    EXPECT_EQ(msUntilLogFlush(), -1);
}

TEST_F(DataLogBufferTest, AnnotationGoesToTheFileAheadOfBufferedBytes) {
    startLog();
    receive("before ");
    // An annotation is written straight to the file while "before " is still waiting in the
    // buffer, which is why it comes first in the result. The later annotation follows a flush and
    // so lands behind both batches.
    writeAnnotationToLog("{ Start}\r\n", 10);
    receive("after");
    serial_.advance(logQuietMs);
    logIdleFlush();
    writeAnnotationToLog("{12:00:00.05}\r\n", 15);
    EXPECT_EQ(contents("log.bin"), "{ Start}\r\nbefore after{12:00:00.05}\r\n");
}

TEST_F(DataLogBufferTest, EveryByteValueReachesTheFileUnchangedAlsoWhenAppending) {
    std::string all;
    for (int value = 0; value < 256; ++value) {
        all += static_cast<char>(value);
    }
    const std::string lineEnds = "A\r\nB\nC\rD\n\r\x1a\xff\xff\x00";
    put("log.bin", "old\n");
    openLog("log.bin", LogMode::append);
    receive(all);
    // lineEnds itself has 13 characters, because building it from a literal stops at the zero
    // byte. Its data() ends in a zero, so a length of 14 adds that zero to the batch.
    receive(std::string(lineEnds.data(), 14));
    serial_.advance(logQuietMs);
    logIdleFlush();
    EXPECT_EQ(contents("log.bin"), "old\n" + all + std::string(lineEnds.data(), 14));
}

TEST_F(DataLogBufferTest, LeavingWritesEverythingBufferedBeforeClosing) {
    startLog();
    receive("first");
    // 5 + 20000 bytes stay below the threshold, so nothing is in the file until the close writes
    // it.
    receive(std::string(20000, 'z'));
    closeLogAtExit();
    EXPECT_EQ(terminal.loggingActive, 0);
    EXPECT_FALSE(terminal.logFile.isOpen());
    EXPECT_EQ(terminal.logFill, 0);
    EXPECT_EQ(contents("log.bin"), "first" + std::string(20000, 'z'));
    EXPECT_EQ(tones().tones.size(), 1u) << "only the start tone; leaving is silent";
    // A second close finds no open log and must neither write again nor change the file.
    closeLogAtExit();
    EXPECT_EQ(contents("log.bin").size(), 20005u);
}

} // namespace
