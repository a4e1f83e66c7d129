/*
 * Executes script lines and checks what they do to the global terminal state, the loopback port,
 * the status row and the message boxes. Most tests hand a line straight to the engine; one runs a
 * script file step by step to show that the script survives an error. The keyboard double records
 * the message on display at a key read, so a rejected line leaves a message and an accepted one
 * leaves none. The cases of the first table build on each other and depend on their order, while
 * the port tables reopen a known line before each case.
 */
#include <filesystem>
#include <functional>

#include "app/script_commands.h"
#include "platform/time/pause.h"
#include "serial/line_control.h"
#include "tests/unit/app/script_fixture.h"

namespace {

const char* const unknownCommand = "Unknown Script File Command Encountered";
const char* const illegalParameters = "Illegal Communication Parameters";

class ScriptCommands : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // Replaces the pause with one that returns at once, so commands that wait do not slow the
        // tests down.
        doubles_.install([](int32_t) {});
    }

    // Runs one line as the engine takes it, with its CR.
    void execute(const std::string& line) { executeScriptLine((line + "\r").c_str()); }

    // The messages shown since the last call.
    std::vector<std::string> shown() {
        std::vector<std::string> messages;
        messages.swap(keys_.messages);
        return messages;
    }
};

TEST_F(ScriptCommands, OnlyTheSecondCharacterChoosesTheCommandAndCaseMatters) {
    struct Case {
        const char* line;
        std::function<bool()> done; // the command's effect is there
        bool unknown = false;
    };
    // The loopback keeps all breaks sent so far, so count is a running total: three valid lines
    // bring it to 3, and the rejected lines after them must leave it there. The inner lambda
    // copies count because it runs after this call has returned.
    auto breaks = [this](size_t count) {
        return [this, count] {
            return serial_.breaks(com1) == std::vector<uint16_t>(count, uint16_t{700});
        };
    };
    // State is carried from line to line: $HEX switches off what $H switched on, and $P and $T
    // append to the same annotation text. $X has to be last, since the earlier $x and $EXIT cases
    // expect that no exit is requested. The $P cases also show that leading blanks are kept, while
    // the comment and the blanks before it are cut.
    const std::vector<Case> cases = {
        {"$B", breaks(1)},
        {"$BREAK", breaks(2)},
        {"$Break ; with a comment", breaks(3)},
        {"$b", breaks(3), true},
        {"$", [] { return true; }, true},
        {"$ B", breaks(3), true},
        {"$;B", breaks(3), true},
        {"$x", [] { return terminal.exitRequested == 0; }, true},
        {"$EXIT", [] { return terminal.exitRequested == 0; }, true},
        {"$\xFF", [] { return true; }, true},
        {"$F", [] { return terminal.sendSemicolons == 1; }},
        {"$H",
         [] { return terminal.hexMode == 1 && console().rowText(25).substr(26, 5) == " HEX "; }},
        {"$HEX",
         [] { return terminal.hexMode == 0 && console().rowText(25).substr(26, 5) == "ASCII"; }},
        {"$P Start", [] { return terminal.annotationText == " Start\r"; }},
        {"$P  two  ; and a comment", [] { return terminal.annotationText == " Start\r  two\r"; }},
        {"$T", [] { return terminal.annotationText == " Start\r  two\r12:00:00.00\r"; }},
        {"$d 5", [] { return terminal.pacingInterval == 5 && terminal.pauseActive == 1; }},
        {"$D 3",
         [this] {
             // pauseActive is already 1 after $d 5, so it is the deadline that proves this command
             // worked: the 3 becomes 300, counted from the current clock.
             return terminal.pauseActive == 1 &&
                    terminal.pauseDeadline == clock_.current + TimeStamp(300, 0);
         }},
        {"$SAVE", [] { return std::filesystem::file_size("test.PTR") == 26; }},
        {"$X", [] { return terminal.exitRequested == 1; }},
    };
    settingsPath = "test.PTR";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        execute(c.line);
        EXPECT_TRUE(c.done());
        // Has to be called for each case, as it also empties the list; a message left over would
        // count against the next line.
        EXPECT_EQ(shown(), c.unknown ? std::vector<std::string>{unknownCommand}
                                     : std::vector<std::string>{});
    }
    EXPECT_EQ(sent(), "") << "no command sends text";
}

