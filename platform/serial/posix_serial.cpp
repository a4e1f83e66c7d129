/*
 * Gives terminal devices and network connections one set of serial calls, chosen by port number.
 * Opening turns the number into a path, and the form of that path decides which kind of handle is
 * made; a handle comes back even on failure, with the reason in its status. Later operations pass
 * through openPort, which turns away a handle that is not open, and then on to the handle's own
 * virtual method. The service's one piece of state is the connection openWithoutWaiting is making,
 * so a caller repeats that call while the status is serialOpenPending.
 */
#include "platform/serial/posix_serial.h"

#include <optional>
#include <string>
#include <utility>

#include "platform/serial/device/termios_device_handle.h"
#include "platform/serial/network/address.h"
#include "platform/serial/network/network_port_handle.h"
#include "platform/serial/serial_device_paths.h"
#include "platform/time/monotonic_time.h"

namespace {

class PosixSerialService : public SerialService {
public:
    int16_t configureHardware(int16_t, const SerialHardware&) override { return serialSuccess; }

    std::unique_ptr<SerialHandle> open(int16_t port, int32_t baud, char parity, int16_t dataBits,
                                       int16_t stopBits) override {
        // Gives up a connection still being made in the background, whichever port it was for, so
        // the next openWithoutWaiting starts afresh.
        pending_.reset();
        std::string path = serialDevicePath(port);
        if (isNetworkPortName(path)) {
            return openNetworkPort(path, baud, parity, dataBits, stopBits);
        }
        auto handle = std::make_unique<TermiosDeviceHandle>();
        // Parameters are judged before the path: a bad baud rate on a port without a device
        // reports serialBadParameter, not serialNoDevice.
        if (!serialParametersValid(baud, parity, dataBits, stopBits)) {
            handle->status = serialBadParameter;
        } else if (path.empty()) {
            handle->status = serialNoDevice;
        } else {
            handle->open(path, baud, parity, dataBits, stopBits);
        }
        return handle;
    }

    std::unique_ptr<SerialHandle> openWithoutWaiting(int16_t port, int32_t baud, char parity,
                                                     int16_t dataBits, int16_t stopBits) override {
        const std::string path = serialDevicePath(port);
        const std::optional<NetworkAddress> address = parseNetworkAddress(path);
        // What is not a network address, or has bad parameters, has no connection to wait for;
        // open settles it within this call and also drops any pending connection.
        if (!address || !serialParametersValid(baud, parity, dataBits, stopBits)) {
            return open(port, baud, parity, dataBits, stopBits);
        }
        // The path is compared as well as the number, since the same port number may by now stand
        // for another address, and a connection to the old one must not be handed out.
        if (pending_ && (pending_->port != port || pending_->path != path)) {
            pending_.reset();
        }
        auto handle = std::make_unique<NetworkPortHandle>();
        std::optional<NetworkConnection> outcome;
        if (pending_) {
            outcome = pending_->connect.take();
        }
        if (outcome) {
            // Read before the outcome is moved into the handle on the next line.
            const bool connected = outcome->fd >= 0;
            handle->open(std::move(*outcome), *address, baud, parity, dataBits, stopBits);
            // An outcome serves one call. Emptying the slot also lets a failed attempt be followed
            // by a new one below.
            pending_.reset();
            if (connected) {
                return handle;
            }
        }
        // Reached with an empty slot on the first call, after a change of port or path, and after
        // a failure. Traced for a server that refuses once: call 1 starts an attempt and returns
        // serialOpenPending, a later call takes the failure and returns it with a second attempt
        // already begun, and the call after that asks about the second.
        if (!pending_) {
            pending_.emplace(port, path, *address);
        }
        // A failed outcome skips this, so its handle keeps the status handle->open left and the
        // caller can tell failure from waiting.
        if (!outcome) {
            handle->status = serialOpenPending;
        }
        return handle;
    }

    int16_t close(SerialHandle& handle) override {
        PortHandle* port = openPort(handle);
        if (port == nullptr) {
            return serialNotOpen;
        }
        port->close();
        return serialSuccess;
    }

    int16_t setLineParameters(SerialHandle& handle, int32_t baud, char parity, int16_t dataBits,
                              int16_t stopBits) override {
        PortHandle* port = openPort(handle);
        if (port == nullptr) {
            return serialNotOpen;
        }
        // Checked after the handle, so a closed port reports serialNotOpen even when the
        // parameters are bad too.
        if (!serialParametersValid(baud, parity, dataBits, stopBits)) {
            return serialBadParameter;
        }
        return port->setLine(baud, parity, dataBits, stopBits);
    }

    int16_t readBlock(SerialHandle& handle, void* buffer, uint16_t count) override {
        // Cleared before the check, so a call on a closed handle does not leave the previous
        // block's count standing.
        handle.count = 0;
        PortHandle* port = openPort(handle);
        return port == nullptr ? serialNotOpen : port->read(buffer, count);
    }

    const std::vector<ReceiveMark>& receiveMarks(SerialHandle& handle) override {
        // Does not go through openPort: the marks stay readable after a close and the status is
        // left alone. The reference lives only as long as the handle.
        return static_cast<PortHandle&>(handle).readMarks();
    }

    int16_t writeBlock(SerialHandle& handle, const void* buffer, uint16_t count) override {
        handle.count = 0;
        PortHandle* port = openPort(handle);
        return port == nullptr ? serialNotOpen : port->write(buffer, count);
    }

