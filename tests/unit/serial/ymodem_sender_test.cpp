/*
 * Drives the YMODEM sender through whole batches with no real port, file, keyboard or clock. A
 * test puts files into a memory source, scripts the receiver's answers on a line, runs the sender
 * and compares the bytes written with blocks built independently here. Answers are used up in the
 * order of the sender's writes, so a script must match the number of blocks, repetitions included.
 * The line, source and messages outlive a run, and tests that loop over cases replace or clear
 * what would carry over.
 */
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/terminal/queue_keyboard.h"
#include "serial/ymodem_header.h"
#include "serial/ymodem_send_header.h"
#include "serial/ymodem_sender.h"
#include "tests/unit/serial/ymodem_test_support.h"

using namespace ymodem_bytes;

namespace {

// Twenty bytes in all; endsWithCancel looks for them at the very end of what was written.
const Bytes cancelSequence = Bytes(10, can) + Bytes(10, bs);

// Files to send, kept in memory.
class MemorySource : public YmodemFileSource {
public:
    struct File {
        Bytes data;
        uint32_t modificationTime = 0;
        // When larger than the data: the file's length, zeros after the data (a sparse file).
        int64_t length = 0;
    };

    // Records each path that is asked for, found or not. For a known file it reports the larger of
    // the data size and the set length, so 700 bytes with length 0 give 700. A missing file fills
    // in the problem text and leaves the file chosen before as it was.
    bool open(const std::string& path, int64_t& length, uint32_t& modificationTime,
              std::string& problem) override {
        opened.push_back(path);
        auto found = files.find(path);
        if (found == files.end()) {
            problem = path + ": No such file or directory";
            return false;
        }
        // The pointer goes into the map, whose elements stay where they are when others are added.
        // Replacing the file's entry or the map while it is being read would not be allowed.
        current_ = &found->second;
        position_ = 0;
        length = std::max(current_->length, static_cast<int64_t>(current_->data.size()));
        modificationTime = current_->modificationTime;
        return true;
    }
    // Returns the number of bytes delivered, 0 at the end of the file and -1 for a failure. Data
    // comes first, then zeros up to the set length.
    int64_t read(uint8_t* buffer, size_t count) override {
        // Fails as soon as a request would reach past the limit, with nothing delivered. With a
        // limit of 300 and requests of 128, those ending at 128 and 256 succeed and the one ending
        // at 384 fails.
        if (readFailsAt && position_ + count > *readFailsAt) {
            return -1;
        }
        if (position_ >= current_->data.size()) {
            // Taking the larger value keeps the unsigned subtraction from wrapping. After 700
            // bytes with a length of 0, end is 700 and the rest is 0, which reads as the end of
            // the file.
            const size_t end = std::max(static_cast<size_t>(current_->length), position_);
            const size_t rest = end - position_;
            const size_t zeros = std::min(count, rest);
            std::fill_n(buffer, zeros, 0);
            position_ += zeros;
            return static_cast<int64_t>(zeros);
        }
        // A request that crosses the end of the data comes back short: at position 640 of 700, a
        // request for 128 yields 60.
        const size_t taken = std::min(count, current_->data.size() - position_);
        std::copy_n(current_->data.begin() + static_cast<ptrdiff_t>(position_), taken, buffer);
        position_ += taken;
        return static_cast<int64_t>(taken);
    }
    void close() override { ++closes; }

    std::map<std::string, File> files;
    std::vector<std::string> opened;
    std::optional<size_t> readFailsAt;
    int closes = 0;

private:
    File* current_ = nullptr;
    size_t position_ = 0;
};

struct Sent {
    std::string path;
    Bytes data;
    uint32_t modificationTime;
};

// What a well-behaved sender puts on the line for one file in CRC mode.
Bytes expectedFile(const std::string& name, const Bytes& data, uint32_t modificationTime) {
    // Length goes out in decimal and time in octal, the same two bases the header parser reads.
    char fields[64];
    std::snprintf(fields, sizeof fields, "%zu %o", data.size(), modificationTime);
    Bytes line = ymodemHeader(name, fields);
    size_t offset = 0;
    // One byte holds the block number, so after 255 it goes on with 0. Data blocks count from 1.
    // An empty file skips the loop and leaves a header and an EOT.
    for (uint8_t number = 1; offset < data.size(); ++number) {
        // 896 is seven blocks of 128. Up to that much goes out in small blocks; a byte more would
        // need eight of them, as much as one block of 1024. So 50000 bytes make 48 large blocks,
        // and the 848 left make 7 small ones.
        const size_t size = data.size() - offset > 896 ? 1024 : 128;
        const size_t end = std::min(offset + size, data.size());
        line = line + ymodemBlock(number,
                                  Bytes(data.begin() + static_cast<ptrdiff_t>(offset),
                                        data.begin() + static_cast<ptrdiff_t>(end)),
                                  size);
        offset = end;
    }
    return line + Bytes{eot};
}

// How many blocks (header, data, EOT) a file takes.
size_t blockCount(const Bytes& data) {
    // Starts with the header and the EOT, then adds a block for each step of the size rule used in
    // expectedFile: 700 bytes give 2 + 6 = 8. The two rules must change together, or scripts and
    // expected bytes drift apart.
    size_t blocks = 2;
    for (size_t rest = data.size(); rest > 0; ++blocks) {
        rest -= std::min(rest, rest > 896 ? size_t{1024} : size_t{128});
    }
    return blocks;
}

class YmodemSenderTest : public ::testing::Test {
protected:
    void add(const Sent& file) { source_.files[file.path] = {file.data, file.modificationTime}; }

