#pragma once

#include "platform/serial/serial_service.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/speaker.h"
#include "platform/time/pause.h"

// Puts test doubles in place of the program's display, keyboard, serial service, speaker and
// pause, and what was there before back on restore() or, at the latest, on destruction, so no
// seam is left on a double that is gone. Declare it after the doubles it installs. Installing a
// second double on one seam keeps the first one's predecessor as the one to put back, so a
// fixture whose SetUp runs again before its TearDown still ends where it began.
class TestDoubles {
public:
    TestDoubles() = default;
    TestDoubles(const TestDoubles&) = delete;
    TestDoubles& operator=(const TestDoubles&) = delete;
    ~TestDoubles() { restore(); }

    TestDoubles& install(Display& display) {
        if (previousDisplay_ == nullptr) {
            previousDisplay_ = &console().attachedDisplay();
        }
        console().attach(display);
        return *this;
    }
    TestDoubles& install(Keyboard& keys) {
        if (previousKeyboard_ == nullptr) {
            previousKeyboard_ = &keyboard();
        }
        installKeyboard(keys);
        return *this;
    }
    TestDoubles& install(SerialService& service) {
        if (previousSerialService_ == nullptr) {
            previousSerialService_ = &serialService();
        }
        installSerialService(service);
        return *this;
    }
    TestDoubles& install(Speaker& tones) {
        if (previousSpeaker_ == nullptr) {
            previousSpeaker_ = &speaker();
        }
        installSpeaker(tones);
        return *this;
    }
    TestDoubles& install(PauseFunction pause) {
        if (previousPause_ == nullptr) {
            previousPause_ = installedPause();
        }
        installPause(pause);
        return *this;
    }

    // Every seam this installed on back as it found it.
    void restore() {
        if (previousDisplay_ != nullptr) {
            console().attach(*previousDisplay_);
        }
        if (previousKeyboard_ != nullptr) {
            installKeyboard(*previousKeyboard_);
        }
        if (previousSerialService_ != nullptr) {
            installSerialService(*previousSerialService_);
        }
        if (previousSpeaker_ != nullptr) {
            installSpeaker(*previousSpeaker_);
        }
        if (previousPause_ != nullptr) {
            installPause(previousPause_);
        }
        previousDisplay_ = nullptr;
        previousKeyboard_ = nullptr;
        previousSerialService_ = nullptr;
        previousSpeaker_ = nullptr;
        previousPause_ = nullptr;
    }

private:
    // Null: nothing installed on that seam since the last restore.
    Display* previousDisplay_ = nullptr;
    Keyboard* previousKeyboard_ = nullptr;
    SerialService* previousSerialService_ = nullptr;
    Speaker* previousSpeaker_ = nullptr;
    PauseFunction previousPause_ = nullptr;
};
