#pragma once

#include <cstdint>

// Which clock is meant for what:
//
// - MonotonicClock (this file): milliseconds that only ever go forward, whatever is done to the
//   date and time. Every time-out and deadline that the program keeps for itself reads one: the
//   serial service's timed reads and writes, the YMODEM receive's 30 s and 60 s send deadlines
//   and the quiet time of the log's idle flush (all through the serial service's clock), the
//   lone-Esc time of the key decoder, and the display's frame interval. The real one is
//   platform's systemMonotonicClock(); the loopback serial service has a fake one that its idle
//   waits move, so tests reach any deadline without sleeping.
// - TimeSource / Clock (util/clock.h): the local date and time, which the operator or a script
//   may set. It is for what shows or sets the date and time (time stamps, the script's $T), and
//   for the waits the terminal defines by it: script pauses and pacing and the retry of a lost
//   port, which are written to cope with the clock being set back.
class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    // Milliseconds since some fixed moment of this run; only differences mean anything.
    virtual int64_t milliseconds() = 0;
};