    // A receiver that asks with request and acknowledges everything: the ACK of a header comes
    // with the request for the data, the ACK of an EOT with the request for the next header.
    void scriptReceiver(const std::vector<Sent>& files, uint8_t request = crcRequest) {
        // The first request arrives unasked; everything after it answers a write.
        line_.arrive({request});
        for (const Sent& file : files) {
            line_.answer({ack, request});
            // Runs once for each data block, two fewer than blockCount: for 700 bytes, block goes
            // from 1 to 6. The count reckons with 1024-byte blocks, so a large file sent to a
            // receiver that asks with NAK needs a script of its own.
            for (size_t block = 1; block + 1 < blockCount(file.data); ++block) {
                line_.answer({ack});
            }
            line_.answer({ack, request});
        }
        // Acknowledges the empty header that closes the batch.
        line_.answer({ack});
    }

    // Builds a new sender for each batch, so whatever carries over from one run to the next lies
    // in the fixture's members. The pause is recorded and not waited for.
    YmodemResult run(const std::vector<std::string>& paths) {
        YmodemSender sender({
            .line = line_,
            .clock = clock_,
            .keyboard = keys_,
            .files = source_,
            .pause = [this](int32_t milliseconds) { pauses_.push_back(milliseconds); },
            .status = [this](const char* text) { messages_.emplace_back(text); },
            .progress =
                [this](const TransferProgress& progress) {
                    // Stored before the test's own hook runs, so the hook and the later checks see
                    // the same report.
                    lastProgress_ = progress;
                    if (onProgress_) {
                        onProgress_(progress);
                    }
                },
        });
        return sender.sendBatch(paths);
    }

    // The whole text has to match, not a part of it, and the message may come from any run since
    // messages_ was last cleared.
    bool shown(const std::string& message) const {
        return std::find(messages_.begin(), messages_.end(), message) != messages_.end();
    }
    bool endsWithCancel() const {
        // The size is compared first because stepping back 20 bytes from the end of a shorter
        // output would leave the buffer.
        return line_.written.size() >= cancelSequence.size() &&
               Bytes(line_.written.end() - static_cast<ptrdiff_t>(cancelSequence.size()),
                     line_.written.end()) == cancelSequence;
    }

    // Has to be declared before line_, which is constructed with it.
    FakeMonotonicClock clock_{7400000};
    ScriptedLine line_{clock_};
    QueueKeyboard keys_;
    MemorySource source_;
    std::vector<std::string> messages_;
    std::vector<int32_t> pauses_;
    TransferProgress lastProgress_;
    std::function<void(const TransferProgress&)> onProgress_;
};

// Two of the paths carry directories, so the tests also show that just the last component goes
// into the header. The 700 bytes take five full blocks of 128 and a sixth with 60 bytes of data.
const Sent small{"dir/small.dat", countingBytes(700), 1704164645u};
const Sent large{"/abs/large.bin", countingBytes(50000), 1704164700u};
const Sent empty{"empty.txt", {}, 1704164800u};

} // namespace