TEST_F(ScriptCommands, AfterAnUnknownCommandTheScriptGoesOn) {
    runFile("$q\nNEXT\n");
    // An extended key is read as two codes. If the box took just the first, the second would stay
    // queued and be read later as a key of its own.
    keys_.pushExtended(key_codes::f1);
    scriptStep();
    EXPECT_EQ(keys_.queued(), 0u) << "both codes of the extended key are taken";
    // The box is up for both reads.
    EXPECT_EQ(keys_.messages, std::vector<std::string>(2, unknownCommand));
    scriptStep();
    EXPECT_EQ(sent(), "NEXT\r");
}

TEST_F(ScriptCommands, CommParametersReopenThePortOrAreRefusedWhole) {
    struct Case {
        const char* line;
        // A line is refused for a rate that is not offered, such as 9601, or when the colon before
        // the rate or the comma after it is missing. Accepted does not mean opened: parity X or 9
        // data bits get as far as the port and fail there without a message.
        bool accepted;
        // What the reopen asked for (when accepted) and whether the port is open afterwards.
        int16_t port = 0;
        int32_t baud = 0;
        char parity = 0;
        int16_t dataBits = 0;
        int16_t stopBits = 0;
        bool openAfter = false;
        // Null leaves the port field of the status row unchecked.
        const char* field = nullptr;
    };
    // Ports count from 0, so COM12 becomes 11 and COM0 becomes -1. The rate wraps at 32 bits:
    // 4294976896 is 2^32 + 9600 and is taken as 9600. Parity S is passed on as a blank, and fields
    // missing at the end become 0.
    const std::vector<Case> cases = {
        {"$C COM1:9600,N,8,1", true, 0, 9600, 'N', 8, 1, true, " COM1:  9600,N,8,1"},
        {"$C COM2:19200,E,7,1", true, 1, 19200, 'E', 7, 1, true, " COM2: 19200,E,7,1"},
        {"$C COM12:115200,O,8,2 ; fast", true, 11, 115200, 'O', 8, 2, true, "COM12:115200,O,8,2"},
        {"$Cset COM3:1200,m,5,2", true, 2, 1200, 'm', 5, 2, true, " COM3:  1200,m,5,2"},
        {"$COMM COM3:1200,N,8,1", true, -1, 1200, 'N', 8, 1, false, nullptr},
        {"$C COM1: 2400 , S , 8 , 1", true, 0, 2400, ' ', 8, 1, false, nullptr},
        {"$C COM1:9601,N,8,1", false},
        {"$C COM1:300,N,8,1", false},
        {"$C 9600,N,8,1", false},
        {"$C COM1:9600", false},
        {"$C", false},
        {"$C COM1:4294976896,N,8,1", true, 0, 9600, 'N', 8, 1, true, " COM1:  9600,N,8,1"},
        {"$C COM13:9600,N,8,1", true, 12, 9600, 'N', 8, 1, false, "COM13:  9600,N,8,1"},
        {"$C COM0:9600,N,8,1", true, -1, 9600, 'N', 8, 1, false, nullptr},
        {"$C com1:9600,N,8,1", true, -1, 9600, 'N', 8, 1, false, nullptr},
        {"$C COM1:9600,X,8,1", true, 0, 9600, 'X', 8, 1, false, " COM1:  9600,X,8,1"},
        {"$C COM1:9600,N,9,1", true, 0, 9600, 'N', 9, 1, false, " COM1:  9600,N,9,1"},
        {"$C COM1:9600,,8,1", true, 0, 9600, '\0', 8, 1, false, nullptr},
        {"$C COM2:38400,E", true, 1, 38400, 'E', 0, 0, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        terminal.port.close();
        // No case asks for 4800, so this rate shows afterwards whether a refused line left the
        // port alone. The counts are taken after this open so that it is not included.
        terminal.port.open(com1, 4800, 'N', 8, 1);
        const size_t opensBefore = serial_.opens().size();
        const size_t closesBefore = serial_.closes().size();
        execute(c.line);
        if (!c.accepted) {
            EXPECT_EQ(shown(), std::vector<std::string>{illegalParameters});
            EXPECT_EQ(serial_.opens().size(), opensBefore);
            EXPECT_EQ(serial_.closes().size(), closesBefore) << "the port is left alone";
            const PortSettings after = terminal.port.settings();
            EXPECT_EQ(int32_t{after.baud}, 4800);
            continue;
        }
        EXPECT_EQ(shown(), std::vector<std::string>{}) << "a refused open shows nothing";
        // A copy: gtest must not bind references to the members of the packed record.
        const PortSettings after = terminal.port.settings();
        EXPECT_EQ(int16_t{after.open}, c.openAfter ? 1 : 0);
        // A number outside the table, such as -1, is judged by the open flag alone, without
        // looking at the service's records.
        if (PortTable::holds(c.port)) {
            ASSERT_EQ(serial_.opens().size(), opensBefore + 1);
            const LoopbackSerialService::OpenRecord& open = serial_.opens().back();
            EXPECT_EQ(open.port, c.port);
            EXPECT_EQ(open.baud, c.baud);
            EXPECT_EQ(open.parity, c.parity);
            EXPECT_EQ(open.dataBits, c.dataBits);
            EXPECT_EQ(open.stopBits, c.stopBits);
        }
        if (c.field != nullptr) {
            // The field is 18 characters wide: six for the port with its colon, six for the rate,
            // both right-aligned, and six for the rest.
            EXPECT_EQ(console().rowText(25).substr(35, 18), c.field);
        }
    }
}

TEST_F(ScriptCommands, CommParametersTakeTheRatesOfTheListInstead) {
    struct Case {
        const char* line;
        bool accepted;
        const char* field; // what the port field shows
    };
    // The rate has six characters in the field. 921600 fits, 3000000 is shortened to 3000k, and
    // 1843200, which is not a whole number of thousands, to 1.84M.
    const Case cases[] = {
        {"$C COM1:921600,N,8,1", true, " COM1:921600,N,8,1"},
        {"$C COM1:3000000,N,8,1", true, " COM1: 3000k,N,8,1"},
        {"$C COM1:1843200,E,7,2", true, " COM1: 1.84M,E,7,2"},
        {"$C COM1:9600,N,8,1", true, " COM1:  9600,N,8,1"},
        {"$C COM1:115200,N,8,1", false, nullptr},
        {"$C COM1:230400,N,8,1", false, nullptr},
    };
    // This list replaces the usual rates and does not add to them: 115200, accepted without it, is
    // refused here, and 9600 works because it is listed.
    setLineControl({SerialFlow::none, true, true, {9600, 921600, 1843200, 3000000}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        terminal.port.close();
        terminal.port.open(com1, 9600, 'N', 8, 1);
        execute(c.line);
        if (!c.accepted) {
            EXPECT_EQ(shown(), std::vector<std::string>{illegalParameters});
            continue;
        }
        EXPECT_EQ(shown(), std::vector<std::string>{});
        EXPECT_EQ(int16_t{terminal.port.settings().open}, 1) << "the service takes the listed rate";
        EXPECT_EQ(console().rowText(25).substr(35, 18), c.field);
    }
    // The line control is global and outlives the test, so the default is put back for the tests
    // that follow.
    setLineControl({});
}

TEST_F(ScriptCommands, NumbersWrapAs16Or32BitIntegers) {
    struct Case {
        const char* text;
        int16_t value;
        int32_t longValue;
    };
    // Leading white space is skipped, one sign may stand directly before the digits, and reading
    // stops at the first other character, so "- 5" gives 0. Larger values keep their low bits:
    // 70000 - 65536 is 4464, and -32769 + 65536 is 32767. The last text is 10^26 - 1; 10^26 is a
    // multiple of 65536, so the low 16 bits are all ones, which is -1.
    const std::vector<Case> cases = {
        {"", 0, 0},
        {"abc", 0, 0},
        {" \t\n\v\f\r42", 42, 42},
        {"+7", 7, 7},
        {"-12", -12, -12},
        {"12abc", 12, 12},
        {"- 5", 0, 0},
        {"32767", 32767, 32767},
        {"32768", -32768, 32768},
        {"70000", 4464, 70000},
        {"-32769", 32767, -32769},
        {"4294967297", 1, 1},
        {"99999999999999999999999999", -1, -469762049},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(scriptNumber(c.text), c.value);
        EXPECT_EQ(scriptLongNumber(c.text), c.longValue);
    }
}

} // namespace
