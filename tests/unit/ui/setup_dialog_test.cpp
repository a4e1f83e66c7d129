/*
 * Runs the serial port setup dialog on a scripted keyboard and checks its screens, the port
 * settings it leaves and how often it reopens the port. A run has a fixed order: startWith opens
 * the port and notes the open and close counts, the keys are queued, and runDialog copies the
 * screen and returns when the dialog does. The keys therefore have to be queued beforehand and end
 * with one that leaves the dialog. Its look while waiting is read from the keyboard's screenshots,
 * since the popup is gone once serialSetupDialog returns.
 */
#include <string>

#include "serial/line_control.h"
#include "ui/setup_dialog.h"
#include "ui_screen_fixture.h"

namespace {

// The serial double's records grow over a whole test, so the fixture keeps the counts from before
// the dialog and looks only at the growth since then.
class SetupDialogTest : public UiScreenTest {
protected:
    // The port as the dialog finds it; a refused open still leaves these settings in the port.
    void startWith(const PortSettings& settings) {
        terminal.port.open(settings.port, settings.baud, settings.parity, settings.dataBits,
                           settings.stopBits);
        // Noted after the open above, so that reopens() does not count it.
        opensBefore_ = serial_.opens().size();
        closesBefore_ = serial_.closes().size();
    }
    void runDialog() {
        // Taken right before the dialog, after any mode switch, as the reference for what the
        // dialog has to put back.
        before_ = cells();
        serialSetupDialog();
    }
    size_t reopens() const { return serial_.opens().size() - opensBefore_; }
    // The field area (screen columns 31 to 49) of a screenshot, one text per field row.
    std::vector<std::string> fields(const std::vector<Cell>& screen, int firstRow) const {
        std::vector<std::string> rows;
        for (int y = firstRow; y < firstRow + 5; ++y) {
            rows.push_back(textIn(screen, 31, y, 19));
        }
        return rows;
    }
    // Rows of the first field whose value (columns 44 to 49) is highlighted.
    std::vector<int> highlightedRows(const std::vector<Cell>& screen, int firstRow) const {
        std::vector<int> rows;
        // Column 44 is the first of the six value columns and is highlighted even where the value
        // is short, such as a single digit in column 49. Matching rows are all collected, so a
        // highlight left behind on an old row shows up as a second entry.
        const uint8_t field = attribute(colourScheme.fieldText, colourScheme.fieldBack);
        for (int y = firstRow; y < firstRow + 5; ++y) {
            if (cellIn(screen, 44, y).attribute == field) {
                rows.push_back(y);
            }
        }
        return rows;
    }
    void expectOnlyThePortFieldChanged() const {
        for (const std::string& cell : differences(before_, cells())) {
            const int x = std::stoi(cell);
            const int y = std::stoi(cell.substr(cell.find(',') + 1));
            EXPECT_TRUE(y == screenRows && x >= 36 && x <= 53) << cell;
        }
        EXPECT_EQ(console().rowText(screenRows).substr(35, 18),
                  textIn(cells(), 36, screenRows, 18));
    }

