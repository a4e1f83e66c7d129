/*
 * Feeds the receiving engine damaged blocks, silence, garbage, cancels, failing files and a
 * failing line, and checks how it recovers or gives up. Scripts pair one answer with each write of
 * the receiver, so a fault followed by the good block plays a sender that obeys a repeat request.
 * The fixture's objects last for a whole test, so tests with several cases renew the line, the
 * files or the messages between runs.
 */
#include "tests/unit/serial/ymodem_engine_fixture.h"

using namespace ymodem_bytes;

namespace {

const IncomingFile threeBlocks{"f.dat", "384", countingBytes(384), 128};

// Offsets count from the start byte: 0 is the start, 1 the number, 2 its complement, 3 to 130 the
// data of a 128-byte block, 131 and 132 the CRC. The block is taken by value, so the caller's good
// one is still there for the repeat.
Bytes corrupted(Bytes block, size_t index) {
    block[index] ^= 0x40;
    return block;
}

Bytes cut(const Bytes& block, size_t keep) {
    return Bytes(block.begin(), block.begin() + static_cast<ptrdiff_t>(keep));
}

// A sender of threeBlocks whose first delivery of block `faulty` is replaced by `fault`, and
// that sends the block properly when asked again.
void scriptWithFault(ScriptedLine& line, int faulty, const Bytes& fault) {
    const std::vector<Bytes> blocks = dataBlocks(threeBlocks);
    line.answer(ymodemHeader(threeBlocks.name, threeBlocks.fields));
    line.answerSilence();
    for (int number = 1; number <= 3; ++number) {
        // The fault is an extra answer ahead of the good block: it meets the request for the
        // block, and the good one meets the repeat request that follows.
        if (number == faulty) {
            line.answer(fault);
        }
        line.answer(blocks[number - 1]);
    }
    line.answer({eot});
    line.answerSilence();
    line.answer(ymodemEndOfBatch());
}

} // namespace

TEST_F(YmodemEngineTest, FaultyBlockIsAskedForAgainAndTheFileArrivesWhole) {
    const std::vector<Bytes> blocks = dataBlocks(threeBlocks);
    struct Case {
        const char* name;
        int faulty;
        Bytes fault;
        const char* message; // null: the fault shows no message of its own
        uint8_t request;
    };
    // Flipping 0x40 in the complement of 2 turns fd into bd, as the message shows; fff8 appears
    // there for a byte that did not come. A cut at 131 keeps all the data but neither CRC byte.
    // Block 1 is asked for again with C, block 2 with NAK.
    const std::vector<Case> cases = {
        {"bad CRC", 2, corrupted(blocks[1], 50), "Bad CRC on block number 2", nak},
        {"bad CRC on the first block asks with C", 1, corrupted(blocks[0], 131),
         "Bad CRC on block number 1", crcRequest},
        {"complement does not match", 2, corrupted(blocks[1], 2), "Bad block numbers 02 bd", nak},
        {"complement missing", 2, cut(blocks[1], 2), "Bad block numbers 02 fff8", nak},
        {"block number missing", 2, cut(blocks[1], 1), "Bad block numbers fff8 fff8", nak},
        {"data bytes lost", 2, cut(blocks[1], 70), nullptr, nak},
        {"check byte lost", 2, cut(blocks[1], 131), nullptr, nak},
        {"block from the future", 2, blocks[2], "Bad block number waiting for number 2", nak},
        {"noise before the start byte", 2, Bytes{0x55, 0xAA, 0x43, 0x7E}, nullptr, nak},
        {"a single CAN", 2, Bytes{can}, nullptr, nak},
        {"silence", 2, Bytes{}, nullptr, nak},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line_.written.clear();
        messages_.clear();
        files_ = MemoryFiles{};
        scriptWithFault(line_, c.faulty, c.fault);

        EXPECT_EQ(run(), ymodemCompleted);

        EXPECT_EQ(files_.files[threeBlocks.name].content, threeBlocks.data);
        // For faulty 2 the index below is 4: C, ACK, C, ACK, then the NAK, then the remaining
        // ACKs. For faulty 1 it is 3, straight after the C that asked for block 1.
        Bytes expected = cleanReplies({3});
        // The request goes in after the ACK of the block before the faulty one.
        expected.insert(expected.begin() + 2 + c.faulty, c.request);
        EXPECT_EQ(line_.written, expected);
        if (c.message) {
            EXPECT_TRUE(shown(c.message)) << c.message;
        }
        EXPECT_EQ(std::count_if(messages_.begin(), messages_.end(),
                                [](const std::string& m) { return m.starts_with("Bad"); }),
                  c.message ? 1 : 0);
    }
}

