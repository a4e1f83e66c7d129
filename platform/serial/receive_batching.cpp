/*
 * Works out how long a reader pauses after a small read: setBaud derives a ceiling from the line
 * rate, and restAfterRead lowers it to the pace of the latest bytes.
 */
#include "platform/serial/receive_batching.h"

#include <algorithm>

void ReceiveBatching::setBaud(int32_t baud) {
    // Ten bits a byte on the line, start and stop bits included.
    const int64_t bytesPerSecond = std::max<int64_t>(baud / 10, 1);
    // At 1000000 baud smallRead bytes take 10 ms; at 9600 over a second, which the limit cuts.
    restMs_ = static_cast<int>(std::min<int64_t>(
        limitMilliseconds_, static_cast<int64_t>(smallRead) * 1000 / bytesPerSecond));
}

int ReceiveBatching::restAfterRead(std::size_t got, bool batching) {
    const auto now = std::chrono::steady_clock::now();
    int milliseconds = 0;
    if (batching && got > 0 && got < smallRead) {
        const auto sincePrevious =
            std::chrono::duration_cast<std::chrono::microseconds>(now - previousRead_).count();
        // 100 bytes after 2000 microseconds give 20480, so 20 ms before the ceiling applies.
        const int64_t forSmallRead =
            sincePrevious * static_cast<int64_t>(smallRead) / static_cast<int64_t>(got);
        milliseconds = static_cast<int>(std::min<int64_t>(restMs_, forSmallRead / 1000));
    }
    previousRead_ = now;
    return milliseconds;
}
