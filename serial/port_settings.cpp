/*
 * Defines the shared port table and converts a port's settings to and from their fixed 13 bytes.
 * encode and decode must agree on every offset and width, or stored settings would be misread.
 * Both build their numbers by shifting, so the host's byte order plays no part.
 */
#include "serial/port_settings.h"

PortTable portTable;
int16_t portTableReady = 0;

namespace {

void putLittleEndian(uint8_t* out, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
        // Lowest byte first: 9600 is 0x2580, so a width of 4 gives 80 25 00 00.
        out[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint32_t getLittleEndian(const uint8_t* in, int width) {
    uint32_t value = 0;
    for (int i = 0; i < width; ++i) {
        // Widened before the shift, so that the top byte of a 4-byte value lands in unsigned bits.
        value |= static_cast<uint32_t>(in[i]) << (8 * i);
    }
    return value;
}

} // namespace

void PortSettings::resetToDefaults() {
    baud = 9600;
    parity = 'N';
    dataBits = 8;
    stopBits = 1;
    open = 0;
}

std::array<uint8_t, PortSettings::encodedSize> PortSettings::encode() const {
    std::array<uint8_t, encodedSize> bytes{};
    putLittleEndian(&bytes[0], static_cast<uint16_t>(port), 2);
    putLittleEndian(&bytes[2], static_cast<uint32_t>(baud), 4);
    bytes[6] = static_cast<uint8_t>(parity);
    putLittleEndian(&bytes[7], static_cast<uint16_t>(dataBits), 2);
    putLittleEndian(&bytes[9], static_cast<uint16_t>(stopBits), 2);
    putLittleEndian(&bytes[11], static_cast<uint16_t>(open), 2);
    return bytes;
}

// Reads 13 bytes from the pointer, which the caller must provide. Values are taken as they stand,
// with no range check.
PortSettings PortSettings::decode(const uint8_t* bytes) {
    PortSettings settings;
    // The cast back to a signed type restores negative values: FF FF gives -1.
    settings.port = static_cast<int16_t>(getLittleEndian(&bytes[0], 2));
    settings.baud = static_cast<int32_t>(getLittleEndian(&bytes[2], 4));
    settings.parity = static_cast<char>(bytes[6]);
    settings.dataBits = static_cast<int16_t>(getLittleEndian(&bytes[7], 2));
    settings.stopBits = static_cast<int16_t>(getLittleEndian(&bytes[9], 2));
    settings.open = static_cast<int16_t>(getLittleEndian(&bytes[11], 2));
    return settings;
}
