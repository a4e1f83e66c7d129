/*
 * Plays the serial service in memory: a script sets what each port receives, how much it accepts
 * and which faults it shows, and much of what is done to it is recorded. Time is the fake clock's,
 * which idle moves forward instead of waiting. Operations on a handle mostly find their port
 * through portOf, which refuses a closed handle and first moves scheduled bytes that have come due
 * into the received ones. Port state outlives a handle, so faults can be scripted before the open.
 */
#include "platform/serial/loopback_serial.h"

#include <algorithm>
#include <cstring>

namespace {

// This open flag belongs to the handle, the one in Port to the port: a handle refused with
// serialPortInUse stays closed while another holds the port.
class LoopbackHandle : public SerialHandle {
public:
    int16_t port = 0;
    bool open = false;
};

} // namespace

void LoopbackSerialService::Port::arrive(const std::string& bytes, int64_t atMilliseconds) {
    if (bytes.empty()) {
        return;
    }
    // A mark gives the offset from which a time holds, so bytes of the same time share one. "AB"
    // and "C" at 10, then "D" at 20, give the marks {0, 10} and {3, 20}.
    if (marks.empty() || marks.back().milliseconds != atMilliseconds) {
        marks.push_back({received.size(), atMilliseconds});
    }
    received += bytes;
}

// Removes count bytes, keeps the marks that applied to them in readMarks and shifts the rest to
// the new start. With marks {0, 10} and {3, 20} over four bytes, taking 2 reports {0, 10} and
// leaves {0, 10} and {1, 20}; taking 3 leaves just {0, 20}.
void LoopbackSerialService::Port::take(std::size_t count) {
    readMarks.clear();
    std::vector<ReceiveMark> left;
    for (const ReceiveMark& mark : marks) {
        if (mark.offset < count) {
            readMarks.push_back(mark);
        }
        if (mark.offset <= count) {
            // In force at the first byte left, until a later one is.
            left.assign(1, {0, mark.milliseconds});
        } else {
            left.push_back({mark.offset - count, mark.milliseconds});
        }
    }
    received.erase(0, count);
    // With nothing left the old time must go too, so that the next arrival starts with its own
    // mark at offset 0.
    marks = received.empty() ? std::vector<ReceiveMark>() : std::move(left);
}

void LoopbackSerialService::receive(int16_t port, const std::string& bytes) {
    ports_[port].arrive(bytes, fakeClock_.current);
}

void LoopbackSerialService::receiveAt(int16_t port, int64_t atMilliseconds,
                                      const std::string& bytes) {
    // Only queued here; deliverDue hands the bytes over once the clock has reached their time, and
    // they carry that time, not the time of the call that found them due.
    ports_[port].arrivals.push_back({atMilliseconds, bytes});
}

void LoopbackSerialService::injectLineStatus(int16_t port, uint16_t bits) {
    ports_[port].lineBits |= bits;
}

void LoopbackSerialService::limitWrites(int16_t port, std::size_t bytes) {
    // A total for the writes to come, not a limit for each: writeBlock takes what it accepts off
    // it. SIZE_MAX means no limit.
    ports_[port].writeRoom = bytes;
}

void LoopbackSerialService::removeDevice(int16_t port) {
    // Looked at by open alone, so a handle already open works on.
    ports_[port].missing = true;
}

void LoopbackSerialService::restoreDevice(int16_t port) {
    ports_[port].missing = false;
}

void LoopbackSerialService::loseDevice(int16_t port) {
    // Writes fail from now on, while reads still hand out what was received before they report the
    // loss. The next successful open clears it.
    ports_[port].lost = true;
}

void LoopbackSerialService::failReads(int16_t port, int16_t code) {
    // Stays in force for every read until set back to 0.
    ports_[port].readFailure = code;
}

void LoopbackSerialService::setModemInputs(int16_t port, uint16_t inputs) {
    ports_[port].inputs =
        inputs & (serialModemCts | serialModemDsr | serialModemDcd | serialModemRi);
}

void LoopbackSerialService::removeModemLines(int16_t port) {
    ports_[port].modemLinesMissing = true;
}

std::size_t LoopbackSerialService::waiting(int16_t port) {
    Port& state = ports_[port];
    deliverDue(state);
    return state.received.size();
}

LoopbackSerialService::Port* LoopbackSerialService::portOf(SerialHandle& handle) {
    // The cast is unchecked: the handle must come from this service's open.
    auto& loopback = static_cast<LoopbackHandle&>(handle);
    if (!loopback.open) {
        handle.status = serialNotOpen;
        return nullptr;
    }
    Port& state = ports_[loopback.port];
    deliverDue(state);
    return &state;
}

