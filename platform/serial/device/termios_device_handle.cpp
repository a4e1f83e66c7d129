/*
 * Drives one terminal device through termios calls and ioctls on a single descriptor. Opening
 * locks the device, saves its settings, applies the new line and starts the reader last; closing
 * stops the reader first and then restores the settings. Received bytes come through the reader
 * and its queue, which also gathers the line error bits, while writes go straight to the
 * non-blocking descriptor. The transfer and line methods expect an open device, since they use
 * descriptor, reader and queue unchecked.
 */
#include "platform/serial/device/termios_device_handle.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

#include "platform/serial/device/line_settings.h"

namespace {

// The kernel's transmit buffer of a serial line; what it still holds is taken off this.
constexpr int32_t transmitBufferSize = 4096;

// flock reports a lock held elsewhere as EWOULDBLOCK, and opening a terminal in exclusive mode
// gives EBUSY; both mean the port is taken. An error not listed, such as EACCES, becomes
// serialIoError.
int16_t openFailure(int error) {
    switch (error) {
    case EBUSY:
    case EWOULDBLOCK:
        return serialPortInUse;
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOTDIR:
    case ENOTTY:
        return serialNoDevice;
    default:
        return serialIoError;
    }
}

// A pseudo-terminal has no modem lines and answers ENOTTY; some drivers answer EINVAL.
int16_t modemLineFailure(int error) {
    switch (error) {
    case ENOTTY:
    case EINVAL:
        return serialNotAvailable;
    case EIO:
        return serialDeviceLost;
    default:
        return serialIoError;
    }
}

bool parityLetterChecks(char parity) {
    return std::toupper(static_cast<unsigned char>(parity)) != 'N';
}

} // namespace

TermiosDeviceHandle::~TermiosDeviceHandle() {
    close();
}

// Keeps the code in status as well as returning it. serialNoData and serialTransmitFull are
// returned without it and leave status alone.
int16_t TermiosDeviceHandle::fail(int16_t code) {
    status = code;
    return code;
}

void TermiosDeviceHandle::open(const std::string& path, int32_t baud, char parity, int16_t dataBits,
                               int16_t stopBits) {
    // O_NONBLOCK keeps the open from waiting for carrier and makes a write to a full device return
    // EAGAIN; O_NOCTTY keeps the device from becoming the controlling terminal.
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        fail(openFailure(errno));
        return;
    }
    // flock stops programs that also lock; TIOCEXCL stops the others (root excepted).
    if (!isatty(fd_) || flock(fd_, LOCK_EX | LOCK_NB) != 0 || ioctl(fd_, TIOCEXCL) != 0 ||
        tcgetattr(fd_, &original_) != 0) {
        fail(openFailure(isatty(fd_) ? errno : ENOTTY));
        ::close(fd_);
        // With fd_ at -1 a later close() does not write back original_, which may not have been
        // filled.
        fd_ = -1;
        return;
    }
    markErrors_ = !isPseudoTerminal(fd_);
    int16_t code = applyLineSettings(fd_, baud, parity, dataBits, stopBits, markErrors_);
    queue_ = std::make_unique<SerialReceiveQueue>();
    reader_ = std::make_unique<DeviceReader>(fd_, *queue_, markErrors_);
    if (code == serialSuccess && (!reader_->ready() || !queue_->ready())) {
        code = serialIoError;
    }
    if (code != serialSuccess) {
        // original_ is valid by now, so close() can restore the device; it leaves status as set
        // here.
        fail(code);
        close();
        return;
    }
    reader_->setLine(parityLetterChecks(parity), baud);
    // The kernel raises DTR and RTS at open already, unless a previous user left the rate at 0.
    int lines = TIOCM_DTR | TIOCM_RTS;
    // The result is not looked at: a pseudo-terminal has no modem lines to raise and still opens.
    ioctl(fd_, TIOCMBIS, &lines);
    // This first reading is the baseline: errors counted before the open are not reported as new.
    countersAvailable_ = ioctl(fd_, TIOCGICOUNT, &counters_) == 0;
    if (!reader_->start()) {
        fail(serialIoError);
        close();
    }
}

void TermiosDeviceHandle::close() {
    // The reader goes first because it works on fd_, whose number may belong to another file once
    // closed. queue_ stays, so lost() can still be asked.
    reader_.reset();
    if (fd_ >= 0) {
        tcsetattr(fd_, TCSANOW, &original_);
        ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        fd_ = -1;
    }
}

int16_t TermiosDeviceHandle::setLine(int32_t baud, char parity, int16_t dataBits,
                                     int16_t stopBits) {
    int16_t code = applyLineSettings(fd_, baud, parity, dataBits, stopBits, markErrors_);
    if (code != serialSuccess) {
        return fail(code);
    }
    reader_->setLine(parityLetterChecks(parity), baud);
    // applyLineSettings switches all handshaking off, so the flow chosen earlier is set again.
    return flow_ == SerialFlow::none ? serialSuccess : setFlow(flow_);
}

int16_t TermiosDeviceHandle::setFlow(SerialFlow flow) {
    int16_t code = applyFlowControl(fd_, flow);
    if (code != serialSuccess) {
        return fail(code);
    }
    flow_ = flow;
    return serialSuccess;
}

