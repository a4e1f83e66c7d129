#pragma once

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "platform/terminal/queue_keyboard.h"
#include "serial/ymodem_engine.h"
#include "tests/unit/serial/ymodem_test_support.h"

// A file as a well-behaved sender sends it.
struct IncomingFile {
    std::string name;
    std::string fields;
    Bytes data;
    size_t blockSize = 1024;
    Check check = Check::crc;
};

// Data blocks of a file, numbered from 1 (modulo 256).
inline std::vector<Bytes> dataBlocks(const IncomingFile& file) {
    std::vector<Bytes> blocks;
    for (size_t offset = 0, number = 1; offset < file.data.size();
         offset += file.blockSize, ++number) {
        size_t end = std::min(offset + file.blockSize, file.data.size());
        Bytes part(file.data.begin() + static_cast<ptrdiff_t>(offset),
                   file.data.begin() + static_cast<ptrdiff_t>(end));
        blocks.push_back(
            ymodemBlock(static_cast<uint8_t>(number), part, file.blockSize, file.check));
    }
    return blocks;
}

// The answers of a sender to the receiver's C, ACK, C, ACK ... for one file.
inline void scriptFile(ScriptedLine& line, const IncomingFile& file) {
    line.answer(ymodemHeader(file.name, file.fields)); // to C
    line.answerSilence();                              // to the header's ACK
    for (const Bytes& block : dataBlocks(file)) {      // to C, then to each ACK
        line.answer(block);
    }
    line.answer({ymodem_bytes::eot});
    line.answerSilence(); // to the EOT's ACK
}

inline void scriptBatch(ScriptedLine& line, const std::vector<IncomingFile>& files) {
    for (const IncomingFile& file : files) {
        scriptFile(line, file);
    }
    line.answer(ymodemEndOfBatch());
}

// What the receiver sends for a batch that goes without a fault: per file C, ACK, C, an ACK per
// block and one for the EOT; then C and ACK for the empty header.
inline Bytes cleanReplies(const std::vector<size_t>& blocksPerFile) {
    using namespace ymodem_bytes;
    Bytes replies;
    for (size_t blocks : blocksPerFile) {
        replies = replies + Bytes{crcRequest, ack, crcRequest} + Bytes(blocks + 1, ack);
    }
    return replies + Bytes{crcRequest, ack};
}

inline const Bytes cancelSequence = Bytes(10, ymodem_bytes::can) + Bytes(10, ymodem_bytes::bs);

struct SeenProgress {
    std::optional<std::string> fileName;
    int64_t blockNumber;
    int64_t bytesReceived;
    int64_t fileLength;
};

class YmodemEngineTest : public ::testing::Test {
protected:
    YmodemResult run() {
        YmodemEngine engine({
            .line = line_,
            .clock = clock_,
            .keyboard = keys_,
            .files = files_,
            .pause = [this](int32_t milliseconds) { pauses_.push_back(milliseconds); },
            .status = [this](const char* text) { messages_.emplace_back(text); },
            .progress =
                [this](const TransferProgress& progress) {
                    progressSeen_.push_back(
                        {progress.fileName ? std::optional<std::string>(progress.fileName)
                                           : std::nullopt,
                         progress.blockNumber, progress.bytesReceived, progress.fileLength});
                    if (onProgress_) {
                        onProgress_(progress);
                    }
                },
        });
        return engine.receiveBatch();
    }

    bool shown(const std::string& message) const {
        return std::find(messages_.begin(), messages_.end(), message) != messages_.end();
    }

    // Not at 0, so that nothing can take the clock's reading for a length of time.
    static constexpr int64_t startMs = 7400000;
    FakeMonotonicClock clock_{startMs};
    ScriptedLine line_{clock_};
    QueueKeyboard keys_;
    MemoryFiles files_;
    std::vector<std::string> messages_;
    std::vector<SeenProgress> progressSeen_;
    std::vector<int32_t> pauses_;
    std::function<void(const TransferProgress&)> onProgress_;
};
