/*
 * Checks how the inputs of a form become Modbus request frames, one button at a time. FrameOf
 * looks a button up, makes its request and builds the bytes with their CRC, and the table tests
 * compare the result as hex text. Other tests pin the messages for inputs that make no request.
 * The number parsers and the code tables for baud rates and input types are then tested directly,
 * including their limits and what they return for unknown values.
 */
#include "requests.h"

#include <gtest/gtest.h>

#include <set>

#include "framecodec.h"

namespace kvt {
namespace {

struct ButtonCase {
    const char* button;
    // The code expected in the request. The reads listed here have a nonzero one, the writes have
    // 0.
    std::int32_t code;
    RequestInputs in;
    const char* frame;  // as written to the port
};

// The defaults mean nothing chosen: -1 for the channel and the list, and an empty value box. The
// restart value is not set here, so it keeps the default of RequestInputs.
RequestInputs At(const char* station, int channel = -1, int listIndex = -1,
                 const char* value = "") {
    RequestInputs in;
    in.station = station;
    in.channel = channel;
    in.listIndex = listIndex;
    in.value = value;
    return in;
}

// Gives the frame as hex, or a text saying why there is none. A failed lookup or a refusal then
// shows up in the caller's comparison instead of ending the test.
std::string FrameOf(const ButtonCase& c) {
    const RequestButton* entry = FindButton(c.button);
    if (entry == nullptr) {
        return "no such button";
    }
    const RequestResult r = MakeRequest(*entry, c.in);
    if (!r.request) {
        return "refused: " + r.error.str();
    }
    // The code is not part of the frame, so it is compared here, on behalf of both tests that call
    // this.
    EXPECT_EQ(r.request->code, c.code) << c.button;
    // The request holds the command as text without a CRC; BuildFrame turns it into bytes and adds
    // the CRC.
    return GetHEXString(BuildFrame(r.request->text).value());
}

// Every button once, station 1.
const ButtonCase kEveryButton[] = {
    {"Command41", 22, At("1"), "01 03 00 28 00 01 04 02"},
    {"Command43", 23, At("1"), "01 03 00 29 00 01 55 C2"},
    {"Command2", 24, At("1"), "01 03 00 2A 00 01 A5 C2"},
    {"Command3", 25, At("1"), "01 03 00 2B 00 01 F4 02"},
    {"Command8", 27, At("1"), "01 03 00 2C 00 01 45 C3"},
    {"Command9", 28, At("1"), "01 03 00 2D 00 01 14 03"},
    {"Command12", 29, At("1"), "01 03 00 2E 00 01 E4 03"},
    {"Command13", 30, At("1"), "01 03 00 2F 00 01 B5 C3"},
    {"Command14", 31, At("1"), "01 03 00 30 00 01 84 05"},
    {"Command45", 26, At("1"), "01 03 00 28 00 09 05 C4"},
    {"Command37", 18, At("1"), "01 03 00 20 00 01 85 C0"},
    {"Command29", 8, At("1"), "01 03 00 21 00 01 D4 00"},
    {"Command20", 13, At("1"), "01 03 00 1E 00 01 E4 0C"},
    {"Command21", 0, At("1", -1, -1, "5"), "01 06 00 1E 00 05 29 CF"},
    {"Command7", 10, At("1"), "01 03 00 1F 00 01 B5 CC"},
    {"Command6", 0, At("1", -1, 11), "01 06 00 1F 00 0B F9 CB"},
    {"Command65", 34, At("1"), "01 03 00 22 00 01 24 00"},
    {"Command64", 0, At("1", -1, 2), "01 06 00 22 00 02 A8 01"},
    {"Command55", 35, At("1"), "01 03 00 23 00 01 75 C0"},
    {"Command60", 0, At("1", -1, 1), "01 06 00 23 00 01 B9 C0"},
    {"Command30", 7, At("1", 2), "01 03 00 DE 00 01 E4 30"},
    {"Command31", 0, At("1", 2, 2), "01 06 00 DE 00 10 E8 3C"},
    {"Command11", 9, At("1", 8), "01 03 03 00 00 01 84 4E"},
    {"Command10", 0, At("1", 1, -1, "1.25"), "00 06 02 F9 00 0C 59 97"},
    {"Command28", 52, At("1", 0), "01 03 05 DC 00 01 45 3C"},
    {"Command27", 0, At("1", 0, -1, "-12.8"), "01 06 05 DC FF 80 08 AC"},
    {"Command38", 0, At("1"), "01 06 00 25 AA 55 26 9E"},
};

// The rows also show how inputs are turned into register and value. Command31 with channel 2 and
// list index 2 writes 0x00DC + 2 = 0x00DE with type code 0x10, not the index. Command10 with
// "1.25" gives 12.5 tenths, rounded to 12, hence 00 0C.
TEST(Requests, EveryButtonAtStationOne) {
    std::set<std::string> covered;
    for (const ButtonCase& c : kEveryButton) {
        EXPECT_EQ(FrameOf(c), c.frame) << c.button;
        covered.insert(c.button);
    }
    std::set<std::string> all;
    for (const RequestButton& entry : RequestButtons()) {
        // insert reports false for a name already in the set, which would otherwise hide a button
        // listed twice.
        EXPECT_TRUE(all.insert(entry.button).second) << "listed twice: " << entry.button;
    }
    // Compared as whole sets, so a new button without a row above fails here, even though each
    // existing row still passes.
    EXPECT_EQ(covered, all);
}

TEST(Requests, StationChannelAndValueVariants) {
    // At has no parameter for the restart value, so this one case is prepared by hand.
    RequestInputs restart = At("1");
    restart.restartValue = 0x1234;
    // The station goes into one byte and keeps its low eight bits: 300 is 0x12C and gives 2C,
    // while 256 gives 00, which is the broadcast address. As a value to write, 300 keeps both
    // bytes, 01 2C. With channel -1 a read still goes out, to 0x00DC - 1 = 0x00DB; writes in the
    // same state are refused, as the next test shows.
    const ButtonCase cases[] = {
        {"Command41", 22, At("0"), "00 03 00 28 00 01 05 D3"},
        {"Command41", 22, At("300"), "2C 03 00 28 00 01 02 7F"},
        {"Command41", 22, At("256"), "00 03 00 28 00 01 05 D3"},
        {"Command41", 22, At(" 1 "), "01 03 00 28 00 01 04 02"},
        {"Command21", 0, At("1", -1, -1, "300"), "01 06 00 1E 01 2C E9 81"},
        {"Command31", 0, At("1", 2, 4), "01 06 00 DE 00 12 69 FD"},
        {"Command31", 0, At("1", 1, 9), "01 06 00 DD 00 17 59 FE"},
        {"Command11", 9, At("1", 0), "01 03 02 F8 00 01 04 43"},
        // No channel selected: the register just below the group's first one.
        {"Command30", 7, At("1"), "01 03 00 DB 00 01 F4 31"},
        {"Command11", 9, At("1"), "01 03 02 F7 00 01 34 40"},
        {"Command28", 52, At("1"), "01 03 05 DB 00 01 F4 FD"},
        // The offset write is a broadcast and does not look at the station box at all.
        {"Command10", 0, At("abc", 0, -1, "-1"), "00 06 02 F8 FF F6 C9 E4"},
        {"Command38", 0, restart, "01 06 00 25 12 34 95 76"},
    };
    for (const ButtonCase& c : cases) {
        EXPECT_EQ(FrameOf(c), c.frame) << c.button << " station '" << c.in.station << "'";
    }
}

// A refusal has to leave the request empty and carry the exact message, as it tells the user which
// input to correct.
TEST(Requests, TextsThatMakeNoRequestAreRefusedWithWhatToDo) {
    const char* const station = "站地址必须是整数 (模块地址 1~254, 0 为广播地址)";
    const char* const newStation = "新站地址必须是 0~65535 之间的整数";
    const char* const channel = "请先选择通道";
    struct Refusal {
        const char* button;
        RequestInputs in;
        const char* message;
    };
    // Several rows sit just past a limit: 2147483648 is one more than 32 signed bits hold, 65536
    // one more than a register holds, and 3276.8 is 32768 tenths, one more than 16 signed bits
    // hold. List index 10 is past the ten input types, numbered 0 to 9. Command27 with "x" shows
    // that the station is still checked when channel and value are good.
    const Refusal cases[] = {
        {"Command41", At(""), station},
        {"Command41", At("1.5"), station},
        {"Command41", At("2147483648"), station},
        {"Command21", At("1", -1, -1, "65536"), newStation},
        {"Command21", At("1", -1, -1, "-1"), newStation},
        {"Command21", At("1", -1, -1, ""), newStation},
        {"Command10", At("1", 0, -1, "abc"), "偏移值必须是 -12.8~12.7 之间的数字"},
        {"Command27", At("1", 0, -1, "3276.8"), "错误输出值必须是 -12.8~12.7 之间的数字"},
        {"Command27", At("x", 0, -1, "1"), station},
        {"Command6", At("1", -1, -1), "请先选择波特率"},
        {"Command31", At("1", 0, 10), "请先选择输入类型"},
        // A per-channel write without a channel: the register below the group on every module
        // the broadcast reaches.
        {"Command10", At("1", -1, -1, "1"), channel},
        {"Command31", At("1", -1, 2), channel},
        {"Command27", At("1", -1, -1, "1"), channel},
    };
    for (const Refusal& c : cases) {
        const RequestResult r = MakeRequest(*FindButton(c.button), c.in);
        EXPECT_FALSE(r.request) << c.button;
        EXPECT_EQ(r.error.str(), c.message) << c.button;
    }
}

// A tie goes to the even tenth: 1.25 is 12.5 tenths and gives 12, 0.75 is 7.5 and gives 8.
// Ordinary rounding would give 13 for the first. Numbers too small for a double, such as 1e-400,
// count as 0 and not as errors.
TEST(ParseTenths, RoundsHalvesToEven) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"1", 10},         {"-1", -10},         {"12.7", 127}, {"-12.8", -128}, {"1.25", 12},
        {"0.25", 2},       {"-0.25", -2},       {"0.75", 8},   {" 3.5\t", 35},  {"+2", 20},
        {".5", 5},         {"5.", 50},          {"1e1", 100},  {"-0.04", 0},    {"1e-400", 0},
        {"3276.7", 32767}, {"-3276.8", -32768}, {"003", 30},
    };
    for (const auto& [text, tenths] : cases) {
        const IntResult r = ParseTenths(text, "偏移值");
        // A refused text leaves value empty, which equals no number, so it fails here as well.
        EXPECT_EQ(r.value, tenths) << '"' << text << '"';
    }
}

