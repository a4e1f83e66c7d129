/*
 * Feeds byte strings, as a terminal would send them, to KeyDecoder and compares the codes it hands
 * back. An extended key comes back as two codes, 0 and then a scan code; a character comes back as
 * one. Bytes go in through feed with a time in milliseconds, advanceTime releases what the decoder
 * held back, and takeKey drains the result. Tables of cases run through checkCases and decode,
 * which give each case a decoder of its own. The timing tests drive one decoder by hand with
 * invented times, so nothing here sleeps.
 */
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/keyboard.h"

using namespace std::string_view_literals;

namespace {

// Exactly the timeout, not a moment past it: held bytes come out when this much time has gone by,
// and one millisecond less still holds them.
constexpr int later = KeyDecoder::escapeTimeoutMs;

// Empties the decoder, so a second call returns just what came out since the first. The loop runs
// on zero because 0 is a real code, the first half of an extended key; a negative value means that
// no key is left.
std::vector<int> codesOf(KeyDecoder& decoder) {
    std::vector<int> codes;
    for (int code = decoder.takeKey(); code >= 0; code = decoder.takeKey()) {
        codes.push_back(code);
    }
    return codes;
}

// The length goes along with the pointer, so a NUL byte inside the view reaches the decoder like
// any other byte.
void feed(KeyDecoder& decoder, std::string_view bytes, int64_t nowMs) {
    decoder.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nowMs);
}

// A terminal that is known to send Alt as the key's 8-bit form.
KeyDecoder::Options eightBitAlt() {
    KeyDecoder::Options options;
    options.eightBitForms = KeyDecoder::EightBitForms::chords;
    return options;
}

// Bytes arriving in one read, then quiet long enough for anything held back to come out.
std::vector<int> decode(std::string_view bytes, KeyDecoder::Options options = {}) {
    // A new decoder for each call keeps an unfinished sequence or an open paste from leaking into
    // the next case.
    KeyDecoder decoder(options);
    feed(decoder, bytes, 0);
    decoder.advanceTime(later);
    return codesOf(decoder);
}

// F1, for example, is ext(0x3B), which gives the two codes 0 and 59.
std::vector<int> ext(int scanCode) {
    return {0, scanCode};
}

struct Case {
    const char* name;
    // A view made from a plain literal stops at the first NUL, so a case that sends a NUL byte has
    // to use the sv suffix.
    std::string_view bytes;
    // An empty list means that the bytes must be swallowed without giving any key.
    std::vector<int> codes;
};

void checkCases(const std::vector<Case>& cases, KeyDecoder::Options options = {}) {
    for (const Case& c : cases) {
        // A failure inside decode's comparison would otherwise show just this one line for all
        // rows; the trace adds the row's name. EXPECT rather than ASSERT lets the rows after a
        // failed one still run.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.bytes, options), c.codes);
    }
}

// In xterm's form the number before the semicolon is the key and the one after it is 1 plus the
// modifier bits: 2 is Shift, 3 is Alt, 5 is Ctrl. So Esc [21;3~ is key 21, F10, with Alt, and
// gives 0x68 + 9 = 0x71. rxvt puts an extra Esc in front for Alt instead. A modified F3 ends in R
// just as a cursor position report does, so its parameters must decide: 1;3 is Alt-F3 here, while
// 1;1 is taken as a report further down.
TEST(KeyDecoderTest, FunctionKeysOfEveryTerminal) {
    checkCases({
        {"xterm/tmux F1", "\x1bOP", ext(0x3B)},
        {"xterm/tmux F4", "\x1bOS", ext(0x3E)},
        {"rxvt F1", "\x1b[11~", ext(0x3B)},
        {"rxvt F4", "\x1b[14~", ext(0x3E)},
        {"Linux console F1", "\x1b[[A", ext(0x3B)},
        {"Linux console F5", "\x1b[[E", ext(0x3F)},
        {"F5", "\x1b[15~", ext(0x3F)},
        {"F6", "\x1b[17~", ext(0x40)},
        {"F8", "\x1b[19~", ext(0x42)},
        {"F10", "\x1b[21~", ext(0x44)},
        {"xterm Alt-F1", "\x1b[1;3P", ext(0x68)},
        {"xterm Alt-F2", "\x1b[1;3Q", ext(0x69)},
        {"xterm Alt-F5", "\x1b[15;3~", ext(0x6C)},
        {"xterm Alt-F10", "\x1b[21;3~", ext(0x71)},
        {"rxvt Alt-F1", "\x1b\x1b[11~", ext(0x68)},
        {"rxvt Alt-F10", "\x1b\x1b[21~", ext(0x71)},
        {"xterm Ctrl-F1", "\x1b[1;5P", ext(0x5E)},
        {"xterm modified F3 is no position report", "\x1b[1;3R", ext(0x6A)},
    });
}

