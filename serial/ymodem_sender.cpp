// The sender's batch: for each file its header, its data and its EOT, then the empty header.

#include "serial/ymodem_sender.h"

#include <algorithm>
#include <cstdio>

#include "serial/ymodem_check.h"
#include "serial/ymodem_protocol.h"
#include "serial/ymodem_send_header.h"

namespace {

// Below this rest of a file 128-byte blocks cost fewer bytes on the line than one 1024-byte
// block with its padding.
constexpr int64_t longBlockRest = 7 * ymodemShortBlock;
constexpr uint8_t padding = 0x1A;

} // namespace

YmodemResult YmodemSender::sendBatch(const std::vector<std::string>& paths) {
    Flow flow = Flow::goOn;
    for (const std::string& path : paths) {
        flow = sendFile(path);
        if (flow != Flow::goOn) {
            break;
        }
    }
    if (flow == Flow::goOn) {
        flow = sendEndOfBatch();
    }
    if (flow != Flow::goOn) {
        endWithCancel();
        return flow == Flow::aborted ? ymodemAborted : ymodemFailed;
    }
    return ymodemCompleted;
}

YmodemSender::Flow YmodemSender::sendFile(const std::string& path) {
    fileName_ = sentFileName(path);
    if (fileName_.empty()) {
        show("Cannot send a file named %s", path.c_str());
        return Flow::failed;
    }
    uint32_t modificationTime = 0;
    std::string problem;
    if (!io_.files.open(path, fileLength_, modificationTime, problem)) {
        show("%s", problem.c_str());
        return Flow::failed;
    }
    fileOpen_ = true;
    bytesAcknowledged_ = 0;
    blockNumber_ = 0;
    show("Sending %s", fileName_.c_str());
    if (Flow flow = awaitRequest(); flow != Flow::goOn) {
        return flow;
    }
    const std::vector<uint8_t> header = headerPayload(fileName_, fileLength_, modificationTime);
    const auto size = static_cast<int16_t>(header.size());
    if (Flow flow =
            sendBlock(size == ymodemShortBlock ? ymodemSoh : ymodemStx, header.data(), size, true);
        flow != Flow::goOn) {
        return flow;
    }
    Flow flow = awaitRequest();
    if (flow == Flow::goOn) {
        flow = sendData();
    }
    if (flow == Flow::goOn) {
        flow = sendEndOfFile();
    }
    fileOpen_ = false;
    io_.files.close();
    return flow;
}

YmodemSender::Flow YmodemSender::sendData() {
    uint8_t data[ymodemLongBlock];
    blockNumber_ = 1;
    while (bytesAcknowledged_ < fileLength_) {
        const int64_t rest = fileLength_ - bytesAcknowledged_;
        // A receiver that asked with NAK may know nothing but 128-byte checksum blocks.
        const int16_t size = crcMode_ && rest > longBlockRest ? ymodemLongBlock : ymodemShortBlock;
        const auto wanted = static_cast<size_t>(std::min<int64_t>(rest, size));
        size_t have = 0;
        while (have < wanted) {
            const int64_t got = io_.files.read(data + have, wanted - have);
            if (got <= 0) {
                show("Cannot read %s", fileName_.c_str());
                return Flow::failed;
            }
            have += static_cast<size_t>(got);
        }
        std::fill(data + have, data + size, padding);
        if (Flow flow = sendBlock(size == ymodemShortBlock ? ymodemSoh : ymodemStx, data, size);
            flow != Flow::goOn) {
            return flow;
        }
        bytesAcknowledged_ += static_cast<int64_t>(wanted);
        show("Sent %d byte block %ld", size, static_cast<long>(blockNumber_));
        ++blockNumber_;
    }
    return Flow::goOn;
}

YmodemSender::Flow YmodemSender::sendEndOfFile() {
    const uint8_t eot = ymodemEot;
    if (Flow flow = sendUntilAcknowledged(&eot, 1, "end of file"); flow != Flow::goOn) {
        return flow;
    }
    show("End of file %s", fileName_.c_str());
    return Flow::goOn;
}

