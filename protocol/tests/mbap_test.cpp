// SPDX-License-Identifier: GPL-3.0-or-later
#include "mbap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kvt {
namespace {

// Empty text is answered here without reaching the parser, so a table row can write "" for no
// bytes at all.
Bytes Hex(const std::string& text) {
    return text.empty() ? Bytes{} : GetByteArrForHexString(text, " ").value();
}

// RTU frames with CRCs computed apart from the code under test.
struct WrapCase {
    // Printed with each failed expectation, since all rows run through one test body.
    const char* name;
    // The whole serial frame with its two CRC bytes, low byte first.
    const char* rtu;
    // Comes out as the first two bytes of the ADU, high byte first: 0xABCD gives AB CD.
    std::uint16_t transaction;
    MbapWrapStatus status;
    // Empty for a refused frame, which also pins that a refusal leaves no partial ADU behind.
    const char* adu;
};

class WrapTable : public ::testing::TestWithParam<WrapCase> {};

// Both results are compared without stopping at the first difference, so a wrong status still
// shows the bytes that came with it.
TEST_P(WrapTable, Wraps) {
    const WrapCase& c = GetParam();
    const MbapWrap wrap = WrapRtuFrame(Hex(c.rtu), c.transaction);
    EXPECT_EQ(wrap.status, c.status) << c.name;
    EXPECT_EQ(GetHEXString(wrap.adu), c.adu) << c.name;
}

// The length field counts the unit byte and the PDU but not the CRC. "read CH1" has 8 bytes, less
// 2 for the CRC leaves 6, so the field is 00 06 and the ADU has 6 + 6 = 12 bytes. The shortest
// frame accepted is 4 bytes, giving length 2. With three bytes the status is TooShort, not BadCrc.
const WrapCase kWrapCases[] = {
    {"read CH1", "01 03 00 28 00 01 04 02", 1, MbapWrapStatus::Ok,
     "00 01 00 00 00 06 01 03 00 28 00 01"},
    {"restart, high transaction", "07 06 00 25 AA 55 26 F8", 0xABCD, MbapWrapStatus::Ok,
     "AB CD 00 00 00 06 07 06 00 25 AA 55"},
    {"shortest frame", "11 03 4D E1", 0xFFFF, MbapWrapStatus::Ok, "FF FF 00 00 00 02 11 03"},
    {"bad CRC", "01 03 00 28 00 01 04 03", 1, MbapWrapStatus::BadCrc, ""},
    {"three bytes", "01 03 00", 1, MbapWrapStatus::TooShort, ""},
    {"empty", "", 1, MbapWrapStatus::TooShort, ""},
};

INSTANTIATE_TEST_SUITE_P(Mbap, WrapTable, ::testing::ValuesIn(kWrapCases));

TEST(Mbap, WrapsTheLongestPduAndRefusesALongerOne) {
    // Lengths only: a frame this size carries no CRC check of interest here.
    Bytes longest(1 + 253, 0x01);
    // Filled in by GetCRC and used twice, once for each frame length.
    std::uint8_t crcL = 0, crcH = 0;
    // The CRC covers the 254 bytes of station and PDU, so it has to be taken before its own two
    // bytes are appended.
    GetCRC(longest, static_cast<std::int16_t>(longest.size()), crcL, crcH);
    // Copied while longest still has no CRC. A copy taken later would carry the old CRC in the
    // middle of its data.
    Bytes tooLong = longest;
    tooLong.push_back(0x01);
    longest.insert(longest.end(), {crcL, crcH});
    const MbapWrap wrap = WrapRtuFrame(longest, 3);
    ASSERT_EQ(wrap.status, MbapWrapStatus::Ok);
    // Six header bytes, then the unit byte and the 253 PDU bytes; the CRC is gone.
    EXPECT_EQ(wrap.adu.size(), 6u + 254u);
    EXPECT_EQ(wrap.adu[4], 0x00);
    // 254 is 0x00FE, so the high length byte stays 0 even at the upper limit.
    EXPECT_EQ(wrap.adu[5], 0xFE);
    GetCRC(tooLong, static_cast<std::int16_t>(tooLong.size()), crcL, crcH);
    tooLong.insert(tooLong.end(), {crcL, crcH});
    // This frame has a correct CRC of its own, so its one extra PDU byte is the sole reason to
    // refuse it.
    EXPECT_EQ(WrapRtuFrame(tooLong, 3).status, MbapWrapStatus::TooLong);
}

struct TakeCase {
    const char* name;
    const char* stream;
    // An int, because -1 must stay apart from the 65536 possible transaction numbers.
    int expected;  // -1: no request in flight
    MbapStatus status;
    // How many bytes the caller has to drop from the front of its buffer. It is 0 for Incomplete,
    // where the bytes must be kept until more arrive.
    std::size_t consumed;
    // The answer in serial form with a newly made CRC, or empty for a status other than Ok.
    const char* rtu;
};

class TakeTable : public ::testing::TestWithParam<TakeCase> {};

// Runs one call on a fixed buffer; the test at the end of the file covers bytes that arrive in
// pieces.
TEST_P(TakeTable, Takes) {
    const TakeCase& c = GetParam();
    // The negative mark becomes an empty optional, which is how the call is told that no request
    // is waiting.
    const std::optional<std::uint16_t> expected =
        c.expected < 0 ? std::nullopt : std::optional<std::uint16_t>(c.expected);
    const MbapFrame frame = TakeMbapFrame(Hex(c.stream), expected);
    EXPECT_EQ(frame.status, c.status) << c.name;
    EXPECT_EQ(frame.consumed, c.consumed) << c.name;
    EXPECT_EQ(GetHEXString(frame.rtu), c.rtu) << c.name;
}

// For a whole answer consumed is 6 + length: field 5 gives 11, even when more bytes follow. A
// wrong transaction still uses up its frame, while a bad protocol id or length drops the whole
// buffer. On a mismatch the shorter of the two lengths counts: field 7 with byte count 2 implies 1
// + 1 + 1 + 2 = 5, so 11 bytes go, and field 3 with the same PDU drops 9. The mismatch is reported
// ahead of a wrong transaction. Function 2B implies no length, so the field alone decides.
const TakeCase kTakeCases[] = {
    {"answer", "00 01 00 00 00 05 01 03 02 00 EB", 1, MbapStatus::Ok, 11, "01 03 02 00 EB F8 0B"},
    {"exception", "12 34 00 00 00 03 01 83 02", 0x1234, MbapStatus::Ok, 9, "01 83 02 C0 F1"},
    {"broadcast probe answer", "00 09 00 00 00 0D 00 03 0A 00 01 00 02 00 03 00 04 00 05", 9,
     MbapStatus::Ok, 19, "00 03 0A 00 01 00 02 00 03 00 04 00 05 CD A5"},
    {"answer and the start of the next", "00 01 00 00 00 05 01 03 02 00 EB 00 01 00", 1,
     MbapStatus::Ok, 11, "01 03 02 00 EB F8 0B"},
    {"header only", "00 01 00 00 00 05 01", 1, MbapStatus::Incomplete, 0, ""},
    {"one byte short", "00 01 00 00 00 05 01 03 02 00", 1, MbapStatus::Incomplete, 0, ""},
    {"five bytes", "00 01 00 00 00", 1, MbapStatus::Incomplete, 0, ""},
    {"nothing", "", 1, MbapStatus::Incomplete, 0, ""},
    {"stale transaction", "00 01 00 00 00 05 01 03 02 00 EB", 2, MbapStatus::WrongTransaction, 11,
     ""},
    {"nothing asked", "00 01 00 00 00 05 01 03 02 00 EB", -1, MbapStatus::WrongTransaction, 11, ""},
    {"protocol id 1", "00 01 00 01 00 05 01 03 02 00 EB", 1, MbapStatus::BadProtocol, 11, ""},
    {"protocol id seen early", "00 01 01 00", 1, MbapStatus::BadProtocol, 4, ""},
    {"length 1", "00 01 00 00 00 01 01", 1, MbapStatus::BadLength, 7, ""},
    {"length 0", "00 01 00 00 00 00", 1, MbapStatus::BadLength, 6, ""},
    {"length 255", "00 01 00 00 00 FF 01 03", 1, MbapStatus::BadLength, 8, ""},
    {"length 2", "00 01 00 00 00 02 11 03", 1, MbapStatus::Ok, 8, "11 03 4D E1"},
    // The length field against the length the PDU gives itself.
    {"read, field two too long", "00 01 00 00 00 07 01 03 02 00 EB", 1, MbapStatus::LengthMismatch,
     11, ""},
    {"read, field two too long, next header behind", "00 01 00 00 00 07 01 03 02 00 EB 00 02", 2,
     MbapStatus::LengthMismatch, 11, ""},
    {"exception, field two too long", "00 01 00 00 00 05 01 83 02", 1, MbapStatus::LengthMismatch,
     9, ""},
    {"write echo, field two too long", "00 01 00 00 00 08 01 06 00 1E 00 05", 1,
     MbapStatus::LengthMismatch, 12, ""},
    {"read, field two too short", "00 01 00 00 00 03 01 03 02 00 EB", 1, MbapStatus::LengthMismatch,
     9, ""},
    {"byte count beyond a PDU", "00 01 00 00 00 05 01 03 FF 00 EB", 1, MbapStatus::LengthMismatch,
     11, ""},
    {"byte count not yet in", "00 01 00 00 00 07 01 03", 1, MbapStatus::Incomplete, 0, ""},
    {"function that does not tell", "00 01 00 00 00 04 01 2B 0E 01", 1, MbapStatus::Ok, 10,
     "01 2B 0E 01 B4 70"},
};

INSTANTIATE_TEST_SUITE_P(Mbap, TakeTable, ::testing::ValuesIn(kTakeCases));

// A gateway that counts two bytes too many loses only its own answer: the next transaction's,
// right behind it, is taken whole, in whatever pieces the bytes come.
TEST(Mbap, TakesTheNextAnswerBehindAFieldTwoTooLong) {
    // Taken at its word, the first field of 7 would cover 13 bytes and swallow the 00 02 that
    // opens the second header.
    const Bytes stream = Hex("00 01 00 00 00 07 01 03 02 00 EB 00 02 00 00 00 05 01 03 02 00 EB");
    // Sizes run from single bytes to all 22 at once, so the cut falls at each position in the
    // stream at least once.
    for (std::size_t piece = 1; piece <= stream.size(); ++piece) {
        Bytes pending;
        std::vector<MbapStatus> seen;
        Bytes answer;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            // The last piece may be shorter than the others; min keeps the range from running past
            // the end of the stream.
            pending.insert(pending.end(), stream.begin() + at,
                           stream.begin() + std::min(stream.size(), at + piece));
            // One piece can complete both answers, so the buffer is drained until Incomplete. The
            // loop ends because each other status consumes at least one byte.
            for (MbapFrame f = TakeMbapFrame(pending, 2); f.status != MbapStatus::Incomplete;
                 f = TakeMbapFrame(pending, 2)) {
                seen.push_back(f.status);
                if (f.status == MbapStatus::Ok) {
                    answer = f.rtu;
                }
                // Needs consumed to be no more than what is pending, or the erase would run past
                // the end.
                pending.erase(pending.begin(), pending.begin() + f.consumed);
            }
        }
        // Exactly two results in this order: the faulty answer must be reported once, not again
        // for each piece that arrives later.
        EXPECT_EQ(seen, (std::vector<MbapStatus>{MbapStatus::LengthMismatch, MbapStatus::Ok}))
            << "pieces of " << piece;
        EXPECT_EQ(GetHEXString(answer), "01 03 02 00 EB F8 0B") << "pieces of " << piece;
        EXPECT_TRUE(pending.empty()) << "pieces of " << piece;
    }
}

}  // namespace
}  // namespace kvt
