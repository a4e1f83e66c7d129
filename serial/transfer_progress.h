#pragma once

#include <cstdarg>
#include <cstdint>
#include <functional>

class Keyboard;

// The state of a YMODEM receive, handed to the progress callback at every abort check: at least
// once a second while the receive waits, and once per block.
struct TransferProgress {
    // The file being received, directory part removed; null until the first header has arrived
    // and during every header phase. Valid only during the callback.
    const char* fileName = nullptr;
    // The number of the block awaited.
    int64_t blockNumber = 0;
    // Bytes written to the file so far.
    int64_t bytesReceived = 0;
    // The length the header announced; 0 when it announced none (the length is then unknown).
    int64_t fileLength = 0;
};

// The longest message a transfer shows.
constexpr int transferStatusLength = 85;

// Called with each message of the transfer (at most transferStatusLength characters) as it arises.
using TransferStatusCallback = std::function<void(const char* text)>;
using TransferProgressCallback = std::function<void(const TransferProgress& progress)>;

// What both directions do at every abort check: reads the waiting keys until one is Esc (true) or
// none is left; an extended key's scan code is thrown away with it.
bool escapeTyped(Keyboard& keyboard);

// Formats a message, cut to transferStatusLength characters, and hands it to status when set.
void reportTransferStatus(const TransferStatusCallback& status, const char* format,
                          va_list arguments);
