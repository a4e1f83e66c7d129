/*
 * Runs one network serial port over a TCP socket shared by the program's thread and an I/O thread.
 * Outgoing bytes are queued as pieces and sent at once as far as the socket takes them; the I/O
 * thread sends the rest when poll reports room. Incoming bytes are read by the I/O thread, decoded
 * for telnet and pushed into the receive queue, from which read() takes them. mutex_ guards the
 * codec and the outgoing pieces, while readMutex_ keeps a socket read and a discard of input
 * apart. An eventfd wakes the I/O thread for new output, for the end of a rest and for closing.
 */
#include "platform/serial/network/network_port_handle.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/terminal/terminal_session.h"
#include "platform/time/monotonic_time.h"

namespace {

// Size of both the read and the decode buffer, so decoding must not yield more bytes than it was
// given.
constexpr std::size_t readChunk = 64 * 1024;
// Answers to the server's negotiation wait beside the data up to here; a server that keeps
// asking and never reads gets no more answers beyond it.
constexpr std::size_t replyRoom = 2 * NetworkPortHandle::transmitRoom;

int16_t connectFailure(NetworkConnection::Failure failure) {
    return failure == NetworkConnection::Failure::system ? serialIoError : serialNoDevice;
}

} // namespace

NetworkPortHandle::~NetworkPortHandle() {
    close();
}

int16_t NetworkPortHandle::fail(int16_t code) {
    status = code;
    return code;
}

void NetworkPortHandle::open(const NetworkAddress& address, int32_t baud, char parity,
                             int16_t dataBits, int16_t stopBits, int32_t connectMilliseconds) {
    open(connectWithin(address, connectMilliseconds), address, baud, parity, dataBits, stopBits);
}

// Takes over the socket: once it is in fd_, close() releases it, also when a later step fails. The
// thread starts last because it uses the queue, the eventfd and both buffers from its first round.
void NetworkPortHandle::open(NetworkConnection connection, const NetworkAddress& address,
                             int32_t baud, char parity, int16_t dataBits, int16_t stopBits) {
    if (connection.fd < 0) {
        fail(connectFailure(connection.failure));
        return;
    }
    fd_ = connection.fd;
    receiveBatching_.setBaud(baud);
    telnet_ = address.protocol == NetworkAddress::Protocol::rfc2217;
    queue_ = std::make_unique<SerialReceiveQueue>();
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0 || !queue_->ready()) {
        fail(serialIoError);
        close();
        return;
    }
    // The eventfd has to exist by now, since sendLocked writes to it when the socket leaves
    // something over. Offers and line settings go out as one piece, ahead of any data.
    if (telnet_) {
        std::lock_guard lock(mutex_);
        Bytes offers;
        codec_.start(offers);
        codec_.setLine(baud, parity, dataBits, stopBits, offers);
        sendLocked(std::move(offers));
    }
    // Allocated here: a failed allocation in the thread would end the program from there.
    readBuffer_ = std::make_unique<uint8_t[]>(readChunk);
    decodedBuffer_ = std::make_unique<uint8_t[]>(readChunk);
    io_ = startThreadWithTerminalSignalsBlocked([this] { ioLoop(); });
    if (!io_.joinable()) {
        fail(serialIoError);
        close();
    }
}

// stopping_ is set before the wake, because the loop tests it when it wakes. The join comes before
// the descriptors are closed, as the loop still polls them. Descriptors are reset to -1, so a
// second call, such as the destructor's after a failed open, does nothing more to them.
void NetworkPortHandle::close() {
    if (io_.joinable()) {
        stopping_ = true;
        queue_->stop();
        wakeIo();
        io_.join();
    }
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
        wakeFd_ = -1;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    std::lock_guard lock(mutex_);
    pending_.clear();
    pendingBytes_ = 0;
    frontSent_ = 0;
}

// The eventfd adds up its writes, so several wakes before the thread runs are cleared by one read.
void NetworkPortHandle::wakeIo() {
    uint64_t one = 1;
    if (::write(wakeFd_, &one, sizeof one) < 0) {
        // Already signalled: the counter only needs to be non-zero.
    }
}