// The whole text must be a decimal number, with blanks allowed around it but not inside. 1e400 is
// refused as too large, while 1e-400 is accepted in the test above.
TEST(ParseTenths, RefusesWhatIsNotAnInRangeNumber) {
    for (const char* text : {"", "  ", "abc", "1,5", "12.7x", "1..2", ".", "-", "e5", "1e", "inf",
                             "-nan", "0x10", "1 2", "3276.8", "-3276.9", "1e400"}) {
        const IntResult r = ParseTenths(text, "错误输出值");
        EXPECT_FALSE(r.value) << '"' << text << '"';
        // rfind from position 0 can match at the start alone, so this checks that the message
        // opens with the label passed in.
        EXPECT_EQ(r.error.str().rfind("错误输出值", 0), 0u) << r.error.str();
    }
}

// ParseStation takes any 32-bit integer, even a negative one, and does not cut it down to a byte.
// ParseStationAddress is narrower and takes what fits into a register, 0 to 65535.
TEST(ParseStation, WholeNumbersOfThirtyTwoBits) {
    EXPECT_EQ(ParseStation("1").value, 1);
    EXPECT_EQ(ParseStation(" 300 ").value, 300);
    EXPECT_EQ(ParseStation("-1").value, -1);
    EXPECT_EQ(ParseStation("-2147483648").value, INT32_MIN);
    for (const char* text : {"", "abc", "1.0", "1 2", "0x1", "2147483648"}) {
        EXPECT_FALSE(ParseStation(text).value) << '"' << text << '"';
    }
    EXPECT_EQ(ParseStationAddress("65535").value, 65535);
    EXPECT_EQ(ParseStationAddress("0").value, 0);
    EXPECT_FALSE(ParseStationAddress("65536").value);
}

