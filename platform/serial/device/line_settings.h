#pragma once

#include <cstdint>

#include "platform/serial/serial_service.h"

// The line of an open terminal device set for the serial service: raw bytes both ways, no flow
// control of any kind, the given baud rate, parity, data and stop bits, and with markErrors the
// receiver reporting errors and BREAK in-band (INPCK, PARMRK). The settings are read back
// afterwards, since drivers may quietly drop what they cannot do.

// 0 when the device runs with these values, else a negative serial code. Parity is a letter
// N, O, E, M or S in either case; the values must have passed serialParametersValid.
int16_t applyLineSettings(int fd, int32_t baud, char parity, int16_t dataBits, int16_t stopBits,
                          bool markErrors);

// Switches the handshaking of the line set above to flow, leaving the rest as it is; XON and XOFF
// are DC1 and DC3. 0 when the device keeps it, serialNotAvailable when its driver drops it.
int16_t applyFlowControl(int fd, SerialFlow flow);

// A pseudo-terminal never has a line error to report, and in-band marking would put every byte
// it receives through the kernel's slow per-character path.
bool isPseudoTerminal(int fd);