TEST_F(YmodemSenderTest, BatchGoesOutBlockForBlock) {
    struct Case {
        const char* name;
        std::vector<Sent> files;
    };
    const std::vector<Case> cases = {
        {"128-byte blocks for a small file", {small}},
        {"1024-byte blocks, then 128-byte ones for the rest", {large}},
        {"an empty file: header and EOT only", {empty}},
        {"a batch of three", {small, empty, large}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bytes written and files closed are compared per case, so both doubles start afresh.
        line_ = ScriptedLine(clock_);
        source_ = MemorySource{};
        std::vector<std::string> paths;
        Bytes expected;
        for (const Sent& file : c.files) {
            add(file);
            paths.push_back(file.path);
            expected = expected +
                       expectedFile(strippedFileName(file.path), file.data, file.modificationTime);
        }
        scriptReceiver(c.files);

        EXPECT_EQ(run(paths), ymodemCompleted);

        EXPECT_EQ(line_.written, expected + ymodemEndOfBatch());
        EXPECT_EQ(source_.closes, static_cast<int>(c.files.size()));
        EXPECT_TRUE(shown("End of batch"));
    }
    // The last case ends with the large file: blocks 1 to 48 hold 49152 bytes, and blocks 49 to 55
    // the other 848.
    EXPECT_TRUE(shown("Sent 1024 byte block 48"));
    EXPECT_TRUE(shown("Sent 128 byte block 55"));
    // Padding is not counted: the data blocks take up 50048 bytes on the line, but progress ends
    // at the file's 50000.
    EXPECT_EQ(lastProgress_.bytesReceived, 50000);
    EXPECT_EQ(lastProgress_.fileLength, 50000);
}

TEST_F(YmodemSenderTest, HeaderIsWhatOurReceiveReads) {
    const std::vector<uint8_t> header = headerPayload("data3000.bin", 3000, 1704164645u);
    ASSERT_EQ(header.size(), 128u);
    const YmodemHeader read = parseYmodemHeader(header.data(), header.size());
    EXPECT_EQ(read.name, "data3000.bin");
    EXPECT_EQ(read.length, 3000);
    EXPECT_EQ(read.modificationTime, 1704164645u);
    // The name's 12 characters and its NUL put the fields at offset 13. The string ends at the
    // next NUL, so this also shows that no field follows the time.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.data()) + 13), "3000 14544676445");

    // A name that leaves no room for the fields in 128 bytes goes in a 1024-byte block whole.
    const std::string longName(200, 'n');
    const std::vector<uint8_t> longHeader = headerPayload(longName, 1, 0);
    ASSERT_EQ(longHeader.size(), 1024u);
    EXPECT_EQ(parseYmodemHeader(longHeader.data(), longHeader.size()).name, longName);
}

TEST(YmodemSentName, LastComponentOrNothingWhenItCannotBeSent) {
    // Beyond cutting directories, this refuses names that are empty, "." or "..", contain a
    // control character such as tab or bell, or are too long: 900 characters pass, 1000 do not. A
    // blank is allowed.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"run01.dat", "run01.dat"},
        {"/home/lab/tables/RUN02.DAT", "RUN02.DAT"},
        {"../up.txt", "up.txt"},
        {"dir/", ""},
        {".", ""},
        {"sub/..", ""},
        {"tab\tname", ""},
        {"dir/with blank.dat", "with blank.dat"},
        {"bell\a", ""},
        {std::string(1000, 'x'), ""},
        {std::string(900, 'x'), std::string(900, 'x')},
    };
    for (const auto& [path, name] : cases) {
        SCOPED_TRACE(path.substr(0, 40));
        EXPECT_EQ(sentFileName(path), name);
    }
}

