// SPDX-License-Identifier: GPL-3.0-or-later
// The settings table: names, registers, ranges and text forms, as tables of cases.
#include "modulesettings.h"

#include <gtest/gtest.h>

namespace {

using kvt::FindSetting;
using kvt::ParseSettingValue;
using kvt::Setting;
using kvt::ValueStatus;

TEST(ModuleSettings, NamesAndRegisters) {
    const auto& all = kvt::ModuleSettings();
    // Four settings of the whole module plus three for each of nine channels: 4 + 3 * 9 = 31.
    ASSERT_EQ(all.size(), 31u);
    struct Case {
        const char* name;
        std::uint16_t reg;
        // Counted from 0 while the name counts from 1, so "ch9.type" is channel 8 at 0x00DC + 8 =
        // 0x00E4. Settings of the whole module have -1.
        int channel;
        bool serial;
        // Of the groups listed, the offsets alone are written as a broadcast.
        bool broadcast;
    };
    const Case cases[] = {
        {"station", 0x001E, -1, true, false},   {"baud", 0x001F, -1, true, false},
        {"stop", 0x0022, -1, true, false},      {"parity", 0x0023, -1, true, false},
        {"ch1.type", 0x00DC, 0, false, false},  {"ch1.offset", 0x02F8, 0, false, true},
        {"ch1.error", 0x05DC, 0, false, false}, {"ch9.type", 0x00E4, 8, false, false},
        {"ch9.offset", 0x0300, 8, false, true}, {"ch9.error", 0x05E4, 8, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Setting* s = FindSetting(c.name);
        // Stops the test here, because the lines below dereference the pointer.
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->reg, c.reg);
        EXPECT_EQ(s->channel, c.channel);
        EXPECT_EQ(s->serial(), c.serial);
        EXPECT_EQ(s->broadcastWrite(), c.broadcast);
    }
    // Names match in full and by case, and channels run from 1 to 9: "ch10.type" is not cut down
    // to channel 1, and a lone "ch1" names no setting.
    for (const char* unknown : {"", "Station", "ch0.type", "ch10.type", "ch1.offse", "ch1"}) {
        EXPECT_EQ(FindSetting(unknown), nullptr) << unknown;
    }
}

// Each text goes to its raw word, and an accepted word goes back to text. The second text is the
// normal form, which may differ from what was typed: "1" for the stop bits comes back as "1.0".
TEST(ModuleSettings, ParsesTextFormsWithinTheModuleRanges) {
    struct Case {
        const char* name;
        const char* text;
        // NotAValue is for text that cannot be read as this setting, OutOfRange for a readable
        // value the setting does not take, and TooFine for a number with more than tenths.
        ValueStatus status;
        // The register word, with negative values in two's complement: "-12.8" is -128 tenths, so
        // 0xFF80.
        std::uint16_t raw;    // when Ok
        const char* shownAs;  // the text form of raw, when Ok
    };
    constexpr auto Ok = ValueStatus::Ok;
    constexpr auto Bad = ValueStatus::NotAValue;
    constexpr auto Out = ValueStatus::OutOfRange;
    constexpr auto Fine = ValueStatus::TooFine;
    // Too many decimals are reported before the range is looked at: "-12.85" is TooFine although
    // it also lies below -12.8. What counts is the value and not the number of digits, so "1.50"
    // and "15e-1" both give 15, while "5e-2" is half a tenth and refused. The type and parity
    // names are read without regard to case. An unlisted baud rate is OutOfRange, but an unlisted
    // number of stop bits is NotAValue.
    const Case cases[] = {
        {"station", "1", Ok, 1, "1"},
        {"station", " 254 ", Ok, 254, "254"},
        {"station", "0", Out, 0, ""},
        {"station", "255", Out, 0, ""},
        {"station", "-3", Out, 0, ""},
        {"station", "5x", Bad, 0, ""},
        {"baud", "9600", Ok, 5, "9600"},
        {"baud", "115200", Ok, 11, "115200"},
        {"baud", "300", Ok, 0, "300"},
        {"baud", "43000", Out, 0, ""},  // the PC cannot follow the module there
        {"baud", "56000", Out, 0, ""},
        {"baud", "9601", Out, 0, ""},
        {"baud", "fast", Bad, 0, ""},
        {"stop", "1.0", Ok, 0, "1.0"},
        {"stop", "1", Ok, 0, "1.0"},
        {"stop", "1.5", Ok, 1, "1.5"},
        {"stop", "2", Ok, 2, "2.0"},
        {"stop", "3", Bad, 0, ""},
        {"parity", "none", Ok, 0, "NONE"},
        {"parity", "ODD", Ok, 1, "ODD"},
        {"parity", "Even", Ok, 2, "EVEN"},
        {"parity", "mark", Bad, 0, ""},
        {"ch3.type", "k", Ok, 0x10, "K"},
        {"ch3.type", "PT1000", Ok, 0x01, "PT1000"},
        {"ch3.type", "N", Ok, 0x17, "N"},
        {"ch3.type", "PT10", Bad, 0, ""},
        {"ch3.type", "16", Bad, 0, ""},  // a name, never a code
        {"ch2.offset", "-12.8", Ok, 0xFF80, "-12.8"},
        {"ch2.offset", "12.7", Ok, 127, "12.7"},
        {"ch2.offset", "12.8", Out, 0, ""},
        {"ch2.offset", "-12.9", Out, 0, ""},
        // Never rounded into the range or onto a neighbour.
        {"ch2.offset", "-12.85", Fine, 0, ""},
        {"ch2.offset", "12.75", Fine, 0, ""},
        {"ch2.offset", "1.25", Fine, 0, ""},
        {"ch2.offset", "0.05", Fine, 0, ""},
        {"ch2.offset", "5e-2", Fine, 0, ""},
        {"ch2.offset", "1.50", Ok, 15, "1.5"},
        {"ch2.offset", "15e-1", Ok, 15, "1.5"},
        {"ch2.offset", "-0.10", Ok, 0xFFFF, "-0.1"},
        {"ch2.offset", "1e1", Ok, 100, "10"},
        {"ch2.offset", "0", Ok, 0, "0"},
        {"ch2.offset", "nan", Bad, 0, ""},
        {"ch2.offset", "", Bad, 0, ""},
        {"ch8.error", "-0.5", Ok, 0xFFFB, "-0.5"},
        {"ch8.error", "100", Out, 0, ""},
        {"ch8.error", "0.15", Fine, 0, ""},
    };
    for (const Case& c : cases) {
        // Names the case in failures, as the expectations below do not print it themselves.
        SCOPED_TRACE(std::string(c.name) + "=" + c.text);
        // Dereferenced unchecked, so a case must use a name that the table knows.
        const Setting& s = *FindSetting(c.name);
        const kvt::SettingValue v = ParseSettingValue(s, c.text);
        EXPECT_EQ(v.status, c.status);
        // A refused text has no raw word to compare; the zeros and empty texts in those rows are
        // fillers.
        if (c.status == Ok) {
            EXPECT_EQ(v.raw, c.raw);
            // The parser and the range check must agree: a word made from accepted text has to
            // pass InRange.
            EXPECT_TRUE(kvt::InRange(s, v.raw));
            EXPECT_EQ(kvt::SettingValueText(s, v.raw), c.shownAs);
        }
    }
}

// A word outside the range is its code, named unknown, and reads back as that code.
TEST(ModuleSettings, WordsOutsideTheRangeAreUnknownCodes) {
    struct Case {
        const char* name;
        std::uint16_t raw;
        const char* text;
    };
    // The offset words lie one step outside the limits: 0x0080 is 128 tenths, 12.8 where 12.7 is
    // the highest, and 0xFF7F is -129 tenths, or -12.9. Baud code 8 lies between valid codes, so
    // being below 11 is not enough.
    const Case cases[] = {
        {"station", 0, "unknown 0x0000"},        {"baud", 8, "unknown 0x0008"},
        {"ch1.type", 0x0099, "unknown 0x0099"},  {"ch1.offset", 0x0080, "unknown 0x0080"},
        {"ch9.error", 0xFF7F, "unknown 0xFF7F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(kvt::SettingValueText(*FindSetting(c.name), c.raw), c.text);
        // The way back needs no setting, as the text itself holds the whole word.
        EXPECT_EQ(kvt::ParseUnknownValueText(c.text), c.raw);
        // A typed value it is not.
        EXPECT_EQ(ParseSettingValue(*FindSetting(c.name), c.text).status, ValueStatus::NotAValue);
    }
    // Fewer than four digits and lower case are read too, although the texts above are written
    // with four digits in upper case.
    EXPECT_EQ(kvt::ParseUnknownValueText("unknown 0xabc"), 0x0ABC);
    // The rest is strict: one to four hex digits, the 0x prefix, and the word in lower case with
    // no space before it.
    for (const char* text : {"unknown 0x", "unknown 0x12345", "unknown 0xZZ", "?0x0099",
                             "Unknown 0x0099", "unknown 99", " unknown 0x0099"}) {
        EXPECT_EQ(kvt::ParseUnknownValueText(text), std::nullopt) << text;
    }
}

TEST(ModuleSettings, RangeTexts) {
    EXPECT_EQ(kvt::RangeText(*FindSetting("station")), "1~254");
    // Baud is shown as a list because its valid values are no span. The list leaves out 43000 and
    // 56000, the two rates the parser refuses.
    EXPECT_EQ(kvt::RangeText(*FindSetting("baud")),
              "300 600 1200 2400 4800 9600 19200 38400 57600 115200");
    EXPECT_EQ(kvt::RangeText(*FindSetting("ch1.offset")), "-12.8~12.7");
    EXPECT_EQ(kvt::RangeText(*FindSetting("ch1.error")), "-12.8~12.7");
}

}  // namespace
