/*
 * Checks String by two things: the characters it holds and the address of its buffer. An empty
 * String has two forms, one pointing at the shared String::emptyText and one owning a buffer with
 * nothing but a terminator. Both compare equal to "", so onEmptyText tells them apart, and many
 * tests fix which form an operation leaves behind. Others compare buffer addresses before and
 * after a change, or run tables of inputs and expected texts. The last group goes up to
 * String::maxLength, where longer input is cut.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "util/string.h"

namespace {

// Compares addresses, not characters, so an owned buffer that holds only a terminator gives false.
bool onEmptyText(const String& s) {
    return s.text() == String::emptyText;
}

TEST(StringConstruction, EmptySourcesShareTheEmptyText) {
    const String fromNull(static_cast<const char*>(nullptr));
    const String fromEmpty("");
    const String byDefault;
    EXPECT_TRUE(onEmptyText(fromNull));
    EXPECT_TRUE(onEmptyText(fromEmpty));
    EXPECT_TRUE(onEmptyText(byDefault));
    EXPECT_EQ(fromNull.length(), 0);
    EXPECT_TRUE(fromEmpty == "");
    EXPECT_EQ(String::emptyText[0], '\0');
}

TEST(StringConstruction, TextIsCopiedIntoItsOwnBuffer) {
    char source[] = "abc";
    const String s(source);
    source[0] = 'x';
    EXPECT_STREQ(s.text(), "abc");
    EXPECT_NE(s.text(), source);
    EXPECT_FALSE(onEmptyText(s));
}

// A NUL character takes the owned form although its length is 0. By content it equals "", and
// joining it to "ab" adds nothing.
TEST(StringConstruction, NulCharacterGivesAnOwnedEmptyBuffer) {
    const String nul('\0');
    EXPECT_FALSE(onEmptyText(nul));
    EXPECT_EQ(nul.length(), 0);
    EXPECT_TRUE(nul == "");
    EXPECT_STREQ((String("ab") + nul).text(), "ab");
}

TEST(StringConstruction, CopyKeepsTheFormOfTheSource) {
    const String shared;
    const String owned('\0');
    const String text("hello");
    EXPECT_TRUE(onEmptyText(String(shared)));
    const String ownedCopy(owned);
    EXPECT_FALSE(onEmptyText(ownedCopy));
    EXPECT_NE(ownedCopy.text(), owned.text());
    const String textCopy(text);
    EXPECT_STREQ(textCopy.text(), "hello");
    EXPECT_NE(textCopy.text(), text.text());
}

TEST(StringConstruction, CharacterGivesOneCharacterText) {
    const String c('x');
    EXPECT_STREQ(c.text(), "x");
    EXPECT_EQ(c.length(), 1);
}

// The width is a least length, filled up on the left: 999 with width 2 stays whole, and a negative
// width adds nothing. In radix 10 the minus sign belongs to the number, so -5 at width 4 becomes
// "00-5" with the fill before the sign. In radix 2 and 16 a negative value appears as its 32-bit
// two's complement pattern, so -255 gives ffffff01.
TEST(StringConstruction, Numbers) {
    struct Case {
        int32_t value;
        int16_t width;
        int16_t radix;
        char fill;
        const char* expected;
    };
    // The last literal is split because a hex escape takes in every hex digit after it, so a 1
    // written directly behind \xb0 would become part of the escape.
    const Case cases[] = {
        {7, 3, 10, '0', "007"},
        {123, 1, 10, ' ', "123"},
        {-5, 4, 10, '0', "00-5"},
        {255, 0, 16, ' ', "ff"},
        {42, 5, 10, ' ', "   42"},
        {999, 2, 10, '0', "999"},
        {0, 0, 10, ' ', "0"},
        {0, 3, 2, '0', "000"},
        {5, 1, 2, ' ', "101"},
        {35, 0, 36, ' ', "z"},
        {-1, 0, 16, ' ', "ffffffff"},
        {-1, 0, 2, ' ', "11111111111111111111111111111111"},
        {INT32_MIN, 0, 10, ' ', "-2147483648"},
        {INT32_MAX, 0, 10, ' ', "2147483647"},
        {INT32_MIN, 0, 16, ' ', "80000000"},
        {-255, 0, 16, ' ', "ffffff01"},
        {12, -4, 10, '*', "12"},
        {12, 4, 1, ' ', "  12"},  // an invalid radix is taken as 10
        {12, 4, 37, ' ', "  12"}, // likewise
        {1, 3, 10, '\xb0',
         "\xb0\xb0"
         "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " width " + std::to_string(c.width) + " radix " +
                     std::to_string(c.radix));
        const String s(c.value, c.width, c.radix, c.fill);
        EXPECT_STREQ(s.text(), c.expected);
    }
}

TEST(StringConstruction, PortNumberAsTheSetupDialogMakesIt) {
    for (int port = 1; port <= 12; ++port) {
        SCOPED_TRACE(port);
        // Five blanks and COM make 8 characters. Port 7 makes 9, of which right(6) keeps two
        // blanks and COM7; port 12 makes 10 and keeps one blank and COM12.
        const String label = (String("     COM") + String(port, 1, 10, ' ')).right(6);
        EXPECT_EQ(std::string(label.text()), (port < 10 ? "  COM" : " COM") + std::to_string(port));
    }
}

// An index outside the text gives NUL, and so does the index equal to the length, such as 3 in
// "abc".
TEST(StringAccess, CharAt) {
    struct Case {
        const char* text;
        int16_t index;
        char expected;
    };
    const Case cases[] = {
        {"abc", 0, 'a'}, {"abc", 2, 'c'},    {"abc", 3, '\0'}, {"abc", -1, '\0'},
        {"", 0, '\0'},   {"abc", 100, '\0'}, {"$x", 0, '$'},   {"abc", INT16_MIN, '\0'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.index));
        EXPECT_EQ(String(c.text).charAt(c.index), c.expected);
    }
}

TEST(StringSearch, FindGivesAPointerIntoTheText) {
    const String s("key=value");
    EXPECT_EQ(s.find('='), s.text() + 3);
    EXPECT_STREQ(String(s.find('=')).text(), "=value");
    EXPECT_EQ(s.find('z'), nullptr);
    // The terminator can be found too: "key=value" has 9 characters, so it stands at offset 9. In
    // a default String it is the first byte of the shared text.
    EXPECT_EQ(s.find('\0'), s.text() + 9);
    EXPECT_EQ(String().find('\0'), String::emptyText);
    EXPECT_EQ(String().find('a'), nullptr);
}

// indexOf gives -1 for no match, and contains has to agree with it. An empty sought text is found
// at 0, even in an empty String. For "ab" in "aab" the attempt at 0 fails on its second character,
// and the search must go on from 1.
TEST(StringSearch, ContainsAndIndexOf) {
    struct Case {
        const char* text;
        const char* sought;
        int16_t index;
    };
    const Case cases[] = {
        {"abc", "c", 2},    {"abc", "z", -1},    {"abc", "", 0},      {"", "", 0},
        {"", "a", -1},      {"abcabc", "ca", 2}, {"abc", "abcd", -1}, {"NEOMS", "M", 3},
        {"NEOMS", "X", -1}, {"aab", "ab", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.sought);
        const String s(c.text);
        EXPECT_EQ(s.indexOf(c.sought), c.index);
        EXPECT_EQ(s.contains(c.sought), c.index >= 0);
    }
    EXPECT_EQ(String("abc").indexOf(nullptr), 0);
    EXPECT_TRUE(String("a;b").contains(';'));
    EXPECT_FALSE(String("ab").contains(';'));
    EXPECT_TRUE(String("ab").contains('\0'));
}

TEST(StringSearch, EqualityIsExactBytes) {
    EXPECT_TRUE(String("abc") == String("abc"));
    EXPECT_FALSE(String("abc") == String("ABC"));
    EXPECT_FALSE(String("abc") == String("ab"));
    EXPECT_TRUE(String("abc") == "abc");
    EXPECT_TRUE("abc" == String("abc"));
    EXPECT_TRUE(String("abc") != "abd");
    EXPECT_TRUE(String() == String('\0'));
    EXPECT_TRUE(String() == "");
    EXPECT_TRUE(String() == static_cast<const char*>(nullptr));
    EXPECT_FALSE(String("\xb0") == "\xb1");
}

// A count beyond the end is cut to what is there; a start outside the text, or a count of 0 or
// less, gives an empty result. The end of mid(4, 32767) would be 32771, more than 16 signed bits
// hold, yet the result must be "o".
TEST(StringParts, MidLeftRight) {
    const String hello("hello");
    struct Case {
        const char* name;
        String result;
        const char* expected;
    };
    const Case cases[] = {
        {"mid(1,3)", hello.mid(1, 3), "ell"},
        {"mid(3,10)", hello.mid(3, 10), "lo"},
        {"mid(5,1)", hello.mid(5, 1), ""},
        {"mid(6,1)", hello.mid(6, 1), ""},
        {"mid(-1,2)", hello.mid(-1, 2), ""},
        {"mid(0,0)", hello.mid(0, 0), ""},
        {"mid(0,-3)", hello.mid(0, -3), ""},
        {"mid(0,5)", hello.mid(0, 5), "hello"},
        {"mid(4,32767)", hello.mid(4, INT16_MAX), "o"},
        {"left(2)", hello.left(2), "he"},
        {"left(9)", hello.left(9), "hello"},
        {"left(0)", hello.left(0), ""},
        {"left(-2)", hello.left(-2), ""},
        {"right(3)", hello.right(3), "llo"},
        {"right(9)", hello.right(9), "hello"},
        {"right(5)", hello.right(5), "hello"},
        {"right(0)", hello.right(0), ""},
        {"right(-1)", hello.right(-1), ""},
        {"empty.right(1)", String().right(1), ""},
        {"empty.mid(0,1)", String().mid(0, 1), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.result.text(), c.expected);
        if (c.expected[0] == '\0') {
            EXPECT_TRUE(onEmptyText(c.result));
        }
    }
    EXPECT_STREQ(hello.text(), "hello");
}

TEST(StringParts, RightOfAShorterOwnedEmptyTextIsAnOwnedCopy) {
    const String owned('\0');
    // Asking for 1 character of a text that has 0 gives a copy of the whole String, and a copy
    // keeps the owned form.
    EXPECT_FALSE(onEmptyText(owned.right(1)));
    EXPECT_TRUE(onEmptyText(String().right(1)));
}

// Both parts split at the first separator: "a=b=c" gives "a" and "b=c". Without a separator both
// are empty, so before does not hand back the whole text. NUL counts as absent here, although
// find('\0') does find the terminator.
TEST(StringParts, BeforeAndAfter) {
    struct Case {
        const char* text;
        char separator;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"key=value", '=', "key", "value"},
        {"key", '=', "", ""},
        {"=x", '=', "", "x"},
        {"x=", '=', "x", ""},
        {"a=b=c", '=', "a", "b=c"},
        {"", '=', "", ""},
        {"=", '=', "", ""},
        {"abc", '\0', "", ""},
        {"", '\0', "", ""},
        {"line ; comment", ';', "line ", " comment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(int{c.separator}));
        const String s(c.text);
        const String before = s.before(c.separator);
        const String after = s.after(c.separator);
        EXPECT_STREQ(before.text(), c.before);
        EXPECT_STREQ(after.text(), c.after);
        if (c.before[0] == '\0') {
            EXPECT_TRUE(onEmptyText(before));
        }
        if (c.after[0] == '\0') {
            EXPECT_TRUE(onEmptyText(after));
        }
    }
}

// White space is the blank and bytes 9 to 13. Bytes 8 and 14 lie just outside and stay. So do
// bytes from 128 up, which are negative where char is signed and would be lost to a test such as c
// <= ' '.
TEST(StringTrim, OnlyTheTrimmedEndChanges) {
    struct Case {
        const char* name;
        const char* text;
        const char* left;
        const char* right;
    };
    const Case cases[] = {
        {"blanks tab and crlf", "  \tab c\r\n", "ab c\r\n", "  \tab c"},
        {"white space only", " \t\n\v\f\r ", "", ""},
        {"nothing to trim", "abc", "abc", "abc"},
        {"empty", "", "", ""},
        {"high bytes stay", "\xb0 x \xff", "\xb0 x \xff", "\xb0 x \xff"},
        {"high bytes inside white space", " \xa0 ", "\xa0 ", " \xa0"},
        {"other control bytes stay", "\x01 a \x1f", "\x01 a \x1f", "\x01 a \x1f"},
        {"bytes 8 and 14 are not white space", "\x08 a \x0e", "\x08 a \x0e", "\x08 a \x0e"},
        {"one blank", " ", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        String left(c.text);
        String right(c.text);
        EXPECT_EQ(&left.trimLeft(), &left);
        EXPECT_EQ(&right.trimRight(), &right);
        EXPECT_STREQ(left.text(), c.left);
        EXPECT_STREQ(right.text(), c.right);
    }
}

TEST(StringTrim, TrimRightKeepsItsBuffer) {
    String s("ab  ");
    const char* buffer = s.text();
    s.trimRight();
    EXPECT_EQ(s.text(), buffer);
    EXPECT_STREQ(s.text(), "ab");

    // Shortening in place leaves an all-blank text as an owned empty buffer, whereas trimLeft
    // moves such a text to the shared one.
    String blanks("   ");
    const char* blankBuffer = blanks.text();
    blanks.trimRight();
    EXPECT_EQ(blanks.text(), blankBuffer);
    EXPECT_EQ(blanks.length(), 0);
}

TEST(StringTrim, TrimLeftOfWhiteSpaceOnlyGoesToTheEmptyText) {
    String s(" \t ");
    s.trimLeft();
    EXPECT_TRUE(onEmptyText(s));
    // There is nothing to trim here, and nothing may be written to the shared text, which other
    // empty Strings read as well.
    String shared;
    shared.trimLeft();
    shared.trimRight();
    EXPECT_TRUE(onEmptyText(shared));
    EXPECT_EQ(String::emptyText[0], '\0');
}

TEST(StringTrim, TrimLeftWithNothingToRemoveKeepsItsBuffer) {
    String s("abc ");
    const char* buffer = s.text();
    s.trimLeft();
    EXPECT_EQ(s.text(), buffer);
    EXPECT_STREQ(s.text(), "abc ");
}

TEST(StringConcatenation, Operators) {
    EXPECT_STREQ((String("ab") + String("cd")).text(), "abcd");
    EXPECT_STREQ((String("ab") + "cd").text(), "abcd");
    EXPECT_STREQ((String("ab") + 'c').text(), "abc");
    EXPECT_STREQ((String("ab") + '\0').text(), "ab");
    EXPECT_STREQ((String() + "x").text(), "x");
    EXPECT_STREQ((String("x") + static_cast<const char*>(nullptr)).text(), "x");
    EXPECT_TRUE(onEmptyText(String() + String()));
    EXPECT_TRUE(onEmptyText(String('\0') + String('\0')));
    EXPECT_TRUE(onEmptyText(String() + ""));
}

TEST(StringConcatenation, AppendInPlace) {
    String s("ab");
    EXPECT_EQ(&(s += "cd"), &s);
    s += String("ef");
    s += 'g';
    s += '\0';
    EXPECT_STREQ(s.text(), "abcdefg");
    // The appended text is the very buffer being extended, so its 7 characters must be read before
    // that buffer is given up; the result has 14.
    s += s;
    EXPECT_STREQ(s.text(), "abcdefgabcdefg");

    String empty;
    empty += '\0';
    EXPECT_TRUE(onEmptyText(empty));
    String lines;
    lines += "one\r";
    lines += "two\r";
    EXPECT_STREQ(lines.text(), "one\rtwo\r");
}

TEST(StringAssignment, SelfAndEqualLengths) {
    String a("abc");
    const char* buffer = a.text();
    const String& self = a;
    a = self;
    EXPECT_EQ(a.text(), buffer);
    EXPECT_STREQ(a.text(), "abc");

    const String b("xyz");
    // Both lengths are 3, so the new characters go into the buffer that a already has.
    a = b;
    EXPECT_EQ(a.text(), buffer);
    EXPECT_STREQ(a.text(), "xyz");
    EXPECT_NE(b.text(), buffer);
}

TEST(StringAssignment, OtherLengthsAndEmpty) {
    String a("abc");
    a = String("longer text");
    EXPECT_STREQ(a.text(), "longer text");
    a = String();
    EXPECT_TRUE(onEmptyText(a));
    a = "again";
    EXPECT_STREQ(a.text(), "again");
    a = "";
    EXPECT_TRUE(onEmptyText(a));

    // An owned empty buffer meets another empty String: equal lengths, nothing changes.
    String owned('\0');
    const char* ownedBuffer = owned.text();
    owned = String();
    EXPECT_EQ(owned.text(), ownedBuffer);
    // The lengths are equal again, 0 and 0, so the target stays on the shared text and does not
    // take on the owned form of the source.
    String shared;
    shared = String('\0');
    EXPECT_TRUE(onEmptyText(shared));
}

TEST(StringAssignment, CopiesAreIndependent) {
    String a("one");
    String b(a);
    b += "two";
    EXPECT_STREQ(a.text(), "one");
    a = b;
    b = "x";
    EXPECT_STREQ(a.text(), "onetwo");
}

TEST(StringLimits, LongTextsAreCutAtTheLongestLength) {
    const std::string longText(40000, 'a');
    const String s(longText.c_str());
    EXPECT_EQ(s.length(), String::maxLength);
    EXPECT_EQ(strlen(s.text()), static_cast<size_t>(String::maxLength));

    const String half(std::string(20000, 'b').c_str());
    // Together the halves have 40000 characters, more than fit. Index 19999 is the last of the
    // first half, maxLength - 1 the last one kept from the second, and maxLength is already past
    // the end.
    const String sum = half + half;
    EXPECT_EQ(sum.length(), String::maxLength);
    EXPECT_EQ(sum.charAt(19999), 'b');
    EXPECT_EQ(sum.charAt(String::maxLength - 1), 'b');
    EXPECT_EQ(sum.charAt(String::maxLength), '\0');

    String grown(half);
    grown += half;
    grown += "more";
    EXPECT_EQ(grown.length(), String::maxLength);
    EXPECT_EQ(grown.right(3).length(), 3);
    EXPECT_EQ(grown.indexOf("c"), -1);

    const String wide(1, INT16_MAX, 10, ' ');
    EXPECT_EQ(wide.length(), INT16_MAX);
    EXPECT_EQ(wide.charAt(INT16_MAX - 1), '1');
}

} // namespace
