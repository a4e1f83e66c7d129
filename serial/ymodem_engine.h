#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/terminal/keyboard.h"
#include "serial/transfer_progress.h"
#include "serial/ymodem_line.h"
#include "util/monotonic_clock.h"

// How a batch ended. The terminal does not look at it; tests and tools do.
enum YmodemResult : int16_t {
    ymodemCompleted = 0, // an empty header or an EOT in place of a header
    ymodemFailed = -1,   // an error: the sender was sent the cancel sequence
    ymodemAborted = -2,  // Escape at the keyboard: the sender was sent the cancel sequence
};

// Everything the engine talks to.
struct YmodemConnections {
    YmodemLine& line;
    // For the deadlines of sending (30 s for a control byte, 60 s for the cancel sequence): a
    // clock that setting the date and time does not move.
    MonotonicClock& clock;
    // Checked for Escape at every abort check; other keys are thrown away.
    Keyboard& keyboard;
    YmodemFileSink& files;
    // One second between files and after the cancel sequence.
    std::function<void(int32_t milliseconds)> pause;
    TransferStatusCallback status;
    TransferProgressCallback progress;
};

// The receiving side of a YMODEM batch: header block, data blocks, EOT, for each file, until an
// empty header. Blocks of 128 or 1024 bytes, CRC-16 or (when the sender does not answer C for the
// first data block) the 8-bit checksum, for good.
class YmodemEngine {
public:
    explicit YmodemEngine(YmodemConnections connections) : io_(std::move(connections)) {}

    YmodemResult receiveBatch();

private:
    // How far a step got: on, or the transfer ends.
    enum class Flow { goOn, failed, aborted };
    // The outcome of receiving one block.
    enum class Block { data, endOfFile, failed, aborted };
    // The outcome of one try at a block.
    enum class Attempt { data, endOfFile, retry, failed, aborted };

    Flow headerPhase(bool& batchDone);
    Flow dataPhase();
    Flow writeBlockData();
    void endWithCancel();

    Block receiveBlock();
    Attempt attemptBlock();
    Attempt failedAttempt();
    Attempt badBlock(bool discard);
    bool checkMatches(const uint8_t* check) const;
    Flow discardUntilQuiet();
    // How long the start byte of the block awaited may take.
    int32_t blockWaitMs() const;
    // The next byte within timeoutMs, checking for an abort at short intervals meanwhile;
    // -1 when none came, with abortSeen_ set when Escape was the reason.
    int waitForByte(int32_t timeoutMs);
    int nextByte();
    bool readExactly(uint8_t* destination, int32_t count);

    uint8_t requestCharacter() const;
    Flow sendRequest() { return sendControl(requestCharacter()); }
    Flow sendControl(uint8_t byte);
    Flow sendCancel();
    Flow sendWithDeadline(const uint8_t* data, int16_t count, int32_t seconds,
                          const char* secondsLeftFormat);
    bool abortRequested();
    void show(const char* format, ...) __attribute__((format(printf, 2, 3)));

    YmodemConnections io_;
    std::unique_ptr<uint8_t[]> buffer_;
    int16_t blockLength_ = 0;
    int64_t blockAwaited_ = 0;
    int64_t bytesReceived_ = 0;
    int64_t announcedLength_ = 0;
    std::optional<uint32_t> modificationTime_;
    bool crcMode_ = true;
    int consecutiveErrors_ = 0;
    int lastStartByte_ = -1;
    // The name the file is created under (directory part removed).
    std::string fileName_;
    bool inDataPhase_ = false;
    bool fileOpen_ = false;
    bool abortSeen_ = false;
};
