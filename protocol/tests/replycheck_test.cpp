/*
 * Judges a Modbus RTU reply against the request it should answer, using fixed frames written as
 * hex text. The table test turns each pair into bytes and compares the single verdict of
 * CheckReply, so a row with several things wrong also pins which one is reported. The final flag
 * separates a reply still being received from one that has ended, as the same bytes can be
 * Incomplete in one case and BadCrc in the other. A last test checks the reply length worked out
 * from the request alone.
 */
#include "replycheck.h"

#include <gtest/gtest.h>

namespace kvt {
namespace {

// Turns "" into no bytes without asking the parser, as the rows for a silent module need.
Bytes Hex(const std::string& text) {
    return text.empty() ? Bytes{} : GetByteArrForHexString(text, " ").value();
}

// Frames with their CRCs computed apart from the code under test.
const char kReadCh1[] = "01 03 00 28 00 01 04 02";
// One register, so byte count 2, then the value 0x00EB and the CRC: 7 bytes in all.
const char kCh1Answer[] = "01 03 02 00 EB F8 0B";
// A single register write is answered by its own echo, so this text serves as request and as
// reply.
const char kWriteStation[] = "01 06 00 1E 00 05 29 CF";
// Station 0 addresses all modules; a reply may then come from a station with another number.
const char kBroadcastOffset[] = "00 06 02 F8 00 0A 88 55";

struct Case {
    const char* name;
    const char* request;
    const char* reply;
    // False while more bytes may still follow, true once the reply has ended.
    bool final;
    ReplyCheck expected;
};

class CheckReplyTable : public ::testing::TestWithParam<Case> {};

TEST_P(CheckReplyTable, Judges) {
    const Case& c = GetParam();
    EXPECT_EQ(CheckReply(Hex(c.request), Hex(c.reply), c.final), c.expected) << c.name;
}

// A bad CRC is final only at the end, since the bytes may be the start of a longer frame. Once the
// CRC fits, other faults are reported even while growing. Function comes before length: an 8-byte
// write echo answering a read is WrongFunction. Length comes before count: 9 bytes for one
// register are WrongLength, but 7 bytes with byte count 4 are WrongCount. An exception must carry
// the requested function plus 0x80, so 83 answers 03 and 86 does not. After a broadcast write the
// echo may differ in its station, but not in its value.
const Case kCases[] = {
    {"answer", kReadCh1, kCh1Answer, true, ReplyCheck::Valid},
    {"answer while growing", kReadCh1, kCh1Answer, false, ReplyCheck::Valid},
    {"half an answer", kReadCh1, "01 03 02 00", false, ReplyCheck::Incomplete},
    {"half an answer at the end", kReadCh1, "01 03 02 00", true, ReplyCheck::BadCrc},
    {"nothing", kReadCh1, "", true, ReplyCheck::Empty},
    {"nothing yet", kReadCh1, "", false, ReplyCheck::Incomplete},
    {"bad crc", kReadCh1, "01 03 02 00 EB F8 0C", true, ReplyCheck::BadCrc},
    {"bad crc may still be a longer frame", kReadCh1, "01 03 02 00 EB F8 0C", false,
     ReplyCheck::Incomplete},
    {"other station", kReadCh1, "02 03 02 00 EB BC 0B", true, ReplyCheck::WrongStation},
    {"other station at once", kReadCh1, "02 03 02 00 EB BC 0B", false, ReplyCheck::WrongStation},
    {"broadcast takes any station", "00 03 00 28 00 01 05 D3", "05 03 02 00 EB 09 CB", true,
     ReplyCheck::Valid},
    {"other function", kReadCh1, "01 04 02 00 EB F9 7F", true, ReplyCheck::WrongFunction},
    {"exception", kReadCh1, "01 83 02 C0 F1", true, ReplyCheck::Exception},
    {"exception while growing", kReadCh1, "01 83 02 C0 F1", false, ReplyCheck::Exception},
    {"exception of another function", kReadCh1, "01 86 03 02 61", true, ReplyCheck::WrongFunction},
    {"two registers for one", kReadCh1, "01 03 04 00 EB 00 EC 8B 8A", true,
     ReplyCheck::WrongLength},
    {"write echo", kWriteStation, kWriteStation, true, ReplyCheck::Valid},
    {"write echo answering a read", kReadCh1, kWriteStation, true, ReplyCheck::WrongFunction},
    {"read answer to a write", kWriteStation, kCh1Answer, true, ReplyCheck::WrongFunction},
    {"broadcast write echoed", kBroadcastOffset, "01 06 02 F8 00 0A 89 84", true,
     ReplyCheck::Valid},
    // Of the right length and CRC-valid, but byte 2 or the echo is not what the request implies.
    {"byte count 0", kReadCh1, "01 03 00 00 EB 59 CB", true, ReplyCheck::WrongCount},
    {"byte count 0 at once", kReadCh1, "01 03 00 00 EB 59 CB", false, ReplyCheck::WrongCount},
    {"byte count 4 for one register", kReadCh1, "01 03 04 00 EB 18 0A", true,
     ReplyCheck::WrongCount},
    {"nine registers counted as 0", "01 03 00 28 00 09 05 C4",
     "01 03 00 00 EB 00 D2 00 FC 00 C6 01 30 00 E3 00 B7 01 0D F8 00 60 39", false,
     ReplyCheck::WrongCount},
    {"echo of another value", kWriteStation, "01 06 00 1E 00 06 69 CE", true,
     ReplyCheck::WrongEcho},
    {"echo of another value at once", kWriteStation, "01 06 00 1E 00 06 69 CE", false,
     ReplyCheck::WrongEcho},
    {"echo of another register", kWriteStation, "01 06 00 1F 00 05 78 0F", true,
     ReplyCheck::WrongEcho},
    {"broadcast echo of another value", kBroadcastOffset, "00 06 02 F8 00 0B 49 95", true,
     ReplyCheck::WrongEcho},
};

INSTANTIATE_TEST_SUITE_P(Replies, CheckReplyTable, ::testing::ValuesIn(kCases));

TEST(ExpectedReplyLength, FollowsTheRequest) {
    // Station, function and byte count, two bytes for the register and two for the CRC: 3 + 2 + 2
    // = 7.
    EXPECT_EQ(ExpectedReplyLength(Hex(kReadCh1)), 7u);
    // Nine registers make 3 + 18 + 2 = 23.
    EXPECT_EQ(ExpectedReplyLength(Hex("01 03 00 28 00 09 05 C4")), 23u);
    EXPECT_EQ(ExpectedReplyLength(Hex(kWriteStation)), 8u);
    // Zero stands for no known length; callers must not take it for a reply of no bytes.
    EXPECT_EQ(ExpectedReplyLength(Hex("01 10 00 28")), 0u);
}

}  // namespace
}  // namespace kvt
