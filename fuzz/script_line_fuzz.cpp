// Fuzz target for the script engine: arbitrary bytes as script lines, run directly or as a
// script file read through the text-mode reader, against a memory display, the loopback serial
// service, a fake clock and a keyboard that answers every prompt with Esc.
//
// Log commands would create files named by the input anywhere the process may write, so every
// "$L" and "$l" of the input becomes an unknown command before it runs.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/annotation.h"
#include "app/script_engine.h"
#include "platform/serial/loopback_serial.h"
#include "platform/terminal/console.h"
#include "platform/terminal/memory_display.h"
#include "platform/terminal/queue_keyboard.h"
#include "platform/terminal/speaker.h"
#include "platform/time/pause.h"
#include "state/screen_model.h"
#include "state/terminal_state.h"
#include "tests/unit/support/fake_time_source.h"
#include "ui/status_bar.h"

namespace {

// Far more passes than any script needs to end; $R makes scripts that never do.
constexpr int passLimit = 2000;
// Longer than the longest pause a script can ask for (32767 seconds).
constexpr int32_t passStepHundredths = 10 * 3600 * 100;

struct Harness {
    MemoryDisplay display;
    QueueKeyboard keys;
    LoopbackSerialService serial;
    RecordingSpeaker speaker;
    FakeTimeSource clock{TimeStamp(2000, 1, 1, 0, 0, 0, 0)};
    std::string scriptPath;

    Harness() {
        char folder[] = "/tmp/quirno-script-fuzz-XXXXXX";
        if (mkdtemp(folder) == nullptr) {
            std::abort();
        }
        scriptPath = std::string(folder) + "/FUZZ.SCR";
        installSerialService(serial);
        installKeyboard(keys);
        installSpeaker(speaker);
        installPause([](int32_t) {});
        console().attach(display);
    }

    // The terminal outlives this harness: its port must be closed while the loopback service
    // that holds it still exists.
    ~Harness() { resetTerminalState(); }

    void reset() {
        resetTerminalState();
        resetScreenModel();
        console().setTextMode(text_modes::colour80x25);
        screenRows = 25;
        fillColourScheme(1);
        // Saving the settings may run; a path in no folder makes it fail quietly.
        settingsPath = "/nonexistent-quirno-fuzz/settings.PTR";
        terminal.clock = &clock;
        terminal.port.open(0, 9600, 'N', 8, 1);
        console().window(1, 1, 80, 25);
        drawStatusBar();
    }
};

Harness& harness() {
    static Harness instance;
    return instance;
}

// The file reader drops CR bytes, so "$", CR, "L" is a log command too.
std::string withoutLogCommands(std::string input) {
    for (size_t at = input.find('$'); at != std::string::npos; at = input.find('$', at + 1)) {
        size_t next = at + 1;
        while (next < input.size() && input[next] == '\r') {
            ++next;
        }
        if (next < input.size() && (input[next] == 'L' || input[next] == 'l')) {
            input[next] = '?';
        }
    }
    return input;
}

// One idle pass of the main loop as the script sees it, with the awaited character arriving
// on every other pass so that waits end too.
void idlePass(int pass) {
    drawAnnotation();
    if (pass % 2 == 1) {
        terminal.lastReceivedChar = terminal.waitCharacter;
    }
    scriptStep();
    harness().clock.advance(passStepHundredths);
}

void runLines(const std::string& input) {
    size_t start = 0;
    for (int pass = 0; start <= input.size() && pass < passLimit; ++pass) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) {
            end = input.size();
        }
        executeScriptLine((input.substr(start, end - start) + "\r").c_str());
        idlePass(pass);
        start = end + 1;
    }
}

void runFile(const std::string& input) {
    std::ofstream(harness().scriptPath, std::ios::binary | std::ios::trunc) << input;
    startScript(harness().scriptPath.c_str());
    for (int pass = 0; pass < passLimit && terminal.scriptActive; ++pass) {
        idlePass(pass);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    harness().reset();
    const std::string input =
        withoutLogCommands(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    if (data[0] & 1) {
        runFile(input);
    } else {
        runLines(input);
    }
    return 0;
}
