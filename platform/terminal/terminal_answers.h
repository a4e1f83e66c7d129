#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What a terminal answers when the session asks at its start: the Esc-prefixed Alt modes
// (DECRQM), the cursor style (DECRQSS) and, last, its device attributes, which every terminal
// answers, so their arrival ends a round of questions.
struct TerminalAnswers {
    // DECRQM values: 0 not known, 1 set, 2 reset, 3 always set, 4 always reset; -1 no answer.
    int metaSendsEscape = -1; // mode 1036
    int altSendsEscape = -1;  // mode 1039
    // The DECSCUSR number of the cursor style in use; -1 no answer.
    int cursorStyle = -1;
    // Every round asked so far has been answered.
    bool complete = false;
};

// The questions, in the order the answers come back.
extern const std::string_view terminalQuestions;
// The Alt modes alone, asked again after a request to change them.
extern const std::string_view altModeQuestions;

// Reads the terminal's answers out of what it sends, and keeps every byte of them from being
// taken for typed keys: whole, split at any byte, late or endless, an answer gives no key. What
// is no answer (keys typed meanwhile) is kept for the keyboard, in order.
//
// While a round is owed, an Esc that may begin an answer is held until the next byte shows what
// it is. Once every round is answered, or the time for late answers is over, nothing is held
// any more; an answer underway is still read to its end.
class TerminalAnswerReader {
public:
    // Answers are awaited this long after the keyboard takes the reader over.
    static constexpr int lateAnswerMs = 2000;
    // Keys kept before the keyboard takes them; more are dropped.
    static constexpr size_t keptKeysLimit = 4096;

    // A round of questions went out.
    void askedRound();
    int roundsAnswered() const { return roundsAnswered_; }
    const TerminalAnswers& answers() const { return answers_; }

    void feed(const uint8_t* bytes, size_t count);
    // Rounds still owed at deadlineMs are given up: an Esc held then is a key after all.
    void awaitUntil(int64_t deadlineMs) { deadline_ = deadlineMs; }
    void advanceTime(int64_t nowMs);
    // Milliseconds until advanceTime gives out a held Esc; -1 for nothing held.
    int msUntilTimeout(int64_t nowMs) const;

    // The bytes that were no answer since the last call.
    std::string takeKeys();
    // Nothing owed, nothing underway, nothing held: the reader has nothing more to do.
    bool finished() const { return roundsOwed_ == 0 && state_ == State::ground; }

private:
    enum class State { ground, escape, csi, reply, dcsStart, dcsBody, dcsEscape };

    void feedByte(uint8_t byte);
    void ground(uint8_t byte);
    void reply(uint8_t byte);
    void dcsStart(uint8_t byte);
    void finishReply(uint8_t final);
    void finishDcs();
    // The held bytes were no answer: they go to the keys, and byte is read afresh.
    void release(uint8_t byte);
    void key(char byte);
    bool holding() const {
        return state_ == State::escape || state_ == State::csi || state_ == State::dcsStart;
    }

    State state_ = State::ground;
    int roundsOwed_ = 0;
    int roundsAnswered_ = 0;
    int64_t deadline_ = -1;
    TerminalAnswers answers_;
    std::string keys_;
    // The bytes held while they may begin an answer.
    std::string held_;
    // A reply's numbers ("CSI ? n ; m $ y") and whether it had an intermediate byte.
    int numbers_[2] = {};
    int numberCount_ = 0;
    bool dollar_ = false;
    // A DCS answer's text, as much as a cursor style needs.
    std::string dcsText_;
    bool dcsValid_ = false;
};
