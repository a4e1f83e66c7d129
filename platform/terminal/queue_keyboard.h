#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/terminal/keyboard.h"

// A keyboard for tests: codes come out in the order they were pushed. readKey on an empty queue
// does not wait: it gives Esc (27), which every prompt and dialog takes as "cancel", so a test
// that reads more keys than it queued ends instead of hanging; emptyReads tells that it happened.
class QueueKeyboard : public Keyboard {
public:
    void push(int code) { codes_.push_back(code); }
    // 0 followed by the scan code.
    void pushExtended(int scanCode);
    void pushText(const char* text);

    bool keyWaiting() override { return !codes_.empty(); }
    int readKey() override;

    size_t queued() const { return codes_.size(); }
    int emptyReads = 0;

private:
    std::deque<int> codes_;
};
