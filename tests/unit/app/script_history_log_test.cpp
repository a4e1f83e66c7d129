/*
 * Checks two side effects of scripts: the lines they send enter the command history, and their $L
 * and $l lines control the log file, which also receives annotations. The log tests feed single
 * lines to executeScriptLine(), call drawAnnotation() and read the file back.
 */
#include <fstream>
#include <iterator>

#include "app/annotation.h"
#include "app/data_log.h"
#include "tests/unit/app/script_fixture.h"

namespace {

class ScriptHistoryAndLog : public ScriptTest {
protected:
    // The history from the newest entry back, as far as entries are filled.
    static std::vector<std::string> history() {
        std::vector<std::string> entries;
        int16_t slot = terminal.historyHead;
        for (int i = 0; i < TerminalState::historySize; ++i) {
            // historyHead is the slot after the newest entry, so the walk steps back before
            // reading and goes from slot 0 to the last one.
            slot = static_cast<int16_t>(slot == 0 ? TerminalState::historySize - 1 : slot - 1);
            if (terminal.commandHistory[slot].length() == 0) {
                break;
            }
            entries.emplace_back(terminal.commandHistory[slot].text());
        }
        return entries;
    }

    std::string fileText(const char* name) {
        std::ifstream in(folder_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(ScriptHistoryAndLog, SentLinesEnterTheHistoryWithoutTheirCr) {
    terminal.typedLine = "typed before";
    runFile("ABC\n;only a comment\n$$X;Y\n\nABC ;again\nDEF\n$B\n");
    runToEnd();
    EXPECT_EQ(sent(), "ABC\rX;Y\r\rABC\rDEF\r");
    // ABC was sent twice but stands here once, at its later place after X;Y. The empty line went
    // out as a CR yet adds no entry.
    EXPECT_EQ(history(), (std::vector<std::string>{"DEF", "ABC", "X;Y"}));
    EXPECT_EQ(terminal.typedLine, "");
}

TEST_F(ScriptHistoryAndLog, LogCommandsOpenByNameWithoutAskingOrToggleWithout) {
    writeFile("old.log", "OLD");
    struct Case {
        const char* line;
        bool loggingAfter;
        const char* file;   // the file to look at afterwards
        std::string before; // what the annotation finds there
    };
    // The order matters, as each case builds on the files and log state of the one before. $l
    // keeps what the file holds and $L empties it. The last $L has no name and switches logging
    // off, so new.log still holds just the note of the third case.
    const std::vector<Case> cases = {
        {"$l old.log", true, "old.log", "OLD"},
        {"$L old.log ; emptied", true, "old.log", ""},
        {"$l   new.log", true, "new.log", ""},
        {"$L", false, "new.log", "{ note}\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        keys_.messages.clear();
        executeScriptLine((std::string(c.line) + "\r").c_str());
        EXPECT_TRUE(keys_.messages.empty()) << "nothing is asked";
        EXPECT_EQ(terminal.loggingActive, c.loggingAfter ? 1 : 0);
        EXPECT_EQ(console().rowText(25).substr(19, 3), c.loggingAfter ? "LOG" : "Log");
        executeScriptLine("$P note\r");
        drawAnnotation();
        EXPECT_EQ(fileText(c.file), c.before + (c.loggingAfter ? "{ note}\r\n" : ""));
    }
}

TEST_F(ScriptHistoryAndLog, ALogCommandWithoutANameAsksWhenLoggingIsOff) {
    keys_.pushText("asked.log");
    keys_.push(key_codes::enter);
    // Blanks alone do not count as a name.
    executeScriptLine("$l   \r");
    EXPECT_EQ(keys_.queued(), 0u);
    EXPECT_EQ(terminal.loggingActive, 1);
    EXPECT_TRUE(std::filesystem::exists(folder_ / "asked.log"));
}

TEST_F(ScriptHistoryAndLog, AnAnnotationReachesTheLogAheadOfBufferedBytes) {
    executeScriptLine("$L data.log\r");
    const std::string received = "BYTES\r\n";
    // Puts bytes into the buffer as if received but not yet written. The annotation goes straight
    // to the file, so it precedes them although it came later.
    std::copy(received.begin(), received.end(), terminal.logBuffer);
    terminal.logFill = static_cast<int32_t>(received.size());
    executeScriptLine("$P Start\r");
    drawAnnotation();
    flushLog();
    EXPECT_EQ(fileText("data.log"), "{ Start}\r\nBYTES\r\n");
}

} // namespace