TEST_F(YmodemSenderTest, FaultyAnswerMakesTheBlockGoAgain) {
    const std::vector<Bytes> blocks = {
        ymodemBlock(1, Bytes(small.data.begin(), small.data.begin() + 128))};
    struct Case {
        const char* name;
        Bytes fault; // the first answer to block 1, in place of its ACK
        const char* message;
        bool repeated;
    };
    // A C in answer to a data block counts as a NAK. Unknown bytes and a lone CAN are skipped, and
    // the ACK behind them still counts for the same block.
    const std::vector<Case> cases = {
        {"NAK", {nak}, "NAK on block number 1", true},
        {"C again", {crcRequest}, "NAK on block number 1", true},
        {"silence", {}, "No answer to block number 1", true},
        {"noise, then the ACK", {0x55, 0xAA, ack}, nullptr, false},
        {"a single CAN, then the ACK", {can, ack}, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line_ = ScriptedLine(clock_);
        messages_.clear();
        add(small);
        line_.arrive({crcRequest});
        line_.answer({ack, crcRequest});
        line_.answer(c.fault);
        // The repeated block is another write and needs its own answer; without it every later
        // answer would be one block off.
        if (c.repeated) {
            line_.answer({ack});
        }
        for (int block = 2; block <= 6; ++block) {
            line_.answer({ack});
        }
        line_.answer({ack, crcRequest});
        line_.answer({ack});

        EXPECT_EQ(run({small.path}), ymodemCompleted);

        Bytes expected = expectedFile("small.dat", small.data, small.modificationTime);
        // The header block takes 3 bytes in front, 128 of payload and 2 of CRC. Block 1 starts
        // behind it, and its second copy goes in there.
        const ptrdiff_t firstBlock = 133;
        if (c.repeated) {
            expected.insert(expected.begin() + firstBlock, blocks[0].begin(), blocks[0].end());
        }
        EXPECT_EQ(line_.written, expected + ymodemEndOfBatch());
        if (c.message) {
            EXPECT_TRUE(shown(c.message));
        }
    }
}

TEST_F(YmodemSenderTest, ReceiverThatAsksWithNakGetsChecksumBlocks) {
    add(large);
    line_.arrive({nak});
    line_.answer({ack, nak});
    // With checksums even a large file goes in 128-byte blocks: 390 full ones hold 49920 bytes,
    // and the 391st takes the last 80.
    for (int block = 0; block < 391; ++block) { // 50000 bytes in 128-byte blocks
        line_.answer({ack});
    }
    line_.answer({ack, nak});
    line_.answer({ack});

    EXPECT_EQ(run({large.path}), ymodemCompleted);

    const Bytes header = line_.writes[0];
    // A checksum takes one byte at the end where a CRC takes two.
    EXPECT_EQ(header.size(), 3u + 128 + 1);
    const Bytes last = line_.writes[391];
    // The header is write 0 and nothing is repeated, so write 391 is block 391. Its number on the
    // line is 391 - 256 = 135, while the message below shows the full count.
    EXPECT_EQ(last, ymodemBlock(391 & 0xFF, Bytes(large.data.end() - 80, large.data.end()), 128,
                                Check::checksum));
    EXPECT_TRUE(shown("Sent 128 byte block 391"));
}

// A receiver may say ACK twice for one block. The repeat is on the line before the next block
// goes out: it is no answer to that block, and no fault either.
TEST_F(YmodemSenderTest, RepeatedAckIsPassedOver) {
    struct Case {
        const char* name;
        // The answers to the header, blocks 1 to 6 (and the repetitions of block 1), the EOTs and
        // the empty header, one word each: A for ACK, N for NAK, C for C, none for silence.
        const char* answers;
        int blocksAgain; // block 1 goes out this many times more
        int eots;
    };
    // The last row has two blanks in a row: the empty word between them is the silence after the
    // first block 1, and "AA" then answers its repetition.
    const std::vector<Case> cases = {
        {"every ACK twice", "AAC AA AA AA AA AA AA AAC AA", 0, 1},
        {"twice, and the first EOT refused", "AAC AA AA AA AA AA AA N AAC AA", 0, 2},
        {"a NAK, then the block acknowledged twice", "AC N AA AA A A A A AC A", 1, 1},
        {"silence, then the late ACK and the repetition's", "AC  AA A A A A A AC A", 1, 1},
    };
    const Bytes firstBlock = ymodemBlock(1, Bytes(small.data.begin(), small.data.begin() + 128));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line_ = ScriptedLine(clock_);
        messages_.clear();
        add(small);
        line_.arrive({crcRequest});
        Bytes answer;
        // A word ends at a blank or at the closing NUL. The NUL is first handled as the end of a
        // word, so the last answer is queued before the loop breaks.
        for (const char* letter = c.answers;; ++letter) {
            if (*letter == ' ' || *letter == '\0') {
                line_.answer(answer);
                answer.clear();
            } else {
                answer.push_back(*letter == 'A' ? ack : *letter == 'N' ? nak : crcRequest);
            }
            if (*letter == '\0') {
                break;
            }
        }

        EXPECT_EQ(run({small.path}), ymodemCompleted);

        Bytes expected = expectedFile("small.dat", small.data, small.modificationTime);
        const ptrdiff_t afterHeader = 133;
        for (int i = 0; i < c.blocksAgain; ++i) {
            expected.insert(expected.begin() + afterHeader, firstBlock.begin(), firstBlock.end());
        }
        // The expected bytes already end with one EOT, so just the additional ones are appended.
        expected.insert(expected.end(), static_cast<size_t>(c.eots - 1), eot);
        EXPECT_EQ(line_.written, expected + ymodemEndOfBatch());
        for (const std::string& message : messages_) {
            EXPECT_EQ(message.find("Unexpected ACK"), std::string::npos) << message;
        }
        // A block acknowledged twice must not be counted twice.
        EXPECT_EQ(lastProgress_.bytesReceived, 700);
    }
}

