// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding of the module's replies into the field updates the console applies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framecodec.h"
#include "message.h"

namespace kvt {

struct FieldUpdate {
    enum class Kind { Text, Selection };
    std::string target;  // object name of the console control
    Kind kind = Kind::Text;
    std::string text;  // for Kind::Text
    int index = -1;    // for Kind::Selection, 0..255, not range-checked against the list

    bool operator==(const FieldUpdate& o) const {
        return target == o.target && kind == o.kind && text == o.text && index == o.index;
    }
};

enum class ReplyStatus {
    Accepted,   // a valid reply; updates hold what it means under the request code
    Exception,  // a valid Modbus exception reply; no updates
    Rejected,   // too short or CRC mismatch; shown and logged nowhere
};

struct DecodeResult {
    ReplyStatus status = ReplyStatus::Rejected;
    std::vector<FieldUpdate> updates;
    std::uint8_t function = 0;       // function byte of an exception reply, top bit cleared
    std::uint8_t exceptionCode = 0;  // exception code of an exception reply

    // Accepted and exception replies are both logged.
    bool accepted() const { return status != ReplyStatus::Rejected; }
};

// Rejected: fewer than 3 bytes or a CRC mismatch over the whole take. Exception: the function
// byte has its top bit set (exceptionCode 0 when the reply ends before it). Otherwise accepted,
// with the updates that the request code selects from the registers of a read's answer; a value
// whose bytes are not all within the answer's byte count and before the CRC is left out rather
// than read from the CRC, beyond the count or beyond the end.
DecodeResult DecodeReply(std::int32_t code, const Bytes& reply);

// The controls a reply under this request code fills, in update order; a read button clears
// them before its request goes out.
std::vector<std::string> ReplyTargets(std::int32_t code);

// "23.5", "-0.5", "0.0"; "错误" (a marked text) for the faulty-reading mark.
std::string TemperatureText(std::int16_t value);
// "23.5", "1", "-12.8", "0"
std::string TenthsText(std::int16_t value);
// Meaning of a Modbus exception code (a marked text), e.g. 2 -> "非法数据地址".
std::string ExceptionMeaning(std::uint8_t exceptionCode);
// A gateway's answer that no module is at the station asked (0x0A, 0x0B): the same as no
// answer, not a module's refusal.
bool NoModuleException(std::uint8_t exceptionCode);

}  // namespace kvt
