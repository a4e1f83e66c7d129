/*
 * Checks the building blocks of YMODEM reception against fixed answers: the 16-bit CRC, the
 * one-byte sum, the header parser and the cutting of directories from names. The parser tests hand
 * it a 128-byte block and compare name, length and time, with stress on fields that are missing,
 * malformed, too large or not terminated. The functions under test get their whole input as
 * arguments, so the tests share no state and can run in any order.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "serial/ymodem_check.h"
#include "serial/ymodem_header.h"
#include "tests/unit/serial/ymodem_test_support.h"

TEST(YmodemCheck, CrcAndChecksumOfKnownData) {
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(ymodemCrc16(digits, sizeof digits), 0x31C3);
    // With no bytes the CRC keeps its starting value, which is 0.
    EXPECT_EQ(ymodemCrc16(digits, 0), 0);
    const Bytes ones(1024, 0xFF);
    EXPECT_EQ(ymodemChecksum(ones.data(), ones.size()), 0x00); // 1024 * 255 mod 256
    // The character codes 49 to 57 add up to 477, and one byte keeps 477 - 256 = 221.
    EXPECT_EQ(ymodemChecksum(digits, sizeof digits), static_cast<uint8_t>(477));
}

TEST(YmodemHeader, FieldsOfAnyShape) {
    struct Case {
        const char* name;
        Bytes block;
        std::string fileName;
        int64_t length;
        std::optional<uint32_t> time;
    };
    // The count is passed by hand because the text holds NULs, at which a length taken from the
    // pointer would stop. Zeros then fill the block to 128 bytes, so short fields end at a NUL.
    auto block = [](const char* text, size_t count) {
        Bytes b = bytesOf(text, count);
        b.resize(128, 0);
        return b;
    };
    // Length is decimal and time is octal: "17" as a time is 1 * 8 + 7 = 15. A bad length becomes
    // 0 without spoiling a time that follows it, as "-40 17" shows, while a bad time becomes no
    // value. The literals are split after \0 because "\017" in one piece would be a single
    // character.
    const std::vector<Case> cases = {
        {"every field a sender sends",
         block("data3000.bin\0"
               "3000 14544676445 100640 0 1 3000",
               45),
         "data3000.bin", 3000, 1704164645u},
        {"name only", block("a.txt", 5), "a.txt", 0, std::nullopt},
        {"length only",
         block("a.txt\0"
               "17",
               8),
         "a.txt", 17, std::nullopt},
        {"time of 0 is no time",
         block("a\0"
               "5 0",
               5),
         "a", 5, std::nullopt},
        {"negative length",
         block("a\0"
               "-40 17",
               8),
         "a", 0, 15u},
        {"length beyond 32 bits",
         block("a\0"
               "4294967296 17",
               15),
         "a", 4294967296, 15u},
        {"largest length",
         block("a\0"
               "9223372036854775807",
               21),
         "a", INT64_MAX, std::nullopt},
        {"length just past it",
         block("a\0"
               "9223372036854775808",
               21),
         "a", 0, std::nullopt},
        {"time beyond 32 bits",
         block("a\0"
               "1 40000000000",
               15),
         "a", 1, std::nullopt},
        {"largest time",
         block("a\0"
               "1 37777777777",
               15),
         "a", 1, 0xFFFFFFFFu},
        {"signed time",
         block("a\0"
               "1 -7",
               6),
         "a", 1, std::nullopt},
        {"garbage",
         block("a\0"
               "x1 2",
               6),
         "a", 0, std::nullopt},
        {"digits 8 and 9 end an octal time",
         block("a\0"
               "1 1789",
               8),
         "a", 1, 15u},
        {"white space of any kind",
         block("a\0"
               "\t 12\n\r 7",
               10),
         "a", 12, 7u},
        {"fields stop at the next NUL",
         block("a\0"
               "12\0"
               "34",
               8),
         "a", 12, std::nullopt},
        {"huge digit string",
         block("a\0"
               "99999999999999999999999999999999 1",
               37),
         "a", 0, 1u},
        {"empty name ends the batch", Bytes(128, 0), "", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        YmodemHeader header = parseYmodemHeader(c.block.data(), c.block.size());
        EXPECT_EQ(header.name, c.fileName);
        EXPECT_EQ(header.length, c.length);
        EXPECT_EQ(header.modificationTime, c.time);
    }
}

TEST(YmodemHeader, NameWithoutNulTakesTheWholeBlockAndNothingBeyondIt) {
    // Fields right after the block must not be read: the parser is bounded by the block.
    Bytes memory(128, 'n');
    // A parser that ran past the 128 bytes would find this NUL, then read length 123 and time 7.
    memory.push_back(0);
    memory = memory + bytesOf("123 7", 5);
    YmodemHeader header = parseYmodemHeader(memory.data(), 128);
    EXPECT_EQ(header.name, std::string(128, 'n'));
    EXPECT_EQ(header.length, 0);
    EXPECT_FALSE(header.modificationTime.has_value());

    // Here the digits run up to the last byte with no NUL behind them, so the end of the block has
    // to end the number.
    Bytes fieldsToTheEnd = bytesOf("a\0", 2) + Bytes(126, '7');
    header = parseYmodemHeader(fieldsToTheEnd.data(), fieldsToTheEnd.size());
    EXPECT_EQ(header.length, 0) << "126 sevens do not fit";
}

TEST(YmodemHeader, DirectoryPartIsRemoved) {
    // The cut comes after the last slash, backslash or colon, whichever is furthest right. A bare
    // ".." holds none of them and stays as it is.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"C:\\DATA\\RUN01.DAT", "RUN01.DAT"},
        {"A:RUN02.DAT", "RUN02.DAT"},
        {"plain.txt", "plain.txt"},
        {"../../x", "x"},
        {"/etc/cron.d/x", "x"},
        {"a/b\\c:d", "d"},
        {"dir/", ""},
        {"..", ".."},
    };
    for (const auto& [sent, expected] : cases) {
        SCOPED_TRACE(sent);
        EXPECT_EQ(strippedFileName(sent), expected);
    }
}
