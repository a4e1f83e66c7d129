#pragma once

#include <functional>

#include "serial/serial_port.h"
#include "serial/ymodem_line.h"

// The YMODEM line over a ComPort: its timed byte read, its plain block read for what is already
// waiting, and its writes, which give back the service's own codes. A transfer is binary: while
// the line exists, a run with XON/XOFF flow control (--flow=xonxoff) has it off on the port, so
// that DC1 and DC3 in the data are data both ways, and on again when the line goes, however the
// transfer ended. Hardware flow control stays on throughout.
class YmodemPortLine : public YmodemLine {
public:
    explicit YmodemPortLine(ComPort& serialPort, std::function<void()> whenQuiet = {});
    ~YmodemPortLine() override;
    YmodemPortLine(const YmodemPortLine&) = delete;
    YmodemPortLine& operator=(const YmodemPortLine&) = delete;

    int readByte(int32_t timeoutMs) override;
    int32_t readWaiting(uint8_t* buffer, int32_t count) override;
    int16_t write(const uint8_t* data, int16_t count, int16_t& taken) override;
    void discardInput() override { port_.flushInput(); }

private:
    ComPort& port_;
    std::function<void()> quiet_;
    bool softwareFlowOff_ = false;
};
