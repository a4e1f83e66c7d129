/*
 * Draws transfer progress and status messages into an open popup window and compares the cells
 * left on the screen, characters as well as colours, with tables of expected rows. The fixture
 * opens the window before a test body runs, since the drawing functions are given no window and
 * the checks read fixed window rows: 2 for the labels, 4 for the bar and percentage, 5 for the
 * status. Before each case something else is drawn over the same cells, so any remains of it would
 * break the comparison.
 */
#include <string>

#include "ui/popup_window.h"
#include "ui/ymodem_window.h"
#include "ymodem_window_fixture.h"

namespace {

// The callbacks drawn into an open window of the transfer's size, as receiveYmodem leaves it.
class TransferFieldsTest : public YmodemWindowTest {
protected:
    void SetUp() override {
        YmodemWindowTest::SetUp();
        // Columns 10 to 70 and three rows either side of the middle make a window 61 wide and 7
        // high. Its frame takes window columns 1 and 61, which is why the expected rows cover
        // columns 3 to 59.
        window_.left = windowLeft;
        window_.right = windowRight;
        window_.top = static_cast<int16_t>(top());
        window_.bottom = static_cast<int16_t>(bottom());
        window_.open();
    }
    void TearDown() override {
        window_.close();
        YmodemWindowTest::TearDown();
    }