void LoopbackSerialService::deliverDue(Port& port) {
    // Arrivals are kept in the order they were scripted; each is delivered once it is due.
    auto due = [this](const Arrival& arrival) { return arrival.at <= fakeClock_.current; };
    for (const Arrival& arrival : port.arrivals) {
        if (due(arrival)) {
            port.arrive(arrival.bytes, arrival.at);
        }
    }
    // The clock does not move during the loop, so exactly the arrivals just delivered are dropped
    // and none comes twice.
    std::erase_if(port.arrivals, due);
}

int16_t LoopbackSerialService::configureHardware(int16_t port, const SerialHardware& hardware) {
    hardwareRecords_.push_back({port, hardware});
    return serialSuccess;
}

std::unique_ptr<SerialHandle> LoopbackSerialService::open(int16_t port, int32_t baud, char parity,
                                                          int16_t dataBits, int16_t stopBits) {
    // A handle is returned on failure too, closed and with the reason in status. The attempt is
    // recorded either way.
    auto handle = std::make_unique<LoopbackHandle>();
    handle->port = port;
    Port& state = ports_[port];
    if (!serialParametersValid(baud, parity, dataBits, stopBits)) {
        handle->status = serialBadParameter;
    } else if (state.missing) {
        handle->status = serialNoDevice;
    } else if (state.open) {
        handle->status = serialPortInUse;
    } else {
        handle->open = true;
        state.open = true;
        state.lost = false;
        state.flow = SerialFlow::none;
        state.outputs = state.modemLinesMissing ? 0 : serialModemDtr | serialModemRts;
    }
    openRecords_.push_back({port, baud, parity, dataBits, stopBits, handle->status});
    return handle;
}

int16_t LoopbackSerialService::close(SerialHandle& handle) {
    auto& loopback = static_cast<LoopbackHandle&>(handle);
    // Bytes already due are delivered by this call and then dropped below; arrivals still in the
    // future stay scheduled for the next open.
    Port* state = portOf(handle);
    if (state == nullptr) {
        return serialNotOpen;
    }
    // Like a device's queue, what was received and not read is gone with the close.
    state->received.clear();
    state->marks.clear();
    state->open = false;
    loopback.open = false;
    closeRecords_.push_back(loopback.port);
    return serialSuccess;
}

int16_t LoopbackSerialService::setLineParameters(SerialHandle& handle, int32_t baud, char parity,
                                                 int16_t dataBits, int16_t stopBits) {
    if (portOf(handle) == nullptr) {
        return serialNotOpen;
    }
    if (!serialParametersValid(baud, parity, dataBits, stopBits)) {
        return serialBadParameter;
    }
    auto& loopback = static_cast<LoopbackHandle&>(handle);
    // Goes into the same list as the opens, so the changes of a line can be followed in order;
    // refused values are not recorded.
    openRecords_.push_back({loopback.port, baud, parity, dataBits, stopBits, serialSuccess});
    return serialSuccess;
}

int16_t LoopbackSerialService::readBlock(SerialHandle& handle, void* buffer, uint16_t count) {
    handle.count = 0;
    Port* state = portOf(handle);
    if (state == nullptr) {
        return serialNotOpen;
    }
    // Checked before anything is taken, so the received bytes are still there once the failure is
    // lifted.
    if (state->readFailure != 0) {
        handle.status = state->readFailure;
        return state->readFailure;
    }
    std::size_t taken = std::min<std::size_t>(count, state->received.size());
    std::memcpy(buffer, state->received.data(), taken);
    state->take(taken);
    handle.count = static_cast<uint16_t>(taken);
    // A short read still delivers its bytes: with 3 received and 5 wanted, count is 3 and the code
    // serialNoData.
    if (taken == count) {
        return serialSuccess;
    }
    return state->lost ? serialDeviceLost : serialNoData;
}

// Belongs to the last read that took from the port; the next one overwrites the list behind the
// reference. It works on a closed handle as well.
const std::vector<ReceiveMark>& LoopbackSerialService::receiveMarks(SerialHandle& handle) {
    return ports_[static_cast<LoopbackHandle&>(handle).port].readMarks;
}

int16_t LoopbackSerialService::writeBlock(SerialHandle& handle, const void* buffer,
                                          uint16_t count) {
    handle.count = 0;
    Port* state = portOf(handle);
    if (state == nullptr) {
        return serialNotOpen;
    }
    if (state->lost) {
        return serialDeviceLost;
    }
    // With room for 10, a first write of 6 is taken whole; a second one gets 4 in and returns
    // serialTransmitFull with count 4.
    std::size_t taken = std::min<std::size_t>(count, state->writeRoom);
    state->written.append(static_cast<const char*>(buffer), taken);
    if (state->writeRoom != SIZE_MAX) {
        state->writeRoom -= taken;
    }
    handle.count = static_cast<uint16_t>(taken);
    return taken == count ? serialSuccess : serialTransmitFull;
}

