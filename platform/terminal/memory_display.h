#pragma once

#include "platform/terminal/console.h"

// A display that shows nothing: tests read the console's cells. It counts what it was given.
class MemoryDisplay : public Display {
public:
    explicit MemoryDisplay(bool colour = true) : colour_(colour) {}

    bool hasColour() const override { return colour_; }
    bool show(const ScreenFrame&, bool force) override {
        ++presentCount;
        if (force) {
            ++forcedPresentCount;
        }
        return true;
    }

    int presentCount = 0;
    int forcedPresentCount = 0;

private:
    bool colour_;
};
