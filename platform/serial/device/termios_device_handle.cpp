#include "platform/serial/device/termios_device_handle.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include "platform/serial/device/line_settings.h"
#include "platform/terminal/terminal_session.h"
#include "platform/time/monotonic_time.h"

namespace {

// The kernel's transmit buffer of a serial line; what it still holds is taken off this.
constexpr int32_t transmitBufferSize = 4096;
constexpr std::size_t readChunk = 64 * 1024;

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

int16_t TermiosDeviceHandle::fail(int16_t code) {
    status = code;
    return code;
}

void TermiosDeviceHandle::open(const std::string& path, int32_t baud, char parity, int16_t dataBits,
                               int16_t stopBits) {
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
        fd_ = -1;
        return;
    }
    markErrors_ = !isPseudoTerminal(fd_);
    int16_t code = applyLineSettings(fd_, baud, parity, dataBits, stopBits, markErrors_);
    queue_ = std::make_unique<SerialReceiveQueue>();
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    takeoverFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (code == serialSuccess && (wakeFd_ < 0 || takeoverFd_ < 0 || !queue_->ready())) {
        code = serialIoError;
    }
    if (code != serialSuccess) {
        fail(code);
        close();
        return;
    }
    parityChecked_ = parityLetterChecks(parity);
    receiveBatching_.setBaud(baud);
    // The kernel raises DTR and RTS at open already, unless a previous user left the rate at 0.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd_, TIOCMBIS, &lines);
    countersAvailable_ = ioctl(fd_, TIOCGICOUNT, &counters_) == 0;
    // Allocated here: a failed allocation in the reader thread would end the program from there.
    readBuffer_ = std::make_unique<uint8_t[]>(readChunk);
    decodedBuffer_ = std::make_unique<uint8_t[]>(readChunk + ParmrkDecoder::extraOutputRoom);
    // The reader never takes a termination signal that must cut the main thread's wait short.
    reader_ = startThreadWithTerminalSignalsBlocked([this] { readerLoop(); });
    if (!reader_.joinable()) {
        fail(serialIoError);
        close();
    }
}

void TermiosDeviceHandle::wakeReader() {
    uint64_t one = 1;
    if (::write(wakeFd_, &one, sizeof one) < 0) {
        // Only a full counter refuses, and then the reader has a wake-up waiting already.
    }
}

bool TermiosDeviceHandle::takeWakeUp() {
    uint64_t wakeUps = 0;
    if (::read(wakeFd_, &wakeUps, sizeof wakeUps) < 0) {
        // Emptied already by an earlier look.
    }
    return !stopping_;
}

void TermiosDeviceHandle::setTakeoverTimer(int milliseconds) {
    itimerspec due{};
    due.it_value.tv_sec = milliseconds / 1000;
    due.it_value.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    timerfd_settime(takeoverFd_, 0, &due, nullptr);
}

void TermiosDeviceHandle::programAtDevice() {
    programSeenMs_ = systemMonotonicClock().milliseconds();
    if (!takeoverArmed_.exchange(true)) {
        setTakeoverTimer(takeoverMilliseconds);
    }
}

bool TermiosDeviceHandle::sleepWhileProgramReads() {
    pollfd watched[2] = {{wakeFd_, POLLIN, 0}, {takeoverFd_, POLLIN, 0}};
    if (poll(watched, 2, -1) < 0) {
        return !stopping_;
    }
    if (watched[0].revents != 0 && !takeWakeUp()) {
        return false;
    }
    if (watched[1].revents != 0) {
        uint64_t expirations = 0;
        if (::read(takeoverFd_, &expirations, sizeof expirations) < 0) {
            // Set again meanwhile: the program came back.
        }
        takeoverArmed_ = false;
        std::lock_guard lock(deviceReadMutex_);
        const int64_t away = systemMonotonicClock().milliseconds() - programSeenMs_;
        if (programReads_ && !programWaits_ && away < takeoverMilliseconds) {
            // At the device since the timer was set: it is due that much later.
            takeoverArmed_ = true;
            setTakeoverTimer(static_cast<int>(takeoverMilliseconds - away));
        } else if (programReads_ && !programWaits_) {
            // The program is held elsewhere: the bytes go to the queue until it sleeps again.
            programReads_ = false;
            batching_ = false;
        }
    }
    return !stopping_;
}

