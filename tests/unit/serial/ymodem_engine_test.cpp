/*
 * Runs whole YMODEM batches through the receiving engine and checks the bytes it sends, the files
 * it makes, its messages and its timing. A test first queues the sender's answers on the scripted
 * line, in the order of the receiver's writes and with a silence wherever a write gets none, and
 * then calls run(). One answer too many or too few would shift the rest of the script against the
 * replies. Time is read from the fixture's clock, and pauses are only recorded.
 */
#include "tests/unit/serial/ymodem_engine_fixture.h"

using namespace ymodem_bytes;

// The header gives the length in decimal and the date in octal: 14544676445 is 1704164645, the
// expected modification time. 1500 bytes take two 1024-byte blocks, the second with 476 bytes of
// data, and the 548 that follow them must not reach the file.
TEST_F(YmodemEngineTest, ReceivesAFileCutToItsAnnouncedLengthAndDated) {
    const Bytes data = countingBytes(1500);
    scriptBatch(line_, {{"C:\\DATA\\RUN01.DAT", "1500 14544676445 100640 0 1 1500", data}});

    EXPECT_EQ(run(), ymodemCompleted);

    EXPECT_EQ(line_.written, cleanReplies({2}));
    ASSERT_EQ(files_.files.count("RUN01.DAT"), 1u);
    const MemoryFiles::File& file = files_.files["RUN01.DAT"];
    EXPECT_EQ(file.content, data);
    EXPECT_TRUE(file.closed);
    EXPECT_EQ(file.modificationTime, 1704164645u);
    EXPECT_EQ(messages_,
              (std::vector<std::string>{"Read 128 byte block 0", "Stripped name: RUN01.DAT",
                                        "Opening file RUN01.DAT", "Read 1024 byte block 1",
                                        "Read 1024 byte block 2", "End of file, cleaning up",
                                        "Read 128 byte block 0"}));
    EXPECT_EQ(pauses_, std::vector<int32_t>{1000});

    // The window's last look at the file: all of it.
    auto last = std::find_if(progressSeen_.rbegin(), progressSeen_.rend(),
                             [](const SeenProgress& seen) { return seen.fileName.has_value(); });
    ASSERT_NE(last, progressSeen_.rend());
    EXPECT_EQ(*last->fileName, "RUN01.DAT");
    EXPECT_EQ(last->bytesReceived, 1500);
    EXPECT_EQ(last->fileLength, 1500);
    EXPECT_FALSE(progressSeen_.back().fileName.has_value()) << "a header phase shows no file";
}

TEST_F(YmodemEngineTest, BatchOfSeveralFilesInBothBlockSizes) {
    const std::vector<IncomingFile> batch = {
        {"a.bin", "300", countingBytes(300), 128},
        {"empty.txt", "0", {}, 1024},
        {"b.bin", "2048 14544676445", countingBytes(2048), 1024},
    };
    scriptBatch(line_, batch);

    EXPECT_EQ(run(), ymodemCompleted);

    // 300 bytes make blocks of 128, 128 and 44, the empty file makes none, and 2048 bytes make two
    // of 1024. Without a block, the EOT answers the second C directly and gets the only ACK after
    // it.
    EXPECT_EQ(line_.written, cleanReplies({3, 0, 2}));
    EXPECT_EQ(files_.created, (std::vector<std::string>{"a.bin", "empty.txt", "b.bin"}));
    for (const IncomingFile& sent : batch) {
        SCOPED_TRACE(sent.name);
        EXPECT_EQ(files_.files[sent.name].content, sent.data);
        EXPECT_TRUE(files_.files[sent.name].closed);
    }
    EXPECT_FALSE(files_.files["a.bin"].modificationTime.has_value());
    EXPECT_EQ(pauses_, (std::vector<int32_t>{1000, 1000, 1000}));
}

// An EOT where a header is due ends the batch just as an empty header does: acknowledged,
// completed, with no file made and no pause.
TEST_F(YmodemEngineTest, BatchEndsAtOnceWithAnEmptyHeaderOrAnEot) {
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty header", ymodemEndOfBatch()},
        {"EOT in place of a header", {eot}},
    };
    for (const auto& [name, first] : cases) {
        SCOPED_TRACE(name);
        line_.written.clear();
        progressSeen_.clear();
        line_.answer(first);

        EXPECT_EQ(run(), ymodemCompleted);

        EXPECT_EQ(line_.written, (Bytes{crcRequest, ack}));
        EXPECT_TRUE(files_.created.empty());
        EXPECT_TRUE(pauses_.empty());
        ASSERT_FALSE(progressSeen_.empty());
        for (const SeenProgress& seen : progressSeen_) {
            EXPECT_FALSE(seen.fileName.has_value());
            EXPECT_EQ(seen.bytesReceived, 0);
        }
    }
}