int16_t LoopbackSerialService::readByte(SerialHandle& handle) {
    uint8_t byte = 0;
    int16_t code = readBlock(handle, &byte, 1);
    // A byte comes back as 0 to 255, so 0 here is data.
    return code == serialSuccess ? byte : code;
}

int16_t LoopbackSerialService::writeByte(SerialHandle& handle, uint8_t byte) {
    return writeBlock(handle, &byte, 1);
}

int16_t LoopbackSerialService::sendBreak(SerialHandle& handle, uint16_t milliseconds) {
    Port* state = portOf(handle);
    if (state == nullptr) {
        return serialNotOpen;
    }
    // Only the length is noted; the clock does not advance by it.
    state->breaks.push_back(milliseconds);
    return serialSuccess;
}

uint16_t LoopbackSerialService::lineStatus(SerialHandle& handle) {
    Port* state = portOf(handle);
    return state == nullptr ? 0 : state->lineBits;
}

int16_t LoopbackSerialService::clearLineStatus(SerialHandle& handle) {
    Port* state = portOf(handle);
    if (state == nullptr) {
        return serialNotOpen;
    }
    state->lineBits = 0;
    return serialSuccess;
}

int32_t LoopbackSerialService::receiveCount(SerialHandle& handle) {
    Port* state = portOf(handle);
    return state == nullptr ? 0 : static_cast<int32_t>(state->received.size());
}

int32_t LoopbackSerialService::transmitFree(SerialHandle& handle) {
    Port* state = portOf(handle);
    if (state == nullptr) {
        return 0;
    }
    return static_cast<int32_t>(std::min<std::size_t>(state->writeRoom, INT32_MAX));
}

int16_t LoopbackSerialService::discardOutput(SerialHandle& handle) {
    // Writes are taken at once and nothing waits to be sent, so only the handle is checked.
    return portOf(handle) == nullptr ? serialNotOpen : serialSuccess;
}

int16_t LoopbackSerialService::setFlowControl(SerialHandle& handle, SerialFlow flow) {
    Port* state = portOf(handle);
    if (state == nullptr) {
        return serialNotOpen;
    }
    if (state->modemLinesMissing && flow != SerialFlow::none) {
        return serialNotAvailable;
    }
    state->flow = flow;
    return serialSuccess;
}

int16_t LoopbackSerialService::setModemLines(SerialHandle& handle, uint16_t lines, bool on) {
    Port* state = portOf(handle);
    if (state == nullptr) {
        return serialNotOpen;
    }
    if (state->modemLinesMissing) {
        return serialNotAvailable;
    }
    lines &= serialModemDtr | serialModemRts;
    state->outputs = static_cast<uint16_t>(on ? state->outputs | lines : state->outputs & ~lines);
    // Recorded on each call, even when the lines were already in that state.
    state->outputChanges.push_back(state->outputs);
    return serialSuccess;
}

int16_t LoopbackSerialService::modemLines(SerialHandle& handle, uint16_t& lines) {
    lines = 0;
    Port* state = portOf(handle);
    if (state == nullptr) {
        return serialNotOpen;
    }
    if (state->modemLinesMissing) {
        return serialNotAvailable;
    }
    lines = state->outputs | state->inputs;
    return serialSuccess;
}

bool LoopbackSerialService::deviceLost(SerialHandle& handle) {
    Port* state = portOf(handle);
    return state != nullptr && state->lost;
}

// Moves the clock at least 1 ms, so a loop that polls with 0 still gets on. A wait for data stops
// at the earliest arrival: at 100 with a limit of 50 and bytes due at 120 the clock goes to 120,
// without them to 150. The bytes are handed over by the next call that looks at the port.
void LoopbackSerialService::idle(SerialHandle& handle, SerialWait what, int32_t maxMilliseconds) {
    int64_t& now = fakeClock_.current;
    int64_t until = now + std::max<int32_t>(maxMilliseconds, 1);
    Port* state = portOf(handle);
    if (state != nullptr && what == SerialWait::receivedData) {
        for (const Arrival& arrival : state->arrivals) {
            // The inner max keeps the clock from running backwards.
            until = std::min(until, std::max(arrival.at, now));
        }
    }
    now = until;
}
