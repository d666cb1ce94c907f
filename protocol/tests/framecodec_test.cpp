/*
 * Checks the conversions between text and bytes and the CRC that closes a frame. The CRC tests
 * come first, with fixed examples and with counts that do not fit the array; BuildFrame then
 * combines hex parsing with the CRC, and its results are compared with those same frames. Parsers
 * report malformed input by returning an empty optional, never a partial result.
 */
#include "framecodec.h"

#include <gtest/gtest.h>

namespace kvt {
namespace {

Bytes Hex(const std::string& text) {
    return GetByteArrForHexString(text, " ").value();
}

// Low comes before high, the order in which the two bytes follow the data in a frame.
struct CrcCase {
    const char* bytes;
    std::uint8_t low, high;
};

TEST(GetCRC, ModbusExamples) {
    const CrcCase cases[] = {
        {"01 03 00 28 00 01", 0x04, 0x02},
        {"00 03 00 00 00 05", 0x84, 0x18},
        {"01 06 00 1E 00 05", 0x29, 0xCF},
        {"03", 0xFF, 0x41},
    };
    for (const CrcCase& c : cases) {
        const Bytes data = Hex(c.bytes);
        std::uint8_t low = 0, high = 0;
        GetCRC(data, static_cast<std::int16_t>(data.size()), low, high);
        EXPECT_EQ(low, c.low) << c.bytes;
        EXPECT_EQ(high, c.high) << c.bytes;
    }
}

// A count of 0 or less, or an empty array, covers no bytes and leaves the CRC's starting value FF
// FF. A count of 1000 over six bytes gives 04 02, the same as the exact count.
TEST(GetCRC, CountIsClampedToTheArray) {
    const Bytes data = Hex("01 03 00 28 00 01");
    std::uint8_t low = 0, high = 0;
    GetCRC(data, 0, low, high);
    EXPECT_EQ(low, 0xFF);
    EXPECT_EQ(high, 0xFF);
    GetCRC(data, -5, low, high);
    EXPECT_EQ(low, 0xFF);
    EXPECT_EQ(high, 0xFF);
    GetCRC(data, 1000, low, high);
    EXPECT_EQ(low, 0x04);
    EXPECT_EQ(high, 0x02);
    GetCRC(Bytes{}, 6, low, high);
    EXPECT_EQ(low, 0xFF);
    EXPECT_EQ(high, 0xFF);
}

TEST(CheckCRC, AcceptsOnlyTheExactFrame) {
    const Bytes frame = Hex("01 03 00 28 00 01 04 02");
    EXPECT_TRUE(CheckCRC(frame, 8));
    for (std::size_t i = 0; i < frame.size(); ++i) {
        Bytes changed = frame;
        changed[i] ^= 0x01;
        EXPECT_FALSE(CheckCRC(changed, 8)) << "byte " << i;
    }
    // The right CRC bytes in swapped order must fail.
    EXPECT_FALSE(CheckCRC(Hex("01 03 00 28 00 01 02 04"), 8));

    EXPECT_TRUE(CheckCRC(Hex("03 FF 41"), 3));
    EXPECT_TRUE(CheckCRC(Hex("01 03 00 28 00 01 04 02 77"), 8));  // only the first Nums count
    EXPECT_TRUE(CheckCRC(frame, 300));                            // clamped, never past the end
}

TEST(CheckCRC, FewerThanThreeBytesNeverPass) {
    // FF FF is the CRC of no bytes at all; even that must not pass.
    const Bytes data = Hex("FF FF FF");
    for (std::int16_t nums : {-1, 0, 1, 2}) {
        EXPECT_FALSE(CheckCRC(data, nums)) << nums;
    }
    // The count of 3 is clamped to the two bytes present, so the minimum has to hold for the
    // clamped count.
    EXPECT_FALSE(CheckCRC(Hex("FF FF"), 3));
}

TEST(GetHEXString, TwoUpperCaseDigitsSingleBlanks) {
    EXPECT_EQ(GetHEXString({0x00, 0x0A, 0xFF}), "00 0A FF");
    EXPECT_EQ(GetHEXString({0x2C}), "2C");
    EXPECT_EQ(GetHEXString({}), "");
}

// Only the value of a piece is limited, not its digits: 0FF is 255 and passes, whereas 100 in the
// next test is 256 and does not fit a byte.
TEST(GetByteArrForHexString, TrimsBlanksAndTakesLowerCase) {
    EXPECT_EQ(GetByteArrForHexString("  01 03 2c  ", " "), (Bytes{0x01, 0x03, 0x2C}));
    EXPECT_EQ(GetByteArrForHexString("0FF 0", " "), (Bytes{0xFF, 0x00}));
    EXPECT_EQ(GetByteArrForHexString("01,aB", ","), (Bytes{0x01, 0xAB}));
}

// Blanks are trimmed at the ends only, so a doubled one inside leaves an empty piece, which is
// refused. Tabs, line ends, signs and the 0x prefix are refused too, as is an empty delimiter.
TEST(GetByteArrForHexString, MalformedTextGivesNoBytes) {
    for (const char* text :
         {"", "   ", "01  03", "01 0G", "100", "01 -1", "01\t03", "0x01", "01,03", "01 03 \n"}) {
        EXPECT_FALSE(GetByteArrForHexString(text, " ")) << '"' << text << '"';
    }
    EXPECT_FALSE(GetByteArrForHexString("01 03", ""));
}

// An optional without a value equals no frame, so the first two comparisons also prove that a
// frame was made.
TEST(BuildFrame, AppendsCrcLowByteFirst) {
    EXPECT_EQ(BuildFrame("01 06 00 1E 00 05"), Hex("01 06 00 1E 00 05 29 CF"));
    EXPECT_EQ(BuildFrame("01 03 00 28 00 01"), Hex("01 03 00 28 00 01 04 02"));
    EXPECT_FALSE(BuildFrame("01 03 00 28 00 1X"));
    EXPECT_FALSE(BuildFrame(""));
}

TEST(initArr_Long, ReadsDecimalLists) {
    EXPECT_EQ(initArr_Long("300,600,1200,2400,4800,9600,19200,38400,56000,57600,115200"),
              (std::vector<std::int32_t>{300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 56000,
                                         57600, 115200}));
    EXPECT_EQ(initArr_Long("9600"), (std::vector<std::int32_t>{9600}));
    // Both ends of the 32-bit range are accepted, and the next test refuses the numbers one beyond
    // them. A plus sign and leading zeros do not change the value.
    EXPECT_EQ(initArr_Long("-2147483648,2147483647,+7,007"),
              (std::vector<std::int32_t>{INT32_MIN, INT32_MAX, 7, 7}));
}

// Unlike the hex parser, this one trims nothing: a blank before a number spoils the whole list, as
// does an empty item after a trailing comma.
TEST(initArr_Long, MalformedListGivesNoNumbers) {
    for (const char* text :
         {"", "1,,2", "1,", "1, 2", " 1", "12a", "1.5", "-", "2147483648", "-2147483649", "0x10"}) {
        EXPECT_FALSE(initArr_Long(text)) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace kvt
