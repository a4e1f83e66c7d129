/*
 * Builds the timed reads and writes out of repeated plain service calls. Each method fixes one
 * Deadline at its start, tries the operation, and between tries lets the service idle for at most
 * the time left. The try comes before the deadline test, so even a very short timeout gets one
 * attempt. The block forms add up handle_->count after each try and store the sum back there,
 * where read and writeSome pick it up. They use handle_ unchecked, so callers must have made sure
 * that the port is open.
 */
#include <algorithm>

#include "serial/serial_port.h"

namespace {

// Waits without a limit are made of idle waits this long, so a deadline of -1 never overflows.
constexpr int32_t unlimitedSlice = 1000;

// A fixed end point on the service's clock, so that retries cannot stretch the wait. With the
// clock at 5000 and a timeout of 200 the end is 5200: at 5150 there are 50 ms left, at 5300 none.
// For a timeout of -1 the end is never looked at.
class Deadline {
public:
    Deadline(MonotonicClock& clock, int32_t timeout)
        : clock_(clock), unlimited_(timeout == -1), end_(clock.milliseconds() + timeout) {}

    bool passed() const { return !unlimited_ && clock_.milliseconds() >= end_; }
    int32_t remaining() const {
        if (unlimited_) {
            return unlimitedSlice;
        }
        // The clock can pass the end between the calls to passed and remaining, so a negative rest
        // is raised to 0.
        return static_cast<int32_t>(std::max<int64_t>(end_ - clock_.milliseconds(), 0));
    }

private:
    MonotonicClock& clock_;
    bool unlimited_;
    int64_t end_;
};

} // namespace

int16_t ComPort::timedReadBlock(void* buffer, uint16_t count, int32_t timeout) {
    SerialService& service = serialService();
    Deadline deadline(service.clock(), timeout);
    auto* bytes = static_cast<uint8_t*>(buffer);
    uint16_t total = 0;
    int16_t code = serialSuccess;
    while (total < count) {
        code = service.readBlock(*handle_, bytes + total, static_cast<uint16_t>(count - total));
        total = static_cast<uint16_t>(total + handle_->count);
        // serialNoData only means that nothing more has arrived yet. Another failure ends the read
        // at once, and the bytes received so far still count.
        if (code != serialSuccess && code != serialNoData) {
            break;
        }
        // A full buffer skips the deadline test, so a read completed late is still a success.
        if (total < count) {
            if (deadline.passed()) {
                code = serialNoData;
                break;
            }
            service.idle(*handle_, SerialWait::receivedData, deadline.remaining());
        }
    }
    handle_->count = total;
    // The total decides, because the last try may have ended with serialNoData. A count of 0 skips
    // the loop and succeeds.
    return total == count ? serialSuccess : code;
}

int16_t ComPort::timedReadByte(int32_t timeout) {
    SerialService& service = serialService();
    Deadline deadline(service.clock(), timeout);
    for (;;) {
        int16_t result = service.readByte(*handle_);
        // A byte and an error other than serialNoData both end the wait and go back as they are.
        if (result != serialNoData) {
            return result;
        }
        if (deadline.passed()) {
            return serialNoData;
        }
        service.idle(*handle_, SerialWait::receivedData, deadline.remaining());
    }
}

int16_t ComPort::timedWriteBlock(const void* buffer, uint16_t count, int32_t timeout) {
    SerialService& service = serialService();
    Deadline deadline(service.clock(), timeout);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    uint16_t total = 0;
    for (;;) {
        // Continues after the bytes already accepted: if 60 of 100 went out, the next try offers
        // the last 40. Unlike the read, a count of 0 still makes one service call.
        int16_t code =
            service.writeBlock(*handle_, bytes + total, static_cast<uint16_t>(count - total));
        total = static_cast<uint16_t>(total + handle_->count);
        // Only a busy code is worth another try; other failures end the write at once, with the
        // partial total stored for the caller.
        if (code == serialSuccess || !serialBusy(code) || deadline.passed()) {
            handle_->count = total;
            return code;
        }
        service.idle(*handle_, SerialWait::transmitRoom, deadline.remaining());
    }
}

int16_t ComPort::timedWriteByte(uint8_t byte, int32_t timeout) {
    SerialService& service = serialService();
    Deadline deadline(service.clock(), timeout);
    for (;;) {
        int16_t code = service.writeByte(*handle_, byte);
        if (code == serialSuccess || !serialBusy(code) || deadline.passed()) {
            return code;
        }
        service.idle(*handle_, SerialWait::transmitRoom, deadline.remaining());
    }
}
