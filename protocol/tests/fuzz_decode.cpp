// SPDX-License-Identifier: GPL-3.0-or-later
// DecodeReply under every request code, on any take from the port. The first input byte says
// whether the rest is decoded as it is or first closed with its own CRC, so that the fuzzer gets
// past the CRC test into the decoding.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "decode.h"
#include "framecodec.h"
#include "fuzzinput.h"
#include "registers.h"
#include "requests.h"

namespace {

using namespace kvt;

// Every code a read sets, the write code, and codes no button sets.
const std::int32_t kCodes[] = {code::Detecting,
                               code::Write,
                               code::InputType,
                               code::HardwareId,
                               code::Offset,
                               code::BaudRate,
                               code::StationAddress,
                               code::DeviceTemp,
                               code::Ch1,
                               code::Ch2,
                               code::Ch3,
                               code::Ch4,
                               code::AllChannels,
                               code::Ch5,
                               code::Ch6,
                               code::Ch7,
                               code::Ch8,
                               code::Ch9,
                               code::StopBits,
                               code::Parity,
                               code::ErrorOutput,
                               1,
                               std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max()};

constexpr std::size_t kMaxCrcCount = std::numeric_limits<std::int16_t>::max();

bool IsTenthsField(const std::string& target) {
    return target == "TM_User_revise" || target == "ERRoutdata";
}

bool IsTemperatureField(const std::string& target) {
    return target == "device_Temp" || target.rfind("PT_T", 0) == 0;
}

// A value text must read back, through the parser of the technician's texts, as the value it
// shows: a read offset written back unchanged must write the register value it came from.
void CheckValueText(const FieldUpdate& update) {
    if (IsTemperatureField(update.target) && update.text == "错误") {
        return;
    }
    if (IsTenthsField(update.target) || IsTemperatureField(update.target)) {
        const IntResult tenths = ParseTenths(update.text, update.target.c_str());
        FUZZ_REQUIRE(tenths.value);
        const auto value = static_cast<std::int16_t>(*tenths.value);
        FUZZ_REQUIRE(*tenths.value == value);
        FUZZ_REQUIRE((IsTenthsField(update.target) ? TenthsText(value) : TemperatureText(value)) ==
                     update.text);
    } else {
        // random_ID and fhGPRSaddr: an unsigned whole number of one or two bytes.
        const IntResult number = ParseStationAddress(update.text);
        FUZZ_REQUIRE(number.value);
        FUZZ_REQUIRE(std::to_string(*number.value) == update.text);
        FUZZ_REQUIRE(update.target != "fhGPRSaddr" || *number.value <= 0xFF);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const bool closeWithCrc = input.byte() & 1;
    Bytes reply = input.bytes(input.remaining());
    if (closeWithCrc && reply.size() + 2 <= kMaxCrcCount) {
        reply = fuzz::WithCrc(std::move(reply));
    }
    const bool goodCrc = reply.size() >= 3 && reply.size() <= kMaxCrcCount &&
                         CheckCRC(reply, static_cast<std::int16_t>(reply.size()));

    for (const std::int32_t code : kCodes) {
        const DecodeResult result = DecodeReply(code, reply);
        FUZZ_REQUIRE(result.accepted() == goodCrc);
        if (result.status != ReplyStatus::Accepted) {
            FUZZ_REQUIRE(result.updates.empty());
            FUZZ_REQUIRE(result.status != ReplyStatus::Exception || (reply[1] & 0x80));
            continue;
        }
        // Only the fields that the read's button blanked before it sent, in their order.
        const std::vector<std::string> targets = ReplyTargets(code);
        std::size_t next = 0;
        for (const FieldUpdate& update : result.updates) {
            while (next < targets.size() && targets[next] != update.target) {
                ++next;
            }
            FUZZ_REQUIRE(next < targets.size());
            ++next;
            if (update.kind == FieldUpdate::Kind::Selection) {
                FUZZ_REQUIRE(update.index >= 0 && update.index <= 0xFF);
                FUZZ_REQUIRE(update.target != "IN_Type" || update.index < kInputTypeCount);
            } else {
                CheckValueText(update);
            }
        }
    }
    return 0;
}