TEST_F(YmodemEngineTest, LengthCutsOnlyWhenTheHeaderAnnouncesOne) {
    // Each case is the second file of a batch whose first file announced 100 bytes: a header
    // without a usable length must not inherit that length.
    const Bytes data = countingBytes(384); // three 128-byte blocks
    // 384 bytes fill three blocks exactly, so a result of 384 means that nothing was cut. 200
    // keeps 128 + 72, and 129 keeps one byte of the second block, its leading spaces skipped. A
    // length of 0, a negative one or a word cuts nothing, and 99999999999 is merely more than
    // arrives.
    const std::vector<std::pair<std::string, size_t>> cases = {
        {"200", 200}, {"384 0", 384},         {"", 384},     {"0", 384},
        {"-5", 384},  {"99999999999 7", 384}, {"junk", 384}, {"   129", 129},
    };
    for (const auto& [fields, expectedSize] : cases) {
        SCOPED_TRACE("fields \"" + fields + "\"");
        files_ = MemoryFiles{};
        scriptBatch(line_,
                    {{"first", "100", countingBytes(100), 128}, {"second", fields, data, 128}});

        EXPECT_EQ(run(), ymodemCompleted);

        EXPECT_EQ(files_.files["first"].content.size(), 100u);
        EXPECT_EQ(files_.files["second"].content,
                  Bytes(data.begin(), data.begin() + static_cast<ptrdiff_t>(expectedSize)));
    }
}

TEST_F(YmodemEngineTest, LengthOfAnySizeIsShownWhole) {
    // 5 GiB announced: the window is told the length as announced, not cut to 32 bits.
    scriptBatch(line_, {{"huge.bin", "5368709120", countingBytes(2048)}});

    EXPECT_EQ(run(), ymodemCompleted);

    EXPECT_EQ(files_.files["huge.bin"].content, countingBytes(2048));
    auto last = std::find_if(progressSeen_.rbegin(), progressSeen_.rend(),
                             [](const SeenProgress& seen) { return seen.fileName.has_value(); });
    ASSERT_NE(last, progressSeen_.rend());
    // 5368709120 is 5 * 2^30; its low 32 bits alone would show 1073741824. The sender stops after
    // 2048 bytes, and falling short of the announced length is no failure.
    EXPECT_EQ(last->fileLength, 5368709120);
    EXPECT_EQ(last->bytesReceived, 2048);
}

// The number in a block is one byte, so block 256 travels as 0 and block 300 as 44 (300 - 256).
// The engine has to count beyond the byte to name these blocks in its messages.
TEST_F(YmodemEngineTest, BlockNumbersWrapPast255) {
    const Bytes data = countingBytes(300 * 128);
    scriptBatch(line_, {{"long.log", "", data, 128}});

    EXPECT_EQ(run(), ymodemCompleted);

    EXPECT_EQ(files_.files["long.log"].content, data);
    EXPECT_TRUE(shown("Read 128 byte block 300"));
    EXPECT_EQ(std::count(messages_.begin(), messages_.end(), "Read 128 byte block 256"), 1);
}

TEST_F(YmodemEngineTest, RepeatedBlockIsAcknowledgedAndWrittenOnce) {
    const IncomingFile sent{"rep.dat", "1280", countingBytes(1280), 128};
    const std::vector<Bytes> blocks = dataBlocks(sent);
    line_.answer(ymodemHeader(sent.name, sent.fields));
    line_.answerSilence();
    for (size_t i = 0; i < blocks.size(); ++i) {
        line_.answer(blocks[i]);
        if (i == 5) {
            line_.answer(blocks[i]); // block 6 again: our ACK of it was lost
        }
    }
    line_.answer({eot});
    line_.answerSilence();
    line_.answer(ymodemEndOfBatch());

    EXPECT_EQ(run(), ymodemCompleted);

    EXPECT_EQ(files_.files["rep.dat"].content, sent.data);
    // The message names the block being waited for, 7, not the one that came twice, 6.
    EXPECT_TRUE(shown("Duplicate block 7"));
    // Ten blocks make ten ACKs and the repeated one gets an eleventh: without it the sender would
    // not know that block 6 has arrived.
    EXPECT_EQ(line_.written, cleanReplies({11}));
}

