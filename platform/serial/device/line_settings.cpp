/*
 * Sets up an open terminal device for raw bytes through termios, then reads the settings back,
 * because tcsetattr reports success even when it could carry out only some of the changes.
 * applyLineSettings writes the flag words whole, which also switches flow control off, so
 * applyFlowControl has to run after it; that one changes only the flow-control bits and
 * characters. Rates outside the standard table take a second step through setCustomBaud and are
 * checked with a tolerance instead of for equality.
 */
#include "platform/serial/device/line_settings.h"

#include <cctype>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

#include "platform/serial/device/termios2.h"
#include "platform/serial/serial_service.h"

namespace {

struct StandardRate {
    int32_t baud;
    speed_t code;
};

// A rate missing here, 230400 for instance, is not refused: standardRate gives nullptr for it and
// applyLineSettings takes the custom path.
constexpr StandardRate standardRates[] = {
    {50, B50},       {75, B75},       {110, B110},     {150, B150},
    {200, B200},     {300, B300},     {600, B600},     {1200, B1200},
    {1800, B1800},   {2400, B2400},   {4800, B4800},   {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};

const StandardRate* standardRate(int32_t baud) {
    for (const StandardRate& rate : standardRates) {
        if (rate.baud == baud) {
            return &rate;
        }
    }
    return nullptr;
}

tcflag_t characterSize(int16_t dataBits) {
    switch (dataBits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

// Either letter case works, and any other character means no parity. The cast matters because
// toupper is undefined for a negative char.
tcflag_t parityFlags(char parity) {
    switch (std::toupper(static_cast<unsigned char>(parity))) {
    case 'O':
        return PARENB | PARODD;
    case 'E':
        return PARENB;
    case 'M': // stick parity: always 1
        return PARENB | CMSPAR | PARODD;
    case 'S': // stick parity: always 0
        return PARENB | CMSPAR;
    default:
        return 0;
    }
}

// What the receive path depends on; a device that keeps any of it different is not usable.
bool rawModeTookEffect(const termios& wanted, const termios& actual) {
    constexpr tcflag_t inputFlags =
        INPCK | PARMRK | ISTRIP | IGNPAR | IGNBRK | BRKINT | IXON | IXOFF | IXANY | ICRNL;
    constexpr tcflag_t localFlags = ICANON | ECHO | ISIG | IEXTEN;
    return (actual.c_iflag & inputFlags) == (wanted.c_iflag & inputFlags) &&
           (actual.c_lflag & localFlags) == 0 && (actual.c_cflag & CRTSCTS) == 0 &&
           (actual.c_oflag & OPOST) == 0;
}

// A UART makes its rate from a divisor, so a custom rate may come out a little off.
bool speedTookEffect(int fd, const termios& actual, int32_t baud, const StandardRate* standard) {
    if (standard != nullptr) {
        return cfgetospeed(&actual) == standard->code;
    }
    int64_t running = readCustomBaud(fd);
    // At most two percent off: for 250000 baud a difference of 5000 passes, as 5000 * 50 = 250000,
    // and 5001 fails. A rate of zero or below never passes.
    return running > 0 && std::llabs(running - baud) * 50 <= baud;
}

} // namespace

bool isPseudoTerminal(int fd) {
    // The character-device majors of the slaves of /dev/ptmx.
    constexpr unsigned firstPtyMajor = 136;
    constexpr unsigned lastPtyMajor = 143;
    struct stat device {};
    return fstat(fd, &device) == 0 && S_ISCHR(device.st_mode) &&
           major(device.st_rdev) >= firstPtyMajor && major(device.st_rdev) <= lastPtyMajor;
}

int16_t applyLineSettings(int fd, int32_t baud, char parity, int16_t dataBits, int16_t stopBits,
                          bool markErrors) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) {
        return serialIoError;
    }
    // Every flag is set here: a real port keeps whatever its previous user left in it.
    settings.c_iflag = markErrors ? INPCK | PARMRK : 0;
    settings.c_oflag = 0;
    settings.c_lflag = 0;
    // CLOCAL makes the line ignore carrier detect, and HUPCL lowers the modem control lines at the
    // last close.
    settings.c_cflag = CREAD | CLOCAL | HUPCL | characterSize(dataBits) | parityFlags(parity) |
                       (stopBits == 2 ? CSTOPB : 0);
    // A blocking read returns as soon as one byte is there, with no timer between bytes.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    const StandardRate* standard = standardRate(baud);
    // A custom rate goes on after the rest; until then the line runs at a standard one.
    speed_t code = standard != nullptr ? standard->code : B38400;
    cfsetispeed(&settings, code);
    cfsetospeed(&settings, code);
    if (tcsetattr(fd, TCSANOW, &settings) != 0) {
        return serialBadParameter;
    }
    // Has to follow tcsetattr, which would otherwise put the line back to B38400.
    if (standard == nullptr && !setCustomBaud(fd, static_cast<uint32_t>(baud))) {
        return serialBadParameter;
    }
    termios actual{};
    if (tcgetattr(fd, &actual) != 0) {
        return serialIoError;
    }
    if (!rawModeTookEffect(settings, actual) || !speedTookEffect(fd, actual, baud, standard)) {
        return serialBadParameter;
    }
    return serialSuccess;
}

int16_t applyFlowControl(int fd, SerialFlow flow) {
    constexpr tcflag_t softwareFlags = IXON | IXOFF | IXANY;
    constexpr unsigned char xon = 0x11;
    constexpr unsigned char xoff = 0x13;
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) {
        return serialIoError;
    }
    settings.c_cflag &= ~CRTSCTS;
    settings.c_iflag &= ~softwareFlags;
    if (flow == SerialFlow::rtsCts) {
        settings.c_cflag |= CRTSCTS;
    } else if (flow == SerialFlow::xonXoff) {
        // IXON obeys the stop and start characters of the other end, IXOFF sends them as the input
        // fills up; without IXANY only xon resumes stopped output.
        settings.c_iflag |= IXON | IXOFF;
        settings.c_cc[VSTART] = xon;
        settings.c_cc[VSTOP] = xoff;
    }
    if (tcsetattr(fd, TCSANOW, &settings) != 0) {
        return serialNotAvailable;
    }
    termios actual{};
    if (tcgetattr(fd, &actual) != 0) {
        return serialIoError;
    }
    // Both kinds are compared whichever was asked for, so a device that silently drops CRTSCTS, or
    // keeps an old IXON, counts as not available.
    const bool kept = (actual.c_cflag & CRTSCTS) == (settings.c_cflag & CRTSCTS) &&
                      (actual.c_iflag & softwareFlags) == (settings.c_iflag & softwareFlags);
    return kept ? serialSuccess : serialNotAvailable;
}
