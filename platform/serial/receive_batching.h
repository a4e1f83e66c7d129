#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

// How long a port's bytes are left in the device after a read while the program takes its bytes
// in batches (SerialService::batchReceives). The rest comes after a read smaller than smallRead,
// for at most the port's limit and never longer than the line takes to bring smallRead bytes, at
// its baud rate and at the rate the last bytes came: far below what a device holds (4 KB in the
// line discipline before a USB adapter stops taking from its chip). A larger read, or a line
// that brings bytes faster than its baud rate says (a pseudo-terminal), ends the rest at once.
class ReceiveBatching {
public:
    // A thread that rests on the program's behalf (a network port's) rests less than the 20 ms
    // of quiet after which the log's idle flush writes, so a rest never makes a busy line look
    // quiet, and more than the display's frame interval (16 ms), so each batch's frame goes out
    // at once.
    static constexpr int32_t threadRestLimit = 18;
    // A terminal device is left out of the program's own sleep (ReceiveWatch), which puts the
    // log's idle flush after the rest: up to 30 ms, so the screen is up to date well within 50 ms
    // of the line going quiet, also on a busy machine.
    static constexpr int32_t programRestLimit = 30;

    explicit ReceiveBatching(int32_t limitMilliseconds) : limitMilliseconds_(limitMilliseconds) {}

    static constexpr std::size_t smallRead = 1024;
    // A fast line (a read of smallRead or more) while batching: the program hears of what was
    // queued once the line has brought nothing for holdMilliseconds or a main-loop read's worth
    // (holdLimit) waits, so a flood wakes it once for many of the device's small reads.
    static constexpr int holdMilliseconds = 1;
    static constexpr std::size_t holdLimit = 32000;

    // Whether the reader, after a read of got bytes that leaves queued bytes in the queue, keeps
    // the notice back (and gives it after holdMilliseconds without a read).
    static bool holdNotice(std::size_t got, std::size_t queued, bool batching) {
        return batching && got >= smallRead && queued < holdLimit;
    }

    // The program's thread sets the rate; whoever reads the device reads it.
    void setBaud(int32_t baud);
    // After each read of got bytes: milliseconds to rest now, 0 to go on at once (always 0
    // while batching is off).
    int restAfterRead(std::size_t got, bool batching);

private:
    const int32_t limitMilliseconds_;
    std::atomic<int> restMs_{0};
    std::chrono::steady_clock::time_point previousRead_ = std::chrono::steady_clock::now();
};