// Several inputs lead to one code here: PgDn with Shift, Alt or Ctrl, in xterm's or rxvt's form,
// and Esc y all give 0x76. The literals for Esc and a digit are written in two parts because a hex
// escape takes in all hex digits that follow it, so "\x1b" and "1" joined would be one escape. Esc
// y needs no split, as y is no hex digit.
TEST(KeyDecoderTest, SecondChordsForKeysTheDesktopTakes) {
    checkCases({
        {"Esc 1 is F1",
         "\x1b"
         "1",
         ext(0x3B)},
        {"Esc 9 is F9",
         "\x1b"
         "9",
         ext(0x43)},
        {"Esc 0 is F10",
         "\x1b"
         "0",
         ext(0x44)},
        {"xterm Shift-F1 is Alt-F1", "\x1b[1;2P", ext(0x68)},
        {"xterm Shift-F10 is Alt-F10", "\x1b[21;2~", ext(0x71)},
        {"rxvt/Linux Shift-F5 (F15 code) is Alt-F5", "\x1b[28~", ext(0x6C)},
        {"rxvt/Linux Shift-F10 (F20 code) is Alt-F10", "\x1b[34~", ext(0x71)},
        {"xterm Ctrl-PgDn", "\x1b[6;5~", ext(0x76)},
        {"rxvt Ctrl-PgDn", "\x1b[6^", ext(0x76)},
        {"Shift-PgDn is Ctrl-PgDn", "\x1b[6;2~", ext(0x76)},
        {"rxvt Shift-PgDn is Ctrl-PgDn", "\x1b[6$", ext(0x76)},
        {"Alt-PgDn is Ctrl-PgDn", "\x1b[6;3~", ext(0x76)},
        {"rxvt Alt-PgDn is Ctrl-PgDn", "\x1b\x1b[6~", ext(0x76)},
        {"Esc y is Ctrl-PgDn", "\x1by", ext(0x76)},
        {"Ctrl-PgUp", "\x1b[5;5~", ext(0x84)},
    });
}

// Both introducers, Esc [ and Esc O, must work for cursor keys, since terminals switch between
// them. rxvt marks modifiers with lower-case letters: Esc [a is Shift-Up and loses its Shift,
// giving plain 0x48, while Esc Oc is Ctrl-Right and has its own code, 0x74. Keypad Enter is the
// single code 13, with no 0 before it.
TEST(KeyDecoderTest, CursorAndEditingKeys) {
    checkCases({
        {"Up", "\x1b[A", ext(0x48)},
        {"Down", "\x1b[B", ext(0x50)},
        {"Right", "\x1b[C", ext(0x4D)},
        {"Left", "\x1b[D", ext(0x4B)},
        {"application Up", "\x1bOA", ext(0x48)},
        {"Ctrl-Left", "\x1b[1;5D", ext(0x73)},
        {"rxvt Shift-Up", "\x1b[a", ext(0x48)},
        {"rxvt Ctrl-Right", "\x1bOc", ext(0x74)},
        {"Home [H", "\x1b[H", ext(0x47)},
        {"Home [1~", "\x1b[1~", ext(0x47)},
        {"Home [7~", "\x1b[7~", ext(0x47)},
        {"Home OH", "\x1bOH", ext(0x47)},
        {"End [F", "\x1b[F", ext(0x4F)},
        {"End [4~", "\x1b[4~", ext(0x4F)},
        {"End [8~", "\x1b[8~", ext(0x4F)},
        {"End OF", "\x1bOF", ext(0x4F)},
        {"Insert", "\x1b[2~", ext(0x52)},
        {"Delete", "\x1b[3~", ext(0x53)},
        {"PgUp", "\x1b[5~", ext(0x49)},
        {"PgDn", "\x1b[6~", ext(0x51)},
        {"Shift-Tab", "\x1b[Z", ext(0x0F)},
        {"keypad Enter", "\x1bOM", {13}},
    });
}

