#include "platform/serial/device/device_reader.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

#include "platform/terminal/terminal_session.h"
#include "platform/time/monotonic_time.h"

namespace {

constexpr std::size_t readChunk = 64 * 1024;

} // namespace

DeviceReader::Turn DeviceReader::after(Turn now, Move move) {
    struct Step {
        Move move;
        Turn from;
        Turn to;
    };
    // The reader makes handOver and takeBack, the program's thread every other move.
    static constexpr Step steps[] = {
        {Move::batch, Turn::reader, Turn::readerBatching},
        {Move::batch, Turn::program, Turn::programAsleep},
        {Move::batch, Turn::programTimed, Turn::programAsleep},
        {Move::batch, Turn::programTimedWait, Turn::programAsleep},
        {Move::batchLostDevice, Turn::reader, Turn::readerBatching},
        {Move::batchLostDevice, Turn::programTimed, Turn::program},
        {Move::batchLostDevice, Turn::programTimedWait, Turn::programAsleep},
        {Move::wake, Turn::programAsleep, Turn::program},
        {Move::wake, Turn::programTimedWait, Turn::programTimed},
        {Move::handOver, Turn::readerBatching, Turn::program},
        {Move::takeBack, Turn::program, Turn::reader},
        {Move::takeBack, Turn::programTimed, Turn::reader},
        {Move::giveBack, Turn::program, Turn::readerBatching},
        {Move::giveBack, Turn::programAsleep, Turn::readerBatching},
        {Move::giveBack, Turn::programTimed, Turn::reader},
        {Move::giveBack, Turn::programTimedWait, Turn::reader},
        {Move::stopBatching, Turn::readerBatching, Turn::reader},
        {Move::stopBatching, Turn::program, Turn::programTimed},
        {Move::stopBatching, Turn::programAsleep, Turn::programTimedWait},
        {Move::takeForTimedRead, Turn::reader, Turn::programTimed},
        {Move::waitOnDevice, Turn::programTimed, Turn::programTimedWait},
        {Move::doneWaiting, Turn::programTimedWait, Turn::programTimed},
    };
    for (const Step& step : steps) {
        if (step.move == move && step.from == now) {
            return step.to;
        }
    }
    return now;
}

bool DeviceReader::move(Move move) {
    Turn now = turn_;
    for (;;) {
        const Turn next = after(now, move);
        if (next == now) {
            return false;
        }
        if (turn_.compare_exchange_weak(now, next)) {
            return true;
        }
    }
}

bool DeviceReader::programReads(Turn turn) {
    return turn == Turn::program || turn == Turn::programAsleep || turn == Turn::programTimed ||
           turn == Turn::programTimedWait;
}

bool DeviceReader::batching(Turn turn) {
    return turn == Turn::readerBatching || turn == Turn::program || turn == Turn::programAsleep;
}

DeviceReader::DeviceReader(int device, SerialReceiveQueue& queue, bool markErrors)
    : device_(device), queue_(queue), markErrors_(markErrors),
      wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      takeoverFd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {}

DeviceReader::~DeviceReader() {
    if (reader_.joinable()) {
        stopping_ = true;
        queue_.stop();
        wakeReader();
        reader_.join();
    }
    for (int descriptor : {wakeFd_, takeoverFd_}) {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
}

bool DeviceReader::start() {
    // Allocated here: a failed allocation in the reader thread would end the program from there.
    readBuffer_ = std::make_unique<uint8_t[]>(readChunk);
    decodedBuffer_ = std::make_unique<uint8_t[]>(readChunk + ParmrkDecoder::extraOutputRoom);
    // The reader never takes a termination signal that must cut the main thread's wait short.
    reader_ = startThreadWithTerminalSignalsBlocked([this] { readerLoop(); });
    return reader_.joinable();
}

void DeviceReader::setLine(bool parityChecked, int32_t baud) {
    parityChecked_ = parityChecked;
    receiveBatching_.setBaud(baud);
}

void DeviceReader::wakeReader() {
    uint64_t one = 1;
    if (::write(wakeFd_, &one, sizeof one) < 0) {
        // Only a full counter refuses, and then the reader has a wake-up waiting already.
    }
}

bool DeviceReader::takeWakeUp() {
    uint64_t wakeUps = 0;
    if (::read(wakeFd_, &wakeUps, sizeof wakeUps) < 0) {
        // Emptied already by an earlier look.
    }
    return !stopping_;
}

void DeviceReader::setTakeoverTimer(int milliseconds) {
    itimerspec due{};
    due.it_value.tv_sec = milliseconds / 1000;
    due.it_value.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    timerfd_settime(takeoverFd_, 0, &due, nullptr);
}

void DeviceReader::programAtDevice() {
    programSeenMs_ = systemMonotonicClock().milliseconds();
    if (!takeoverArmed_.exchange(true)) {
        setTakeoverTimer(takeoverMilliseconds);
    }
}

bool DeviceReader::sleepWhileProgramReads() {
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
        // Asleep between batches or waiting on the device, the program is not away from it.
        const Turn now = turn_;
        const bool atDevice = now == Turn::program || now == Turn::programTimed;
        if (atDevice && away < takeoverMilliseconds) {
            // At the device since the timer was set: it is due that much later.
            takeoverArmed_ = true;
            setTakeoverTimer(static_cast<int>(takeoverMilliseconds - away));
        } else if (atDevice) {
            // The program is held elsewhere: the bytes go to the queue until it sleeps again.
            move(Move::takeBack);
        }
    }
    return !stopping_;
}

void DeviceReader::returnDeviceToReader() {
    if (move(Move::giveBack)) {
        wakeReader();
    }
}

