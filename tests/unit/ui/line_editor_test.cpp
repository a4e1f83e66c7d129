/*
 * Tests three text editors that run inside a popup: a plain one over a fixed character buffer, a
 * scrolling one over a longer string and one that browses a ring of earlier entries. An editor
 * blocks until Enter, Esc or F3 ends it, so a test queues its keys first, calls the editor once,
 * and then compares the result code, the text, the screen cells and the cursor. Display and
 * keyboard are in-memory doubles, and the fixture installs them before it touches the console or
 * opens the popup. The cursor test needs to look between keys, so it replaces the queue with a
 * keyboard that inspects the screen while the editor is reading.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/terminal/console.h"
#include "platform/terminal/memory_display.h"
#include "platform/terminal/queue_keyboard.h"
#include "state/screen_model.h"
#include "tests/unit/support/test_doubles.h"
#include "ui/line_editor.h"
#include "ui/popup_window.h"

namespace {

// A key press as a test writes it: a character code, or an extended key's scan code.
struct Key {
    // For a plain key this is the character itself; for an extended key it is the scan code. The
    // same number can mean two different keys, so the flag below has to travel with it.
    int code;
    bool extended = false;
};
Key ext(int scanCode) {
    return Key{scanCode, true};
}
Key chr(int code) {
    return Key{code};
}

const Key enter = chr(key_codes::enter);
const Key esc = chr(key_codes::escape);
const Key backspace = chr(key_codes::backspace);
const Key f3 = ext(key_codes::f3);
const Key home = ext(key_codes::home);
const Key endKey = ext(key_codes::end);
const Key left = ext(key_codes::left);
const Key right = ext(key_codes::right);
const Key ins = ext(key_codes::insert);
const Key del = ext(key_codes::del);
const Key up = ext(key_codes::up);
const Key down = ext(key_codes::down);

// Turns a text into plain key presses, one for each character, so that tables can join it to
// special keys with the operator below.
std::vector<Key> typed(const std::string& text) {
    std::vector<Key> keys;
    for (const char c : text) {
        // The cast keeps the code in 0 to 255. Where char is signed, a character such as 0xFF
        // would otherwise become -1.
        keys.push_back(chr(static_cast<uint8_t>(c)));
    }
    return keys;
}

// Joins two key sequences. The left one is taken by value, so it can be extended and returned
// without changing the caller's vector: typed("ABC") + std::vector{esc} gives four keys.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The script-name prompt's popup on an 80x25 colour screen: columns 20 to 60, rows 9 to 12, so
// the field takes screen columns 22 to 58 on row 10 (37 characters), with margins at 21 and 59.
class LineEditorTest : public ::testing::Test {
protected:
    static constexpr int fieldRow = 10;
    static constexpr int fieldLeft = 22;
    static constexpr int fieldWidth = 37;

    // The order matters: the doubles go in before the first console call, so that the mode switch
    // and the popup act on the in-memory display. The colour scheme and the popup's bounds are set
    // before open() draws with them. The start cursor shape is fixed to the underline because the
    // cursor test expects that shape in insert mode.
    void SetUp() override {
        resetScreenModel();
        doubles_.install(display_).install(keys_);
        console().setTextMode(text_modes::colour80x25);
        screenRows = 25;
        fillColourScheme(1);
        startCursorShape = cursor_shapes::underline;
        popup_.left = 20;
        popup_.top = 9;
        popup_.right = 60;
        popup_.bottom = 12;
        popup_.open();
    }

    // Queues the keys without running anything. The whole sequence has to be in place before an
    // editor is called, since the editor does not return to the test between keys.
    void press(const std::vector<Key>& sequence) {
        for (const Key& key : sequence) {
            if (key.extended) {
                keys_.pushExtended(key.code);
            } else {
                keys_.push(key.code);
            }
        }
    }

    // Runs editLine on initial text and the keys; every key must be used up.
    int16_t edit(const char* initial, const std::vector<Key>& sequence) {
        // The initial text has to fit the buffer with its terminator, as strcpy checks nothing. A
        // test that needs an unterminated buffer fills it directly and does not come through here.
        std::strcpy(buffer_, initial);
        press(sequence);
        const int16_t result = editLine(buffer_, popup_);
        // The two checks pin the moment of return from both sides: keys left in the queue mean the
        // editor stopped early, and a read from an empty queue means it wanted more than the
        // ending key.
        EXPECT_EQ(keys_.queued(), 0u) << "the editor returned before the last key";
        EXPECT_EQ(keys_.emptyReads, 0) << "the editor read more keys than were pressed";
        return result;
    }

    // Screen columns count from 1 and string positions from 0, so column 22 is position 21, and
    // the 37 characters taken end with column 58.
    std::string field() const {
        return console().rowText(fieldRow).substr(fieldLeft - 1, fieldWidth);
    }
    // The frame counts cursor positions from 0; adding 1 makes them comparable with the column and
    // row constants above.
    int cursorColumn() const { return console().frame().cursorColumn + 1; }
    int cursorRow() const { return console().frame().cursorRow + 1; }

    // Fills a text with blanks to the field's width, so "HELLO" gets 32 of them. The text must not
    // be longer than the field: the subtraction is unsigned and would wrap to a huge count.
    static std::string padded(const std::string& text) {
        return text + std::string(fieldWidth - text.size(), ' ');
    }

    MemoryDisplay display_;
    QueueKeyboard keys_;
    TestDoubles doubles_;
    PopupWindow popup_;
    LineBuffer buffer_{};
};

// Enter gives 1 and keeps the text, even an empty one. Esc gives 0 and empties the text, while F3
// gives 0 when the text is already empty and is otherwise ignored.
TEST_F(LineEditorTest, KeysEditTheTextAndEndTheEdit) {
    struct Case {
        const char* name;
        const char* initial;
        std::vector<Key> keys;
        int16_t result;
        std::string text;
    };
    // Declared before the table because two cases keep a pointer into it through c_str(); it has
    // to stay alive and unchanged while they run.
    const std::string full(fieldWidth, 'x');
    // Example for the Ins case: two Lefts in HELLO put the cursor on the second L. In overwrite
    // mode X replaces it, giving HELXO with the cursor on O, and after the second Ins the Y is
    // inserted there, giving HELXYO.
    const std::vector<Case> cases = {
        {"Enter at once accepts an empty text", "", {enter}, 1, ""},
        {"Esc abandons", "", {esc}, 0, ""},
        {"F3 on an empty text abandons", "", {f3}, 0, ""},
        {"Esc empties a typed text", "", typed("ABC") + std::vector{esc}, 0, ""},
        {"F3 on a text is ignored", "ABC", {f3, enter}, 1, "ABC"},
        {"F3 after the text was erased abandons", "AB", {backspace, backspace, f3}, 0, ""},
        {"typing appends at the end", "AB", typed("CD") + std::vector{enter}, 1, "ABCD"},
        {"Home then a character inserts in front", "HELLO", {home, chr('X'), enter}, 1, "XHELLO"},
        {"Ins switches to overwrite, Ins again back to insert",
         "HELLO",
         {left, left, ins, chr('X'), ins, chr('Y'), enter},
         1,
         "HELXYO"},
        {"overwrite at the end appends", "AB", {ins, chr('C'), enter}, 1, "ABC"},
        {"Backspace removes the character before the cursor",
         "ABCD",
         {left, backspace, enter},
         1,
         "ABD"},
        {"Backspace at the start changes nothing", "ABCD", {home, backspace, enter}, 1, "ABCD"},
        {"Del removes the character under the cursor", "ABCD", {home, del, enter}, 1, "BCD"},
        {"Del at the end changes nothing", "ABCD", {del, enter}, 1, "ABCD"},
        {"Right moves over one character", "ABC", {home, right, chr('X'), enter}, 1, "AXBC"},
        {"Right at the end changes nothing", "ABC", {right, chr('D'), enter}, 1, "ABCD"},
        {"Left at the start changes nothing", "ABC", {home, left, chr('X'), enter}, 1, "XABC"},
        {"End goes back to the end", "ABC", {home, endKey, chr('D'), enter}, 1, "ABCD"},
        {"Up, Down and other extended keys are ignored",
         "AB",
         {up, down, ext(key_codes::f1), ext(key_codes::pageDown), enter},
         1,
         "AB"},
        {"the 38th character is ignored", "", typed(full + "y") + std::vector{enter}, 1, full},
        {"the 38th character is ignored in overwrite mode too", "",
         std::vector{ins} + typed(full + "y") + std::vector{enter}, 1, full},
        {"a full field takes no insert in the middle",
         full.c_str(),
         {home, chr('y'), enter},
         1,
         full},
        {"a full field takes no overwrite in the middle either",
         full.c_str(),
         {home, ins, chr('y'), enter},
         1,
         full},
        {"Tab and control characters are stored unchanged",
         "",
         {chr('\t'), chr(1), chr('\n'), chr(0x7F), chr(0xFF), enter},
         1,
         "\t\x01\n\x7F\xFF"},
    };
    // The cases share one fixture, and edit() loads the buffer afresh for each, so no case depends
    // on the text left by the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(edit(c.initial, c.keys), c.result);
        EXPECT_EQ(std::string(buffer_), c.text);
        // Cleared so that one case with a surplus read does not make the following cases fail as
        // well.
        keys_.emptyReads = 0;
    }
}

TEST_F(LineEditorTest, FieldShowsTheTextInFieldColoursBetweenBlankMargins) {
    // Traced: Home and Del turn HELLO into ELLO, Left has no effect at the start, and J gives
    // JELLO with the cursor after J. Two Rights move it past the first L, which Backspace removes,
    // leaving JELO.
    edit("HELLO", {home, del, left, chr('J'), right, right, backspace, enter});
    EXPECT_EQ(std::string(buffer_), "JELO");
    EXPECT_EQ(field(), padded("JELO"));
    // An attribute byte holds the background in its upper four bits and the text colour in its
    // lower four.
    const uint8_t fieldAttribute =
        static_cast<uint8_t>(colourScheme.fieldBack << 4 | colourScheme.fieldText);
    const uint8_t popupAttribute =
        static_cast<uint8_t>(colourScheme.popupBack << 4 | colourScheme.popupText);
    // The loop covers the full field and not just the four letters, so the blanks after the text
    // must have the field's colours too.
    for (int x = fieldLeft; x < fieldLeft + fieldWidth; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(console().cellAt(x, fieldRow).attribute, fieldAttribute);
    }
    // Columns 21 and 59, on either side of the field, keep the popup's own colours; a field drawn
    // one cell too wide would show here.
    for (const int margin : {fieldLeft - 1, fieldLeft + fieldWidth}) {
        SCOPED_TRACE(margin);
        EXPECT_EQ(console().cellAt(margin, fieldRow), (Cell{' ', popupAttribute}));
    }
    // The popup's edges on this row have to survive the drawing and redrawing of the field.
    EXPECT_EQ(console().cellAt(20, fieldRow).character, 186);
    EXPECT_EQ(console().cellAt(60, fieldRow).character, 186);
}

// The text goes ABCDEF, then ABxDEF by overwriting, ABDEF by Backspace and ABEF by Del. The cursor
// ends after four characters, at column 22 + 4 = 26.
TEST_F(LineEditorTest, CursorFollowsTheEditPositionWithTheShapeOfTheMode) {
    std::strcpy(buffer_, "ABCDEF");
    // Each step: keys, then where the cursor stands and its shape. The editor is left running
    // between steps by ending it only after the last one.
    struct Step {
        const char* name;
        std::vector<Key> keys;
        int column;
        uint16_t shape;
    };
    const std::vector<Step> steps = {
        {"starts after the text, normal shape", {}, fieldLeft + 6, cursor_shapes::underline},
        {"Home", {home}, fieldLeft, cursor_shapes::underline},
        {"Right", {right, right}, fieldLeft + 2, cursor_shapes::underline},
        {"Ins gives the block", {ins}, fieldLeft + 2, cursor_shapes::block},
        {"overwrite moves on", {chr('x')}, fieldLeft + 3, cursor_shapes::block},
        {"Ins again gives the normal shape", {ins}, fieldLeft + 3, cursor_shapes::underline},
        {"Backspace moves back", {backspace}, fieldLeft + 2, cursor_shapes::underline},
        {"Del stays", {del}, fieldLeft + 2, cursor_shapes::underline},
        {"End", {endKey}, fieldLeft + 4, cursor_shapes::underline},
    };
    // The editor blocks until Enter, so the steps are checked from inside a keyboard that
    // looks at the screen before it hands out each step's first key.
    class SteppingKeyboard : public QueueKeyboard {
    public:
        // Keys still to be handed out, one inner vector for each step after the starting look.
        std::vector<std::vector<Key>> stepKeys;
        // Cursor column and shape at each look, in step order, so that entry i belongs to
        // steps[i].
        std::vector<std::pair<int, uint16_t>> seen;
        // Index of the next group to hand out; once it equals the number of groups, the next look
        // is the last and Enter follows.
        size_t step = 0;
        int readKey() override {
            // An empty queue means the editor has dealt with the previous step's keys and wants
            // another, so the screen now shows that step's outcome. While keys remain, the step is
            // unfinished and nothing is recorded.
            if (!keyWaiting()) {
                seen.emplace_back(console().frame().cursorColumn + 1, console().cursorShape());
                EXPECT_EQ(console().frame().cursorRow + 1, fieldRow);
                if (step == stepKeys.size()) {
                    // Enter is returned directly after the last look, which ends the edit without
                    // adding a step of its own.
                    return key_codes::enter;
                }
                // The range expression is evaluated once, so step advances by one for each group
                // and not for each key.
                for (const Key& key : stepKeys[step++]) {
                    key.extended ? pushExtended(key.code) : push(key.code);
                }
            }
            return QueueKeyboard::readKey();
        }
    } stepping;
    for (const Step& s : steps) {
        stepping.stepKeys.push_back(s.keys);
    }
    // An empty first step: the first look is before any key.
    stepping.stepKeys.erase(stepping.stepKeys.begin());
    // Declared after the stepping keyboard, so it is destroyed first, while the keyboard it was
    // given still exists.
    TestDoubles steppingKeys;
    steppingKeys.install(stepping);
    EXPECT_EQ(editLine(buffer_, popup_), 1);
    EXPECT_EQ(std::string(buffer_), "ABEF");
    // Fatal, because the loop below indexes the recorded looks by step number.
    ASSERT_EQ(stepping.seen.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].name);
        EXPECT_EQ(stepping.seen[i].first, steps[i].column);
        EXPECT_EQ(stepping.seen[i].second, steps[i].shape);
    }
}

TEST_F(LineEditorTest, ControlCharactersAreDrawnInPlaceWithoutMovingTheCursor) {
    // Traced: after A, LF and B, two Lefts put the cursor just behind A. Backspace removes A, and
    // VT is inserted in its place, so the cursor ends one cell into the field.
    edit("", {chr('A'), chr('\n'), chr('B'), left, left, backspace, chr(0x0B), enter});
    // LF, VT and the rest are one-cell glyphs in the field, wherever they stand.
    EXPECT_EQ(std::string(buffer_), "\x0B\nB");
    EXPECT_EQ(field(), padded("\x0B\nB"));
    // A line feed carried out as a control would have moved the cursor to another row.
    EXPECT_EQ(cursorRow(), fieldRow);
    EXPECT_EQ(cursorColumn(), fieldLeft + 1);
}

TEST_F(LineEditorTest, InitialControlCharactersAreDrawnAsGlyphs) {
    // Here the control characters come with the initial text instead of from the keyboard, so the
    // first drawing of the field is tested. A carriage return or backspace that was obeyed would
    // let later letters overwrite earlier cells.
    edit("A\rB\bC", {enter});
    EXPECT_EQ(std::string(buffer_), "A\rB\bC");
    EXPECT_EQ(field(), padded("A\rB\bC"));
    EXPECT_EQ(cursorRow(), fieldRow);
}

TEST_F(LineEditorTest, InitialTextLongerThanTheFieldIsCutAndNothingPastTheFieldIsTouched) {
    // The whole caller buffer is text, without a terminator: the editor must not read past it.
    std::memset(buffer_, 'A', sizeof buffer_);
    // The right margin and the border are remembered before the edit, so the later comparison
    // holds whatever the popup drew there.
    const Cell margin = console().cellAt(fieldLeft + fieldWidth, fieldRow);
    const Cell border = console().cellAt(60, fieldRow);
    keys_.push(key_codes::enter);
    EXPECT_EQ(editLine(buffer_, popup_), 1);
    // Reading the buffer as a string also proves that the editor put a terminator after the 37th
    // character.
    EXPECT_EQ(std::string(buffer_), std::string(fieldWidth, 'A'));
    EXPECT_EQ(field(), std::string(fieldWidth, 'A'));
    EXPECT_EQ(console().cellAt(fieldLeft + fieldWidth, fieldRow), margin);
    EXPECT_EQ(console().cellAt(60, fieldRow), border);
}

TEST_F(LineEditorTest, AWindowWiderThanTheBufferKeepsTheTextWithinTheBuffer) {
    // Closed while it still has the bounds it was opened with; the new ones take effect with the
    // next open().
    popup_.close();
    popup_.left = 1;
    popup_.right = 80;
    popup_.open();
    keys_.pushText(std::string(60, 'z').c_str());
    keys_.push(key_codes::enter);
    EXPECT_EQ(editLine(buffer_, popup_), 1);
    // The field now has room for more than the 60 keys pressed, so the buffer sets the limit and
    // keeps one byte for the terminator.
    EXPECT_EQ(std::string(buffer_), std::string(lineBufferSize - 1, 'z'));
}

// The long-text editor in the same 37-column field: the view scrolls over a text of up to 60
// characters, the margins show where more of it lies.
TEST_F(LineEditorTest, LongTextScrollsInTheFieldWithMarksInTheMargins) {
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX"; // 50
    struct Case {
        const char* name;
        std::string initial;
        std::vector<Key> keys; // before Enter
        std::string text;
        std::string shown; // the 37 field cells
        char leftMargin;
        char rightMargin;
        int cursor; // field cell 0 to 36
    };
    // Expected views follow from the cursor. With 50 letters and the cursor behind the last, cell
    // 36 stands for position 50, so the view starts at 14 and shows 36 letters and a blank. After
    // 37 Lefts the cursor is at 13 and the view starts there. At the limit of 60 characters the
    // view starts at 24.
    const std::vector<Case> cases = {
        {"a short text is as in the other editors", "", typed("HELLO"), "HELLO", padded("HELLO"),
         ' ', ' ', 5},
        {"typing past the field scrolls it, the cursor stays inside", "", typed(letters), letters,
         letters.substr(14) + " ", '<', ' ', 36},
        {"Home shows the start", "", typed(letters) + std::vector{home}, letters,
         letters.substr(0, 37), ' ', '>', 0},
        {"Home, End: back at the end", "", typed(letters) + std::vector{home, endKey}, letters,
         letters.substr(14) + " ", '<', ' ', 36},
        {"Left past the first column scrolls by one", letters, std::vector<Key>(37, left), letters,
         letters.substr(13), '<', ' ', 0},
        {"Right past the last column scrolls by one", letters,
         std::vector{home} + std::vector<Key>(37, right), letters, letters.substr(1, 37), '<', '>',
         36},
        {"a character typed in the middle shifts the rest, cut at the field's end",
         letters,
         {home, chr('#')},
         "#" + letters,
         ("#" + letters).substr(0, 37),
         ' ',
         '>',
         1},
        {"Del in the middle pulls the hidden rest in",
         letters,
         {home, del},
         letters.substr(1),
         letters.substr(1, 37),
         ' ',
         '>',
         0},
        {"Backspace at the view's first column scrolls back", letters,
         std::vector<Key>(36, left) + std::vector{backspace},
         letters.substr(0, 13) + letters.substr(14), letters.substr(14) + " ", '<', ' ', 0},
        {"the text ends at its longest", "", typed(letters + "0123456789!?"),
         letters + "0123456789", (letters + "0123456789").substr(24) + " ", '<', ' ', 36},
        {"an initial text past its longest is cut",
         letters + "0123456789!?",
         {},
         letters + "0123456789",
         (letters + "0123456789").substr(24) + " ",
         '<',
         ' ',
         36},
    };
    const uint8_t popupAttribute =
        static_cast<uint8_t>(colourScheme.popupBack << 4 | colourScheme.popupText);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The editor changes the string it is given, so each case works on a copy.
        std::string text = c.initial;
        press(c.keys + std::vector{enter});

        EXPECT_EQ(editLongLine(text, 60, popup_), 1);

        EXPECT_EQ(text, c.text);
        EXPECT_EQ(field(), c.shown);
        EXPECT_EQ(console().cellAt(fieldLeft - 1, fieldRow),
                  (Cell{static_cast<uint8_t>(c.leftMargin), popupAttribute}));
        EXPECT_EQ(console().cellAt(fieldLeft + fieldWidth, fieldRow),
                  (Cell{static_cast<uint8_t>(c.rightMargin), popupAttribute}));
        EXPECT_EQ(cursorColumn(), fieldLeft + c.cursor);
        EXPECT_EQ(console().cellAt(20, fieldRow).character, 186);
        EXPECT_EQ(console().cellAt(60, fieldRow).character, 186);
        EXPECT_EQ(keys_.queued(), 0u);
    }
    // Esc follows the same rule as in the plain editor: result 0 and an emptied text.
    std::string text = letters;
    press({esc});
    EXPECT_EQ(editLongLine(text, 60, popup_), 0);
    EXPECT_EQ(text, "");
}

class HistoryEditorTest : public LineEditorTest {
protected:
    // Runs the ring's editor with the given head, with the same checks on used-up keys as edit().
    int16_t editHistory(int16_t head, const std::vector<Key>& sequence) {
        // The buffer begins with unrelated text so that a test fails if the editor starts from it
        // and not from the ring.
        std::strcpy(buffer_, "left over");
        press(sequence);
        const int16_t result = editHistoryLine(buffer_, popup_, ring_, head);
        EXPECT_EQ(keys_.queued(), 0u);
        EXPECT_EQ(keys_.emptyReads, 0);
        return result;
    }

    HistoryRing ring_;
};

// Browsing starts at the slot before head: head 2 shows slot 1, and head 0 wraps to slot 9. Up
// goes one slot back and Down one forward, so ten Ups lead round the ring to the same slot. Unlike
// the plain editor, Enter on an empty field gives 0.
TEST_F(HistoryEditorTest, BrowsesTheRingFromTheNewestEntry) {
    ring_[0] = "OLDER";
    ring_[1] = "NEWER";
    struct Case {
        const char* name;
        int16_t head;
        std::vector<Key> keys;
        int16_t result;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"starts with the newest", 2, {enter}, 1, "NEWER"},
        {"Up shows the older one", 2, {up, enter}, 1, "OLDER"},
        {"a further Up shows an empty slot", 2, {up, up, enter}, 0, ""},
        {"Down from the newest shows the empty slot after it", 2, {down, enter}, 0, ""},
        {"Up wraps from slot 0 to slot 9 and on round the ring", 2,
         std::vector<Key>(10, up) + std::vector{enter}, 1, "NEWER"},
        {"Down wraps from slot 9 to slot 0", 0, {down, enter}, 1, "OLDER"},
        {"head 0 starts at slot 9", 0, {enter}, 0, ""},
        {"edits are lost when another slot is shown", 2,
         typed("XYZ") + std::vector{up, down, enter}, 1, "NEWER"},
        {"the shown entry can be edited", 2, {backspace, chr('!'), enter}, 1, "NEWE!"},
        {"Enter on an emptied field gives 0", 2,
         std::vector<Key>(5, backspace) + std::vector{enter}, 0, ""},
        {"Esc empties the buffer", 2, {esc}, 0, ""},
        {"F3 on an empty slot gives 0", 3, {f3}, 0, ""},
    };
    // The ring is filled once for the table, so edits must stay in the buffer: a change written
    // back to slot 1 would reach the cases that follow.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(editHistory(c.head, c.keys), c.result);
        EXPECT_EQ(std::string(buffer_), c.text);
    }
}

TEST_F(HistoryEditorTest, AShorterEntryLeavesNoTraceOfTheLongerOne) {
    ring_[0] = "SHORT";
    // Longer than the 37 cells, so the first entry shown fills the field and the 32 cells behind
    // SHORT have to be blanked.
    ring_[1] = std::string(47, 'L').c_str();
    editHistory(2, {up, enter});
    EXPECT_EQ(field(), padded("SHORT"));
    EXPECT_EQ(cursorColumn(), fieldLeft + 5);
}

TEST_F(HistoryEditorTest, EntriesLongerThanTheFieldAreCutToIt) {
    ring_[4] = std::string(45, 'E').c_str();
    // The 45 characters are cut to 37, which leaves the field full, so the typed x is ignored.
    EXPECT_EQ(editHistory(5, {chr('x'), enter}), 1);
    EXPECT_EQ(std::string(buffer_), std::string(fieldWidth, 'E'));
}

} // namespace