// Characters come out in CP437, so U+00E9 is 0x82, and one that CP437 lacks gives no code. With
// default options U+00F8 is still a chord: less 0x80 it is 0x78, the letter x, and CP437 has no
// character for it. A byte that cannot continue as UTF-8 is read as Latin-1, as 0xE9 before an a
// shows. Esc and a space stay two keys. NUL becomes 0 and 3, because a 0 alone would make the
// reader take the next key for a scan code.
TEST(KeyDecoderTest, CharactersAndAltLetters) {
    checkCases({
        {"plain text", "ab", {'a', 'b'}},
        {"Backspace", "\x7f", {8}},
        {"Ctrl-H", "\x08", {8}},
        {"Enter", "\r", {13}},
        {"Ctrl-C and Ctrl-Z stay characters", "\x03\x1a", {3, 26}},
        {"Ctrl-@ is the PC's 0 3", "\0"sv, ext(3)},
        {"Alt-x as Esc x", "\x1bx", ext(0x2D)},
        {"Alt-Shift-X", "\x1bX", ext(0x2D)},
        {"Alt-q", "\x1bq", ext(0x10)},
        {"Alt-m", "\x1bm", ext(0x32)},
        {"xterm 8-bit meta Alt-x (U+00F8)", "\xc3\xb8", ext(0x2D)},
        {"xterm 8-bit meta Alt-x in a C locale", "\xf8", ext(0x2D)},
        {"UTF-8 e acute", "\xc3\xa9", {0x82}},
        {"Latin-1 e acute",
         "\xe9"
         "a",
         {0x82, 'a'}},
        {"sharp s and beta share 0xE1", "\xc3\x9f\xce\xb2", {0xE1, 0xE1}},
        {"box drawing typed", "\xe2\x95\x94", {201}},
        {"a character CP437 lacks", "\xe2\x82\xac", {}},
        {"Esc then space", "\x1b ", {27, ' '}},
    });
}

// On a PC these are extended keys: nothing of them may reach the line.
TEST(KeyDecoderTest, AltWithTabEnterBackspaceAndEscAreExtendedKeys) {
    // Esc Esc can also begin a key such as rxvt's Alt-F1, so the pair counts as Alt-Esc just when
    // no sequence follows. Of three Escs the first two make Alt-Esc, and the third comes out as 27
    // after the timeout.
    checkCases({
        {"Alt-Tab", "\x1b\t", ext(0xA5)},
        {"Alt-Enter", "\x1b\r", ext(0x1C)},
        {"Alt-Backspace", "\x1b\x7f", ext(0x0E)},
        {"Alt-Ctrl-H", "\x1b\x08", ext(0x0E)},
        {"Alt-Esc", "\x1b\x1b", ext(0x01)},
        {"Alt-Esc, then a lone Esc", "\x1b\x1b\x1b", {0, 0x01, 27}},
    });
}

// A key table's chords as the program's: F1, Ctrl-PgDn, Alt-X, Alt-D and Alt-S do something.
bool someChordsAct(int scanCode) {
    // F10 (0x44) and Alt-I (0x17) are not in this set, and rows of the table below depend on that:
    // their forms stay characters even where chords are allowed.
    return scanCode == 0x3B || scanCode == 0x76 || scanCode == 0x2D || scanCode == 0x20 ||
           scanCode == 0x1F;
}

