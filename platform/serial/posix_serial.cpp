#include "platform/serial/posix_serial.h"

#include "platform/serial/serial_device_paths.h"
#include "platform/serial/termios_device_handle.h"
#include "platform/time/monotonic_time.h"

namespace {

class PosixSerialService : public SerialService {
public:
    int16_t configureHardware(int16_t, const SerialHardware&) override { return serialSuccess; }

    std::unique_ptr<SerialHandle> open(int16_t port, int32_t baud, char parity, int16_t dataBits,
                                       int16_t stopBits) override {
        auto handle = std::make_unique<TermiosDeviceHandle>();
        std::string path = serialDevicePath(port);
        if (!serialParametersValid(baud, parity, dataBits, stopBits)) {
            handle->status = serialBadParameter;
        } else if (path.empty()) {
            handle->status = serialNoDevice;
        } else {
            handle->open(path, baud, parity, dataBits, stopBits);
        }
        return handle;
    }

    int16_t close(SerialHandle& handle) override {
        TermiosDeviceHandle* port = openPort(handle);
        if (port == nullptr) {
            return serialNotOpen;
        }
        port->close();
        return serialSuccess;
    }

    int16_t setLineParameters(SerialHandle& handle, int32_t baud, char parity, int16_t dataBits,
                              int16_t stopBits) override {
        TermiosDeviceHandle* port = openPort(handle);
        if (port == nullptr) {
            return serialNotOpen;
        }
        if (!serialParametersValid(baud, parity, dataBits, stopBits)) {
            return serialBadParameter;
        }
        return port->setLine(baud, parity, dataBits, stopBits);
    }

    int16_t readBlock(SerialHandle& handle, void* buffer, uint16_t count) override {
        handle.count = 0;
        TermiosDeviceHandle* port = openPort(handle);
        return port == nullptr ? serialNotOpen : port->read(buffer, count);
    }

    int16_t writeBlock(SerialHandle& handle, const void* buffer, uint16_t count) override {
        handle.count = 0;
        TermiosDeviceHandle* port = openPort(handle);
        return port == nullptr ? serialNotOpen : port->write(buffer, count);
    }

    int16_t readByte(SerialHandle& handle) override {
        uint8_t byte = 0;
        int16_t code = readBlock(handle, &byte, 1);
        return code == serialSuccess ? byte : code;
    }

    int16_t writeByte(SerialHandle& handle, uint8_t byte) override {
        return writeBlock(handle, &byte, 1);
    }

    int16_t sendBreak(SerialHandle& handle, uint16_t milliseconds) override {
        TermiosDeviceHandle* port = openPort(handle);
        return port == nullptr ? serialNotOpen : port->sendBreak(milliseconds);
    }

    uint16_t lineStatus(SerialHandle& handle) override {
        TermiosDeviceHandle* port = openPort(handle);
        return port == nullptr ? 0 : port->lineStatus();
    }

    int16_t clearLineStatus(SerialHandle& handle) override {
        TermiosDeviceHandle* port = openPort(handle);
        return port == nullptr ? serialNotOpen : port->clearLineStatus();
    }

    int32_t receiveCount(SerialHandle& handle) override {
        TermiosDeviceHandle* port = openPort(handle);
        return port == nullptr ? 0 : port->receiveCount();
    }

    int32_t transmitFree(SerialHandle& handle) override {
        TermiosDeviceHandle* port = openPort(handle);
        return port == nullptr ? 0 : port->transmitFree();
    }

    int16_t discardOutput(SerialHandle& handle) override {
        TermiosDeviceHandle* port = openPort(handle);
        return port == nullptr ? serialNotOpen : port->discardOutput();
    }

    int16_t setFlowControl(SerialHandle& handle, SerialFlow flow) override {
        TermiosDeviceHandle* port = openPort(handle);
        return port == nullptr ? serialNotOpen : port->setFlow(flow);
    }

    int16_t setModemLines(SerialHandle& handle, uint16_t lines, bool on) override {
        TermiosDeviceHandle* port = openPort(handle);
        return port == nullptr ? serialNotOpen : port->setModemLines(lines, on);
    }

    int16_t modemLines(SerialHandle& handle, uint16_t& lines) override {
        lines = 0;
        TermiosDeviceHandle* port = openPort(handle);
        return port == nullptr ? serialNotOpen : port->modemLines(lines);
    }

    int16_t discardInput(SerialHandle& handle) override {
        TermiosDeviceHandle* port = openPort(handle);
        return port == nullptr ? serialNotOpen : port->discardInput();
    }

    bool deviceLost(SerialHandle& handle) override {
        TermiosDeviceHandle* port = openPort(handle);
        return port != nullptr && port->lost();
    }

    int receiveNotifyDescriptor(SerialHandle& handle) override {
        TermiosDeviceHandle* port = openPort(handle);
        return port == nullptr ? -1 : port->notifyDescriptor();
    }

    void batchReceives(SerialHandle& handle) override {
        if (TermiosDeviceHandle* port = openPort(handle)) {
            port->batchReceives();
        }
    }

    MonotonicClock& clock() override { return systemMonotonicClock(); }

    void idle(SerialHandle& handle, SerialWait what, int32_t maxMilliseconds) override {
        TermiosDeviceHandle* port = openPort(handle);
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
    // Every handle of this service is a TermiosDeviceHandle; null when it holds no open device.
    static TermiosDeviceHandle* openPort(SerialHandle& handle) {
        auto& port = static_cast<TermiosDeviceHandle&>(handle);
        if (!port.isOpen()) {
            handle.status = serialNotOpen;
            return nullptr;
        }
        return &port;
    }
};

} // namespace

SerialService& posixSerialService() {
    static PosixSerialService service;
    return service;
}