TEST_F(YmodemEngineTest, TenConsecutiveErrorsEndTheTransferAndAGoodBlockStartsTheCountAgain) {
    const std::vector<Bytes> blocks = dataBlocks(threeBlocks);
    struct Case {
        int badOnBlock2;
        int badOnBlock3;
        YmodemResult result;
    };
    // 9 and 9 make 18 errors in all yet succeed, because the good block 2 between them sets the
    // count back to 0; ten in a row fail.
    for (const Case& c : {Case{9, 9, ymodemCompleted}, Case{10, 0, ymodemFailed}}) {
        SCOPED_TRACE(testing::Message() << c.badOnBlock2 << " and " << c.badOnBlock3);
        line_ = ScriptedLine(clock_);
        files_ = MemoryFiles{};
        line_.answer(ymodemHeader(threeBlocks.name, threeBlocks.fields));
        line_.answerSilence();
        line_.answer(blocks[0]);
        for (int i = 0; i < c.badOnBlock2; ++i) {
            line_.answer(corrupted(blocks[1], 9));
        }
        line_.answer(blocks[1]);
        for (int i = 0; i < c.badOnBlock3; ++i) {
            line_.answer(corrupted(blocks[2], 9));
        }
        line_.answer(blocks[2]);
        line_.answer({eot});
        line_.answerSilence();
        line_.answer(ymodemEndOfBatch());

        EXPECT_EQ(run(), c.result);

        if (c.result == ymodemFailed) {
            EXPECT_EQ(messages_.back(), "Bad CRC on block number 2");
            EXPECT_EQ(line_.writes.back(), cancelSequence);
            // The tenth error still gets its NAK before the cancel sequence goes out. The good
            // block 2 scripted after it is not written, so the file stays at the 128 bytes of
            // block 1.
            EXPECT_EQ(std::count(line_.written.begin(), line_.written.end(), nak), 10);
            EXPECT_EQ(files_.files[threeBlocks.name].content.size(), 128u);
            EXPECT_TRUE(files_.files[threeBlocks.name].closed);
        } else {
            EXPECT_EQ(files_.files[threeBlocks.name].content, threeBlocks.data);
        }
    }
}

TEST_F(YmodemEngineTest, TwoCansFromTheSenderEndTheTransfer) {
    const std::vector<Bytes> blocks = dataBlocks(threeBlocks);
    line_.answer(ymodemHeader(threeBlocks.name, threeBlocks.fields));
    line_.answerSilence();
    line_.answer(blocks[0]);
    line_.answer(Bytes(8, can) + Bytes(8, bs));

    EXPECT_EQ(run(), ymodemFailed);

    EXPECT_EQ(line_.written, (Bytes{crcRequest, ack, crcRequest, ack, nak}) + cancelSequence);
    EXPECT_EQ(files_.files[threeBlocks.name].content.size(), 128u);
    // The sender sent 8 CAN and 8 BS; two CANs are enough to recognise the cancel, which leaves 16
    // - 2 = 14 bytes. A single CAN, as in the table of faults, only brings a repeat request.
    EXPECT_EQ(line_.discarded, 14u) << "what is left on the line is thrown away at the end";
}

TEST_F(YmodemEngineTest, FileErrorsEndTheTransferWithTheCancelSequence) {
    struct Case {
        const char* name;
        std::string refusedName;
        std::optional<size_t> writeFailsAfter;
        bool closeFails;
        std::vector<std::string> lastMessages;
        Bytes written;
    };
    // The replies show how far each case gets. A file that cannot be created ends the batch after
    // the header's ACK, before the second C. With a limit of 200, block 1 fits (128) but block 2
    // does not (256) and gets no ACK. A failing close comes after the ACKs of three blocks and the
    // EOT, and still makes the transfer fail.
    const std::vector<Case> cases = {
        {"file cannot be created",
         "f.dat",
         std::nullopt,
         false,
         {"Opening file f.dat", "Failed to open file"},
         Bytes{crcRequest, ack} + cancelSequence},
        {"writing fails",
         "",
         200,
         false,
         {"Read 128 byte block 2", "Failed to write file"},
         Bytes{crcRequest, ack, crcRequest, ack} + cancelSequence},
        {"the last bytes cannot be written at the close",
         "",
         std::nullopt,
         true,
         {"End of file, cleaning up", "Failed to write file"},
         Bytes{crcRequest, ack, crcRequest, ack, ack, ack, ack} + cancelSequence},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line_ = ScriptedLine(clock_);
        messages_.clear();
        files_ = MemoryFiles{};
        files_.refusedName = c.refusedName;
        files_.writeFailsAfter = c.writeFailsAfter;
        files_.closeFails = c.closeFails;
        scriptBatch(line_, {threeBlocks});

        EXPECT_EQ(run(), ymodemFailed);

        ASSERT_GE(messages_.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(messages_.end() - 2, messages_.end()), c.lastMessages);
        EXPECT_EQ(line_.written, c.written);
        if (c.refusedName.empty()) {
            EXPECT_TRUE(files_.files[threeBlocks.name].closed);
        }
    }
}