    PopupWindow window_;
};

// The bar follows the rounded percentage, one cell for two percent with halves dropped: 995 of
// 1000 is 99.5, shown as 100% with 50 cells, and 1000000000 of 2147483647 is 46.6, shown as 47%
// with 23. A length of zero gives 0% and an empty bar, and a count above the length stops at 100%.
TEST_F(TransferFieldsTest, ProgressFillsTheLabelLineTheBarAndThePercentage) {
    struct Case {
        const char* name;
        const char* fileName;
        int64_t length;
        int64_t received;
        const char* labelLine;    // columns 3 to 59 of row 2
        const char* fieldColours; // the same columns: 'f' field colours, 'p' popup colours
        int filled;
        const char* percentage; // columns 54 to 59 of row 4
    };
    // Field colours cover the name and one blank on each side, not a fixed width. This is the
    // widest case: 14 characters and two blanks make 16 cells, while RUN01.DAT colours 11.
    const char* const nameFields = "ppppppffffffffffffffffppppppffffffffffpppppppppffffffffff";
    // A count has nine characters, set to the right, and a blank after them. Ten digits no longer
    // fit, so 2147483647 is divided by 1024 and shown as 2097151K, the fraction dropped;
    // 102400000K is too long again and becomes 100000M. The largest int64_t, 2^63 - 1, ends as
    // 8388607T.
    const Case cases[] = {
        {"512 of 1000", "RUN01.DAT", 1000, 512,
         "FILE:  RUN01.DAT      SIZE:      1000   BYTES:       512 ",
         "ppppppfffffffffffpppppppppppffffffffffpppppppppffffffffff", 25, "  51% "},
        {"the whole file", "RUN01.DAT", 1500, 1500,
         "FILE:  RUN01.DAT      SIZE:      1500   BYTES:      1500 ",
         "ppppppfffffffffffpppppppppppffffffffffpppppppppffffffffff", 50, " 100% "},
        {"nothing yet", "RUN01.DAT", 1000, 0,
         "FILE:  RUN01.DAT      SIZE:      1000   BYTES:         0 ",
         "ppppppfffffffffffpppppppppppffffffffffpppppppppffffffffff", 0, "   0% "},
        {"995 of 1000 rounds to the whole", "RUN01.DAT", 1000, 995,
         "FILE:  RUN01.DAT      SIZE:      1000   BYTES:       995 ",
         "ppppppfffffffffffpppppppppppffffffffffpppppppppffffffffff", 50, " 100% "},
        {"1 of 3", "A", 3, 1, "FILE:  A              SIZE:         3   BYTES:         1 ",
         "ppppppfffpppppppppppppppppppffffffffffpppppppppffffffffff", 16, "  33% "},
        {"no announced length", "X", 0, 300,
         "FILE:  X              SIZE:         0   BYTES:       300 ",
         "ppppppfffpppppppppppppppppppffffffffffpppppppppffffffffff", 0, "   0% "},
        {"more than announced stays in its fields", "X", 1000, 2000,
         "FILE:  X              SIZE:      1000   BYTES:      2000 ",
         "ppppppfffpppppppppppppppppppffffffffffpppppppppffffffffff", 50, " 100% "},
        {"a long name is cut to the field", "ABCDEFGHIJKLMNOPQRS", 1500, 1500,
         "FILE:  ABCDEFGHIJKLMN SIZE:      1500   BYTES:      1500 ", nameFields, 50, " 100% "},
        {"counts past nine digits", "BIG.DAT", 2147483647, 1000000000,
         "FILE:  BIG.DAT        SIZE:  2097151K   BYTES:   976562K ",
         "ppppppfffffffffpppppppppppppffffffffffpppppppppffffffffff", 23, "  47% "},
        {"2 GiB", "BIG.DAT", 2147483648, 2147483648,
         "FILE:  BIG.DAT        SIZE:  2097152K   BYTES:  2097152K ",
         "ppppppfffffffffpppppppppppppffffffffffpppppppppffffffffff", 50, " 100% "},
        {"a third of 6 GiB", "BIG.DAT", 6442450944, 2147484672,
         "FILE:  BIG.DAT        SIZE:  6291456K   BYTES:  2097153K ",
         "ppppppfffffffffpppppppppppppffffffffffpppppppppffffffffff", 16, "  33% "},
        {"past eight digits of K", "BIG.DAT", 102400000LL * 1024, 99999999LL * 1024,
         "FILE:  BIG.DAT        SIZE:   100000M   BYTES: 99999999K ",
         "ppppppfffffffffpppppppppppppffffffffffpppppppppffffffffff", 49, "  98% "},
        {"the largest length there is", "BIG.DAT", INT64_MAX, INT64_MAX / 2,
         "FILE:  BIG.DAT        SIZE:  8388607T   BYTES:  4194303T ",
         "ppppppfffffffffpppppppppppppffffffffffpppppppppffffffffff", 25, "  50% "},
        {"a UTF-8 name in its characters", "r\xC3\xA9sum\xC3\xA9.dat", 1000, 512,
         "FILE:  r\x82sum\x82.dat     SIZE:      1000   BYTES:       512 ",
         "ppppppffffffffffffppppppppppffffffffffpppppppppffffffffff", 25, "  51% "},
        {"a name that is no UTF-8 in its bytes", "\xE9t\xE9.dat", 1000, 512,
         "FILE:  \xE9t\xE9.dat        SIZE:      1000   BYTES:       512 ",
         "ppppppfffffffffpppppppppppppffffffffffpppppppppffffffffff", 25, "  51% "},
        {"no file: empty fields", nullptr, 1000, 512,
         "FILE:                 SIZE:             BYTES:           ",
         "ppppppppppppppppppppppppppppppppppppppppppppppppppppppppp", 0, "   0% "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file shown before must not show through.
        showTransferProgress({"EARLIER-NAME.XY", 9, 99999, 99999});
        // Read after the first drawing, so that the check at the end counts the presents of the
        // second call alone.
        const int presents = display_.presentCount;

        // Received comes before length here, the reverse of their order in the table.
        showTransferProgress({c.fileName, 3, c.received, c.length});

        EXPECT_EQ(windowText(2, 3, 57), c.labelLine);
        EXPECT_EQ(colourMap(2, 3, 57), c.fieldColours);
        EXPECT_EQ(windowText(4, 3, 50), bar(c.filled));
        EXPECT_EQ(windowText(4, 54, 6), c.percentage);
        EXPECT_EQ(colourMap(4, 2, 59), "p" + repeated(50, 'f') + "p" + repeated(6, 'f') + "p");
        // Nothing beyond column 59: the blank column and the frame are untouched.
        EXPECT_EQ(windowText(2, 60, 2), " \xBA");
        EXPECT_EQ(windowText(4, 60, 2), " \xBA");
        EXPECT_GT(display_.presentCount, presents);
    }
}

// The blank before the text stands at column (59 - L) / 2, rounded down but not below 3: 22
// characters give 18, and 54 would give 2 and are moved to 3. L counts the characters shown, not
// the bytes passed in, so the 20 bytes of the UTF-8 message are centred as 18.
TEST_F(TransferFieldsTest, StatusIsCentredOnABlankedLineAndKeptInsideIt) {
    struct Case {
        const char* name;
        std::string text;
        int firstColumn; // of the blank before the text
        std::string shown;
    };
    const std::string longest53(53, 'M');
    const std::string message85 =
        "Opening file " + std::string(60, 'N') + "0123456789AB"; // 85 characters
    const Case cases[] = {
        {"even length", "Read 1024 byte block 1", 18, "Read 1024 byte block 1"},
        {"odd length", "Duplicate block 7", 21, "Duplicate block 7"},
        {"the longest centred by the rule", longest53, 3, longest53},
        {"54 characters start at column 3", std::string(54, 'L'), 3, std::string(54, 'L')},
        {"too long is cut to 55", message85, 3, message85.substr(0, 55)},
        {"line controls of a sent name", "Stripped name: A\r\nB\bC", 19, "Stripped name: A??B?C"},
        {"a UTF-8 name in its characters", "Sending r\xC3\xA9sum\xC3\xA9.dat", 20,
         "Sending r\x82sum\x82.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A line full of Ws reveals any cell the next, shorter message fails to blank.
        showTransferStatus(std::string(57, 'W').c_str());
        const int presents = display_.presentCount;

        showTransferStatus(c.text.c_str());

        const int length = static_cast<int>(c.shown.size());
        // The parts add up to the 57 columns from 3 to 59. For 17 characters at column 21 they are
        // 18 blanks, a blank, the text, a blank and 20 blanks.
        const std::string expected = repeated(c.firstColumn - 3, ' ') + " " + c.shown + " " +
                                     repeated(59 - (c.firstColumn + length + 1), ' ');
        EXPECT_EQ(windowText(5, 3, 57), expected);
        EXPECT_EQ(windowText(5, 1, 2), "\xBA ");
        EXPECT_EQ(windowText(5, 60, 2), " \xBA");
        // The whole line has field colours whatever the length of the text, unlike the name field
        // of the progress row.
        EXPECT_EQ(colourMap(5, 1, 61), "pp" + repeated(57, 'f') + "pp");
        EXPECT_GT(display_.presentCount, presents);
    }
}

} // namespace
