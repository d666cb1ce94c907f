/*
 * Runs DecodeReply on whole replies written as hex text, CRC included, and compares the status and
 * the list of field updates with what the request code should give. One shared table feeds three
 * tests: its replies are decoded, its targets are compared with ReplyTargets, and its bytes are
 * corrupted to see them rejected. Further tests cover exception replies, replies whose byte count
 * and length disagree, and the text forms of values. The same register bytes recur under several
 * codes, because the code decides how they are read.
 */
#include "decode.h"

#include <gtest/gtest.h>

#include "requests.h"

namespace kvt {
namespace {

// The value() call throws on malformed hex, so a typing error in a table fails the test instead of
// decoding as an empty reply.
Bytes Hex(const std::string& text) {
    return GetByteArrForHexString(text, " ").value();
}

// A text update carries index -1, and a selection below carries an empty text. Updates are
// compared whole, so the unused member has to match what DecodeReply leaves there.
FieldUpdate T(const char* target, const char* text) {
    return {target, FieldUpdate::Kind::Text, text, -1};
}
FieldUpdate S(const char* target, int index) {
    return {target, FieldUpdate::Kind::Selection, "", index};
}

// The reply is a bare pointer, so its text must outlive the case: a literal, or a string kept
// alive beside the table.
struct ReplyCase {
    std::int32_t code;
    const char* reply;
    std::vector<FieldUpdate> updates;
};

// The byte count 0x12 is 18 bytes, nine registers: 00 EB, F8 00 and seven zero registers from the
// loop's 14 bytes.
std::string AllChannelsReply() {
    std::string text = "01 03 12 00 EB F8 00";
    for (int i = 0; i < 14; ++i) {
        text += " 00";
    }
    // This CRC belongs to exactly the 21 bytes before it; a changed register or count needs a new
    // one.
    return text + " 8F C4";
}

const std::vector<ReplyCase>& Replies() {
    // Static and declared before the table, because one case keeps a pointer into this string for
    // as long as the table lives.
    static const std::string all = AllChannelsReply();
    // 00 EB is 235 tenths, shown as 23.5. F8 00 is -2048: a temperature field shows it as the
    // error text, the offset field as the plain number -204.8. Input type 0x13 selects list index
    // 5 and type 2 index 0, while the other selections take the register value itself. The address
    // 01 05 shows 5, its low byte alone, but random_ID uses all 16 bits.
    static const std::vector<ReplyCase> cases = {
        {22, "01 03 02 00 EB F8 0B", {T("PT_T1", "23.5")}},
        {18, "01 03 02 F8 00 FB 84", {T("device_Temp", "错误")}},
        {9, "01 03 02 F8 00 FB 84", {T("TM_User_revise", "-204.8")}},
        {24, "01 03 02 FF FB B8 37", {T("PT_T3", "-0.5")}},
        {52, "01 03 02 FF FB B8 37", {T("ERRoutdata", "-0.5")}},
        {9, "01 03 02 00 0A 38 43", {T("TM_User_revise", "1")}},
        {25, "01 03 02 00 0A 38 43", {T("PT_T4", "1.0")}},
        {52, "01 03 02 FF 80 F8 14", {T("ERRoutdata", "-12.8")}},
        {22, "01 03 02 00 00 B8 44", {T("PT_T1", "0.0")}},
        {7, "01 03 02 00 13 F9 89", {S("IN_Type", 5)}},
        {7, "01 03 02 00 02 39 85", {S("IN_Type", 0)}},
        {13, "01 03 02 01 05 79 D7", {T("fhGPRSaddr", "5")}},
        {8, "01 03 02 00 05 78 47", {T("random_ID", "5")}},
        {8, "01 03 02 FF FF B9 F4", {T("random_ID", "65535")}},
        {10, "01 03 02 00 0C B8 41", {S("bt", 12)}},
        {10, "01 03 02 00 08 B9 82", {S("bt", 8)}},
        {34, "01 03 02 00 02 39 85", {S("usart_stop", 2)}},
        {35, "01 03 02 00 01 79 84", {S("usart_PS", 1)}},
        {31, "01 03 02 00 EB F8 0B", {T("PT_T9", "23.5")}},
        {26,
         all.c_str(),
         {T("PT_T1", "23.5"), T("PT_T2", "错误"), T("PT_T3", "0.0"), T("PT_T4", "0.0"),
          T("PT_T5", "0.0"), T("PT_T6", "0.0"), T("PT_T7", "0.0"), T("PT_T8", "0.0"),
          T("PT_T9", "0.0")}},
        {0, "01 06 00 1F 00 05 78 0F", {}},
        {12345, "01 03 02 00 EB F8 0B", {}},
    };
    return cases;
}

// A write's echo and an unknown code are accepted too, with no updates: acceptance depends on the
// frame, not on the code.
TEST(DecodeReply, AcceptedRepliesAndTheirUpdates) {
    for (const ReplyCase& c : Replies()) {
        const DecodeResult r = DecodeReply(c.code, Hex(c.reply));
        EXPECT_EQ(r.status, ReplyStatus::Accepted) << c.code << ": " << c.reply;
        EXPECT_EQ(r.updates, c.updates) << c.code << ": " << c.reply;
    }
}

// A read button clears exactly the controls its reply fills.
TEST(DecodeReply, ReplyTargetsNameWhatEachCodeFills) {
    for (const ReplyCase& c : Replies()) {
        std::vector<std::string> targets;
        for (const FieldUpdate& u : c.updates) {
            targets.push_back(u.target);
        }
        // The vectors are compared element by element, so the order of the targets counts as well,
        // and a code that fills nothing must name none.
        EXPECT_EQ(ReplyTargets(c.code), targets) << "code " << c.code;
    }
}

TEST(DecodeReply, AnyChangedByteIsRejected) {
    for (const ReplyCase& c : Replies()) {
        const Bytes reply = Hex(c.reply);
        for (std::size_t i = 0; i < reply.size(); ++i) {
            Bytes changed = reply;
            // One flipped bit per byte, the CRC bytes included. A CRC detects every single-bit
            // error, so no position may get through.
            changed[i] ^= 0x40;
            const DecodeResult r = DecodeReply(c.code, changed);
            EXPECT_EQ(r.status, ReplyStatus::Rejected) << c.reply << " byte " << i;
            EXPECT_TRUE(r.updates.empty());
        }
    }
}

// Two valid frames joined do not make a valid one: after the first frame and its CRC the running
// value is 0, not the starting FFFF, so the second frame's CRC no longer fits.
TEST(DecodeReply, TooShortOrTwoRepliesInOneTakeAreRejected) {
    EXPECT_FALSE(DecodeReply(22, {}).accepted());
    EXPECT_FALSE(DecodeReply(22, Hex("FF FF")).accepted());
    EXPECT_FALSE(DecodeReply(22, Hex("01 03 02 00 EB F8 0B 01 03 02 00 EB F8 0B")).accepted());
}

TEST(DecodeReply, ExceptionReplyIsLoggedButShowsNoValue) {
    // Read as a register value, the CRC bytes C0 F1 would show as -1614.3.
    const DecodeResult r = DecodeReply(code::Ch1, Hex("01 83 02 C0 F1"));
    EXPECT_EQ(r.status, ReplyStatus::Exception);
    EXPECT_TRUE(r.accepted());
    EXPECT_TRUE(r.updates.empty());
    // The function is reported without the exception bit: 0x83 less 0x80 is 0x03.
    EXPECT_EQ(r.function, 0x03);
    EXPECT_EQ(r.exceptionCode, 0x02);
    EXPECT_EQ(ExceptionMeaning(r.exceptionCode), "非法数据地址");

    // Here the CRC follows the function byte directly. The code must stay 0 rather than be taken
    // from the CRC byte 41.
    const DecodeResult noCode = DecodeReply(code::Ch1, Hex("01 83 41 81"));
    EXPECT_EQ(noCode.status, ReplyStatus::Exception);
    EXPECT_TRUE(noCode.updates.empty());
    EXPECT_EQ(noCode.exceptionCode, 0);
}

TEST(DecodeReply, ShortRepliesUpdateOnlyWhatTheyCarry) {
    // Each frame has a correct CRC, so only the decoding limits what is shown. Half a register
    // gives nothing: under code 13 the count says 2, but a single byte precedes the CRC.
    const ReplyCase cases[] = {
        // A single register under "read all": CH1 only; CH2's place holds the CRC.
        {26, "01 03 02 00 EB F8 0B", {T("PT_T1", "23.5")}},
        {26, "01 03 04 00 EB F8 00 C9 C7", {T("PT_T1", "23.5"), T("PT_T2", "错误")}},
        {22, "01 03 00 20 F0", {}},
        {13, "01 03 02 01 31 78", {}},
        {7, "01 03 40 21", {}},
        // Byte 1 of a 3-byte frame is its CRC, not an exception function code.
        {7, "03 FF 41", {}},
        // Register bytes are those the byte count names: none for a count of 0, and what lies
        // beyond the count is not the answer's.
        {22, "01 03 00 00 EB 59 CB", {}},
        {8, "01 03 00 00 EB 59 CB", {}},
        {26, "01 03 00 00 EB 00 D2 00 FC 00 C6 01 30 00 E3 00 B7 01 0D F8 00 60 39", {}},
        {26, "01 03 02 00 EB 00 D2 82 5A", {T("PT_T1", "23.5")}},
        // A write's echo under a read's code holds no register of that read.
        {13, "01 06 00 1F 00 05 78 0F", {}},
    };
    for (const ReplyCase& c : cases) {
        const DecodeResult r = DecodeReply(c.code, Hex(c.reply));
        EXPECT_EQ(r.status, ReplyStatus::Accepted) << c.code << ": " << c.reply;
        EXPECT_EQ(r.updates, c.updates) << c.code << ": " << c.reply;
    }
}

// The two forms differ in whole numbers, 1.0 against 1, and at -2048, which is an error only as a
// temperature. The value -5 guards the sign, since -5 / 10 is 0 in integers, and -32768 has no
// positive counterpart in 16 bits.
TEST(TextForms, TemperatureAndTenths) {
    const std::tuple<std::int16_t, const char*, const char*> cases[] = {
        {235, "23.5", "23.5"},
        {-5, "-0.5", "-0.5"},
        {0, "0.0", "0"},
        {1000, "100.0", "100"},
        {10, "1.0", "1"},
        {-128, "-12.8", "-12.8"},
        {-10, "-1.0", "-1"},
        {-2048, "错误", "-204.8"},
        {-2047, "-204.7", "-204.7"},
        {32767, "3276.7", "3276.7"},
        {-32768, "-3276.8", "-3276.8"},
    };
    for (const auto& [value, temperature, tenths] : cases) {
        EXPECT_EQ(TemperatureText(value), temperature) << value;
        EXPECT_EQ(TenthsText(value), tenths) << value;
    }
}

TEST(TextForms, ExceptionMeanings) {
    EXPECT_EQ(ExceptionMeaning(1), "非法功能");
    EXPECT_EQ(ExceptionMeaning(3), "非法数据值");
    EXPECT_EQ(ExceptionMeaning(4), "从站设备故障");
    EXPECT_EQ(ExceptionMeaning(0), "未知异常");
    EXPECT_EQ(ExceptionMeaning(0xFF), "未知异常");
}

// A gateway's own answers for a station where nothing answers name it: no module there.
TEST(TextForms, GatewayExceptionsMeanNoModule) {
    EXPECT_EQ(ExceptionMeaning(0x0A), "网关路径不可用: 该站没有模块");
    EXPECT_EQ(ExceptionMeaning(0x0B), "网关目标设备响应失败: 该站没有模块");
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would never
    // end.
    for (int code = 0; code <= 0xFF; ++code) {
        EXPECT_EQ(NoModuleException(static_cast<std::uint8_t>(code)), code == 0x0A || code == 0x0B)
            << code;
    }
}

}  // namespace
}  // namespace kvt