YmodemSender::Flow YmodemSender::sendEndOfBatch() {
    blockNumber_ = 0;
    if (Flow flow = awaitRequest(); flow != Flow::goOn) {
        return flow;
    }
    const uint8_t empty[ymodemShortBlock] = {};
    if (Flow flow = sendBlock(ymodemSoh, empty, ymodemShortBlock, true, endOfBatchAnswerMs);
        flow != Flow::goOn) {
        return flow;
    }
    show("End of batch");
    return Flow::goOn;
}

// The receiver's C or NAK, which asks for the next header or for the first data block and
// chooses the check for what follows.
YmodemSender::Flow YmodemSender::awaitRequest() {
    consecutiveErrors_ = 0;
    for (;;) {
        const Answer answer = awaitAnswer(answerMs, false);
        if (answer == Answer::request) {
            crcMode_ = lastAnswer_ == ymodemCrcRequest;
            // A receiver that started first has asked every few seconds: only the last request
            // is answered, or the repeats would be taken for NAKs of the block.
            io_.line.discardInput();
            return Flow::goOn;
        }
        if (Flow flow = countFailure(answer, "the request"); flow != Flow::goOn) {
            return flow;
        }
    }
}

YmodemSender::Flow YmodemSender::sendBlock(uint8_t start, const uint8_t* data, int16_t size,
                                           bool header, int32_t lastAnswerMs) {
    const auto number = static_cast<uint8_t>(header ? 0 : blockNumber_ & 0xFF);
    block_.assign({start, number, static_cast<uint8_t>(255 - number)});
    block_.insert(block_.end(), data, data + size);
    if (crcMode_) {
        const uint16_t crc = ymodemCrc16(data, static_cast<size_t>(size));
        block_.push_back(static_cast<uint8_t>(crc >> 8));
        block_.push_back(static_cast<uint8_t>(crc & 0xFF));
    } else {
        block_.push_back(ymodemChecksum(data, static_cast<size_t>(size)));
    }
    char what[32];
    std::snprintf(what, sizeof what, "block number %ld",
                  static_cast<long>(header ? 0 : blockNumber_));
    return sendUntilAcknowledged(block_.data(), static_cast<int16_t>(block_.size()), what,
                                 lastAnswerMs);
}

// With lastAnswerMs the block is the batch's last word: a receiver may end without its answer
// reaching us, so silence that long is taken as its end, not as a fault.
YmodemSender::Flow YmodemSender::sendUntilAcknowledged(const uint8_t* data, int16_t count,
                                                       const char* what, int32_t lastAnswerMs) {
    consecutiveErrors_ = 0;
    if (passOverEarlierAnswers() == Answer::cancelled) {
        return countFailure(Answer::cancelled, what);
    }
    for (;;) {
        if (abortRequested()) {
            return Flow::aborted;
        }
        if (Flow flow = write(data, count, writeSeconds); flow != Flow::goOn) {
            return flow;
        }
        const Answer answer = awaitAnswer(lastAnswerMs > 0 ? lastAnswerMs : answerMs);
        if (answer == Answer::ack || (answer == Answer::silence && lastAnswerMs > 0)) {
            return Flow::goOn;
        }
        if (Flow flow = countFailure(answer, what); flow != Flow::goOn) {
            return flow;
        }
    }
}

YmodemSender::Flow YmodemSender::countFailure(Answer answer, const char* what) {
    switch (answer) {
    case Answer::aborted:
        return Flow::aborted;
    case Answer::cancelled:
        show("Cancelled by the receiver");
        return Flow::failed;
    case Answer::silence:
        show("No answer to %s", what);
        break;
    case Answer::request:
        show("NAK on %s", what);
        break;
    case Answer::ack:
        show("Unexpected ACK waiting for %s", what);
        break;
    }
    if (++consecutiveErrors_ >= retryLimit) {
        show(answer == Answer::silence ? "No answer from the receiver" : "Too many retries");
        return Flow::failed;
    }
    return Flow::goOn;
}
