#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// One port's settings. Its 13-byte little-endian layout is also the first record of the settings
// file, so the struct is packed and its offsets are fixed; encode/decode give that layout
// whatever the host's byte order.
//
// Packed members are not aligned: use them by value (assign, compare, +settings.baud). Binding
// a reference to one, as EXPECT_EQ(settings.baud, ...) or std::max do, is undefined behaviour
// and stops the sanitizer build.
#pragma pack(push, 1)
struct PortSettings {
    static constexpr std::size_t encodedSize = 13;

    int16_t port = 0; // port index: 0 = COM1 ... 11 = COM12
    int32_t baud = 9600;
    char parity = 'N';    // 'N', 'O', 'E', 'M' or 'S'
    int16_t dataBits = 8; // 5 to 8
    int16_t stopBits = 1; // 1 or 2
    int16_t open = 0;     // 1 while a port object has this port open with these settings

    // Baud 9600, parity 'N', 8 data bits, 1 stop bit, not open; port is kept.
    void resetToDefaults();

    std::array<uint8_t, encodedSize> encode() const;
    static PortSettings decode(const uint8_t* bytes);

    bool operator==(const PortSettings& other) const = default;
    // The same port with the same line (rate, parity, data and stop bits), open or not.
    bool sameLine(const PortSettings& other) const {
        return port == other.port && baud == other.baud && parity == other.parity &&
               dataBits == other.dataBits && stopBits == other.stopBits;
    }
};
#pragma pack(pop)

static_assert(sizeof(PortSettings) == PortSettings::encodedSize);
static_assert(offsetof(PortSettings, port) == 0);
static_assert(offsetof(PortSettings, baud) == 2);
static_assert(offsetof(PortSettings, parity) == 6);
static_assert(offsetof(PortSettings, dataBits) == 7);
static_assert(offsetof(PortSettings, stopBits) == 9);
static_assert(offsetof(PortSettings, open) == 11);

// The rates offered for a port unless the command line lists others (serial/line_control.h).
inline constexpr int32_t standardBaudRates[] = {1200,  2400,  4800,  9600,
                                                19200, 38400, 57600, 115200};

// Entry i describes port i; its open flag is 1 exactly while some port object has port i open.
struct PortTable {
    static constexpr int16_t size = 12;

    static bool holds(int16_t port) { return port >= 0 && port < size; }
    PortSettings& operator[](int16_t port) { return entries[port]; }
    const PortSettings& operator[](int16_t port) const { return entries[port]; }

    std::array<PortSettings, size> entries;
};

extern PortTable portTable;
// Set once the first ComPort has filled portTable and configured the fixed-address ports.
extern int16_t portTableReady;