TEST(ModuleBaud, CodeAndRateBothWays) {
    const std::pair<int, std::int32_t> cases[] = {
        {0, 300},   {1, 600},   {2, 1200},  {3, 2400},  {4, 4800},   {5, 9600},
        {6, 19200}, {7, 38400}, {8, 43000}, {9, 56000}, {10, 57600}, {11, 115200},
    };
    for (const auto& [code, rate] : cases) {
        EXPECT_EQ(ModuleBaudRate(code), rate) << code;
        EXPECT_EQ(ModuleBaudCode(rate), code) << rate;
    }
    // -1 marks an unknown code or rate in both directions. It cannot be mistaken for a code, as
    // those start at 0.
    EXPECT_EQ(ModuleBaudRate(12), -1);
    EXPECT_EQ(ModuleBaudRate(-1), -1);
    EXPECT_EQ(ModuleBaudCode(14400), -1);
}

TEST(InputTypes, ListIndexAndCodeAreInverse) {
    for (std::uint8_t index = 0; index < kInputTypeCount; ++index) {
        // Neither start value is a valid index or code, so a function that writes nothing makes
        // the comparison fail.
        std::uint8_t code = 0xEE, back = 0xEE;
        ListIndex_to_type(index, code);
        type_to_ListIndex(code, back);
        EXPECT_EQ(back, index);
    }
    std::uint8_t out = 0;
    ListIndex_to_type(9, out);
    EXPECT_EQ(out, 0x17);
    // An unknown code or index leaves the output as it was. The mark set here has to survive both
    // calls below, so a caller must set its own default beforehand.
    out = 0xEE;
    type_to_ListIndex(0x02, out);
    EXPECT_EQ(out, 0xEE);
    ListIndex_to_type(10, out);
    EXPECT_EQ(out, 0xEE);
}

}  // namespace
}  // namespace kvt
