#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/regular_file.h"
#include "platform/serial/serial_service.h"
#include "serial/error_reporter.h"
#include "serial/port_settings.h"
#include "serial/transfer_progress.h"

// Line-status bits as lineStatus reports them.
constexpr uint16_t LineOverrun = serialLineOverrun;
constexpr uint16_t LineParity = serialLineParity;
constexpr uint16_t LineFraming = serialLineFraming;
constexpr uint16_t LineBreak = serialLineBreak;
constexpr uint16_t lineStatusMask = 0x1E;

// The BREAK the terminal sends, from the keyboard and from a script alike.
constexpr int32_t breakMilliseconds = 700;

// A time-out in milliseconds: 0 no waiting, -1 no limit, otherwise at most that long.

// The port interface. Its operations do nothing here: close gives 1, txFree and rxCount 0,
// the others 0. writeText is the one defined for real, and no subclass overrides it.
class SerialPort {
public:
    virtual ~SerialPort() = default;
    virtual int16_t close() { return 1; }
    virtual int16_t sendBreak(int32_t milliseconds);
    // Bytes placed in the buffer.
    virtual uint16_t read(void* buffer, uint16_t count, int32_t timeout);
    // The byte (0 to 255), or a negative service code when none was taken.
    virtual int16_t readChar(int32_t timeout);
    // count when every byte was accepted, else 0.
    virtual uint16_t write(const void* buffer, uint16_t count, int32_t timeout);
    // write of the text without its NUL.
    virtual uint16_t writeText(const char* text, int32_t timeout);
    // Sends the low 8 bits; 0 when accepted, else a negative service code.
    virtual int16_t writeChar(int16_t character, int32_t timeout);
    virtual int16_t clearLineStatus();
    virtual void clearError() {}
    virtual uint16_t lineStatus();
    virtual int32_t txFree() { return 0; }
    virtual int32_t rxCount() { return 0; }
    // 1 when the input was emptied, 0 when the service reported an error.
    virtual int16_t flushInput();
    virtual int16_t flushOutput();
};

// A COM port driven through the program-wide serial service.
class ComPort : public SerialPort {
public:
    // The first ComPort of the program also fills portTable and configures COM3 and COM4.
    ComPort();
    ~ComPort() override;

    // 1 when the port is open with these settings, 0 otherwise (through errorReporter:
    // "Port Conflict" or "Cannot Open Port").
    int16_t open(int16_t port, int32_t baud, char parity, int16_t dataBits, int16_t stopBits);
    // As open, without waiting for a connection still being made (serialService's
    // openWithoutWaiting): 0 while it goes on, reported as nothing; a later call takes it up.
    int16_t openWithoutWaiting(int16_t port, int32_t baud, char parity, int16_t dataBits,
                               int16_t stopBits);
    const PortSettings& settings() const { return record_; }
    // Counts the opens (the line a port change or a reopen makes is a new one), failed ones too.
    uint32_t openings() const { return openings_; }
    // Change the line of an open port in place; 1 on success.
    int16_t reconfigure(int32_t baud, char parity, int16_t dataBits, int16_t stopBits);
    int16_t setBaud(int32_t baud);
    // One YMODEM batch on this port's service handle (defined in serial/ymodem_receive.cpp).
    // whenQuiet, when given, runs each time the line has been silent for a moment during a wait
    // (the window shows its latest frame then). No received file replaces one of keepOut.
    int16_t receiveYmodem(TransferStatusCallback statusCallback,
                          TransferProgressCallback progressCallback,
                          std::function<void()> whenQuiet = {},
                          std::vector<FileIdentity> keepOut = {});
    // The files at paths sent as one YMODEM batch (defined in serial/ymodem_send.cpp), with the
    // same callbacks; the progress counts the bytes the receiver has acknowledged.
    int16_t sendYmodem(const std::vector<std::string>& paths, TransferStatusCallback statusCallback,
                       TransferProgressCallback progressCallback,
                       std::function<void()> whenQuiet = {});
    // write that tells how far it got: the service's code, and the bytes taken in taken.
    int16_t writeSome(const void* buffer, uint16_t count, int32_t timeout, uint16_t& taken);

    int16_t close() override;
    int16_t sendBreak(int32_t milliseconds) override;
    uint16_t read(void* buffer, uint16_t count, int32_t timeout) override;
    int16_t readChar(int32_t timeout) override;
    uint16_t write(const void* buffer, uint16_t count, int32_t timeout) override;
    int16_t writeChar(int16_t character, int32_t timeout) override;
    int16_t clearLineStatus() override;
    void clearError() override;
    uint16_t lineStatus() override;
    int32_t txFree() override;
    int32_t rxCount() override;
    int16_t flushInput() override;
    int16_t flushOutput() override;

    // The modem lines (serialModem... bits) into lines. Like setModemLines, which raises (on)
    // or drops DTR and RTS among lines: 0, serialNotAvailable on a port without modem lines,
    // serialNotOpen while the port is closed.
    int16_t modemLines(uint16_t& lines);
    int16_t setModemLines(uint16_t lines, bool on);
    // The flow control of the open port (serialService's setFlowControl); serialNotOpen while it
    // is closed.
    int16_t setFlow(SerialFlow flow);

    // When the bytes of the last read came off the device (serialService's receiveMarks);
    // empty when the port is closed or its service does not tell.
    const std::vector<ReceiveMark>& receiveMarks() const;
    // Readable while received bytes are queued (for the main loop's poll); -1 when not open or
    // when the service has no such descriptor.
    int receiveNotifyDescriptor() const;
    // Received bytes may come in batches until the next timed read (serialService's
    // batchReceives): for the main loop, which draws what a pass receives, before it sleeps.
    ReceiveWatch batchReceives();
    // After that sleep, before anything else (serialService's wokeUp).
    void wokeUp();
    // The device went away while open (unplugged, far end hung up): reopen to go on.
    bool deviceLost() const;
    // Gives a lost device back to the system, so that it can come back under its name, and
    // keeps the settings as a failed open leaves them (open 0), to be opened with again.
    void releaseLostDevice();

private:
    // The timed forms: retry the plain operation, running the service's idle hook between
    // tries, until done or the deadline passes.
    int16_t timedReadBlock(void* buffer, uint16_t count, int32_t timeout);
    int16_t timedReadByte(int32_t timeout);
    int16_t timedWriteBlock(const void* buffer, uint16_t count, int32_t timeout);
    int16_t timedWriteByte(uint8_t byte, int32_t timeout);
    bool isOpen() const { return record_.open != 0; }
    // The handshaking and DTR/RTS of the run's line control, on a port just opened; false when
    // the handshaking asked for cannot be had.
    bool applyLineControl();
    int16_t open(int16_t port, int32_t baud, char parity, int16_t dataBits, int16_t stopBits,
                 bool wait);

    std::unique_ptr<SerialHandle> handle_;
    PortSettings record_;
    uint32_t openings_ = 0;
};

// The application's port: the terminal state holds exactly one.
class TerminalPort : public ComPort {
public:
    ~TerminalPort() override = default;
};