    int16_t readByte(SerialHandle& handle) override {
        uint8_t byte = 0;
        int16_t code = readBlock(handle, &byte, 1);
        // The byte is unsigned and widened, so FF comes back as 255 and not as -1.
        return code == serialSuccess ? byte : code;
    }

    int16_t writeByte(SerialHandle& handle, uint8_t byte) override {
        return writeBlock(handle, &byte, 1);
    }

    int16_t sendBreak(SerialHandle& handle, uint16_t milliseconds) override {
        PortHandle* port = openPort(handle);
        return port == nullptr ? serialNotOpen : port->sendBreak(milliseconds);
    }

    uint16_t lineStatus(SerialHandle& handle) override {
        PortHandle* port = openPort(handle);
        // Zero also means no bits set; the status openPort leaves tells a closed port apart.
        return port == nullptr ? 0 : port->lineStatus();
    }

    int16_t clearLineStatus(SerialHandle& handle) override {
        PortHandle* port = openPort(handle);
        return port == nullptr ? serialNotOpen : port->clearLineStatus();
    }

    int32_t receiveCount(SerialHandle& handle) override {
        PortHandle* port = openPort(handle);
        return port == nullptr ? 0 : port->receiveCount();
    }

    int32_t transmitFree(SerialHandle& handle) override {
        PortHandle* port = openPort(handle);
        return port == nullptr ? 0 : port->transmitFree();
    }

    int16_t discardOutput(SerialHandle& handle) override {
        PortHandle* port = openPort(handle);
        return port == nullptr ? serialNotOpen : port->discardOutput();
    }

    int16_t setFlowControl(SerialHandle& handle, SerialFlow flow) override {
        PortHandle* port = openPort(handle);
        return port == nullptr ? serialNotOpen : port->setFlow(flow);
    }

    int16_t setModemLines(SerialHandle& handle, uint16_t lines, bool on) override {
        PortHandle* port = openPort(handle);
        return port == nullptr ? serialNotOpen : port->setModemLines(lines, on);
    }

    int16_t modemLines(SerialHandle& handle, uint16_t& lines) override {
        lines = 0;
        PortHandle* port = openPort(handle);
        return port == nullptr ? serialNotOpen : port->modemLines(lines);
    }

    int16_t discardInput(SerialHandle& handle) override {
        PortHandle* port = openPort(handle);
        return port == nullptr ? serialNotOpen : port->discardInput();
    }

    bool deviceLost(SerialHandle& handle) override {
        PortHandle* port = openPort(handle);
        // A closed port does not count as lost.
        return port != nullptr && port->lost();
    }

    int receiveNotifyDescriptor(SerialHandle& handle) override {
        PortHandle* port = openPort(handle);
        return port == nullptr ? -1 : port->notifyDescriptor();
    }

    ReceiveWatch batchReceives(SerialHandle& handle) override {
        PortHandle* port = openPort(handle);
        return port == nullptr ? ReceiveWatch{} : port->batchReceives();
    }

    void wokeUp(SerialHandle& handle) override {
        if (PortHandle* port = openPort(handle)) {
            port->wokeUp();
        }
    }

    MonotonicClock& clock() override { return systemMonotonicClock(); }

    void idle(SerialHandle& handle, SerialWait what, int32_t maxMilliseconds) override {
        PortHandle* port = openPort(handle);
        // Returns without waiting, so a loop around idle must notice the closed port itself or it
        // will spin.
        if (port == nullptr) {
            return;
        }
        if (what == SerialWait::receivedData) {
            port->waitForData(maxMilliseconds);
        } else {
            port->waitForRoom(maxMilliseconds);
        }
    }

private:
    // A network port being connected for openWithoutWaiting.
    struct PendingOpen {
        PendingOpen(int16_t index, std::string name, const NetworkAddress& address)
            : port(index), path(std::move(name)), connect(address, networkConnectMilliseconds) {}
        int16_t port;
        std::string path;
        BackgroundConnect connect;
    };

    static std::unique_ptr<SerialHandle> openNetworkPort(const std::string& name, int32_t baud,
                                                         char parity, int16_t dataBits,
                                                         int16_t stopBits) {
        auto handle = std::make_unique<NetworkPortHandle>();
        const std::optional<NetworkAddress> address = parseNetworkAddress(name);
        if (!serialParametersValid(baud, parity, dataBits, stopBits)) {
            handle->status = serialBadParameter;
        } else if (!address) {
            handle->status = serialNoDevice;
        } else {
            handle->open(*address, baud, parity, dataBits, stopBits);
        }
        return handle;
    }

    // Every handle of this service is a PortHandle; null when it holds no open port.
    static PortHandle* openPort(SerialHandle& handle) {
        auto& port = static_cast<PortHandle&>(handle);
        if (!port.isOpen()) {
            // Set even for calls that return 0, -1 or nothing. It overwrites the reason a failed
            // open left, so that has to be read before any other call on the handle.
            handle.status = serialNotOpen;
            return nullptr;
        }
        return &port;
    }

    // At most one connection is pending for the whole service. No lock guards it, so calls that
    // open ports must not overlap.
    std::optional<PendingOpen> pending_;
};

} // namespace

SerialService& posixSerialService() {
    // Built on the first call and shared by every caller.
    static PosixSerialService service;
    return service;
}
