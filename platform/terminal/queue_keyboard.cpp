/*
 * Queues codes and hands them back one per readKey call, so an extended key takes two reads.
 */
#include "platform/terminal/queue_keyboard.h"

void QueueKeyboard::pushExtended(int scanCode) {
    codes_.push_back(key_codes::extended);
    codes_.push_back(scanCode);
}

void QueueKeyboard::pushText(const char* text) {
    for (; *text != '\0'; ++text) {
        // The cast keeps CP437 characters from 0x80 up positive where char is signed.
        codes_.push_back(static_cast<uint8_t>(*text));
    }
}

int QueueKeyboard::readKey() {
    if (codes_.empty()) {
        ++emptyReads;
        return key_codes::escape;
    }
    const int code = codes_.front();
    codes_.pop_front();
    return code;
}
