// SPDX-License-Identifier: GPL-3.0-or-later
// Modbus TCP framing (the MBAP header) to and from Modbus RTU frames, so that a Modbus TCP
// gateway can stand where a serial line was and every layer above still sees RTU. Stateless.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "framecodec.h"

namespace kvt {

// Transaction id (2), protocol id (2, always 0), length (2): big-endian, then the unit id.
constexpr std::size_t kMbapPrefixBytes = 6;
// The length field counts the unit id and the PDU: at least a function code, at most the 253
// bytes of a PDU.
constexpr std::uint16_t kMbapMinLength = 2;
constexpr std::uint16_t kMbapMaxLength = 254;

enum class MbapWrapStatus {
    Ok,
    TooShort,  // fewer than station, function and CRC
    TooLong,   // a PDU beyond 253 bytes
    BadCrc,    // the RTU frame's CRC does not match: not a frame to pass on
};

struct MbapWrap {
    MbapWrapStatus status = MbapWrapStatus::TooShort;
    Bytes adu;  // header, unit id (the RTU station) and PDU, without the CRC; empty unless Ok
};

// The Modbus TCP request for one whole RTU frame (station, PDU, CRC).
MbapWrap WrapRtuFrame(const Bytes& rtu, std::uint16_t transaction);

enum class MbapStatus {
    Ok,                // one whole frame for the expected transaction; `rtu` holds it
    Incomplete,        // not a whole frame yet: wait for more bytes
    WrongTransaction,  // a whole frame for another transaction (or none was expected): drop it
    BadProtocol,       // protocol id not 0: the stream is not Modbus TCP, or out of step
    BadLength,         // length field outside 2~254: out of step
    LengthMismatch,    // the length field disagrees with the length the PDU gives itself: drop it
};

struct MbapFrame {
    MbapStatus status = MbapStatus::Incomplete;
    // Bytes at the front of the stream the caller drops: the frame for Ok and WrongTransaction,
    // the shorter of the two lengths for LengthMismatch (so that the next frame is not taken
    // into it), the whole stream for BadProtocol and BadLength (no frame boundary can be trusted
    // in it), none for Incomplete.
    std::size_t consumed = 0;
    std::uint16_t transaction = 0;  // of the frame, once its header is in
    Bytes rtu;                      // unit id, PDU and the CRC added; empty unless Ok
};

// The first frame of bytes received from a gateway. `expected` is the transaction of the request
// in flight; none makes every whole frame WrongTransaction. A frame whose PDU gives its own
// length (a read of bits or registers by its byte count, a write's echo, an exception) is judged
// against the length field as far as the field's extent shows it: a gateway that counts two
// bytes too many would otherwise take the next transaction's header into the frame and lose
// both answers.
MbapFrame TakeMbapFrame(const Bytes& stream, std::optional<std::uint16_t> expected);

}  // namespace kvt
