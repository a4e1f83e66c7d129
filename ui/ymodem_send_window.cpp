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
#include "ui/typed_names.h"
#include "ui/ymodem_window.h"

namespace {

// How long the list of names may grow: the field scrolls over it.
constexpr int16_t longestList = 4096;

// The names in the list: separated by blanks or tabs; in double quotes a name may hold blanks
// (the quotes are no part of it, and one left open runs to the end of the list).
std::vector<std::string> namesIn(const std::string& list) {
    std::vector<std::string> names;
    std::string name;
    bool inName = false;
    bool quoted = false;
    for (const char c : list) {
        if (c == '"') {
            quoted = !quoted;
            inName = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inName) {
                names.push_back(name);
                name.clear();
                inName = false;
            }
        } else {
            name.push_back(c);
            inName = true;
        }
    }
    if (inName) {
        names.push_back(name);
    }
    return names;
}

void showProblem(const std::string& name, const std::string& problem) {
    PopupWindow window;
    // Quotes around a name that is empty, or starts or ends with a blank, show where it lies.
    const bool quote = name.empty() || name.front() == ' ' || name.back() == ' ';
    const std::string shown = quote ? '"' + name + '"' : name;
    const String message = messageWithName("Cannot send ", shown.c_str(), (": " + problem).c_str());
    openMessageWindow(window, message.text());
    window.drawFooter("Press a key to continue");
    readAnswerKey();
    window.close();
}

// The paths of the typed names, once each file has been opened, so that a typing error stops
// the batch before the receiver sees anything of it; none after such an error.
std::vector<std::string> sendablePaths(const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        const std::string path = pathOfTypedName(name);
        if (sentFileName(path).empty()) {
            showProblem(name, "not a name a receiver can take");
            return {};
        }
        SentFile file;
        if (const std::string problem = file.open(path); !problem.empty()) {
            showProblem(name, problem);
            return {};
        }
        paths.push_back(path);
    }
    return paths;
}

} // namespace

void sendYmodem() {
    leaveDataScreen();
    PopupWindow prompt;
    openPromptWindow(prompt, 15, 65, "Enter Files to Send", "<ESC> to abort, <CR> to send");
    std::string list;
    const bool accepted = editLongLine(list, longestList, prompt) != 0;
    const std::vector<std::string> paths =
        accepted ? sendablePaths(namesIn(list)) : std::vector<std::string>{};
    prompt.close();
    if (paths.empty()) {
        returnToDataScreen();
        return;
    }
    PopupWindow popup;
    openTransferWindow(popup, "YMODEM Send");
    terminal.port.sendYmodem(paths, showTransferStatus, showTransferProgress,
                             [] { console().present(true); });
    closeTransferWindow(popup, "  END Send  ");
}
