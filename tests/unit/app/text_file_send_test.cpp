/*
 * Sends small files through the terminal's Alt-F prompt and checks which bytes reach the loopback
 * line and what the send field shows meanwhile. A test writes its files, sets a pacing if it needs
 * one, then types the command and the name; the pass that reads them starts the transfer. Further
 * passes, each one millisecond later on the serial clock, carry it on. Its end shows in
 * textFileSending and in the field's return to its usual text.
 */
#include "app/main_loop.h"
#include "app/outgoing.h"
#include "app/text_file_send.h"
#include "tests/unit/app/temporary_folder.h"
#include "tests/unit/app/terminal_fixture.h"

namespace {

// Alt-F with a file of the test's own, on the loopback line and its clock.
class TextFileSendTest : public TerminalTest {
protected:
    void SetUp() override {
        TerminalTest::SetUp();
        // Outgoing settings are shared state, so a pacing left by an earlier test is dropped here;
        // a test that does not call pace runs on the defaults.
        resetOutgoing();
    }
    void TearDown() override {
        // A test that stops early can leave a file still going. It is ended while the test
        // backends are installed, before the base class restores the earlier ones.
        if (textFileSending()) {
            stopTextFile();
        }
        resetOutgoing();
        TerminalTest::TearDown();
    }

    void pace(const Pacing& pacing) {
        OutgoingSettings settings;
        settings.pacing = pacing;
        setOutgoingSettings(settings);
    }
    void send(const std::string& name) {
        keys_.pushExtended(key_codes::altF);
        // Name and Enter are queued before the pass because the prompt reads them within that one
        // pass.
        keys_.pushText((folder_.file(name) + "\r").c_str());
        runPass();
    }
    void passFor(int64_t milliseconds) {
        for (int64_t i = 0; i < milliseconds; ++i) {
            // Time moves before the pass, so the hundredth round already sees 100 ms gone.
            serial_.advance(1);
            runPass();
        }
    }
    std::string sendField() { return textAt(63, 25, 8); }

    TemporaryFolder folder_;
};

TEST_F(TextFileSendTest, APacedFileGoesALineAtATimeWhileTheLoopGoesOn) {
    folder_.write("lines.txt", "A1\r\nB2\r\nC3\r\nD4\r\n");
    pace({0, 100, -1, 2000});
    send("lines.txt");
    EXPECT_EQ(written(), "A1\r\n") << "the first line goes at once";
    EXPECT_EQ(sendField(), "TXT 25% ");
    // The second line is due 100 ms after the first: nothing at 99, sent at 100. The 200 passes
    // further down bring lines three and four.
    passFor(99);
    EXPECT_EQ(written(), "A1\r\n");
    serial_.receive(com1, "ok");
    passFor(1);
    EXPECT_EQ(written(), "A1\r\nB2\r\n");
    EXPECT_EQ(textAt(1, 1, 2), "ok") << "received data is shown meanwhile";
    passFor(200);
    EXPECT_EQ(written(), "A1\r\nB2\r\nC3\r\nD4\r\n");
    passFor(1);
    EXPECT_FALSE(textFileSending());
    EXPECT_EQ(sendField(), "END-BRK ");
}

TEST_F(TextFileSendTest, TheProgressStaysWhileLineModeChanges) {
    folder_.write("lines.txt", "A1\rB2\r");
    pace({0, 100, -1, 2000});
    send("lines.txt");
    keys_.pushExtended(key_codes::altL);
    runPass();
    EXPECT_EQ(sendField(), "TXT 50% ");
    passFor(101);
    EXPECT_FALSE(textFileSending());
    EXPECT_EQ(sendField(), "LINE    ") << "line mode shows once the file has gone";
}

TEST_F(TextFileSendTest, EscStopsTheFileAndNothingMoreGoes) {
    folder_.write("lines.txt", "A1\rB2\rC3\r");
    pace({0, 0, '>', 2000});
    send("lines.txt");
    keys_.push(key_codes::escape);
    runPass();
    // The prompt character that would release the next line arrives only after Esc, so B2 must
    // stay unsent.
    serial_.receive(com1, ">");
    passFor(10);
    EXPECT_EQ(written(), "A1\r") << "Esc is not sent either";
    EXPECT_FALSE(textFileSending());
    EXPECT_EQ(sendField(), "END-BRK ");
    keys_.push('x');
    runPass();
    EXPECT_EQ(written(), "A1\rx") << "keys go out again";
}

TEST_F(TextFileSendTest, APortOpenedAgainEndsTheFileMeantForTheOldOne) {
    folder_.write("lines.txt", "A1\rB2\rC3\r");
    pace({0, 100, -1, 2000});
    send("lines.txt");
    passFor(50);
    terminal.port.close();
    terminal.port.open(1, 9600, 'N', 8, 1);
    passFor(300);
    EXPECT_EQ(written(), "A1\r");
    EXPECT_EQ(serial_.written(1), "") << "nothing of it goes to the new port";
    EXPECT_FALSE(textFileSending());
    EXPECT_EQ(sendField(), "END-BRK ");
}

TEST_F(TextFileSendTest, AnUnpacedFileGoesWholeAndInOrder) {
    // A CR LF across the file's 32 KiB reads, many pieces, every byte value but none lost.
    std::string bytes(32 * 1024 - 1, 'x');
    // CR is byte 32767 counted from 0, the last of the first 32 KiB read, and LF opens the second.
    bytes += "\r\n";
    for (int i = 0; i < 100000; ++i) {
        // The pattern repeats every 251 bytes, which divides no power-of-two block size, so a lost
        // or swapped block changes the text.
        bytes += static_cast<char>(i % 251);
    }
    folder_.write("big.txt", bytes);
    send("big.txt");
    passFor(20);
    EXPECT_EQ(written(), bytes);
    EXPECT_FALSE(textFileSending());
}

TEST_F(TextFileSendTest, ANameMayRunPastTheFieldAndStandInQuotes) {
    const std::string name = "a name with blanks that runs well past the prompt's field.txt";
    folder_.write(name, "ID\r");
    for (const std::string& typed : {folder_.file(name), "  \"" + folder_.file(name) + "\" "}) {
        SCOPED_TRACE(typed);
        // The line's record keeps growing over both rounds, so only what follows this length
        // belongs to the current name.
        const size_t before = written().size();
        keys_.pushExtended(key_codes::altF);
        keys_.pushText((typed + "\r").c_str());
        runPass();
        passFor(2);
        EXPECT_EQ(written().substr(before), "ID\r");
    }
}

// The typed e acute names the file whose UTF-8 name shows it, not the one named by its CP437 byte.
TEST_F(TextFileSendTest, ATypedNameIsTheFileItShows) {
    folder_.write("\xC3\xA9.txt", "ID\r");
    folder_.write("\x82.txt", "NO\r");
    send("\x82.txt");
    passFor(2);
    EXPECT_EQ(written(), "ID\r");
}

TEST_F(TextFileSendTest, AFileThatCannotBeSentIsNamedAndNothingGoes) {
    keys_.pushExtended(key_codes::altF);
    keys_.pushText((folder_.path() + "\r").c_str());
    keys_.push(' '); // the message's key
    runPass();
    EXPECT_EQ(written(), "");
    EXPECT_FALSE(textFileSending());
    EXPECT_EQ(sendField(), "        ") << "the field is not drawn";
}

} // namespace