bool DeviceReader::queueRead(uint64_t generation, std::size_t got, bool notify) {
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
    nextRestMs_ = receiveBatching_.restAfterRead(got, batching(turn_));
    return queue_.push(received, decoded, lineBits, generation,
                       systemMonotonicClock().milliseconds(), notify);
}

void DeviceReader::readerLoop() {
    pollfd watched[2] = {{device_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    bool held = false; // bytes queued that the program has not been told of
    // After a large read the device likely holds more, and a read pulls in what the kernel has
    // on its way: read again before sleeping in poll.
    bool readAgain = false;
    for (;;) {
        if (programReads(turn_)) {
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
                queue_.notify();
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
            if (programReads(turn_)) {
                continue;
            }
            const uint64_t generation = queue_.generation();
            got = ::read(device_, readBuffer_.get(), readChunk);
            readError = errno;
            if (got > 0) {
                const auto size = static_cast<std::size_t>(got);
                held = ReceiveBatching::holdNotice(size, queue_.size() + size, batching(turn_));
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
        if (turn_ == Turn::readerBatching && size < ReceiveBatching::smallRead && nextRestMs_ > 0) {
            // A slow line while the program sleeps between batches (its bytes come slowly
            // enough for a rest): it reads the device itself from now on, once what came has
            // been taken.
            std::lock_guard lock(deviceReadMutex_);
            if (move(Move::handOver)) {
                deviceReady_ = true; // whether more has come is for the program's read to see
                programAtDevice();
            }
        }
    }
    queue_.markLost();
}

ReceiveWatch DeviceReader::batchReceives() {
    const bool lost = queue_.lost();
    move(lost ? Move::batchLostDevice : Move::batch);
    ReceiveWatch watch;
    if (!lost && turn_ == Turn::programAsleep) {
        takeoverArmed_ = false;
        setTakeoverTimer(0);
        watch.device = device_;
        watch.restMilliseconds = nextRestMs_;
    }
    return watch;
}

void DeviceReader::wokeUp() {
    if (move(Move::wake)) {
        programAtDevice();
        firstReadAfterSleep_ = true;
        deviceReady_ = true;
    }
}

std::size_t DeviceReader::take(uint8_t* bytes, std::size_t wanted,
                               std::vector<ReceiveMark>& marks) {
    marks.clear();
    std::size_t taken = queue_.take(bytes, wanted, &marks);
    if (taken < wanted && programReads(turn_)) {
        readForProgram(taken > 0);
        taken += queue_.take(bytes + taken, wanted - taken, &marks, taken);
    }
    return taken;
}

void DeviceReader::readForProgram(bool tookQueued) {
    // Only a device that polled readable is read: a read that finds nothing first waits for
    // the kernel to move what it has on its way, a thread switch each time.
    if (!deviceReady_) {
        return;
    }
    deviceReady_ = false;
    const bool afterSleep = firstReadAfterSleep_;
    firstReadAfterSleep_ = false;
    std::unique_lock lock(deviceReadMutex_, std::try_to_lock);
    if (!lock.owns_lock() || !programReads(turn_) || queue_.lost()) {
        return;
    }
    const uint64_t generation = queue_.generation();
    const ssize_t got = ::read(device_, readBuffer_.get(), readChunk);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
        if (afterSleep && !tookQueued) {
            // Woken by something else, or by a device that is readable and gives nothing: the
            // reader, which tells a hang-up from a pause, watches it until the next batch.
            returnDeviceToReader();
        }
        return;
    }
    if (got <= 0) {
        queue_.markLost();
        return;
    }
    const auto size = static_cast<std::size_t>(got);
    queueRead(generation, size, false);
    const Turn now = turn_;
    if (size >= ReceiveBatching::smallRead && now != Turn::programTimed &&
        now != Turn::programTimedWait) {
        // A fast line: the reader takes it in while the program draws.
        returnDeviceToReader();
    }
}

void DeviceReader::waitForData(int32_t milliseconds) {
    // A timed read (a transfer answering each block) waits on the device itself and reads it:
    // each answer then costs one thread's wake-up, not the reader's and then this thread's.
    move(Move::stopBatching);
    if (!programReads(turn_) && queue_.size() == 0 && !queue_.lost()) {
        std::lock_guard lock(deviceReadMutex_);
        if (move(Move::takeForTimedRead)) {
            programAtDevice();
            wakeReader();
        }
    }
    if (!programReads(turn_) || queue_.size() > 0 || queue_.lost()) {
        queue_.waitForData(milliseconds);
        return;
    }
    move(Move::waitOnDevice);
    if (turn_ != Turn::programTimedWait) {
        // Taken back by the reader meanwhile.
        queue_.waitForData(milliseconds);
        return;
    }
    // The takeover timer runs on: waits this short are no reason to set it for each one.
    pollfd device{device_, POLLIN, 0};
    poll(&device, 1, std::max(milliseconds, 0));
    move(Move::doneWaiting);
    programAtDevice();
    deviceReady_ = (device.revents & POLLIN) != 0;
    if ((device.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        // What the device still holds is queued; a device that gives nothing more is lost.
        std::lock_guard lock(deviceReadMutex_);
        if (programReads(turn_)) {
            const uint64_t generation = queue_.generation();
            const ssize_t got = ::read(device_, readBuffer_.get(), readChunk);
            if (got > 0) {
                queueRead(generation, static_cast<std::size_t>(got), false);
            } else {
                queue_.markLost();
            }
        }
    }
}

int16_t DeviceReader::discardInput() {
    // A reader waiting for room in a full queue holds the device lock: the discard frees it.
    queue_.discard();
    std::lock_guard lock(deviceReadMutex_);
    queue_.discard();
    if (queue_.lost()) {
        return serialDeviceLost;
    }
    return tcflush(device_, TCIFLUSH) == 0 ? serialSuccess : serialIoError;
}
