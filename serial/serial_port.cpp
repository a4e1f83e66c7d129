/*
 * Gives the base port neutral results, so calling it moves no data; only writeText does work, by
 * passing its text to the virtual write.
 */
#include "serial/serial_port.h"

#include <algorithm>
#include <cstring>

int16_t SerialPort::sendBreak(int32_t) {
    return 0;
}

uint16_t SerialPort::read(void*, uint16_t, int32_t) {
    return 0;
}

int16_t SerialPort::readChar(int32_t) {
    return 0;
}

uint16_t SerialPort::write(const void*, uint16_t, int32_t) {
    return 0;
}

uint16_t SerialPort::writeText(const char* text, int32_t timeout) {
    if (text == nullptr) {
        // A null text still reaches write, as zero bytes, so a subclass sees the call.
        return write("", 0, timeout);
    }
    // write counts in 16 bits, so a text of 70000 characters is cut to its first 65535. The cast
    // alone would wrap the length to 4464.
    std::size_t length = std::min<std::size_t>(std::strlen(text), UINT16_MAX);
    return write(text, static_cast<uint16_t>(length), timeout);
}

int16_t SerialPort::writeChar(int16_t, int32_t) {
    return 0;
}

int16_t SerialPort::clearLineStatus() {
    return 0;
}

uint16_t SerialPort::lineStatus() {
    return 0;
}

int16_t SerialPort::flushInput() {
    return 0;
}

int16_t SerialPort::flushOutput() {
    return 0;
}
