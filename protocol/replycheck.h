// SPDX-License-Identifier: GPL-3.0-or-later
// Whether bytes taken from the line are the answer to the request that went out: complete by
// length, CRC-valid, and every byte what the request implies: the station, the function, the
// length, a read's byte count and a write's echo. Stateless; the console window and the exchange
// engine both judge replies here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framecodec.h"

namespace kvt {

enum class ReplyCheck {
    Valid,          // the answer to the request
    Exception,      // a valid Modbus exception answer to the request (function | 0x80)
    Incomplete,     // fewer bytes than an answer to the request needs; wait for more
    BadCrc,         // the bytes fail the CRC test
    WrongStation,   // CRC-valid, but from another station
    WrongFunction,  // CRC-valid, but another function
    WrongLength,    // CRC-valid, but not the length the request implies
    WrongCount,     // CRC-valid, of the length, but a read's byte count is not 2 x its registers
    WrongEcho,      // CRC-valid, of the length, but a write's echo names another register or value
    Empty,          // nothing came
};

// Bytes of the answer a request frame (with its CRC) implies: 5 + 2n for a read of n registers
// (function 3 or 4), 8 for the echo of a single write (5 or 6), 0 when the request is not one of
// those.
std::size_t ExpectedReplyLength(const Bytes& request);

// Bytes at which `reply`, still growing, is whole as an answer to `request`: 5 once its function
// byte says exception, ExpectedReplyLength otherwise; 0 while that is not known yet.
std::size_t ReplyFrameLength(const Bytes& request, const Bytes& reply);

// Judges `reply` against `request`, both with their CRC. With final false the bytes may still
// grow: Incomplete until the first bytes are as long as an answer (5 bytes for an exception)
// and CRC-valid there; those bytes are then judged (a frame from another station is a mismatch
// at once) and any bytes beyond them are not the answer's. With final true (the line has gone quiet
// or the wait is over) the bytes are judged as they are: CRC first, then station, function,
// length, and last the byte count of a read (byte 2) or the echo of a single write (bytes 2 to 5,
// the request's register and value). A request to station 0 takes an answer from any station.
ReplyCheck CheckReply(const Bytes& request, const Bytes& reply, bool final);

// A reply the console may decode and show.
inline bool Matches(ReplyCheck c) {
    return c == ReplyCheck::Valid || c == ReplyCheck::Exception;
}

}  // namespace kvt