int16_t TermiosDeviceHandle::setModemLines(uint16_t lines, bool on) {
    // Other lines are ignored, and TIOCMBIS and TIOCMBIC change only the bits named here.
    int bits = ((lines & serialModemDtr) != 0 ? TIOCM_DTR : 0) |
               ((lines & serialModemRts) != 0 ? TIOCM_RTS : 0);
    if (ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) != 0) {
        return modemLineFailure(errno);
    }
    return serialSuccess;
}

int16_t TermiosDeviceHandle::modemLines(uint16_t& lines) {
    lines = 0;
    int bits = 0;
    if (ioctl(fd_, TIOCMGET, &bits) != 0) {
        return modemLineFailure(errno);
    }
    static constexpr struct {
        int system;
        uint16_t service;
    } names[] = {
        {TIOCM_DTR, serialModemDtr}, {TIOCM_RTS, serialModemRts}, {TIOCM_CTS, serialModemCts},
        {TIOCM_DSR, serialModemDsr}, {TIOCM_CD, serialModemDcd},  {TIOCM_RI, serialModemRi},
    };
    for (const auto& name : names) {
        if ((bits & name.system) != 0) {
            lines |= name.service;
        }
    }
    return serialSuccess;
}

int16_t TermiosDeviceHandle::read(void* buffer, uint16_t wanted) {
    count = static_cast<uint16_t>(reader_->take(static_cast<uint8_t*>(buffer), wanted, readMarks_));
    if (count == wanted) {
        return serialSuccess;
    }
    // A loss is reported only when the read comes up short, so a read that can be filled still
    // succeeds after it.
    return queue_->lost() ? fail(serialDeviceLost) : serialNoData;
}

int16_t TermiosDeviceHandle::write(const void* buffer, uint16_t wanted) {
    count = 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    while (count < wanted) {
        ssize_t done = ::write(fd_, bytes + count, wanted - count);
        if (done > 0) {
            count = static_cast<uint16_t>(count + done);
        } else if (done < 0 && errno == EINTR) {
            continue;
        } else if (done < 0 && errno == EAGAIN) {
            // count tells how far it got: with 100 wanted and 60 taken, the caller goes on from
            // byte 60.
            return serialTransmitFull;
        } else {
            return fail(errno == EIO ? serialDeviceLost : serialIoError);
        }
    }
    return serialSuccess;
}

int16_t TermiosDeviceHandle::sendBreak(uint16_t milliseconds) {
    // The reader thread keeps queueing what arrives while this thread holds the BREAK.
    if (ioctl(fd_, TIOCSBRK) != 0) {
        return fail(serialIoError);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    if (ioctl(fd_, TIOCCBRK) != 0) {
        return fail(serialIoError);
    }
    return serialSuccess;
}

void TermiosDeviceHandle::collectCounters() {
    serial_icounter_struct now{};
    if (!countersAvailable_ || ioctl(fd_, TIOCGICOUNT, &now) != 0) {
        return;
    }
    uint16_t bits = 0;
    // Compared for difference, not size, so a counter that wraps around still shows.
    if (now.overrun != counters_.overrun || now.buf_overrun != counters_.buf_overrun) {
        bits |= serialLineOverrun;
    }
    if (now.parity != counters_.parity) {
        bits |= serialLineParity;
    }
    if (now.frame != counters_.frame) {
        bits |= serialLineFraming;
    }
    if (now.brk != counters_.brk) {
        bits |= serialLineBreak;
    }
    counters_ = now;
    queue_->addLineBits(bits);
}

uint16_t TermiosDeviceHandle::lineStatus() {
    collectCounters();
    return queue_->lineBits();
}

int16_t TermiosDeviceHandle::clearLineStatus() {
    // Collected first, so errors up to now enter the baseline and do not come back with the next
    // lineStatus.
    collectCounters();
    queue_->clearLineBits();
    return serialSuccess;
}

int32_t TermiosDeviceHandle::receiveCount() {
    int inKernel = 0;
    if (ioctl(fd_, FIONREAD, &inKernel) != 0) {
        inKernel = 0;
    }
    return static_cast<int32_t>(queue_->size()) + inKernel;
}

int32_t TermiosDeviceHandle::transmitFree() {
    int queued = 0;
    if (ioctl(fd_, TIOCOUTQ, &queued) != 0) {
        return 0;
    }
    // With 1000 bytes queued 3096 are free; a driver holding more than 4096 gives 0, not a
    // negative count.
    return queued >= transmitBufferSize ? 0 : transmitBufferSize - queued;
}

int16_t TermiosDeviceHandle::discardOutput() {
    return tcflush(fd_, TCOFLUSH) == 0 ? serialSuccess : fail(serialIoError);
}

int16_t TermiosDeviceHandle::discardInput() {
    const int16_t code = reader_->discardInput();
    return code == serialSuccess ? code : fail(code);
}

void TermiosDeviceHandle::waitForRoom(int32_t milliseconds) {
    pollfd watched{fd_, POLLOUT, 0};
    // Returns on room, on timeout, or early on a signal or device error without telling which, so
    // the caller finds out by writing.
    poll(&watched, 1, milliseconds);
}
