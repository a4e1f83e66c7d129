// Any bytes as the settings file, read by start-up as the program reads it at every start,
// then the status bar drawn from what was read. Start-up must come through with a screen of a
// mode the console has and a status bar in its one row, from the record or, when it holds an
// unknown port or rate, from the defaults; saving those settings and starting again must give
// the same port settings and screen.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/settings_file.h"
#include "app/startup.h"
#include "platform/serial/loopback_serial.h"
#include "platform/terminal/console.h"
#include "platform/terminal/memory_display.h"
#include "platform/terminal/queue_keyboard.h"
#include "platform/terminal/speaker.h"
#include "platform/time/pause.h"
#include "state/screen_model.h"
#include "state/terminal_state.h"
#include "ui/status_bar.h"

namespace {

struct Harness {
    MemoryDisplay display;
    QueueKeyboard keys;
    LoopbackSerialService serial;
    RecordingSpeaker speaker;
    std::string folder;
    std::string executable;
    std::string settings;
    // The legend at the start of the status bar, as a start with default settings draws it.
    std::string legend;

    Harness() {
        char path[] = "/tmp/quirno-settings-fuzz-XXXXXX";
        if (mkdtemp(path) == nullptr) {
            std::abort();
        }
        folder = path;
        executable = folder + "/QUIRNO.EXE";
        settings = folder + "/QUIRNO.PTR";
        installSerialService(serial);
        installKeyboard(keys);
        installSpeaker(speaker);
        installPause([](int32_t) {});
        console().attach(display);
        std::remove(settings.c_str());
        start();
        legend = statusRow().substr(0, 35);
    }

    // The terminal outlives this harness: its port must be closed while the loopback service
    // that holds it still exists.
    ~Harness() {
        resetTerminalState();
        std::remove(settings.c_str());
        rmdir(folder.c_str());
    }

    void start() {
        resetTerminalState();
        resetScreenModel();
        console().setTextMode(text_modes::colour80x25);
        initialiseState(executable.c_str());
        applySettingsAndOptions({});
        drawStatusBar();
    }

    std::string statusRow() const { return console().rowText(screenRows); }
};

Harness& harness() {
    static Harness instance;
    return instance;
}

struct Outcome {
    PortSettings port;
    int rows = 0;
    int16_t colour = 0;

    bool operator==(const Outcome&) const = default;
};

// A start from the settings file as it is now.
Outcome started() {
    Harness& h = harness();
    h.start();
    // A record with an unknown port or rate is not used: the start is one without the file,
    // with its note queued.
    if (terminal.settingsLoaded == 0 &&
        (terminal.annotationText.length() == 0 || terminal.port.settings().port != 0 ||
         terminal.port.settings().baud != 9600)) {
        std::abort();
    }
    if (screenRows != 25 && screenRows != 50) {
        std::abort();
    }
    if (console().screenRows() != screenRows || h.statusRow().substr(0, 35) != h.legend) {
        std::abort();
    }
    return Outcome{terminal.port.settings(), screenRows, colourMode};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::ofstream(harness().settings, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const Outcome first = started();
    saveSettings();
    if (!(started() == first)) {
        std::abort();
    }
    return 0;
}
