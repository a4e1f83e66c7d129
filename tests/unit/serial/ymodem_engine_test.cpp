#include "tests/unit/serial/ymodem_engine_fixture.h"

using namespace ymodem_bytes;

TEST_F(YmodemEngineTest, ReceivesAFileCutToItsAnnouncedLengthAndDated) {
    const Bytes data = countingBytes(1500);
    scriptBatch(line, {{"C:\\DATA\\RUN01.DAT", "1500 14544676445 100640 0 1 1500", data}});

    EXPECT_EQ(run(), ymodemCompleted);

    EXPECT_EQ(line.written, cleanReplies({2}));
    ASSERT_EQ(files.files.count("RUN01.DAT"), 1u);
    const MemoryFiles::File& file = files.files["RUN01.DAT"];
    EXPECT_EQ(file.content, data);
    EXPECT_TRUE(file.closed);
    EXPECT_EQ(file.modificationTime, 1704164645u);
    EXPECT_EQ(messages,
              (std::vector<std::string>{"Read 128 byte block 0", "Stripped name: RUN01.DAT",
                                        "Opening file RUN01.DAT", "Read 1024 byte block 1",
                                        "Read 1024 byte block 2", "End of file, cleaning up",
                                        "Read 128 byte block 0"}));
    EXPECT_EQ(pauses, std::vector<int32_t>{1000});

    // The window's last look at the file: all of it.
    auto last = std::find_if(progressSeen.rbegin(), progressSeen.rend(),
                             [](const SeenProgress& seen) { return seen.fileName.has_value(); });
    ASSERT_NE(last, progressSeen.rend());
    EXPECT_EQ(*last->fileName, "RUN01.DAT");
    EXPECT_EQ(last->bytesReceived, 1500);
    EXPECT_EQ(last->fileLength, 1500);
    EXPECT_FALSE(progressSeen.back().fileName.has_value()) << "a header phase shows no file";
}

TEST_F(YmodemEngineTest, BatchOfSeveralFilesInBothBlockSizes) {
    const std::vector<SentFile> batch = {
        {"a.bin", "300", countingBytes(300), 128},
        {"empty.txt", "0", {}, 1024},
        {"b.bin", "2048 14544676445", countingBytes(2048), 1024},
    };
    scriptBatch(line, batch);

    EXPECT_EQ(run(), ymodemCompleted);

    EXPECT_EQ(line.written, cleanReplies({3, 0, 2}));
    EXPECT_EQ(files.created, (std::vector<std::string>{"a.bin", "empty.txt", "b.bin"}));
    for (const SentFile& sent : batch) {
        SCOPED_TRACE(sent.name);
        EXPECT_EQ(files.files[sent.name].content, sent.data);
        EXPECT_TRUE(files.files[sent.name].closed);
    }
    EXPECT_FALSE(files.files["a.bin"].modificationTime.has_value());
    EXPECT_EQ(pauses, (std::vector<int32_t>{1000, 1000, 1000}));
}

TEST_F(YmodemEngineTest, BatchEndsAtOnceWithAnEmptyHeaderOrAnEot) {
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty header", ymodemEndOfBatch()},
        {"EOT in place of a header", {eot}},
    };
    for (const auto& [name, first] : cases) {
        SCOPED_TRACE(name);
        line.written.clear();
        progressSeen.clear();
        line.answer(first);

        EXPECT_EQ(run(), ymodemCompleted);

        EXPECT_EQ(line.written, (Bytes{crcRequest, ack}));
        EXPECT_TRUE(files.created.empty());
        EXPECT_TRUE(pauses.empty());
        ASSERT_FALSE(progressSeen.empty());
        for (const SeenProgress& seen : progressSeen) {
            EXPECT_FALSE(seen.fileName.has_value());
            EXPECT_EQ(seen.bytesReceived, 0);
        }
    }
}

TEST_F(YmodemEngineTest, LengthCutsOnlyWhenTheHeaderAnnouncesOne) {
    // Each case is the second file of a batch whose first file announced 100 bytes: a header
    // without a usable length must not inherit that length.
    const Bytes data = countingBytes(384); // three 128-byte blocks
    const std::vector<std::pair<std::string, size_t>> cases = {
        {"200", 200}, {"384 0", 384},         {"", 384},     {"0", 384},
        {"-5", 384},  {"99999999999 7", 384}, {"junk", 384}, {"   129", 129},
    };
    for (const auto& [fields, expectedSize] : cases) {
        SCOPED_TRACE("fields \"" + fields + "\"");
        files = MemoryFiles{};
        scriptBatch(line,
                    {{"first", "100", countingBytes(100), 128}, {"second", fields, data, 128}});

        EXPECT_EQ(run(), ymodemCompleted);

        EXPECT_EQ(files.files["first"].content.size(), 100u);
        EXPECT_EQ(files.files["second"].content,
                  Bytes(data.begin(), data.begin() + static_cast<ptrdiff_t>(expectedSize)));
    }
}