void TermiosDeviceHandle::returnDeviceToReader() {
    if (programReads_) {
        programReads_ = false;
        wakeReader();
    }
}

bool TermiosDeviceHandle::queueRead(uint64_t generation, std::size_t got, bool notify) {
    if (generation != decodedGeneration_) {
        // A mark split across the discard belongs to bytes thrown away.
        decoder_ = ParmrkDecoder();
        decodedGeneration_ = generation;
    }
    const uint8_t* received = readBuffer_.get();
    uint16_t lineBits = 0;
    std::size_t decoded = got;
    if (markErrors_) {
        decoder_.setParityChecked(parityChecked_);
        decoded = decoder_.decode(readBuffer_.get(), got, decodedBuffer_.get(), lineBits);
        received = decodedBuffer_.get();
    }
    nextRestMs_ = receiveBatching_.restAfterRead(got, batching_);
    return queue_->push(received, decoded, lineBits, generation, notify);
}

void TermiosDeviceHandle::close() {
    if (reader_.joinable()) {
        stopping_ = true;
        queue_->stop();
        wakeReader();
        reader_.join();
    }
    for (int* descriptor : {&wakeFd_, &takeoverFd_}) {
        if (*descriptor >= 0) {
            ::close(*descriptor);
            *descriptor = -1;
        }
    }
    if (fd_ >= 0) {
        tcsetattr(fd_, TCSANOW, &original_);
        ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        fd_ = -1;
    }
}

