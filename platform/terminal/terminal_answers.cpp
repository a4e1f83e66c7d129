/*
 * Separates the terminal's answers from typed bytes, one byte at a time. feed hands each byte to
 * the handler of the current state, and it ends either in answers_ or, through the key queue, with
 * takeKeys. In the escape, csi and dcsStart states the bytes may still prove to be typed, so they
 * wait in held_ and release can give them back; from reply and dcsBody on they are consumed.
 * askedRound must come before the answers are fed, since with no round owed an Esc in the ground
 * state goes straight to the keys.
 */
#include "platform/terminal/terminal_answers.h"

#include <algorithm>
#include <utility>

const std::string_view terminalQuestions = "\x1b[?1036$p"
                                           "\x1b[?1039$p"
                                           "\x1bP$q q\x1b\\"
                                           "\x1b[c";

const std::string_view altModeQuestions = "\x1b[?1036$p"
                                          "\x1b[?1039$p"
                                          "\x1b[c";

namespace {

constexpr uint8_t escapeByte = 0x1B;
// "1 $ r 2 SP q": the text of a cursor style answer, and then some.
constexpr size_t dcsTextLimit = 16;
// Numbers stop here, so an endless run of digits cannot overflow an int: the largest step is 99999
// * 10 + 9.
constexpr int largestNumber = 99999;

} // namespace

void TerminalAnswerReader::askedRound() {
    ++roundsOwed_;
    // Only completeness is reset; mode and style values from earlier rounds stand until a new
    // answer replaces them.
    answers_.complete = false;
}

void TerminalAnswerReader::feed(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        feedByte(bytes[i]);
    }
}

void TerminalAnswerReader::advanceTime(int64_t nowMs) {
    if (deadline_ < 0 || nowMs < deadline_) {
        return;
    }
    roundsOwed_ = 0;
    if (holding()) {
        // Appended directly rather than through key, so these few bytes are kept even when keys_
        // is at its limit.
        keys_ += held_;
        held_.clear();
        state_ = State::ground;
    }
}

int TerminalAnswerReader::msUntilTimeout(int64_t nowMs) const {
    if (!holding() || deadline_ < 0) {
        return -1;
    }
    return static_cast<int>(std::max<int64_t>(0, deadline_ - nowMs));
}

std::string TerminalAnswerReader::takeKeys() {
    return std::exchange(keys_, {});
}

void TerminalAnswerReader::feedByte(uint8_t byte) {
    switch (state_) {
    case State::ground:
        ground(byte);
        return;
    case State::escape:
        if (byte == '[' || byte == 'P') {
            held_ += static_cast<char>(byte);
            state_ = byte == '[' ? State::csi : State::dcsStart;
        } else {
            release(byte);
        }
        return;
    case State::csi:
        if (byte == '?') {
            held_.clear();
            numbers_[0] = numbers_[1] = 0;
            numberCount_ = 0;
            dollar_ = false;
            state_ = State::reply;
        } else {
            release(byte);
        }
        return;
    case State::reply:
        reply(byte);
        return;
    case State::dcsStart:
        dcsStart(byte);
        return;
    case State::dcsBody:
        if (byte == escapeByte) {
            state_ = State::dcsEscape;
        } else if (dcsText_.size() < dcsTextLimit) {
            dcsText_ += static_cast<char>(byte);
        }
        return;
    case State::dcsEscape:
        finishDcs();
        if (byte != '\\') {
            // Esc broke the string off and begins something new.
            ground(escapeByte);
            feedByte(byte);
        }
        return;
    }
}

void TerminalAnswerReader::ground(uint8_t byte) {
    if (byte == escapeByte && roundsOwed_ > 0) {
        held_.assign(1, static_cast<char>(byte));
        state_ = State::escape;
    } else {
        key(static_cast<char>(byte));
    }
}

void TerminalAnswerReader::release(uint8_t byte) {
    for (const char held : held_) {
        key(held);
    }
    held_.clear();
    state_ = State::ground;
    // The byte that broke the sequence off may itself begin an answer: after Esc Esc [ ? the first
    // Esc is a key and the rest is read as a reply.
    ground(byte);
}

void TerminalAnswerReader::key(char byte) {
    if (keys_.size() < keptKeysLimit) {
        keys_ += byte;
    }
}

// "CSI ? ..." up to its final byte; a byte that cannot be in it breaks it off, and what came of
// it is dropped.
void TerminalAnswerReader::reply(uint8_t byte) {
    if (byte >= '0' && byte <= '9') {
        numberCount_ = std::max(numberCount_, 1);
        if (numberCount_ <= 2) {
            int& number = numbers_[numberCount_ - 1];
            number = std::min(number * 10 + (byte - '0'), largestNumber);
        }
    } else if (byte == ';') {
        // An omitted first number counts as 0, so ";2" gives two numbers, 0 and 2. The count stays
        // at 3 for longer lists, whose further digits are ignored.
        numberCount_ = std::min(numberCount_ == 0 ? 2 : numberCount_ + 1, 3);
    } else if (byte >= 0x3A && byte <= 0x3F) {
        // other parameter bytes
    } else if (byte >= 0x20 && byte <= 0x2F) {
        dollar_ = dollar_ || byte == '$';
    } else if (byte >= 0x40 && byte <= 0x7E) {
        finishReply(byte);
    } else {
        state_ = State::ground;
        ground(byte);
    }
}

void TerminalAnswerReader::finishReply(uint8_t final) {
    state_ = State::ground;
    if (final == 'y' && dollar_ && numberCount_ == 2) {
        // CSI ? mode ; value $ y
        if (numbers_[0] == 1036) {
            answers_.metaSendsEscape = numbers_[1];
        } else if (numbers_[0] == 1039) {
            answers_.altSendsEscape = numbers_[1];
        }
    } else if (final == 'c' && !dollar_) {
        // CSI ? attributes c: the end of a round
        ++roundsAnswered_;
        // A reply underway when advanceTime gave the rounds up still ends here, with nothing owed;
        // the check keeps the count from going below zero.
        if (roundsOwed_ > 0) {
            --roundsOwed_;
            answers_.complete = roundsOwed_ == 0;
        }
    }
}

// "DCS 0 $ r" or "DCS 1 $ r": anything else after Esc P is no answer of ours.
void TerminalAnswerReader::dcsStart(uint8_t byte) {
    // held_ starts as Esc P, so its length is the position in the prefix: 2 expects the digit, 3
    // the "$" and 4 the "r".
    const size_t at = held_.size();
    const bool fits = (at == 2 && (byte == '0' || byte == '1')) || (at == 3 && byte == '$') ||
                      (at == 4 && byte == 'r');
    if (!fits) {
        release(byte);
        return;
    }
    held_ += static_cast<char>(byte);
    if (held_.size() == 5) {
        dcsValid_ = held_[2] == '1';
        held_.clear();
        dcsText_.clear();
        state_ = State::dcsBody;
    }
}

// DCS 1 $ r style SP q ST
void TerminalAnswerReader::finishDcs() {
    state_ = State::ground;
    if (!dcsValid_) {
        return;
    }
    // For "2 q" the digits give 2 and the rest matches " q", so the style is 2. Text without a
    // leading digit leaves -1 here and changes nothing.
    int style = -1;
    size_t at = 0;
    while (at < dcsText_.size() && dcsText_[at] >= '0' && dcsText_[at] <= '9') {
        style = std::min((style < 0 ? 0 : style * 10) + (dcsText_[at] - '0'), largestNumber);
        ++at;
    }
    if (style >= 0 && dcsText_.substr(at) == " q") {
        answers_.cursorStyle = style;
    }
}
