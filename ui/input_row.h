#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "util/string.h"

// Line mode's input row: the line being typed, edited on the row above the status bar while the
// main loop goes on (one key at a time, nothing waits), in lineText on lineBack. A malformed part
// of it is shown in the error colours. Up and Down walk a ring of earlier lines as the command
// buffer does, Down past the newest coming back to the line being typed.
class InputRow {
public:
    static constexpr std::size_t maxLength = 255;
    static constexpr int historySlots = 10;

    enum class Outcome { edited, accepted, notMine };

    // A character key (scanCode 0) or an extended one (character 0). Enter gives accepted and
    // leaves the text for the caller to take; keys the row has no use for give notMine.
    Outcome key(int character, int scanCode, const String (&ring)[historySlots], int16_t head);

    const std::string& text() const { return text_; }
    void clear();
    // The part of the text shown as malformed; length 0 for none.
    void markMalformed(std::size_t start, std::size_t length);

    // Paints screen row screenRows - 1 and puts the shown cursor there; the current window, its
    // cursor and colours stay as they were.
    void draw();

private:
    void load(const String& entry);

    std::string text_;
    std::string draft_; // the line being typed while Up and Down show earlier ones
    std::size_t position_ = 0;
    std::size_t scroll_ = 0; // the first character on the row
    int stepsBack_ = 0;      // 0: the line being typed; n: the nth newest entry
    std::size_t badStart_ = 0;
    std::size_t badLength_ = 0;
};
