#include "ui/ymodem_send_window.h"

#include <string>
#include <vector>

#include "platform/files/sent_file.h"
#include "platform/terminal/console.h"
#include "serial/ymodem_send_header.h"
#include "state/screen_model.h"
#include "state/terminal_state.h"
#include "ui/line_editor.h"
#include "ui/popup_window.h"
#include "ui/ymodem_window.h"

namespace {

std::vector<std::string> namesIn(const char* text) {
    std::vector<std::string> names;
    std::string name;
    for (const char* c = text;; ++c) {
        if (*c == ' ' || *c == '\t' || *c == '\0') {
            if (!name.empty()) {
                names.push_back(name);
                name.clear();
            }
            if (*c == '\0') {
                return names;
            }
        } else {
            name.push_back(*c);
        }
    }
}

void showProblem(const std::string& name, const std::string& problem) {
    PopupWindow window;
    const String message = messageWithName("Cannot send ", name.c_str(), (": " + problem).c_str());
    openMessageWindow(window, message.text());
    window.drawFooter("Press a key to continue");
    readAnswerKey();
    window.close();
}

// Every file is opened once before the transfer starts, so that a typing error stops the batch
// before the receiver sees anything of it.
bool allSendable(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (sentFileName(name).empty()) {
            showProblem(name, "not a name a receiver can take");
            return false;
        }
        SentFile file;
        if (const std::string problem = file.open(name); !problem.empty()) {
            showProblem(name, problem);
            return false;
        }
    }
    return true;
}

} // namespace

void sendYmodem() {
    leaveDataScreen();
    PopupWindow prompt;
    openPromptWindow(prompt, 15, 65, "Enter Files to Send", "<ESC> to abort, <CR> to send");
    LineBuffer text{};
    const bool accepted = editLine(text, prompt) != 0;
    const std::vector<std::string> names = namesIn(text);
    const bool sendable = accepted && !names.empty() && allSendable(names);
    prompt.close();
    if (!sendable) {
        returnToDataScreen();
        return;
    }
    PopupWindow popup;
    openTransferWindow(popup, "YMODEM Send");
    terminal.port.sendYmodem(names, showTransferStatus, showTransferProgress,
                             [] { console().present(true); });
    closeTransferWindow(popup, "  END Send  ");
}
