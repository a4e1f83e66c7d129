#pragma once

#include <functional>

#include "serial/serial_port.h"
#include "serial/ymodem_line.h"

// The YMODEM line over a ComPort: its timed byte read, its plain block read for what is already
// waiting, and its writes, which give back the service's own codes.
class YmodemPortLine : public YmodemLine {
public:
    explicit YmodemPortLine(ComPort& serialPort, std::function<void()> whenQuiet = {})
        : port_(serialPort), quiet_(std::move(whenQuiet)) {}

    int readByte(int32_t timeoutMs) override;
    int32_t readWaiting(uint8_t* buffer, int32_t count) override;
    int16_t write(const uint8_t* data, int16_t count, int16_t& taken) override;
    void discardInput() override { port_.flushInput(); }

private:
    ComPort& port_;
    std::function<void()> quiet_;
};