TEST_F(YmodemEngineTest, LineThatTakesNothingTimesOutShowingTheSecondsLeft) {
    line_.busyTries = 1000000;

    EXPECT_EQ(run(), ymodemFailed);

    EXPECT_EQ(messages_, sendTimeoutMessages());
    EXPECT_TRUE(line_.written.empty());
}

TEST_F(YmodemEngineTest, LineErrorEndsTheSendAtOnce) {
    line_.failWith = -9;

    EXPECT_EQ(run(), ymodemFailed);

    // Two failed sends and no more: the header is not asked for ten times over, as it is on a
    // silent line.
    EXPECT_EQ(messages_,
              (std::vector<std::string>{"Error -9 sending buffer", "Error -9 sending buffer"}));
}

TEST_F(YmodemEngineTest, EscapeWhileTheLineIsBusyAborts) {
    line_.busyTries = 1000000;
    onProgress_ = [&](const TransferProgress&) {
        // Time is measured from the fixture's start, so the key comes five seconds into the run,
        // while the line still refuses what is sent.
        if (clock_.current - startMs >= 5000) {
            keys_.push(27);
        }
    };

    EXPECT_EQ(run(), ymodemAborted);

    EXPECT_EQ(messages_.front(), "25 sec left to WriteChar");
    EXPECT_TRUE(shown("Transfer aborted..."));
    EXPECT_FALSE(shown("Timeout error sending buffer"));
}

TEST_F(YmodemEngineTest, ASenderThatFloodsGarbageIsCancelledByTheErrorLimit) {
    line_.floodAfterWrites = 1; // from the first C on
    const int64_t start = clock_.current;

    EXPECT_EQ(run(), ymodemFailed);

    EXPECT_EQ(line_.writes.back(), cancelSequence);
    // Each attempt at the header discards for as long as the header may take (5 s), then asks
    // again: the first C and one more for each of the ten failed attempts.
    EXPECT_EQ(line_.writes.size(), 12u);
    // Ten attempts of 5000 ms with 300 ms of slack each, 53000 ms in all. Discarding until the
    // line falls quiet would not end while the garbage lasts.
    EXPECT_LE(clock_.current - start, 10 * 5000 + 10 * 300);
    EXPECT_TRUE(files_.created.empty());
}

TEST_F(YmodemEngineTest, EscapeOnAQuietLineEndsTheTransferWellWithinASecond) {
    struct Case {
        const char* name;
        // A function and not a ready script, because each case gets a new line, which can be
        // filled only after it is made.
        std::function<void()> script;
    };
    const IncomingFile sent{"q.bin", "2048", countingBytes(2048), 1024};
    const Case cases[] = {
        {"waiting for the header", [] {}},
        {"waiting for the next block",
         [this, &sent] {
             line_.answer(ymodemHeader(sent.name, sent.fields));
             line_.answerSilence();
             line_.answer(dataBlocks(sent)[0]);
         }},
        {"in the middle of a block",
         [this, &sent] {
             line_.answer(ymodemHeader(sent.name, sent.fields));
             line_.answerSilence();
             line_.answer(cut(dataBlocks(sent)[0], 500));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line_ = ScriptedLine(clock_);
        keys_ = QueueKeyboard();
        messages_.clear();
        c.script();
        // The key decoder hands a lone Esc on only once it has waited for more of a sequence.
        constexpr int64_t loneEscapeMs = 30;
        // The clock runs on from case to case, so the moment is taken from its current reading.
        // 2350 ms lies between whole seconds: a look at the keyboard once a second would come at
        // 3000, 650 ms after the press, where 200 are allowed.
        const int64_t pressed = clock_.current + 2350;
        bool handedOn = false;
        onProgress_ = [&](const TransferProgress&) {
            if (!handedOn && clock_.current >= pressed + loneEscapeMs) {
                handedOn = true;
                keys_.push(27);
            }
        };

        EXPECT_EQ(run(), ymodemAborted);

        EXPECT_EQ(messages_.back(), "Transfer aborted...");
        EXPECT_LE(clock_.current - pressed, 200);
    }
}
