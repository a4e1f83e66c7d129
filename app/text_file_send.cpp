#include "app/text_file_send.h"

#include <algorithm>
#include <memory>
#include <string>

#include "app/outgoing.h"
#include "platform/files/sent_file.h"
#include "state/screen_model.h"
#include "state/terminal_state.h"
#include "ui/line_editor.h"
#include "ui/popup_window.h"
#include "ui/status_bar.h"
#include "ui/typed_names.h"

namespace {

// An unpaced file goes in pieces this large (the line takes them as fast as it can); a paced
// one a line at a time, so that the progress shown is what went.
constexpr std::size_t unpacedPiece = 64 * 1024;
constexpr std::size_t longestPacedPiece = 1024;
// A path may be longer than the prompt's field, which scrolls over it.
constexpr int16_t longestName = 4096;

struct TextFileSend {
    SentFile file;
    int64_t length = 0;
    int64_t queued = 0; // file bytes handed to the queue
    std::string ahead;  // read from the file, not yet queued
    bool fileEnded = false;
    int shownPercent = -1;
    uint32_t opening = 0; // the port's opening the file is sent on
};

std::unique_ptr<TextFileSend> sending;

// Reads on once what is ahead is used up; false at the file's end or when it cannot be read.
bool readAhead(TextFileSend& send) {
    if (send.fileEnded) {
        return false;
    }
    uint8_t buffer[unpacedPiece];
    const int64_t got = send.file.read(buffer, sizeof buffer);
    if (got <= 0) {
        send.fileEnded = true;
        return false;
    }
    send.ahead.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(got));
    return true;
}

// Whether what is ahead holds a whole piece: with pacing a line to its end (and the byte after
// a CR, so that a CR LF is one line end) or the longest piece, without it anything not ending
// in a CR.
bool wholePieceAhead(const std::string& ahead, bool paced) {
    if (!paced) {
        return !ahead.empty() && ahead.back() != '\r';
    }
    const std::size_t end = ahead.find_first_of("\r\n");
    return ahead.size() >= longestPacedPiece ||
           (end != std::string::npos && (ahead[end] == '\n' || end + 1 < ahead.size()));
}

std::size_t pieceLength(const std::string& ahead, bool paced) {
    if (!paced) {
        return ahead.size();
    }
    const std::size_t end = ahead.find_first_of("\r\n");
    if (end == std::string::npos) {
        return std::min(ahead.size(), longestPacedPiece);
    }
    const bool crLf = ahead[end] == '\r' && end + 1 < ahead.size() && ahead[end + 1] == '\n';
    return std::min(end + (crLf ? 2 : 1), longestPacedPiece);
}

// The next piece to queue; empty at the file's end.
std::string nextPiece(TextFileSend& send) {
    const bool paced = outgoingSettings().pacing.paced();
    while (!wholePieceAhead(send.ahead, paced) && readAhead(send)) {
    }
    const std::size_t length = pieceLength(send.ahead, paced);
    std::string piece = send.ahead.substr(0, length);
    send.ahead.erase(0, length);
    return piece;
}

// What has gone: what was queued less what waits (in mapped bytes, near enough for a percentage).
void showProgress(TextFileSend& send) {
    const int64_t gone =
        std::clamp<int64_t>(send.queued - static_cast<int64_t>(outgoingUnsent()), 0, send.length);
    const int percent = send.length > 0 ? static_cast<int>(gone * 100 / send.length) : 100;
    if (percent != send.shownPercent) {
        send.shownPercent = percent;
        drawSendField(percent);
    }
}

void finish() {
    sending.reset();
    drawSendField(-1);
}

// The name as typed, as the YMODEM send takes a name: the blanks around it dropped, and double
// quotes around it (which it needs for none of its blanks) too.
std::string nameIn(const std::string& typed) {
    const std::size_t first = typed.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    std::string name = typed.substr(first, typed.find_last_not_of(" \t") - first + 1);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
        name = name.substr(1, name.size() - 2);
    }
    return name;
}

void showProblem(const char* name, const std::string& problem) {
    PopupWindow window;
    const String message = messageWithName("Cannot send ", name, (": " + problem).c_str());
    openMessageWindow(window, message.text());
    window.drawFooter("Press a key to continue");
    readAnswerKey();
    window.close();
}

} // namespace

void promptTextFile() {
    leaveDataScreen();
    PopupWindow prompt;
    openPromptWindow(prompt, 15, 65, "Enter Text File to Send", "<ESC> to abort, <CR> to send");
    std::string typed;
    auto send = std::make_unique<TextFileSend>();
    const std::string name = editLongLine(typed, longestName, prompt) != 0 ? nameIn(typed) : "";
    if (!name.empty()) {
        if (const std::string problem = send->file.open(pathOfTypedName(name)); !problem.empty()) {
            showProblem(name.c_str(), problem);
        } else {
            send->length = send->file.length();
            send->opening = terminal.port.openings();
            if (sending) {
                cancelOutgoing();
            }
            sending = std::move(send);
        }
    }
    prompt.close();
    returnToDataScreen();
    if (sending) {
        showProgress(*sending);
        textFileStep();
    }
}

bool textFileSending() {
    return sending != nullptr;
}

void textFileStep() {
    if (!sending) {
        return;
    }
    // A port changed or opened again ends the file: the rest was meant for the port it left.
    if (terminal.port.openings() != sending->opening) {
        stopTextFile();
        return;
    }
    showProgress(*sending);
    // Unpaced, the next piece is queued while the last still goes, so the line never waits on
    // the file; paced, a piece is a line and goes when the one before has.
    const bool paced = outgoingSettings().pacing.paced();
    if (outgoingUnsent() > (paced ? 0 : unpacedPiece)) {
        return;
    }
    const std::string piece = nextPiece(*sending);
    if (piece.empty()) {
        finish();
        return;
    }
    sending->queued += static_cast<int64_t>(piece.size());
    queueOutgoing(piece);
    showProgress(*sending);
}

int32_t msUntilTextFileStep() {
    return sending && outgoingUnsent() == 0 ? 0 : -1;
}

void stopTextFile() {
    cancelOutgoing();
    finish();
}
