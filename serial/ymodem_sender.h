#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/terminal/keyboard.h"
#include "serial/transfer_progress.h"
#include "serial/ymodem_engine.h"
#include "serial/ymodem_file_source.h"
#include "serial/ymodem_line.h"
#include "util/monotonic_clock.h"

// Everything the sender talks to: the receive engine's line, clock, keyboard, pause and
// callbacks, and a file source in place of the sink.
struct YmodemSendConnections {
    YmodemLine& line;
    // For the waits for the receiver and the deadlines of writing.
    MonotonicClock& clock;
    // Checked for Escape at every abort check; other keys are thrown away.
    Keyboard& keyboard;
    YmodemFileSource& files;
    // One second after the cancel sequence.
    std::function<void(int32_t milliseconds)> pause;
    TransferStatusCallback status;
    // fileName is the name being sent, from its header on; bytesReceived counts the bytes the
    // receiver has acknowledged.
    TransferProgressCallback progress;
};

// The sending side of a YMODEM batch. For each file: the receiver's C (or NAK: the 8-bit
// checksum and 128-byte blocks), block 0 with name, length and modification time, then the
// data in 1024-byte blocks (128-byte ones for a small rest) and EOT; the batch ends with an
// empty block 0. Every block is sent again on NAK or silence, up to ten times in a row; CAN CAN
// from the receiver and Escape at the keyboard end it with the cancel sequence.
class YmodemSender {
public:
    explicit YmodemSender(YmodemSendConnections connections) : io_(std::move(connections)) {}

    YmodemResult sendBatch(const std::vector<std::string>& paths);

    // Tries in a row at one block, or waits for one request, before the transfer ends.
    static constexpr int retryLimit = 10;
    // How long an answer may take: as long as a receiver waits for a block.
    static constexpr int32_t answerMs = 10000;
    // How long the empty header that ends the batch waits for its ACK before silence is taken
    // as the receiver's end. A receiver that lost the header asks for it again after its own
    // wait of answerMs (lrzsz's rb empties its input just after asking, so on a busy machine an
    // answer that comes at once can be thrown away): the wait outlasts that, with room for the
    // request to come back.
    static constexpr int32_t endOfBatchAnswerMs = answerMs + 5000;
    // How long a block may wait for room on the line.
    static constexpr int32_t writeSeconds = 30;

private:
    enum class Flow { goOn, failed, aborted };
    // What the receiver answered.
    enum class Answer { ack, request, silence, cancelled, aborted };

    Flow sendFile(const std::string& path);
    Flow sendData();
    Flow sendEndOfFile();
    Flow sendEndOfBatch();
    Flow awaitRequest();
    Flow sendBlock(uint8_t start, const uint8_t* data, int16_t size, bool header = false,
                   int32_t lastAnswerMs = 0);
    Flow sendUntilAcknowledged(const uint8_t* data, int16_t count, const char* what,
                               int32_t lastAnswerMs = 0);
    Flow countFailure(Answer answer, const char* what);
    // The next answer within waitMs. Without acknowledgements an ACK is no answer: while a
    // request is awaited, an ACK can only be a repeat of one already taken.
    Answer awaitAnswer(int32_t waitMs, bool acknowledgements = true);
    // Takes in what the receiver sent before a block goes out for the first time: an ACK there
    // repeats one already taken, a request asks again for what was answered already, so neither
    // may count for the block. cancelled when a CAN CAN was among it. (Before a repetition the
    // answers stand: a late ACK of the block is its ACK.)
    Answer passOverEarlierAnswers();
    Flow write(const uint8_t* data, int16_t count, int32_t seconds);
    void endWithCancel();
    bool abortRequested();
    void show(const char* format, ...) __attribute__((format(printf, 2, 3)));

    YmodemSendConnections io_;
    std::vector<uint8_t> block_;
    std::string fileName_;
    int64_t fileLength_ = 0;
    int64_t bytesAcknowledged_ = 0;
    int64_t blockNumber_ = 0;
    bool crcMode_ = true;
    bool fileOpen_ = false;
    int consecutiveErrors_ = 0;
    int lastAnswer_ = -1;
};