// New bytes join the end of the queue before the flush, so they cannot overtake a piece that is
// partly sent. The thread is woken only for a remainder, to make it start watching for room.
void NetworkPortHandle::sendLocked(Bytes bytes) {
    if (bytes.empty()) {
        return;
    }
    pendingBytes_ += bytes.size();
    pending_.push_back(std::move(bytes));
    flushLocked();
    if (pendingBytes_ > 0) {
        wakeIo(); // the thread waits for room in the socket
    }
}

// Sends from the front until the queue is empty or the socket is full. If 60 bytes of a 100-byte
// piece go out, frontSent_ becomes 60, pendingBytes_ drops by 60, and the next send starts at byte
// 60.
void NetworkPortHandle::flushLocked() {
    while (!pending_.empty() && !sendFailed_) {
        const Bytes& front = pending_.front();
        // MSG_NOSIGNAL turns a write to a closed connection into an error; without it SIGPIPE
        // could end the program.
        ssize_t sent = ::send(fd_, front.data() + frontSent_, front.size() - frontSent_,
                              MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Any error but a full socket is final. The flag ends the I/O loop, which then
                // marks the port as lost.
                sendFailed_ = true;
            }
            break;
        }
        frontSent_ += static_cast<std::size_t>(sent);
        pendingBytes_ -= static_cast<std::size_t>(sent);
        if (frontSent_ == front.size()) {
            pending_.pop_front();
            frontSent_ = 0;
        }
    }
    // Notified even if nothing was sent, so that a thread in waitForRoom also learns of a failure.
    roomFreed_.notify_all();
}

