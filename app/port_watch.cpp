#include "app/port_watch.h"

#include <string>

#include "app/data_log.h"
#include "platform/serial/serial_device_paths.h"
#include "state/terminal_state.h"

namespace {

void announce(const PortSettings& settings, const char* what) {
    const std::string text = "COM" + std::to_string(settings.port + 1) + " " + what + "\r";
    terminal.annotationText += text.c_str();
}

// Never waits: a network port that is still connecting is taken up by a later retry.
bool reopen() {
    const PortSettings& s = terminal.lostPortSettings;
    return terminal.port.openWithoutWaiting(s.port, s.baud, s.parity, s.dataBits, s.stopBits) == 1;
}

void scheduleRetry(const TimeStamp& now) {
    terminal.nextPortRetry = now + TimeStamp(portRetryHundredths, 0);
}

// Due at the deadline, and at once when the clock was set back by more than one interval.
bool retryDue(const TimeStamp& now) {
    const TimeStamp& next = terminal.nextPortRetry;
    return now >= next || TimeStamp(portRetryHundredths, 0) < next - now;
}

void noticeLoss() {
    TerminalPort& port = terminal.port;
    // Bytes still queued come first: the next passes draw and log them.
    if (!port.deviceLost() || port.rxCount() != 0) {
        return;
    }
    terminal.portLost = 1;
    terminal.lostPortSettings = port.settings();
    terminal.portReopenable =
        namesPseudoTerminalDirectly(serialDevicePath(terminal.lostPortSettings.port)) ? 0 : 1;
    // The annotation goes to the log at once: what was received before it goes there first.
    if (terminal.loggingActive != 0) {
        flushLog();
    }
    announce(terminal.lostPortSettings, "lost");
    // Not reopened at once: a device that hangs up again as soon as it is opened is then
    // tried once per interval, not in every pass.
    port.releaseLostDevice();
    scheduleRetry(terminal.now());
}

} // namespace

void watchPort() {
    if (terminal.portLost == 0) {
        noticeLoss();
        return;
    }
    const PortSettings current = terminal.port.settings();
    // Opened again, or set to another port or line, by the operator or a script.
    if (current.open != 0 || !current.sameLine(terminal.lostPortSettings)) {
        terminal.portLost = 0;
        return;
    }
    const TimeStamp now = terminal.now();
    if (terminal.portReopenable == 0 || !retryDue(now)) {
        return;
    }
    scheduleRetry(now);
    if (reopen()) {
        terminal.portLost = 0;
        announce(terminal.lostPortSettings, "reopened");
    }
}

int32_t msUntilPortRetry() {
    if (terminal.portLost == 0 || terminal.portReopenable == 0) {
        return -1;
    }
    const TimeStamp now = terminal.now();
    if (retryDue(now)) {
        return 0;
    }
    return (terminal.nextPortRetry - now).timeOfDay() * 10;
}
