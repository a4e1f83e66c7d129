#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/serial/network/address.h"
#include "platform/serial/network/connect.h"
#include "platform/serial/network/telnet_codec.h"
#include "platform/serial/port_handle.h"
#include "platform/serial/receive_batching.h"
#include "platform/serial/serial_receive_queue.h"

// One port on a device server: a TCP connection, raw or telnet with RFC 2217. A thread of its
// own moves what arrives (decoded, for telnet) into the receive queue, answers the server's
// negotiation and sends what the socket did not take at once; the program's thread never waits
// on the connection, so a server that stops reading fills the transmit room and no more.
class NetworkPortHandle : public PortHandle {
public:
    // What may wait to be sent, as a UART's transmit queue: beyond it writes are refused.
    static constexpr std::size_t transmitRoom = 64 * 1024;

    NetworkPortHandle() = default;
    ~NetworkPortHandle() override;
    NetworkPortHandle(const NetworkPortHandle&) = delete;
    NetworkPortHandle& operator=(const NetworkPortHandle&) = delete;

    // Connects within the bound and, for telnet, offers the options and the line; sets status
    // on failure (serialNoDevice when the server cannot be reached).
    void open(const NetworkAddress& address, int32_t baud, char parity, int16_t dataBits,
              int16_t stopBits, int32_t connectMilliseconds = networkConnectMilliseconds);
    // As open, with the outcome of a connect made already (a BackgroundConnect's).
    void open(NetworkConnection connection, const NetworkAddress& address, int32_t baud,
              char parity, int16_t dataBits, int16_t stopBits);
    void close() override;
    bool isOpen() const override { return fd_ >= 0; }

    // On a raw connection the line settings and BREAK cannot be sent: they succeed silently.
    int16_t setLine(int32_t baud, char parity, int16_t dataBits, int16_t stopBits) override;
    // Handshaking, DTR and RTS go to the server by RFC 2217 (asked before the server has taken
    // the option, once it does); a raw connection has none of them.
    int16_t setFlow(SerialFlow flow) override;
    int16_t setModemLines(uint16_t lines, bool on) override;
    // DTR and RTS as set (the server raises both when it opens the line), the inputs as the
    // server last reported them.
    int16_t modemLines(uint16_t& lines) override;
    int16_t read(void* buffer, uint16_t count) override;
    int16_t write(const void* buffer, uint16_t count) override;
    int16_t sendBreak(uint16_t milliseconds) override;
    uint16_t lineStatus() override { return queue_->lineBits(); }
    int16_t clearLineStatus() override;
    int32_t receiveCount() override { return static_cast<int32_t>(queue_->size()); }
    int32_t transmitFree() override;
    // What is queued goes, and a telnet server is asked to drop what it holds for us.
    int16_t discardInput() override;
    int16_t discardOutput() override;
    bool lost() override { return queue_->lost(); }
    int notifyDescriptor() const override { return queue_->notifyDescriptor(); }
    ReceiveWatch batchReceives() override {
        batching_ = true;
        return {};
    }
    void waitForData(int32_t milliseconds) override;
    void waitForRoom(int32_t milliseconds) override;

private:
    using Bytes = TelnetCodec::Bytes;

    int16_t fail(int16_t code);
    // With mutex_ held: sends the SET-CONTROL setting, or keeps it until the server agrees to
    // the option; false once it has refused it.
    bool controlLocked(uint8_t value);
    void ioLoop();
    // With mutex_ held: queues bytes to send and sends what the socket takes now.
    void sendLocked(Bytes bytes);
    void flushLocked();
    void wakeIo();
    // Between two reads while batching: false when the thread is to stop.
    bool rest(int milliseconds);

    int fd_ = -1;
    int wakeFd_ = -1; // written when there is more to send, and to end the thread
    bool telnet_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> sendFailed_{false};
    std::atomic<bool> batching_{false};
    ReceiveBatching receiveBatching_{ReceiveBatching::threadRestLimit};
    std::unique_ptr<SerialReceiveQueue> queue_;
    std::unique_ptr<uint8_t[]> readBuffer_;
    std::unique_ptr<uint8_t[]> decodedBuffer_;
    std::thread io_;

    std::mutex readMutex_; // a read from the socket and a discard of what was read
    std::mutex mutex_;     // the codec and what waits to be sent
    std::condition_variable roomFreed_;
    TelnetCodec codec_;
    Bytes replies_;
    uint16_t outputs_ = serialModemDtr | serialModemRts;
    // Pieces as they were queued: a piece the socket took in part is sent to its end, so that a
    // discard never cuts a telnet command in two.
    std::deque<Bytes> pending_;
    std::size_t pendingBytes_ = 0;
    std::size_t frontSent_ = 0;
};