// xterm's default sends Alt as the key with its top bit set: U+00B1 for Alt-1 in UTF-8, the
// byte 0xB1 in an 8-bit locale. Only where the terminal is known to do so are those characters
// chords, and only chords that do something; elsewhere a chord is read only out of a character
// that CP437 lacks (xterm's Alt-x passed on by tmux), and with --alt=escape never.
TEST(KeyDecoderTest, EightBitAltFormsAreChordsOnlyWhereKnownAndOnlyIfTheyAct) {
    // One row holds three expected results for the same bytes, one for each value of
    // EightBitForms.
    struct EightBitCase {
        const char* name;
        std::string_view bytes;
        // When false, each byte is a character by itself. The bytes C3 B1 are then Alt-C, which
        // does nothing and has no CP437 character, and Alt-1, which is F1; in UTF-8 they would be
        // the one character U+00F1.
        bool utf8Input;
        std::vector<int> chords;
        std::vector<int> withoutCharacter;
        std::vector<int> characters;
    };
    // To work out a row, take 0x80 from the character. U+00B1 gives 0x31, the digit 1, and Alt-1
    // means F1, which acts: so chords expects 0x3B, while the other two columns expect 0xF1, its
    // CP437 character. U+00D3 gives 0x53, S, and has no CP437 character, so the middle column
    // expects the chord as well and the last one nothing.
    const EightBitCase cases[] = {
        {"Alt-1 is F1", "\xc2\xb1", true, ext(0x3B), {0xF1}, {0xF1}},
        {"Alt-0 is F10, which does nothing", "\xc2\xb0", true, {0xF8}, {0xF8}, {0xF8}},
        {"Alt-Y is Ctrl-PgDn", "\xc3\xb9", true, ext(0x76), {0x97}, {0x97}},
        {"Alt-D (a umlaut)", "\xc3\xa4", true, ext(0x20), {0x84}, {0x84}},
        {"Alt-I (e acute) does nothing", "\xc3\xa9", true, {0x82}, {0x82}, {0x82}},
        {"Alt-X, which CP437 lacks", "\xc3\xb8", true, ext(0x2D), ext(0x2D), {}},
        {"Alt-Shift-S, which CP437 lacks", "\xc3\x93", true, ext(0x1F), ext(0x1F), {}},
        {"Alt-C, which CP437 lacks and does nothing", "\xc3\xa3", true, {}, {}, {}},
        {"Alt-3 (superscript three) does nothing here", "\xc2\xb3", true, {}, {}, {}},
        {"Alt-Backspace does nothing", "\xc3\xbf", true, {0x98}, {0x98}, {0x98}},
        {"Alt-Tab does nothing", "\xc2\x89", true, {}, {}, {}},
        {"u umlaut is no chord", "\xc3\xbc", true, {0x81}, {0x81}, {0x81}},
        {"pound sign is no chord", "\xc2\xa3", true, {0x9C}, {0x9C}, {0x9C}},
        {"8-bit locale Alt-1", "\xb1", false, ext(0x3B), {0xF1}, {0xF1}},
        {"8-bit locale e acute", "\xe9", false, {0x82}, {0x82}, {0x82}},
        {"8-bit locale: two chords that look like UTF-8",
         "\xc3\xb1",
         false,
         ext(0x3B),
         {0xF1},
         {0xF1}},
    };
    using Forms = KeyDecoder::EightBitForms;
    for (const EightBitCase& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder::Options options;
        options.utf8Input = c.utf8Input;
        options.chordActs = someChordsAct;
        options.eightBitForms = Forms::chords;
        EXPECT_EQ(decode(c.bytes, options), c.chords);
        options.eightBitForms = Forms::chordsWithoutCharacter;
        EXPECT_EQ(decode(c.bytes, options), c.withoutCharacter);
        options.eightBitForms = Forms::characters;
        EXPECT_EQ(decode(c.bytes, options), c.characters);
    }
    // Without a list of the chords that act, every chord does.
    EXPECT_EQ(decode("\xc3\xa9", eightBitAlt()), ext(0x17));
}

