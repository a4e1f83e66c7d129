#pragma once

#include <cstdint>
#include <vector>

#include "platform/serial/serial_service.h"

// One open port of this machine's service: a terminal device or a network connection. The
// service checks that the handle is open and hands each operation to it.
class PortHandle : public SerialHandle {
public:
    virtual bool isOpen() const = 0;
    // Stops the background work and gives the device or connection back.
    virtual void close() = 0;

    virtual int16_t setLine(int32_t baud, char parity, int16_t dataBits, int16_t stopBits) = 0;
    virtual int16_t setFlow(SerialFlow flow) = 0;
    virtual int16_t setModemLines(uint16_t lines, bool on) = 0;
    virtual int16_t modemLines(uint16_t& lines) = 0;
    virtual int16_t read(void* buffer, uint16_t count) = 0;
    virtual int16_t write(const void* buffer, uint16_t count) = 0;
    virtual int16_t sendBreak(uint16_t milliseconds) = 0;
    virtual uint16_t lineStatus() = 0;
    virtual int16_t clearLineStatus() = 0;
    virtual int32_t receiveCount() = 0;
    virtual int32_t transmitFree() = 0;
    virtual int16_t discardInput() = 0;
    virtual int16_t discardOutput() = 0;
    virtual bool lost() = 0;
    virtual int notifyDescriptor() const = 0;
    // See SerialService::batchReceives; a port that hands every arrival over at once ignores it.
    virtual ReceiveWatch batchReceives() { return {}; }
    virtual void wokeUp() {}
    virtual void waitForData(int32_t milliseconds) = 0;
    virtual void waitForRoom(int32_t milliseconds) = 0;

    // When the bytes of the last read came off the device.
    const std::vector<ReceiveMark>& readMarks() const { return readMarks_; }

protected:
    std::vector<ReceiveMark> readMarks_;
};