TEST_F(YmodemEngineTest, SenderWithoutCrcGetsNakAndChecksumBlocksForTheRestOfTheBatch) {
    const IncomingFile first{"one.txt", "200", countingBytes(200), 128, Check::checksum};
    const IncomingFile second{"two.txt", "100", countingBytes(100), 128, Check::checksum};
    line_.answer(ymodemHeader(first.name, first.fields));
    line_.answerSilence();  // header ACK
    line_.answerSilence(3); // C for block 1, three times: this sender does not know CRC
    for (const Bytes& block : dataBlocks(first)) {
        line_.answer(block);
    }
    line_.answer({eot});
    line_.answerSilence();
    line_.answer(ymodemHeader(second.name, second.fields)); // headers still come with a CRC
    line_.answerSilence();
    line_.answer(dataBlocks(second)[0]);
    line_.answer({eot});
    line_.answerSilence();
    line_.answer(ymodemEndOfBatch());

    EXPECT_EQ(run(), ymodemCompleted);

    // After three unanswered Cs the receiver turns to NAK, which asks for checksum blocks. The
    // first file then takes three ACKs, for two blocks and the EOT. The second header is asked for
    // with C again, but its block with NAK at once.
    EXPECT_EQ(line_.written, (Bytes{crcRequest, ack, crcRequest, crcRequest, crcRequest, nak, ack,
                                    ack, ack, crcRequest, ack, nak, ack, ack, crcRequest, ack}));
    EXPECT_EQ(files_.files["one.txt"].content, first.data);
    EXPECT_EQ(files_.files["two.txt"].content, second.data);
}

TEST_F(YmodemEngineTest, NoSenderEndsAfterTenWaitsOfFiveSecondsWithTheCancelSequence) {
    const int64_t start = clock_.current;

    EXPECT_EQ(run(), ymodemFailed);

    // One C at the start and one after each of the ten failed waits make eleven, and the cancel
    // sequence is the twelfth write. The eleventh C is not waited on, so the clock moves by 10 *
    // 5000 ms.
    ASSERT_EQ(line_.writes.size(), 12u);
    for (size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(line_.writes[i], Bytes{crcRequest}) << "write " << i;
    }
    EXPECT_EQ(line_.writes.back(), cancelSequence);
    EXPECT_EQ(clock_.current - start, 50000);
    EXPECT_GE(progressSeen_.size(), 50u) << "the window is told at least once a second";
    EXPECT_EQ(pauses_, std::vector<int32_t>{1000});
    EXPECT_TRUE(files_.created.empty());
}

TEST_F(YmodemEngineTest, EscapeAbortsAndOtherKeysAreThrownAway) {
    const IncomingFile sent{"big.bin", "8192", countingBytes(8192), 1024};
    scriptBatch(line_, {sent});
    // Typed keys, among them an extended key whose scan code is 27, which is no Escape.
    keys_.push('a');
    keys_.pushExtended(27);
    keys_.push('q');
    // Progress may be reported more than once from 3072 bytes on; without this flag each report
    // would queue another Escape and 'z' and spoil the count of keys left over.
    bool escapePressed = false;
    onProgress_ = [&](const TransferProgress& progress) {
        if (progress.bytesReceived >= 3072 && !escapePressed) {
            escapePressed = true;
            keys_.push(27);
            keys_.push('z');
        }
    };

    EXPECT_EQ(run(), ymodemAborted);

    EXPECT_EQ(messages_.back(), "Transfer aborted...");
    EXPECT_EQ(line_.writes.back(), cancelSequence);
    EXPECT_EQ(keys_.queued(), 1u) << "keys after the Escape stay for the terminal";
    const MemoryFiles::File& file = files_.files["big.bin"];
    EXPECT_TRUE(file.closed) << "a partly received file stays, closed";
    EXPECT_EQ(file.content, Bytes(sent.data.begin(), sent.data.begin() + 3072));
    EXPECT_EQ(pauses_, std::vector<int32_t>{1000});
}

TEST_F(YmodemEngineTest, LongNameIsKeptWholeAndMessagesAreCutTo85Characters) {
    const std::string name(200, 'n');
    scriptBatch(line_, {{"dir/" + name, "10", countingBytes(10), 128}});

    EXPECT_EQ(run(), ymodemCompleted);

    EXPECT_EQ(files_.created, std::vector<std::string>{name});
    for (const std::string& message : messages_) {
        EXPECT_LE(message.size(), 85u) << message;
    }
    // "Stripped name: " takes 15 characters, so 70 of the 200 letters fit. Only the message is
    // cut: the file is created under the whole name, without its directory.
    EXPECT_EQ(messages_[1], ("Stripped name: " + name).substr(0, 85));
}
