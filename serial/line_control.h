#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/serial/serial_service.h"

// What the line options of the command line (--flow, --dtr, --rts, --baud-rates) set for the
// whole run. As they start, every port is opened as the original opens it: no handshaking, DTR
// and RTS raised, the eight standard rates offered.
struct LineControl {
    SerialFlow flow = SerialFlow::none;
    bool dtr = true;
    bool rts = true;
    // In ascending order; empty for the standard rates.
    std::vector<int32_t> baudRates;
    // The lines --dtr and --rts named (serialModem... bits): a network port sets them at open;
    // the others it leaves as the server opens them (raised).
    uint16_t linesGiven = 0;
};

// Puts control in force: ComPort::open sets up every port it opens by it, and the serial
// service takes rates up to the highest one listed.
void setLineControl(LineControl control);
const LineControl& lineControl();

// The rates offered for a port: the setup dialog steps through them, a script's $C takes no
// other.
std::span<const int32_t> offeredBaudRates();
bool isOfferedBaudRate(int32_t baud);
