/*
 * Starts and aborts script files, either through the operator's prompt or by name from a key or a
 * `$G` command. Both ways open terminal.scriptInput and set scriptActive, after which scriptStep
 * reads the lines. They work between leaveDataScreen and returnToDataScreen and redraw the script
 * field last, when the outcome is known.
 */
#include <cstring>

#include "app/script_engine.h"
#include "state/screen_model.h"
#include "state/terminal_state.h"
#include "ui/line_editor.h"
#include "ui/popup_window.h"
#include "ui/status_bar.h"
#include "ui/typed_names.h"

namespace {

String withDefaultExtension(const String& name) {
    return name.contains('.') ? name : name + ".SCR";
}

bool openScript(const String& name) {
    return terminal.scriptInput.open(name.text(), /*caseInsensitiveFallback=*/true);
}

void showUntilKey(const String& message) {
    PopupWindow window;
    openMessageWindow(window, message.text());
    readAnswerKey();
    window.close();
}

// Leaves the input file alone: askToAbortScript closes it afterwards, startScript has closed it
// beforehand.
void stopScript() {
    terminal.pacingInterval = 0;
    terminal.scriptActive = 0;
    terminal.pauseActive = 0;
    terminal.sendSemicolons = 0;
}

void askToAbortScript() {
    PopupWindow window;
    openMessageWindow(window, "Abort Script File?  (Y/N)");
    const int key = readAnswerKey();
    window.close();
    if (key == 'Y' || key == 'y') {
        stopScript();
        terminal.scriptInput.close();
    }
}

void askForScriptName() {
    PopupWindow prompt;
    openPromptWindow(prompt, 20, 60, "Enter Script File Name", "<ESC> to abort");

    LineBuffer name{};
    // The buffer starts zeroed and one byte less than its size is copied, so a long name is cut
    // but still ends in a null.
    std::strncpy(name, typedNameOfPath(terminal.scriptFileName.text()).c_str(), lineBufferSize - 1);
    if (editLine(name, prompt) && name[0] != '\0') {
        // Set before the file is tried, and taken back below if it does not open.
        terminal.scriptActive = 1;
        terminal.pauseActive = 0;
        terminal.sendSemicolons = 0;
        terminal.pacingInterval = 0;
        terminal.scriptInput.close();
        const String fileName = pathOfTypedName(withDefaultExtension(name).text()).c_str();
        if (openScript(fileName)) {
            // Remembered only after a successful open, so a mistyped name does not replace the one
            // the next prompt offers.
            terminal.scriptFileName = fileName;
        } else {
            showUntilKey("Script File does not exist");
            terminal.scriptActive = 0;
        }
    }
    prompt.close();
}

String missingScriptMessage(const String& name) {
    return messageWithName("Script File: \"", name.text(), "\" does not exist");
}

} // namespace

void promptScript() {
    leaveDataScreen();
    if (terminal.scriptActive) {
        askToAbortScript();
    } else {
        askForScriptName();
    }
    drawScriptField();
    returnToDataScreen();
}

void startScript(const String& name) {
    leaveDataScreen();
    terminal.scriptInput.close();
    if (openScript(withDefaultExtension(name))) {
        terminal.scriptActive = 1;
    } else {
        showUntilKey(missingScriptMessage(name));
        // The script that ran before is already closed, so its pacing, pause and semicolon setting
        // are dropped here; after a successful open they carry over.
        stopScript();
    }
    drawScriptField();
    returnToDataScreen();
}