TEST_F(YmodemSenderTest, LengthOfAnySizeGoesToTheHeaderAndTheWindow) {
    const int64_t fiveGiB = int64_t{5} << 30;
    // No data and a length of 5 GiB: the source produces zeros as they are asked for, so the test
    // needs no such memory.
    source_.files["huge.bin"] = {{}, 0, fiveGiB};
    line_.arrive({crcRequest});
    line_.answer({ack, crcRequest});
    line_.answer({ack});
    line_.answer({ack});
    // The third data block is answered with two CANs, which cancel the transfer where a single one
    // is passed over. Two blocks of 1024 were acknowledged by then, hence the 2048 below.
    line_.answer({can, can});

    EXPECT_EQ(run({"huge.bin"}), ymodemFailed);

    // Skips the three bytes before the payload: the start byte, the block number and its
    // complement.
    const YmodemHeader header = parseYmodemHeader(line_.writes[0].data() + 3, 128);
    EXPECT_EQ(header.length, fiveGiB);
    EXPECT_EQ(lastProgress_.fileLength, fiveGiB);
    EXPECT_EQ(lastProgress_.bytesReceived, 2048);
    EXPECT_TRUE(shown("Cancelled by the receiver"));
}

TEST_F(YmodemSenderTest, EotIsSentAgainUntilAcknowledged) {
    add(empty);
    line_.arrive({crcRequest});
    line_.answer({ack, crcRequest});
    line_.answer({nak});
    line_.answer({});
    line_.answer({ack, crcRequest});
    line_.answer({ack});

    EXPECT_EQ(run({empty.path}), ymodemCompleted);

    // The header, three EOTs and the empty header: one EOT was refused, one met silence and the
    // third was acknowledged.
    EXPECT_EQ(line_.writes.size(), 5u);
    EXPECT_EQ(line_.writes[1], Bytes{eot});
    EXPECT_EQ(line_.writes[2], Bytes{eot});
    EXPECT_EQ(line_.writes[3], Bytes{eot});
}

TEST_F(YmodemSenderTest, EndOfBatchNeedsNoAnswer) {
    // A receiver may end at the empty header without its ACK reaching us.
    add(empty);
    line_.arrive({crcRequest});
    line_.answer({ack, crcRequest});
    // This answers the EOT. The empty header that follows gets no answer, and the batch still
    // counts as completed.
    line_.answer({ack, crcRequest});

    EXPECT_EQ(run({empty.path}), ymodemCompleted);

    EXPECT_EQ(line_.writes.back(), ymodemEndOfBatch());
    EXPECT_FALSE(endsWithCancel());
}

// lrzsz's rb empties its input just after it asks: an empty header that came at once is lost, and
// rb asks again after 10 s of its own silence. The sender must still be listening then.
TEST_F(YmodemSenderTest, EmptyHeaderLostGoesAgainOnTheRepeatedRequest) {
    add(empty);
    line_.arrive({crcRequest});
    line_.answer({ack, crcRequest});
    line_.answer({ack, crcRequest});
    // A C, not an ACK, answers the first empty header after 10.2 s, so a sender that stopped
    // listening at ten seconds would miss it.
    line_.answerAfter(10200, {crcRequest});
    line_.answer({ack});

    EXPECT_EQ(run({empty.path}), ymodemCompleted);

    ASSERT_EQ(line_.writes.size(), 4u);
    EXPECT_EQ(line_.writes[2], ymodemEndOfBatch());
    EXPECT_EQ(line_.writes[3], ymodemEndOfBatch());
    EXPECT_TRUE(shown("End of batch"));
    EXPECT_FALSE(endsWithCancel());
}