// A paste of accented text must neither lose characters nor run chords, whatever the terminal.
// What a paste gives: its markers' codes around the pasted characters.
std::vector<int> pasted(std::vector<int> characters) {
    // The markers are extended keys too, each a 0 and its code, so pasted({'a'}) is five codes
    // long. The list is taken by value because it is changed in place.
    characters.insert(characters.begin(), {0, key_codes::pasteStart});
    characters.insert(characters.end(), {0, key_codes::pasteEnd});
    return characters;
}

// Runs with 8-bit chords on and no list of acting chords, the setting in which the most bytes
// would turn into chords outside a paste. Inside one, characters are still converted to CP437 and
// 0x7F still becomes 8. Bytes that could begin the end marker are held until they differ from it:
// Esc [20 followed by x comes out as five characters. In Esc Esc [201~ the first Esc is text and
// the second opens the marker.
TEST(KeyDecoderTest, NothingInABracketedPasteIsAChordOrAKey) {
    checkCases(
        {
            {"8-bit Alt forms are text", "\x1b[200~\xc3\xa4\xc3\xb3\xc2\xb1\xc3\xa9\x1b[201~",
             pasted({0x84, 0xA2, 0xF1, 0x82})},
            {"xterm's Alt-x form is no character either", "\x1b[200~\xc3\xb8\x1b[201~", pasted({})},
            {"Esc and a letter are text", "\x1b[200~\x1bx\x1b[201~", pasted({27, 'x'})},
            {"a key's sequence is text", "\x1b[200~\x1b[A\x1bOP\x1b[201~",
             pasted({27, '[', 'A', 27, 'O', 'P'})},
            {"a start of the end marker is text", "\x1b[200~\x1b[20x\x1b[201~",
             pasted({27, '[', '2', '0', 'x'})},
            {"Esc just before the end", "\x1b[200~a\x1b\x1b[201~", pasted({'a', 27})},
            {"Enter, Tab and Backspace", "\x1b[200~\r\t\x7f\x1b[201~", pasted({13, 9, 8})},
            {"chords again after the paste",
             "\x1b[200~a\x1b[201~\xc3\xb3\x1bx",
             {0, key_codes::pasteStart, 'a', 0, key_codes::pasteEnd, 0, 0x1F, 0, 0x2D}},
            {"an end marker without a start", "\x1b[201~\xc3\xb3", ext(0x1F)},
            {"a start marker with a modifier is none", "\x1b[200;2~x", {'x'}},
        },
        eightBitAlt());
}