void TermiosDeviceHandle::readerLoop() {
    pollfd watched[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    bool held = false; // bytes queued that the program has not been told of
    // After a large read the device likely holds more, and a read pulls in what the kernel has
    // on its way: read again before sleeping in poll.
    bool readAgain = false;
    for (;;) {
        if (programReads_) {
            if (!sleepWhileProgramReads()) {
                return;
            }
            continue;
        }
        watched[0].revents = 0;
        watched[1].revents = 0;
        const int ready =
            readAgain ? 1 : poll(watched, 2, held ? ReceiveBatching::holdMilliseconds : -1);
        readAgain = false;
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (ready == 0 || watched[1].revents != 0) {
            if (held) {
                queue_->notify();
                held = false;
            }
            if (ready != 0 && !takeWakeUp()) {
                return;
            }
            continue;
        }
        ssize_t got = 0;
        int readError = 0;
        {
            // Read and queued under the lock, so the device changes hands between two reads only.
            std::lock_guard lock(deviceReadMutex_);
            if (programReads_) {
                continue;
            }
            const uint64_t generation = queue_->generation();
            got = ::read(fd_, readBuffer_.get(), readChunk);
            readError = errno;
            if (got > 0) {
                const auto size = static_cast<std::size_t>(got);
                held = ReceiveBatching::holdNotice(size, queue_->size() + size, batching_);
                if (!queueRead(generation, size, !held)) {
                    return;
                }
            }
        }
        bool hungUp = (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        if (got < 0 && (readError == EAGAIN || readError == EINTR) && !hungUp) {
            continue;
        }
        // 0 or an error: hung up or unplugged. The descriptor stays dead until reopened, so
        // stop watching it rather than spin on it.
        if (got <= 0) {
            break;
        }
        const auto size = static_cast<std::size_t>(got);
        readAgain = size >= ReceiveBatching::smallRead;
        if (batching_ && size < ReceiveBatching::smallRead && nextRestMs_ > 0) {
            // A slow line while the program sleeps between batches (its bytes come slowly
            // enough for a rest): it reads the device itself from now on, once what came has
            // been taken.
            std::lock_guard lock(deviceReadMutex_);
            if (batching_) {
                programReads_ = true;
                deviceReady_ = true; // whether more has come is for the program's read to see
                programAtDevice();
            }
        }
    }
    queue_->markLost();
}

ReceiveWatch TermiosDeviceHandle::batchReceives() {
    batching_ = true;
    timedReads_ = false;
    ReceiveWatch watch;
    if (programReads_ && !queue_->lost()) {
        programWaits_ = true;
        takeoverArmed_ = false;
        setTakeoverTimer(0);
        watch.device = fd_;
        watch.restMilliseconds = nextRestMs_;
    }
    return watch;
}

void TermiosDeviceHandle::wokeUp() {
    if (programWaits_.exchange(false)) {
        programAtDevice();
        firstReadAfterSleep_ = true;
        deviceReady_ = true;
    }
}

void TermiosDeviceHandle::readForProgram(bool tookQueued) {
    // Only a device that polled readable is read: a read that finds nothing first waits for
    // the kernel to move what it has on its way, a thread switch each time.
    if (!deviceReady_) {
        return;
    }
    deviceReady_ = false;
    const bool afterSleep = firstReadAfterSleep_;
    firstReadAfterSleep_ = false;
    std::unique_lock lock(deviceReadMutex_, std::try_to_lock);
    if (!lock.owns_lock() || !programReads_ || queue_->lost()) {
        return;
    }
    const uint64_t generation = queue_->generation();
    const ssize_t got = ::read(fd_, readBuffer_.get(), readChunk);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
        if (afterSleep && !tookQueued) {
            // Woken by something else, or by a device that is readable and gives nothing: the
            // reader, which tells a hang-up from a pause, watches it until the next batch.
            returnDeviceToReader();
        }
        return;
    }
    if (got <= 0) {
        queue_->markLost();
        return;
    }
    const auto size = static_cast<std::size_t>(got);
    queueRead(generation, size, false);
    if (size >= ReceiveBatching::smallRead && !timedReads_) {
        // A fast line: the reader takes it in while the program draws.
        returnDeviceToReader();
    }
}

int16_t TermiosDeviceHandle::setLine(int32_t baud, char parity, int16_t dataBits,
                                     int16_t stopBits) {
    int16_t code = applyLineSettings(fd_, baud, parity, dataBits, stopBits, markErrors_);
    if (code != serialSuccess) {
        return fail(code);
    }
    parityChecked_ = parityLetterChecks(parity);
    receiveBatching_.setBaud(baud);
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
    auto* bytes = static_cast<uint8_t*>(buffer);
    count = static_cast<uint16_t>(queue_->take(bytes, wanted));
    if (count < wanted && programReads_) {
        readForProgram(count > 0);
        count = static_cast<uint16_t>(count + queue_->take(bytes + count, wanted - count));
    }
    if (count == wanted) {
        return serialSuccess;
    }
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
    return queued >= transmitBufferSize ? 0 : transmitBufferSize - queued;
}

int16_t TermiosDeviceHandle::discardOutput() {
    return tcflush(fd_, TCOFLUSH) == 0 ? serialSuccess : fail(serialIoError);
}

void TermiosDeviceHandle::waitForData(int32_t milliseconds) {
    // A timed read (a transfer answering each block) waits on the device itself and reads it:
    // each answer then costs one thread's wake-up, not the reader's and then this thread's.
    batching_ = false;
    timedReads_ = true;
    if (!programReads_ && queue_->size() == 0 && !queue_->lost()) {
        std::lock_guard lock(deviceReadMutex_);
        programReads_ = true;
        programAtDevice();
        wakeReader();
    }
    if (!programReads_ || queue_->size() > 0 || queue_->lost()) {
        queue_->waitForData(milliseconds);
        return;
    }
    // The takeover timer runs on: waits this short are no reason to set it for each one.
    programWaits_ = true;
    pollfd device{fd_, POLLIN, 0};
    poll(&device, 1, std::max(milliseconds, 0));
    programWaits_ = false;
    programAtDevice();
    deviceReady_ = (device.revents & POLLIN) != 0;
    if ((device.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        // What the device still holds is queued; a device that gives nothing more is lost.
        std::lock_guard lock(deviceReadMutex_);
        if (programReads_) {
            const uint64_t generation = queue_->generation();
            const ssize_t got = ::read(fd_, readBuffer_.get(), readChunk);
            if (got > 0) {
                queueRead(generation, static_cast<std::size_t>(got), false);
            } else {
                queue_->markLost();
            }
        }
    }
}

int16_t TermiosDeviceHandle::discardInput() {
    // A reader waiting for room in a full queue holds the device lock: the discard frees it.
    queue_->discard();
    std::lock_guard lock(deviceReadMutex_);
    queue_->discard();
    if (queue_->lost()) {
        return fail(serialDeviceLost);
    }
    return tcflush(fd_, TCIFLUSH) == 0 ? serialSuccess : fail(serialIoError);
}

void TermiosDeviceHandle::waitForRoom(int32_t milliseconds) {
    pollfd watched{fd_, POLLOUT, 0};
    poll(&watched, 1, milliseconds);
}