    // The port is an index from 0, so 0 is COM1; the last member is the open flag.
    const PortSettings com1_{0, 9600, 'N', 8, 1, 0};
    std::vector<Cell> before_;
    size_t opensBefore_ = 0;
    size_t closesBefore_ = 0;
};

TEST_F(SetupDialogTest, OpensWithItsLayoutAndBaudRateSelected) {
    struct Case {
        int rows;
        int top;
    };
    for (const Case c : {Case{25, 7}, Case{50, 20}}) {
        SCOPED_TRACE(c.rows);
        useRows(c.rows);
        startWith(com1_);
        // Assigning a fresh value drops the previous case's queue and screenshots but keeps the
        // object that SetUp installed.
        keys_ = ScreenshotKeyboard();
        keys_.push(key_codes::escape);
        runDialog();

        // Escape is a plain key and takes one read, so the only screenshot shows the dialog as
        // first drawn.
        ASSERT_EQ(keys_.screens.size(), 1u);
        const std::vector<Cell>& shown = keys_.screens.front();
        const std::vector<std::string> expected = {
            "\xC9\xCD Serial Port Setup \xCD\xBB",
            "\xBA Port           COM1 \xBA",
            "\xBA Baud Rate      9600 \xBA",
            "\xBA Parity         NONE \xBA",
            "\xBA Data Bits         8 \xBA",
            "\xBA Stop Bits         1 \xBA",
            "\xBA " + std::string(19, '\xC4') + " \xBA",
            "\xBA  <SPACE> to Change  \xBA",
            "\xBA<HOME> Saved Defaults\xBA",
            "\xC8\xCD\xCD <ESC> to Accept \xCD\xCD\xBC",
        };
        for (int row = 0; row < 10; ++row) {
            EXPECT_EQ(textIn(shown, 29, c.top + row, 23), expected[row]) << "row " << row;
        }
        // Ten rows are drawn; the row below them must still hold the cells from before the dialog.
        EXPECT_EQ(textIn(shown, 29, c.top + 10, 23), textIn(before_, 29, c.top + 10, 23));
        // The fields start one row below the title with Port, so top + 2 is Baud Rate.
        EXPECT_EQ(highlightedRows(shown, c.top + 1), std::vector<int>{c.top + 2});
        EXPECT_EQ(cellIn(shown, 43, c.top + 2).attribute,
                  attribute(colourScheme.popupText, colourScheme.popupBack));
        // The key colour already starts at the blank in column 31, ahead of <SPACE> in columns 32
        // to 38. Column 41 lies in the words after it and has the popup's text colour again.
        EXPECT_EQ(cellIn(shown, 31, c.top + 7).attribute,
                  attribute(colourScheme.keyText, colourScheme.popupBack));
        EXPECT_EQ(cellIn(shown, 41, c.top + 7).attribute,
                  attribute(colourScheme.popupText, colourScheme.popupBack));
        EXPECT_EQ(reopens(), 0u);
        expectOnlyThePortFieldChanged();
        expectDataScreenHandedBack();
    }
}

TEST_F(SetupDialogTest, EachStepOfEachCycle) {
    struct Case {
        const char* name;
        PortSettings start;
        int16_t ports;
        int downs; // from Baud Rate to the field
        int stepKey;
        const char* value; // columns 44 to 49 after the step
    };
    // Steps wrap at the end of a cycle, and an index past the count is brought back into it: 20
    // with 12 ports gives (20 + 1) % 12 = 9, shown as COM10. A rate outside the list steps as
    // though it were 9600, and a parity letter outside the cycle goes to N.
    const Case cases[] = {
        {"COM1 to COM2", {0, 9600, 'N', 8, 1, 0}, 12, 4, ' ', "  COM2"},
        {"COM9 to COM10 shifts left", {8, 9600, 'N', 8, 1, 0}, 12, 4, ' ', " COM10"},
        {"COM12 to COM1", {11, 9600, 'N', 8, 1, 0}, 12, 4, ' ', "  COM1"},
        {"COM4 to COM1 with four ports", {3, 9600, 'N', 8, 1, 0}, 4, 4, ' ', "  COM1"},
        {"index past the count steps into it", {20, 9600, 'N', 8, 1, 0}, 12, 4, ' ', " COM10"},
        {"1200", {0, 1200, 'N', 8, 1, 0}, 12, 0, ' ', "  2400"},
        {"2400", {0, 2400, 'N', 8, 1, 0}, 12, 0, ' ', "  4800"},
        {"4800", {0, 4800, 'N', 8, 1, 0}, 12, 0, ' ', "  9600"},
        {"9600 by Enter", {0, 9600, 'N', 8, 1, 0}, 12, 0, key_codes::enter, " 19200"},
        {"19200", {0, 19200, 'N', 8, 1, 0}, 12, 0, ' ', " 38400"},
        {"38400", {0, 38400, 'N', 8, 1, 0}, 12, 0, ' ', " 57600"},
        {"57600", {0, 57600, 'N', 8, 1, 0}, 12, 0, ' ', "115200"},
        {"115200 to 1200", {0, 115200, 'N', 8, 1, 0}, 12, 0, ' ', "  1200"},
        {"unlisted rate counts as 9600", {0, 300, 'N', 8, 1, 0}, 12, 0, ' ', " 19200"},
        {"N", {0, 9600, 'N', 8, 1, 0}, 12, 1, ' ', "  EVEN"},
        {"E", {0, 9600, 'E', 8, 1, 0}, 12, 1, ' ', "   ODD"},
        {"O", {0, 9600, 'O', 8, 1, 0}, 12, 1, ' ', "  MARK"},
        {"M", {0, 9600, 'M', 8, 1, 0}, 12, 1, key_codes::enter, " SPACE"},
        {"S to N", {0, 9600, 'S', 8, 1, 0}, 12, 1, ' ', "  NONE"},
        {"unknown letter to N", {0, 9600, 'x', 8, 1, 0}, 12, 1, ' ', "  NONE"},
        {"NUL is no letter", {0, 9600, '\0', 8, 1, 0}, 12, 1, ' ', "  NONE"},
        {"7 data bits", {0, 9600, 'N', 7, 1, 0}, 12, 2, ' ', "     8"},
        {"8 data bits", {0, 9600, 'N', 8, 1, 0}, 12, 2, ' ', "     7"},
        {"5 data bits", {0, 9600, 'N', 5, 1, 0}, 12, 2, ' ', "     6"},
        {"6 data bits", {0, 9600, 'N', 6, 1, 0}, 12, 2, ' ', "     7"},
        {"1 stop bit", {0, 9600, 'N', 8, 1, 0}, 12, 3, ' ', "     2"},
        {"2 stop bits", {0, 9600, 'N', 8, 2, 0}, 12, 3, key_codes::enter, "     1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useRows(25);
        // The port count is the length of the port cycle, so it has to be set before the dialog
        // runs: index 3 wraps to COM1 with four ports but would go on to COM5 with 12.
        portCount = c.ports;
        startWith(c.start);
        keys_ = ScreenshotKeyboard();
        for (int i = 0; i < c.downs; ++i) {
            keys_.pushExtended(key_codes::down);
        }
        keys_.push(c.stepKey);
        keys_.push(key_codes::escape);
        runDialog();

        // Rows 8 to 12 hold the five fields, and the selection starts on the second, Baud Rate. No
        // downs give 8 + 1 = 9; four downs give 8 + 5 % 5 = 8, the Port row.
        const int fieldRow = 8 + (1 + c.downs) % 5;
        // The last screenshot is taken as Escape is read, so it shows the value after the step.
        EXPECT_EQ(textIn(keys_.screens.back(), 44, fieldRow, 6), c.value);
        EXPECT_EQ(highlightedRows(keys_.screens.back(), 8), std::vector<int>{fieldRow});
        EXPECT_EQ(reopens(), 1u);
        expectDataScreenHandedBack();
    }
}

TEST_F(SetupDialogTest, TheRateListOfTheCommandLineIsTheCycle) {
    struct Case {
        const char* name;
        std::vector<int32_t> rates;
        int32_t start;
        const char* value; // columns 44 to 49 after one step
        int32_t reopenedWith;
    };
    // A listed rate goes to its neighbour, so 1200 goes to 4800. 19200 is not in its list and goes
    // to the first rate above 9600, here 57600. With only 1200 and 2400 nothing lies above 9600,
    // and the step falls back to the first entry.
    const Case cases[] = {
        {"to the next", {9600, 230400, 921600, 3000000}, 9600, "230400", 230400},
        {"to one of seven digits", {9600, 230400, 921600, 3000000}, 921600, " 3000k", 3000000},
        {"the last to the first", {9600, 230400, 921600, 3000000}, 3000000, "  9600", 9600},
        {"unlisted: the first above 9600", {1200, 4800, 57600, 460800}, 1200, "  4800", 4800},
        {"unlisted counts as 9600", {1200, 4800, 57600, 460800}, 19200, " 57600", 57600},
        {"nothing above 9600: the first", {1200, 2400}, 300, "  1200", 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setLineControl({SerialFlow::none, true, true, c.rates});
        startWith({0, c.start, 'N', 8, 1, 0});
        keys_ = ScreenshotKeyboard();
        keys_.push(' ');
        keys_.push(key_codes::escape);
        runDialog();
        EXPECT_EQ(textIn(keys_.screens.back(), 44, 9, 6), c.value);
        EXPECT_EQ(reopens(), 1u);
        // The field may show a shortened text, but the port has to be opened with the exact rate:
        // 3000k on the screen is 3000000 here.
        EXPECT_EQ(serial_.opens().back().baud, c.reopenedWith);
        EXPECT_EQ(serial_.opens().back().status, serialSuccess);
    }
    // Puts a default line control back, so that the last case's two-rate list does not stay in
    // force after this test.
    setLineControl({});
}

TEST_F(SetupDialogTest, ValuesOutsideTheCyclesAreShownWithoutBreakingTheRows) {
    // Index 20 is shown as COM21, although the cycle would not reach it. 1000000 has seven digits
    // and is shortened to 1000k to fit six columns, and the unknown parity letter leaves its value
    // blank.
    startWith({20, 1000000, 'x', 300, 9, 0});
    keys_.push(key_codes::escape);
    runDialog();
    EXPECT_EQ(fields(keys_.screens.front(), 8),
              (std::vector<std::string>{"Port          COM21", "Baud Rate     1000k",
                                        "Parity             ", "Data Bits       300",
                                        "Stop Bits         9"}));
}

TEST_F(SetupDialogTest, UpAndDownWrapBetweenPortAndStopBits) {
    startWith(com1_);
    keys_.pushExtended(key_codes::up);
    keys_.pushExtended(key_codes::up); // Port to Stop Bits
    keys_.push(' ');
    keys_.pushExtended(key_codes::down); // Stop Bits to Port
    keys_.push(' ');
    keys_.push(key_codes::escape);
    runDialog();

    // A screenshot at every read, the scan codes' included.
    ASSERT_EQ(keys_.screens.size(), 9u);
    // Screenshots count from 0 and an extended key takes two of them. Number 2 follows the first
    // up, 4 the second up and 7 the down, so the highlight goes from Port to Stop Bits and back.
    EXPECT_EQ(highlightedRows(keys_.screens[2], 8), std::vector<int>{8});
    EXPECT_EQ(highlightedRows(keys_.screens[4], 8), std::vector<int>{12});
    EXPECT_EQ(highlightedRows(keys_.screens[7], 8), std::vector<int>{8});
    // Port and stop bits both changed, yet the port is opened once, with both new values together.
    ASSERT_EQ(reopens(), 1u);
    const LoopbackSerialService::OpenRecord& opened = serial_.opens().back();
    EXPECT_EQ(opened.port, 1);
    EXPECT_EQ(opened.stopBits, 2);
    EXPECT_EQ(static_cast<int>(terminal.port.settings().port), 1);
    // Row texts are indexed from 0, so position 35 is column 36, where the port field starts.
    EXPECT_EQ(console().rowText(screenRows).substr(35, 18), " COM2:  9600,N,8,2");
}

TEST_F(SetupDialogTest, LeavingReopensThePortOnlyWhenAValueDiffers) {
    struct Case {
        const char* name;
        std::vector<int> keys; // 0 x: the extended key x
        PortSettings saved;
        size_t reopens;
        PortSettings after;
    };
    // Differs from com1_ in port, rate, parity, data bits and stop bits, so a value that Home
    // fails to take over shows in the comparison.
    const PortSettings saved{2, 57600, 'E', 7, 2, 0};
    const int extended = key_codes::extended;
    // The final values decide, not the keys pressed: the default cycle has eight rates, so eight
    // steps come back to 9600 and the port is left alone. Home loads savedPortSettings, which
    // leads to a reopen only if they differ from what the port already has.
    const Case cases[] = {
        {"Esc at once", {key_codes::escape}, saved, 0, com1_},
        {"F5 at once", {extended, key_codes::f5}, saved, 0, com1_},
        {"other keys do nothing",
         {'a', extended, key_codes::f1, 9, key_codes::escape},
         saved,
         0,
         com1_},
        {"a whole baud cycle",
         {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', key_codes::escape},
         saved,
         0,
         com1_},
        {"one step", {' ', extended, 0x3F}, saved, 1, {0, 19200, 'N', 8, 1, 0}},
        {"Home then Esc", {extended, key_codes::home, key_codes::escape}, saved, 1, saved},
        {"Home to the same settings",
         {extended, key_codes::home, key_codes::escape},
         com1_,
         0,
         com1_},
        {"Home after a step", {' ', extended, key_codes::home, key_codes::escape}, com1_, 0, com1_},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useRows(25);
        savedPortSettings = c.saved;
        startWith(com1_);
        keys_ = ScreenshotKeyboard();
        for (const int key : c.keys) {
            // The lists hold raw codes, with the extended prefix as an entry of its own, so push
            // serves for both codes.
            keys_.push(key);
        }
        runDialog();

        // An empty queue without a read on empty means the dialog stopped exactly at its last key,
        // neither earlier nor later.
        EXPECT_EQ(keys_.queued(), 0u);
        EXPECT_EQ(keys_.emptyReads, 0);
        EXPECT_EQ(reopens(), c.reopens);
        // A reopen brings exactly one close with it, and leaving without a change brings none.
        EXPECT_EQ(serial_.closes().size() - closesBefore_, c.reopens);
        PortSettings expected = c.after;
        // The table leaves the open flag at 0, while the port ends up open in these cases, whether
        // it was reopened or not.
        expected.open = 1;
        EXPECT_EQ(terminal.port.settings(), expected);
        char portText[64];
        // The rate is padded to six columns, which makes the text 18 characters long, as wide as
        // columns 36 to 53.
        std::snprintf(portText, sizeof portText, " COM%d:%6d,%c,%d,%d", c.after.port + 1,
                      c.after.baud, c.after.parity, c.after.dataBits, c.after.stopBits);
        EXPECT_EQ(console().rowText(screenRows).substr(35, 18), portText);
        expectOnlyThePortFieldChanged();
        expectDataScreenHandedBack();
    }
}

TEST_F(SetupDialogTest, ARefusedReopenLeavesThePortClosedAndStillShowsTheChoice) {
    // Devices are indexed from 0 like the ports, so this takes away COM2 while COM1 can still be
    // opened.
    serial_.removeDevice(1);
    startWith(com1_);
    // One up from Baud Rate reaches Port, and the blank steps it from COM1 to COM2.
    keys_.pushExtended(key_codes::up);
    keys_.push(' ');
    keys_.push(key_codes::escape);
    runDialog();
    // There is no fallback to the old port: COM1 would still open, yet the port ends closed and
    // the status row names COM2.
    EXPECT_EQ(static_cast<int>(terminal.port.settings().open), 0);
    EXPECT_EQ(console().rowText(screenRows).substr(35, 18), " COM2:  9600,N,8,1");
    expectDataScreenHandedBack();
}

} // namespace