// A paste ends at its end marker, however its pieces come, or after a quiet time without one: a
// lost marker must not make every later key text.
TEST(KeyDecoderTest, APasteWithoutItsEndEndsAfterAQuietTime) {
    constexpr int64_t quiet = KeyDecoder::pasteQuietMs;
    struct Piece {
        // Time since the start of the case, not the gap since the piece before.
        int64_t atMs;
        std::string_view bytes;
    };
    struct TimedCase {
        const char* name;
        std::vector<Piece> pieces;
        std::vector<int> codes;
    };
    auto then = [](std::vector<int> codes, std::vector<int> more) {
        codes.insert(codes.end(), more.begin(), more.end());
        return codes;
    };
    // The quiet time runs from the last bytes, not from the start of the paste: in the third case
    // both gaps are quiet - 1, so the paste stays open although nearly twice the bound has passed.
    // The split marker, with gaps of 800, needs a bound above 800. Whatever is still held when the
    // paste times out, such as half a marker or a lead byte, comes out as text before the closing
    // code.
    const TimedCase cases[] = {
        {"end marker missing: the keys after the quiet time are keys",
         {{0, "\x1b[200~abc"}, {quiet, "\x1bx"}},
         then(pasted({'a', 'b', 'c'}), ext(0x2D))},
        {"end marker split across reads",
         {{0, "\x1b[200~a\x1b"}, {800, "[20"}, {1600, "1~\x1bx"}},
         then(pasted({'a'}), ext(0x2D))},
        {"a quiet gap shorter than the bound is inside the paste",
         {{0, "\x1b[200~a"}, {quiet - 1, "\x1bx"}, {2 * quiet - 2, "b\x1b[201~"}},
         pasted({'a', 27, 'x', 'b'})},
        {"an end marker cut short by the quiet time was text",
         {{0, "\x1b[200~a\x1b[20"}, {quiet, "\x1bx"}},
         then(pasted({'a', 27, '[', '2', '0'}), ext(0x2D))},
        {"a character cut short by the quiet time",
         {{0, "\x1b[200~\xc4"}, {quiet, "b"}},
         then(pasted({0x8E}), {'b'})},
        {"the end marker coming after the quiet time is nothing",
         {{0, "\x1b[200~a"}, {quiet, "\x1b[201~\xc3\xb3"}},
         then(pasted({'a'}), ext(0x1F))},
    };
    for (const TimedCase& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder decoder(eightBitAlt());
        for (const Piece& piece : c.pieces) {
            // No advanceTime comes between the pieces, so feed itself must end a paste that has
            // timed out before it reads the new bytes.
            feed(decoder, piece.bytes, piece.atMs);
        }
        decoder.advanceTime(c.pieces.back().atMs + quiet);
        EXPECT_EQ(codesOf(decoder), c.codes);
    }

    // The caller's wait wakes for the paste's end, and not before it.
    KeyDecoder decoder;
    // The last Esc may be the start of an end marker. Inside a paste it waits for the paste's
    // quiet time and not for the shorter wait of a lone Esc.
    feed(decoder, "\x1b[200~a\x1b", 0);
    EXPECT_EQ(decoder.msUntilTimeout(10), quiet - 10);
    decoder.advanceTime(quiet - 1);
    EXPECT_EQ(codesOf(decoder), (std::vector<int>{0, key_codes::pasteStart, 'a'}));
    decoder.advanceTime(quiet);
    // The start code and the a were taken out above, so what remains is the held Esc, as text, and
    // the end of the paste.
    EXPECT_EQ(codesOf(decoder), (std::vector<int>{27, 0, key_codes::pasteEnd}));
    EXPECT_EQ(decoder.msUntilTimeout(quiet), -1);
}

// xterm and most emulators send F11 and F12 as the codes the Linux console and rxvt use for
// Shift-F1 and Shift-F2.
TEST(KeyDecoderTest, FunctionKeys11And12AreShiftF1AndF2OnlyWhereTheTerminalSaysSo) {
    struct ConsoleCase {
        const char* name;
        std::string_view bytes;
        // Expected with the option left at its default; the last column is for the option switched
        // on.
        std::vector<int> elsewhere;
        std::vector<int> consoleAndRxvt;
    };
    const ConsoleCase cases[] = {
        {"F11 code", "\x1b[23~", ext(0x85), ext(0x68)},
        {"F12 code", "\x1b[24~", ext(0x86), ext(0x69)},
        {"xterm Shift-F11", "\x1b[23;2~", ext(0x87), ext(0x68)},
        {"xterm Alt-F12", "\x1b[24;3~", ext(0x8C), ext(0x69)},
        {"rxvt/Linux Shift-F3 (F13 code) is Alt-F3", "\x1b[25~", ext(0x6A), ext(0x6A)},
    };
    for (const ConsoleCase& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder::Options options;
        EXPECT_EQ(decode(c.bytes, options), c.elsewhere);
        // With this on, codes 23 and 24 mean Shift-F1 and Shift-F2, which count as Alt-F1 and
        // Alt-F2 (0x68 and 0x69), whatever modifier they carry. Code 25 gives 0x6A either way.
        options.shiftF1F2AsF11F12 = true;
        EXPECT_EQ(decode(c.bytes, options), c.consoleAndRxvt);
    }
}