void NetworkPortHandle::ioLoop() {
    uint8_t* buffer = readBuffer_.get();
    uint8_t* decoded = decodedBuffer_.get();
    pollfd watched[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    while (!sendFailed_) {
        {
            std::lock_guard lock(mutex_);
            // POLLOUT is asked for only while bytes wait. An idle socket is nearly always
            // writable, and poll would return at once in every round.
            watched[0].events = static_cast<short>(POLLIN | (pendingBytes_ > 0 ? POLLOUT : 0));
        }
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (watched[1].revents != 0) {
            if (stopping_) {
                return;
            }
            // Reading resets the counter; left non-zero, it would make each later poll return
            // immediately.
            uint64_t counter = 0;
            if (::read(wakeFd_, &counter, sizeof counter) < 0) {
                // Nothing was pending after all.
            }
        }
        if ((watched[0].revents & POLLOUT) != 0) {
            std::lock_guard lock(mutex_);
            flushLocked();
        }
        // Hang-up and error also lead to recv, which returns what is still buffered before it
        // reports the end.
        if ((watched[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            continue;
        }
        uint64_t generation = 0;
        ssize_t got = 0;
        {
            // A discard happens before or after this read, never in the middle of it.
            std::lock_guard lock(readMutex_);
            // The generation is taken under the same lock as the bytes and goes with them to push,
            // so both lie on the same side of a discard.
            generation = queue_->generation();
            got = ::recv(fd_, buffer, readChunk, MSG_DONTWAIT);
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            continue;
        }
        // The server closed the connection or it broke: lost, as an unplugged device.
        if (got <= 0) {
            break;
        }
        const uint8_t* data = buffer;
        auto size = static_cast<std::size_t>(got);
        uint16_t lineBits = 0;
        if (telnet_) {
            std::lock_guard lock(mutex_);
            replies_.clear();
            size = codec_.decode(buffer, size, decoded, replies_, lineBits);
            // The limit is twice transmitRoom, 131072 bytes, so answers still go out when data has
            // filled the room for writes. Beyond it they are dropped, and the clear() of the next
            // round empties the buffer.
            if (pendingBytes_ < replyRoom) {
                sendLocked(std::move(replies_));
                replies_ = Bytes();
            }
            data = decoded;
        }
        // A refused push ends the thread without marking the port as lost, as does a stop; a
        // broken connection leaves the loop and reaches markLost().
        if (!queue_->push(data, size, lineBits, generation,
                          systemMonotonicClock().milliseconds())) {
            return;
        }
        // What comes meanwhile waits in the socket and arrives as one batch.
        const int milliseconds =
            receiveBatching_.restAfterRead(static_cast<std::size_t>(got), batching_);
        if (milliseconds > 0 && !rest(milliseconds)) {
            return;
        }
    }
    queue_->markLost();
}

// A wake cuts the rest short, and its counter is read here so that the next rest does not end at
// once. A poll that fails counts as a finished rest.
bool NetworkPortHandle::rest(int milliseconds) {
    pollfd wake{wakeFd_, POLLIN, 0};
    if (poll(&wake, 1, milliseconds) > 0) {
        uint64_t counter = 0;
        if (::read(wakeFd_, &counter, sizeof counter) < 0) {
            // Emptied already.
        }
        // More to send: the rest ends, and the loop watches the socket for room.
        return !stopping_;
    }
    return true;
}

void NetworkPortHandle::waitForData(int32_t milliseconds) {
    // A timed read wants every byte as it comes: a rest in progress ends now.
    if (batching_.exchange(false)) {
        wakeIo();
    }
    queue_->waitForData(milliseconds);
}

int16_t NetworkPortHandle::setLine(int32_t baud, char parity, int16_t dataBits, int16_t stopBits) {
    receiveBatching_.setBaud(baud);
    if (telnet_) {
        std::lock_guard lock(mutex_);
        Bytes commands;
        codec_.setLine(baud, parity, dataBits, stopBits, commands);
        sendLocked(std::move(commands));
    }
    return serialSuccess;
}

bool NetworkPortHandle::controlLocked(uint8_t value) {
    Bytes command;
    // The command can stay empty when the codec merely keeps the value for later; sendLocked
    // ignores it then.
    if (!telnet_ || !codec_.keepControl(value, command)) {
        return false;
    }
    sendLocked(std::move(command));
    return true;
}

int16_t NetworkPortHandle::setFlow(SerialFlow flow) {
    std::lock_guard lock(mutex_);
    const uint8_t value = flow == SerialFlow::rtsCts    ? TelnetCodec::flowHardware
                          : flow == SerialFlow::xonXoff ? TelnetCodec::flowXonXoff
                                                        : TelnetCodec::flowNone;
    // Asking for no handshaking succeeds even if nothing can be sent, since there is then none to
    // switch off.
    if (controlLocked(value) || flow == SerialFlow::none) {
        return serialSuccess;
    }
    return serialNotAvailable;
}

int16_t NetworkPortHandle::setModemLines(uint16_t lines, bool on) {
    std::lock_guard lock(mutex_);
    if (!telnet_ || codec_.comPortRefused()) {
        return serialNotAvailable;
    }
    if ((lines & serialModemDtr) != 0) {
        controlLocked(on ? TelnetCodec::dtrOn : TelnetCodec::dtrOff);
    }
    if ((lines & serialModemRts) != 0) {
        controlLocked(on ? TelnetCodec::rtsOn : TelnetCodec::rtsOff);
    }
    // Other bits are masked out, so outputs_ holds nothing but DTR and RTS. With both raised,
    // switching RTS off leaves DTR.
    lines &= serialModemDtr | serialModemRts;
    outputs_ = static_cast<uint16_t>(on ? outputs_ | lines : outputs_ & ~lines);
    return serialSuccess;
}

int16_t NetworkPortHandle::modemLines(uint16_t& lines) {
    lines = 0;
    std::lock_guard lock(mutex_);
    // Stricter than setModemLines: a setting can wait for the server's agreement, but inputs can
    // be reported only once it has agreed.
    if (!telnet_ || !codec_.comPortAgreed()) {
        return serialNotAvailable;
    }
    // Pairs the server's bit for each input with the service's own. A state of 0x30 sets CTS and
    // DSR beside the outputs.
    static constexpr struct {
        uint8_t server;
        uint16_t service;
    } inputs[] = {{0x10, serialModemCts},
                  {0x20, serialModemDsr},
                  {0x40, serialModemRi},
                  {0x80, serialModemDcd}};
    lines = outputs_;
    for (const auto& input : inputs) {
        if ((codec_.modemState() & input.server) != 0) {
            lines |= input.service;
        }
    }
    return serialSuccess;
}

int16_t NetworkPortHandle::read(void* buffer, uint16_t wanted) {
    readMarks_.clear();
    // count tells how many bytes were delivered even when the result is not success, so a short
    // read before a loss still hands over its bytes.
    count = static_cast<uint16_t>(queue_->take(static_cast<uint8_t*>(buffer), wanted, &readMarks_));
    if (count == wanted) {
        return serialSuccess;
    }
    return queue_->lost() ? fail(serialDeviceLost) : serialNoData;
}

int16_t NetworkPortHandle::write(const void* buffer, uint16_t wanted) {
    count = 0;
    if (sendFailed_ || queue_->lost()) {
        return fail(serialDeviceLost);
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    std::lock_guard lock(mutex_);
    const std::size_t room = pendingBytes_ < transmitRoom ? transmitRoom - pendingBytes_ : 0;
    Bytes piece;
    piece.reserve(std::min<std::size_t>(room, wanted));
    std::size_t taken = 0;
    // Goes byte by byte because room is measured in encoded bytes, and telnet sends 0xFF doubled.
    // With room for 3, the data 41 FF FF encodes to 1 + 2 bytes; the last FF would make 5, so it
    // is cut off again, count is 2 and the result is serialTransmitFull.
    while (taken < wanted) {
        const std::size_t before = piece.size();
        if (telnet_) {
            codec_.encodeData(bytes + taken, 1, piece);
        } else {
            piece.push_back(bytes[taken]);
        }
        if (piece.size() > room) {
            piece.resize(before);
            break;
        }
        ++taken;
    }
    count = static_cast<uint16_t>(taken);
    sendLocked(std::move(piece));
    return taken == wanted ? serialSuccess : serialTransmitFull;
}

// Holds the caller for the length of the BREAK, but gives up mutex_ meanwhile, so the I/O thread
// can go on decoding and sending.
int16_t NetworkPortHandle::sendBreak(uint16_t milliseconds) {
    if (!telnet_) {
        return serialSuccess;
    }
    {
        std::lock_guard lock(mutex_);
        Bytes command;
        if (!codec_.setControl(TelnetCodec::breakOn, command)) {
            return serialSuccess; // the server refused the option: as raw TCP
        }
        sendLocked(std::move(command));
    }
    // The thread keeps queueing what arrives while this one holds the BREAK.
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    std::lock_guard lock(mutex_);
    Bytes command;
    codec_.setControl(TelnetCodec::breakOff, command);
    sendLocked(std::move(command));
    return serialSuccess;
}

int16_t NetworkPortHandle::clearLineStatus() {
    queue_->clearLineBits();
    return serialSuccess;
}

int32_t NetworkPortHandle::transmitFree() {
    std::lock_guard lock(mutex_);
    // Commands and answers are queued without regard to transmitRoom, so the total can exceed it;
    // the result is then 0 instead of negative.
    return pendingBytes_ < transmitRoom ? static_cast<int32_t>(transmitRoom - pendingBytes_) : 0;
}

// The server is asked to purge before the local queue is emptied. The two mutexes are taken one
// after the other and not nested, as in ioLoop, so they cannot deadlock.
int16_t NetworkPortHandle::discardInput() {
    if (telnet_) {
        std::lock_guard lock(mutex_);
        Bytes command;
        codec_.purgeData(TelnetCodec::purgeReceive, command);
        sendLocked(std::move(command));
    }
    {
        std::lock_guard lock(readMutex_);
        queue_->discard();
    }
    return queue_->lost() ? fail(serialDeviceLost) : serialSuccess;
}

int16_t NetworkPortHandle::discardOutput() {
    std::lock_guard lock(mutex_);
    // A piece begun on a telnet connection goes out whole; raw bytes may stop anywhere.
    const bool keepFront = telnet_ && frontSent_ > 0;
    // Removes from the back, so a begun front piece can stay. With 6 of 10 bytes left in front and
    // 20 behind, pendingBytes_ falls from 26 to 6.
    while (pending_.size() > (keepFront ? 1u : 0u)) {
        pendingBytes_ -= pending_.back().size();
        pending_.pop_back();
    }
    // A raw front piece was subtracted at full size although part had been sent, so the total is
    // set to 0 here instead of being relied on.
    if (!keepFront) {
        pendingBytes_ = 0;
        frontSent_ = 0;
    }
    roomFreed_.notify_all();
    return serialSuccess;
}

// A failed connection ends the wait too, since no room would come; the next write reports the
// loss. A negative time is taken as 0.
void NetworkPortHandle::waitForRoom(int32_t milliseconds) {
    std::unique_lock lock(mutex_);
    roomFreed_.wait_for(lock, std::chrono::milliseconds(std::max(milliseconds, 0)),
                        [this] { return pendingBytes_ < transmitRoom || sendFailed_; });
}
