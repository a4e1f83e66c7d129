#pragma once

#include <vector>

// The PC speaker. tone never blocks for longer than the tone lasts (it may return at once);
// callers that must wait for the tone's end wait themselves.
class Speaker {
public:
    virtual ~Speaker() = default;
    virtual void tone(int frequencyHz, int milliseconds) = 0;
};

// The program's speaker. Until another is installed it is the terminal bell: BEL to standard
// output when that is a terminal, silent otherwise.
Speaker& speaker();
void installSpeaker(Speaker& speaker);

// For tests: records every tone.
class RecordingSpeaker : public Speaker {
public:
    struct Tone {
        int frequencyHz;
        int milliseconds;
        friend bool operator==(const Tone&, const Tone&) = default;
    };
    void tone(int frequencyHz, int milliseconds) override {
        tones.push_back({frequencyHz, milliseconds});
    }
    std::vector<Tone> tones;
};