// A reply must vanish whole, or its tail would be typed into the program as text. An OSC string
// may end in BEL or in Esc and a backslash; the x after the second kind must arrive as a plain x,
// not as Alt-x. Well-formed sequences that mean nothing to the decoder are dropped in the same
// way.
TEST(KeyDecoderTest, TerminalRepliesAreNoKeys) {
    checkCases({
        {"primary device attributes", "\x1b[?64;1;2;6;22c", {}},
        {"secondary device attributes", "\x1b[>41;379;0c", {}},
        {"cursor position report", "\x1b[24;80R", {}},
        {"position report at row 1", "\x1b[1;1R", {}},
        {"focus in and out", "\x1b[I\x1b[O", {}},
        {"SGR mouse report", "\x1b[<0;10;5M", {}},
        {"OSC colour reply ended by BEL", "\x1b]11;rgb:0000/0000/0000\x07", {}},
        {"OSC reply ended by ST", "\x1b]10;rgb:ffff/ffff/ffff\x1b\\x", {'x'}},
        {"DCS reply", "\x1bP1$r0m\x1b\\", {}},
        {"mode reports", "\x1b[?1036;2$y\x1b[?1039;0$y", {}},
        {"unknown sequence", "\x1b[99~\x1b[5X", {}},
    });
}

TEST(KeyDecoderTest, SequencesSplitAcrossReadsStillDecode) {
    const std::string_view bytes = "\x1b[21;3~\x1bOP\x1b[[B\xc3\xa9";
    const std::vector<int> expected = {0, 0x71, 0, 0x3B, 0, 0x3C, 0x82};
    // Starting at 1 and stopping before the full size keeps both pieces non-empty, so the cut
    // falls once between each pair of neighbouring bytes, inside the two-byte character too.
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        KeyDecoder decoder;
        feed(decoder, bytes.substr(0, cut), 0);
        // The last millisecond at which held bytes still join the new ones. With a cut of 1 a bare
        // Esc is waiting, and at the full timeout it would come out as a key of its own.
        feed(decoder, bytes.substr(cut), later - 1);
        decoder.advanceTime(2 * later);
        EXPECT_EQ(codesOf(decoder), expected);
    }
}

TEST(KeyDecoderTest, LoneEscapeWaitsForItsTimeout) {
    KeyDecoder decoder;
    // -1 means that nothing is held, so a caller has no deadline to wake for.
    EXPECT_EQ(decoder.msUntilTimeout(0), -1);
    feed(decoder, "\x1b", 1000);
    EXPECT_FALSE(decoder.keyReady());
    // The argument is the present time: the Esc came at 1000 and 10 ms have gone, so the rest of
    // the timeout is left.
    EXPECT_EQ(decoder.msUntilTimeout(1010), later - 10);
    decoder.advanceTime(1000 + later - 1);
    EXPECT_FALSE(decoder.keyReady());
    decoder.advanceTime(1000 + later);
    EXPECT_EQ(codesOf(decoder), std::vector<int>{27});
    EXPECT_EQ(decoder.msUntilTimeout(2000), -1);

    // A key that comes after the timeout is a key of its own, not Alt with it.
    feed(decoder, "\x1b", 3000);
    // Feeding at the deadline is enough to release the Esc, without a call to advanceTime;
    // otherwise the two would join into Alt-x, 0 and 0x2D.
    feed(decoder, "x", 3000 + later);
    EXPECT_EQ(codesOf(decoder), (std::vector<int>{27, 'x'}));
}

// An introducer with nothing after it is read as Alt with that character if such a chord exists,
// and as two keys if not, as with Esc _. Once parameters have followed, the timeout discards the
// whole sequence. A control character breaks off a CSI and still counts as itself, so Esc [1 and
// Enter give 13.
TEST(KeyDecoderTest, SequencesCutShortGiveNothingButAltForTheirIntroducer) {
    checkCases({
        {"Esc [ alone is Alt-[", "\x1b[", ext(0x1A)},
        {"Esc O alone is Alt-O", "\x1bO", ext(0x18)},
        {"Esc ] alone is Alt-]", "\x1b]", ext(0x1B)},
        {"Esc _ alone is Esc and _", "\x1b_", {27, '_'}},
        {"unfinished CSI", "\x1b[1;", {}},
        {"unterminated OSC", "\x1b]11;rgb", {}},
        {"CSI broken by a control character", "\x1b[1\r", {13}},
        // The lead byte alone is read as Latin-1: U+00C3 is the 8-bit meta form of Alt-C.
        {"UTF-8 broken by ASCII",
         "\xc3"
         "a",
         {0, 0x2E, 'a'}},
    });
}

} // namespace