TEST_F(YmodemEngineTest, BlockNumbersWrapPast255) {
    const Bytes data = countingBytes(300 * 128);
    scriptBatch(line, {{"long.log", "", data, 128}});

    EXPECT_EQ(run(), ymodemCompleted);

    EXPECT_EQ(files.files["long.log"].content, data);
    EXPECT_TRUE(shown("Read 128 byte block 300"));
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Read 128 byte block 256"), 1);
}

TEST_F(YmodemEngineTest, RepeatedBlockIsAcknowledgedAndWrittenOnce) {
    const SentFile sent{"rep.dat", "1280", countingBytes(1280), 128};
    const std::vector<Bytes> blocks = dataBlocks(sent);
    line.answer(ymodemHeader(sent.name, sent.fields));
    line.answerSilence();
    for (size_t i = 0; i < blocks.size(); ++i) {
        line.answer(blocks[i]);
        if (i == 5) {
            line.answer(blocks[i]); // block 6 again: our ACK of it was lost
        }
    }
    line.answer({eot});
    line.answerSilence();
    line.answer(ymodemEndOfBatch());

    EXPECT_EQ(run(), ymodemCompleted);

    EXPECT_EQ(files.files["rep.dat"].content, sent.data);
    EXPECT_TRUE(shown("Duplicate block 7"));
    EXPECT_EQ(line.written, cleanReplies({11}));
}

TEST_F(YmodemEngineTest, SenderWithoutCrcGetsNakAndChecksumBlocksForTheRestOfTheBatch) {
    const SentFile first{"one.txt", "200", countingBytes(200), 128, Check::checksum};
    const SentFile second{"two.txt", "100", countingBytes(100), 128, Check::checksum};
    line.answer(ymodemHeader(first.name, first.fields));
    line.answerSilence();  // header ACK
    line.answerSilence(3); // C for block 1, three times: this sender does not know CRC
    for (const Bytes& block : dataBlocks(first)) {
        line.answer(block);
    }
    line.answer({eot});
    line.answerSilence();
    line.answer(ymodemHeader(second.name, second.fields)); // headers still come with a CRC
    line.answerSilence();
    line.answer(dataBlocks(second)[0]);
    line.answer({eot});
    line.answerSilence();
    line.answer(ymodemEndOfBatch());

    EXPECT_EQ(run(), ymodemCompleted);

    EXPECT_EQ(line.written, (Bytes{crcRequest, ack, crcRequest, crcRequest, crcRequest, nak, ack,
                                   ack, ack, crcRequest, ack, nak, ack, ack, crcRequest, ack}));
    EXPECT_EQ(files.files["one.txt"].content, first.data);
    EXPECT_EQ(files.files["two.txt"].content, second.data);
}

TEST_F(YmodemEngineTest, NoSenderEndsAfterTenWaitsOfFiveSecondsWithTheCancelSequence) {
    const TimeStamp start = clock.current;

    EXPECT_EQ(run(), ymodemFailed);

    ASSERT_EQ(line.writes.size(), 12u);
    for (size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(line.writes[i], Bytes{crcRequest}) << "write " << i;
    }
    EXPECT_EQ(line.writes.back(), cancelSequence);
    EXPECT_TRUE(clock.current - start == TimeStamp(5000, 0));
    EXPECT_GE(progressSeen.size(), 50u) << "the window is told at least once a second";
    EXPECT_EQ(pauses, std::vector<int32_t>{1000});
    EXPECT_TRUE(files.created.empty());
}

TEST_F(YmodemEngineTest, EscapeAbortsAndOtherKeysAreThrownAway) {
    const SentFile sent{"big.bin", "8192", countingBytes(8192), 1024};
    scriptBatch(line, {sent});
    // Typed keys, among them an extended key whose scan code is 27, which is no Escape.
    keys.push('a');
    keys.pushExtended(27);
    keys.push('q');
    bool escapePressed = false;
    onProgress = [&](const TransferProgress& progress) {
        if (progress.bytesReceived >= 3072 && !escapePressed) {
            escapePressed = true;
            keys.push(27);
            keys.push('z');
        }
    };

    EXPECT_EQ(run(), ymodemAborted);

    EXPECT_EQ(messages.back(), "Transfer aborted...");
    EXPECT_EQ(line.writes.back(), cancelSequence);
    EXPECT_EQ(keys.queued(), 1u) << "keys after the Escape stay for the terminal";
    const MemoryFiles::File& file = files.files["big.bin"];
    EXPECT_TRUE(file.closed) << "a partly received file stays, closed";
    EXPECT_EQ(file.content, Bytes(sent.data.begin(), sent.data.begin() + 3072));
    EXPECT_EQ(pauses, std::vector<int32_t>{1000});
}

TEST_F(YmodemEngineTest, LongNameIsKeptWholeAndMessagesAreCutTo85Characters) {
    const std::string name(200, 'n');
    scriptBatch(line, {{"dir/" + name, "10", countingBytes(10), 128}});

    EXPECT_EQ(run(), ymodemCompleted);

    EXPECT_EQ(files.created, std::vector<std::string>{name});
    for (const std::string& message : messages) {
        EXPECT_LE(message.size(), 85u) << message;
    }
    EXPECT_EQ(messages[1], ("Stripped name: " + name).substr(0, 85));
}
