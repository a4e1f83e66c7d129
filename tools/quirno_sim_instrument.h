#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Pseudo-random bytes from a seed: the same seed always gives the same stream, so a test can
// check a flood byte for byte.
class FloodSource {
public:
    explicit FloodSource(uint32_t seed);
    // Cycles through these bytes instead (a flood file); empty bytes fall back to the seed 1.
    explicit FloodSource(std::string bytes);

    char next();

private:
    uint32_t state_ = 1;
    std::string pattern_;
    std::size_t position_ = 0;
};

// The simulated measuring instrument: echoes what it receives, and answers each command line
// ended by CR with its response and a prompt "> ". Does no I/O: bytes go in with receive() and
// come out with takeOutput(), so long answers are made only as fast as the line takes them.
class SimInstrument {
public:
    static constexpr std::size_t maxLine = 256;
    static constexpr int64_t maxCount = 1'000'000'000;

    explicit SimInstrument(uint32_t seed = 1);

    // The habits of a stricter instrument, off by default. Without echo, nothing received is
    // sent back. With a line window, a line is answered only when it arrived whole within that
    // many milliseconds of its first byte (as a line-parsing instrument wants it); a slower one
    // is dropped unanswered. With a busy time, each line keeps the instrument busy that long
    // before its answer and prompt come (tick): what comes meanwhile is lost, as on a board
    // writing its flash.
    void setEcho(bool echo) { echo_ = echo; }
    void setLineWindow(int64_t milliseconds) { lineWindowMs_ = milliseconds; }
    void setBusyTime(int64_t milliseconds) { busyMs_ = milliseconds; }

    // nowMs: when the bytes came, on a clock of the caller's that only goes forward.
    void receive(std::string_view bytes, int64_t nowMs = 0);
    // Answers a line whose busy time is over; how long until one is, -1 for none.
    void tick(int64_t nowMs);
    int64_t msUntilTick(int64_t nowMs) const;
    // Queues count flood bytes ahead of everything not yet sent.
    void startFlood(FloodSource source, int64_t count);
    // Forgets the half-typed line and everything not yet sent (the peer went away).
    void reset();

    // SEND asks for the YMODEM batch given with --ymodem; the link runs the sender once the
    // answer has gone out, then calls sendFinished for the prompt.
    void setSendAvailable(bool available) { sendAvailable_ = available; }
    bool takeSendRequest();
    void sendFinished();

    bool hasOutput() const;
    // At most maxBytes of what is due to be sent, in order.
    std::string takeOutput(std::size_t maxBytes);

private:
    void execute(const std::string& line);
    // "LOG" and "DUMP" take a decimal count of at least 0 and at most maxCount; -1 otherwise.
    static int64_t countArgument(const std::string& text);
    std::string reading();

    std::string line_;
    std::string pending_; // ready to send, after the flood and before the long answers
    int64_t floodLeft_ = 0;
    FloodSource flood_{1};
    int64_t logLinesLeft_ = 0;
    int64_t dumpBytesLeft_ = 0;
    uint8_t dumpNext_ = 0;
    std::string afterLongAnswer_; // sent once a LOG or DUMP is through
    uint32_t readingState_;
    bool sendAvailable_ = false;
    bool sendRequested_ = false;
    bool echo_ = true;
    int64_t lineWindowMs_ = 0;
    int64_t busyMs_ = 0;
    int64_t lineStartMs_ = 0; // when the line's first byte came
    int64_t busyUntilMs_ = 0;
    std::string busyLine_; // answered once the busy time is over
    bool busy_ = false;
};
