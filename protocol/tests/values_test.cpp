// SPDX-License-Identifier: GPL-3.0-or-later
#include "values.h"

#include <gtest/gtest.h>

namespace kvt {
namespace {

// Has no branch for empty text, so a case here must give at least one byte.
Bytes Hex(const std::string& text) {
    return GetByteArrForHexString(text, " ").value();
}

TEST(Requests, ReadAndWriteFrames) {
    // Six bytes without a CRC: station, function, then register and count, each high byte first.
    EXPECT_EQ(ReadRequest(1, 0x0028, 9), Hex("01 03 00 28 00 09"));
    // The value is passed as a raw word; 0xFFF1 is -15 in two's complement, or -1.5 as tenths.
    EXPECT_EQ(WriteRequest(0x11, 0x02FA, 0xFFF1), Hex("11 06 02 FA FF F1"));
    // The console's command texts are the same frames.
    EXPECT_EQ(MakeReadCommand(0x101, reg::DeviceTemp, 1), "01 03 00 20 00 01");
}

struct WordsCase {
    const char* name;
    const char* answer;
    // Empty when the answer cannot be read as words; there is no separate error result.
    std::vector<std::uint16_t> words;
};

class AnswerWordsTable : public ::testing::TestWithParam<WordsCase> {};

// A read answer must have exactly 3 + count + 2 bytes: with count 2 that is 7, and more or fewer
// give no words. An odd count is refused even when the length fits, as 3 does with 8 bytes. A
// write echo has no count and gives two words, the register and the value.
TEST_P(AnswerWordsTable, Reads) {
    EXPECT_EQ(AnswerWords(Hex(GetParam().answer)), GetParam().words) << GetParam().name;
}

// CRC bytes are not checked here; those below are placeholders unless a case says otherwise.
INSTANTIATE_TEST_SUITE_P(
    Values, AnswerWordsTable,
    ::testing::Values(
        WordsCase{"one register", "01 03 02 00 EB F8 0B", {0x00EB}},
        WordsCase{"three registers", "01 03 06 00 EB F8 00 FF FB 00 00", {0x00EB, 0xF800, 0xFFFB}},
        WordsCase{"input registers", "01 04 02 01 30 00 00", {0x0130}},
        WordsCase{"write echo", "01 06 00 DC 00 10 49 FC", {0x00DC, 0x0010}},
        WordsCase{"count beyond the bytes", "01 03 06 00 EB 00 00", {}},
        WordsCase{"count 0", "01 03 00 00 EB 59 CB", {}},
        WordsCase{"count short of the bytes", "01 03 02 00 EB 00 D2 82 5A", {}},
        WordsCase{"odd count", "01 03 03 00 EB 00 00 00", {}},
        WordsCase{"exception", "01 83 02 C0 F1", {}}, WordsCase{"too short", "01 03 02 00", {}}));

TEST(Temperatures, FaultMarkAndTenths) {
    // The members are the fault flag and the signed tenths: 0x00EB is 235, so 23.5 degrees.
    EXPECT_EQ(TemperatureOf(0x00EB), (Temperature{false, 235}));
    EXPECT_EQ(TemperatureOf(0xFFFB), (Temperature{false, -5}));
    EXPECT_DOUBLE_EQ(TemperatureOf(0xFFFB).degrees(), -0.5);
    // Read as a number this word would be -2048, or -204.8 degrees, which a type K sensor could
    // really measure. Just this one word is the mark; its neighbour 0xF801 is the ordinary value
    // -204.7.
    EXPECT_TRUE(TemperatureOf(0xF800).fault);
    EXPECT_FALSE(TemperatureOf(0xF801).fault);
    // A faulty entry keeps its place, so positions still match the channels, and its tenths are 0
    // rather than the mark.
    EXPECT_EQ(TemperaturesOf({0x00EB, 0xF800}),
              (std::vector<Temperature>{{false, 235}, {true, 0}}));
}

TEST(InputTypes, NamesAndCodes) {
    EXPECT_EQ(InputTypeName(0x00), "PT100");
    EXPECT_EQ(InputTypeName(0x10), "K");
    EXPECT_EQ(InputTypeName(0x17), "N");
    // An unknown code has an empty name, while ValueText shows such a code in hex.
    EXPECT_EQ(InputTypeName(0x02), "");
    EXPECT_EQ(InputTypeCode("PT1000"), std::optional<std::uint8_t>(0x01));
    EXPECT_EQ(InputTypeCode("B"), std::optional<std::uint8_t>(0x16));
    // The lookup is case-sensitive, unlike the parser for typed setting values, which accepts "k".
    EXPECT_EQ(InputTypeCode("pt100"), std::nullopt);
}

// The kind decides how the same word is read. 0xFFF6 as tenths is -10 and prints "-1" without a
// trailing zero, whereas Word is unsigned and prints 0xFFFF as 65535. The fault mark is replaced
// by a text for temperatures.
TEST(Values, Texts) {
    EXPECT_EQ(ValueText(ValueKind::Temperature, 0x00EB), "23.5");
    EXPECT_EQ(ValueText(ValueKind::Temperature, 0xF800), "错误");
    EXPECT_EQ(ValueText(ValueKind::Temperature, 0xFFFB), "-0.5");
    EXPECT_EQ(ValueText(ValueKind::Tenths, 0x000F), "1.5");
    EXPECT_EQ(ValueText(ValueKind::Tenths, 0xFFF6), "-1");
    EXPECT_EQ(ValueText(ValueKind::Word, 0xFFFF), "65535");
    EXPECT_EQ(ValueText(ValueKind::Code, 5), "5");
    EXPECT_EQ(ValueText(ValueKind::InputType, 0x0011), "J");
    EXPECT_EQ(ValueText(ValueKind::InputType, 0x0020), "0x20");
}

TEST(Registers, ByNameAndChannel) {
    const ModuleRegister* type = FindRegister("input-type");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(RegisterAddress(*type, 0), 0x00DC);
    // Channels count from 0, so the ninth is 0x00DC + 8 = 0x00E4.
    EXPECT_EQ(RegisterAddress(*type, 8), 0x00E4);
    EXPECT_EQ(type->kind, ValueKind::InputType);
    const ModuleRegister* station = FindRegister("station");
    ASSERT_NE(station, nullptr);
    // A register of the whole module ignores the channel, so 5 still gives 0x001E.
    EXPECT_EQ(RegisterAddress(*station, 5), 0x001E);
    EXPECT_EQ(RegisterAddress(*FindRegister("device-temperature"), 0), 0x0020);
    EXPECT_EQ(RegisterAddress(*FindRegister("offset"), 2), 0x02FA);
    EXPECT_EQ(RegisterAddress(*FindRegister("error-output"), 1), 0x05DD);
    EXPECT_FALSE(FindRegister("hardware-id")->writable);
    EXPECT_FALSE(FindRegister("restart")->readable);
    // The settings table knows this name, but the register table does not; the two are separate
    // lists.
    EXPECT_EQ(FindRegister("baud"), nullptr);
    for (const ModuleRegister& r : ModuleRegisters()) {
        // Compares addresses, not contents. Each name must be unique, as a second entry with the
        // same name would find the first, and the lookup must return a pointer into the list
        // itself.
        EXPECT_EQ(FindRegister(r.name), &r) << r.name;
    }
}

}  // namespace
}  // namespace kvt