TEST_F(YmodemSenderTest, TransferEndsWithTheCancelSequence) {
    struct Case {
        const char* name;
        // A function and not a finished script, because the loop replaces the line and the source
        // before each case; what was queued earlier would be lost.
        std::function<void()> script;
        YmodemResult result;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no receiver at all", [] {}, ymodemFailed, "No answer from the receiver"},
        {"a receiver that never acknowledges a block",
         [this] {
             line_.arrive({crcRequest});
             line_.answer({ack, crcRequest});
         },
         ymodemFailed, "No answer from the receiver"},
        {"a receiver that keeps asking again",
         [this] {
             line_.arrive({crcRequest});
             line_.answer({ack, crcRequest});
             // Block 1 is refused ten times, which uses up the retries.
             for (int i = 0; i < 10; ++i) {
                 line_.answer({nak});
             }
         },
         ymodemFailed, "Too many retries"},
        {"the receiver cancels",
         [this] {
             line_.arrive({crcRequest});
             line_.answer({ack, crcRequest});
             line_.answer({ack});
             line_.answer({can, can, can});
         },
         ymodemFailed, "Cancelled by the receiver"},
        {"Escape at the keyboard",
         [this] {
             line_.arrive({crcRequest});
             line_.answer({ack, crcRequest});
             line_.answer({ack});
             onProgress_ = [this](const TransferProgress& progress) {
                 if (progress.blockNumber == 2) {
                     // Another key comes before the Escape, so the sender has to read past it to
                     // notice the abort.
                     keys_.pushExtended(0x3B);
                     keys_.push(27);
                     onProgress_ = nullptr;
                 }
             };
         },
         ymodemAborted, "Transfer aborted..."},
        {"the file cannot be read to its end",
         [this] {
             // Two blocks of 128 are read and acknowledged; the third would reach byte 384, past
             // the limit, so the transfer ends in the middle of the file.
             source_.readFailsAt = 300;
             line_.arrive({crcRequest});
             line_.answer({ack, crcRequest});
             line_.answer({ack});
             line_.answer({ack});
         },
         ymodemFailed, "Cannot read small.dat"},
        {"a receiver that says nothing but ACK",
         [this] {
             line_.arrive({crcRequest});
             line_.floodAfterWrites = 1;
             line_.floodByte = ack;
         },
         ymodemFailed, "No answer from the receiver"},
        {"the line fails",
         [this] {
             line_.arrive({crcRequest});
             line_.failWith = -9;
         },
         ymodemFailed, "Error -9 sending buffer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line_ = ScriptedLine(clock_);
        source_ = MemorySource{};
        messages_.clear();
        pauses_.clear();
        add(small);
        c.script();
        const int64_t start = clock_.current;

        EXPECT_EQ(run({small.path}), c.result);

        EXPECT_TRUE(shown(c.message)) << c.message;
        // Holds for each case, even when no receiver ever asks: however the transfer ends, the
        // file is closed once.
        EXPECT_EQ(source_.closes, 1);
        EXPECT_EQ(pauses_, std::vector<int32_t>{1000});
        // Once writing fails, the cancel sequence cannot reach the line, so it is not expected
        // there.
        if (line_.failWith == 0) {
            EXPECT_TRUE(endsWithCancel());
        }
        // Ten waits of ten seconds at the most, never a hang.
        EXPECT_LE(clock_.current - start, 11 * 10000);
    }
}

TEST_F(YmodemSenderTest, BusyLineIsWaitedForUntilItsDeadline) {
    add(empty);
    line_.arrive({crcRequest});
    line_.answer({ack, crcRequest});
    line_.answer({ack, crcRequest});
    line_.answer({ack});
    // The line refuses a few tries and then takes the bytes, which the transfer survives. The 1000
    // tries further down outlast the sender's deadline.
    line_.busyTries = 5;
    EXPECT_EQ(run({empty.path}), ymodemCompleted);

    line_ = ScriptedLine(clock_);
    messages_.clear();
    line_.arrive({crcRequest});
    line_.busyTries = 1000;
    EXPECT_EQ(run({empty.path}), ymodemFailed);
    EXPECT_TRUE(shown("Timeout error sending buffer"));
}

TEST_F(YmodemSenderTest, FileThatCannotBeSentStopsTheBatchBeforeItsHeader) {
    add(small);
    struct Case {
        const char* name;
        std::string path;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"missing", "gone.dat", "gone.dat: No such file or directory"},
        {"no name to send", "dir/", "Cannot send a file named dir/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line_ = ScriptedLine(clock_);
        messages_.clear();
        // The request and the answer to a header are scripted, so a header sent by mistake would
        // go through and show up in the written bytes.
        line_.arrive({crcRequest});
        line_.answer({ack, crcRequest});

        // The second file could be sent, yet the cancel sequence is all that may be written: a bad
        // file ends the batch and is not skipped.
        EXPECT_EQ(run({c.path, small.path}), ymodemFailed);

        EXPECT_TRUE(shown(c.message));
        EXPECT_EQ(line_.written, cancelSequence);
    }
}
