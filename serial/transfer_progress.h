#pragma once

#include <cstdint>
#include <functional>

// The state of a YMODEM receive, handed to the progress callback at every abort check: at least
// once a second while the receive waits, and once per block.
struct TransferProgress {
    // The file being received, directory part removed; null until the first header has arrived
    // and during every header phase. Valid only during the callback.
    const char* fileName = nullptr;
    // The number of the block awaited.
    int32_t blockNumber = 0;
    // Bytes written to the file so far.
    int32_t bytesReceived = 0;
    // The length the header announced; 0 when it announced none (the length is then unknown).
    int32_t fileLength = 0;
};

// Called with each message of the receive (at most 85 characters) as it arises.
using TransferStatusCallback = std::function<void(const char* text)>;
using TransferProgressCallback = std::function<void(const TransferProgress& progress)>;
