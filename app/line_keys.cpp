#include "app/line_keys.h"

#include <algorithm>
#include <string>

#include "app/data_log.h"
#include "platform/serial/serial_service.h"
#include "state/terminal_state.h"
#include "ui/modem_lines_window.h"
#include "ui/popup_window.h"

namespace {

// True when it worked; otherwise the operator is told why nothing happened.
bool succeeded(int16_t code) {
    if (code == serialSuccess) {
        return true;
    }
    showErrorBox(code == serialNotOpen        ? "Port not open"
                 : code == serialNotAvailable ? "Modem lines not available on this port"
                                              : "The modem lines cannot be set");
    return false;
}

bool readLines(uint16_t& lines) {
    return succeeded(terminal.port.modemLines(lines));
}

bool setLines(uint16_t lines, bool on) {
    return succeeded(terminal.port.setModemLines(lines, on));
}

int64_t nowMs() {
    return serialService().clock().milliseconds();
}

void annotate(const char* text) {
    // Written to the log at once, so what was received before the change stays before it.
    if (terminal.loggingActive != 0) {
        flushLog();
    }
    terminal.annotationText += text;
    terminal.annotationText += '\r';
}

void toggle(uint16_t line, const char* name) {
    uint16_t lines = 0;
    if (!readLines(lines)) {
        return;
    }
    const bool raise = (lines & line) == 0;
    if (setLines(line, raise)) {
        annotate((std::string(name) + (raise ? " on" : " off")).c_str());
    }
}

} // namespace

void toggleDtr() {
    toggle(serialModemDtr, "DTR");
}

void toggleRts() {
    toggle(serialModemRts, "RTS");
}

void pulseDtr() {
    if (terminal.dtrPulseEndMs >= 0 || !setLines(serialModemDtr, false)) {
        return;
    }
    terminal.dtrPulseEndMs = nowMs() + dtrPulseMilliseconds;
}

void endDueDtrPulse() {
    if (msUntilDtrPulseEnd() != 0) {
        return;
    }
    terminal.dtrPulseEndMs = -1;
    // A port closed meanwhile has nothing to raise; the next open raises DTR itself.
    if (terminal.port.setModemLines(serialModemDtr, true) == serialSuccess) {
        annotate("DTR pulse");
    }
}

int32_t msUntilDtrPulseEnd() {
    if (terminal.dtrPulseEndMs < 0) {
        return -1;
    }
    return static_cast<int32_t>(std::max<int64_t>(0, terminal.dtrPulseEndMs - nowMs()));
}

void showModemLines() {
    uint16_t lines = 0;
    if (readLines(lines)) {
        showModemLinesWindow(lines);
    }
}
