// SPDX-License-Identifier: GPL-3.0-or-later
#include "mbap.h"

#include <algorithm>

namespace kvt {

namespace {

constexpr std::size_t kRtuMinBytes = 4;  // station, function, CRC
constexpr std::size_t kCrcBytes = 2;

std::uint16_t BigEndian(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// The length field that a response PDU implies by its own content (unit id included), as far as
// the `length` bytes after the prefix show it; none when its function does not tell, or tells by
// a byte count beyond them. The unit id and function, and the byte count where the field's
// extent holds one, are in `stream`.
std::optional<std::size_t> ImpliedLength(const Bytes& stream, std::uint16_t length) {
    const std::uint8_t function = stream[kMbapPrefixBytes + 1];
    if ((function & 0x80) != 0) {
        return 3;  // unit id, function, exception code
    }
    switch (function) {
        case 0x01:  // read coils, discrete inputs, holding and input registers: a byte count
        case 0x02:
        case 0x03:
        case 0x04:
            if (length < 3) {
                return std::nullopt;
            }
            return 3 + std::size_t{stream[kMbapPrefixBytes + 2]};
        case 0x05:  // single and multiple writes: address and value (or quantity) echoed
        case 0x06:
        case 0x0F:
        case 0x10:
            return 6;
        default:
            return std::nullopt;
    }
}

void PutBigEndian(Bytes& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

}  // namespace

MbapWrap WrapRtuFrame(const Bytes& rtu, std::uint16_t transaction) {
    MbapWrap result;
    if (rtu.size() < kRtuMinBytes) {
        result.status = MbapWrapStatus::TooShort;
        return result;
    }
    const std::size_t length = rtu.size() - kCrcBytes;
    if (length > kMbapMaxLength) {
        result.status = MbapWrapStatus::TooLong;
        return result;
    }
    if (!CheckCRC(rtu, static_cast<std::int16_t>(rtu.size()))) {
        result.status = MbapWrapStatus::BadCrc;
        return result;
    }
    result.status = MbapWrapStatus::Ok;
    result.adu.reserve(kMbapPrefixBytes + length);
    PutBigEndian(result.adu, transaction);
    PutBigEndian(result.adu, 0);
    PutBigEndian(result.adu, static_cast<std::uint16_t>(length));
    result.adu.insert(result.adu.end(), rtu.begin(), rtu.end() - kCrcBytes);
    return result;
}

MbapFrame TakeMbapFrame(const Bytes& stream, std::optional<std::uint16_t> expected) {
    MbapFrame frame;
    // Each field is judged as soon as it is in, so that a stream out of step is dropped at once
    // instead of waiting for a length it will never bring.
    if (stream.size() >= 2) {
        frame.transaction = BigEndian(stream, 0);
    }
    if (stream.size() >= 4 && BigEndian(stream, 2) != 0) {
        frame.status = MbapStatus::BadProtocol;
        frame.consumed = stream.size();
        return frame;
    }
    if (stream.size() < kMbapPrefixBytes) {
        return frame;
    }
    const std::uint16_t length = BigEndian(stream, 4);
    if (length < kMbapMinLength || length > kMbapMaxLength) {
        frame.status = MbapStatus::BadLength;
        frame.consumed = stream.size();
        return frame;
    }
    // Unit id, function and, where the extent holds one, a byte count.
    if (stream.size() < kMbapPrefixBytes + std::min<std::size_t>(length, 3)) {
        return frame;
    }
    const std::optional<std::size_t> implied = ImpliedLength(stream, length);
    // Never further than either length says: what lies beyond the shorter may be the next frame.
    const std::size_t whole =
        kMbapPrefixBytes + std::min<std::size_t>(length, implied.value_or(length));
    if (stream.size() < whole) {
        return frame;
    }
    frame.consumed = whole;
    if (implied && *implied != length) {
        frame.status = MbapStatus::LengthMismatch;
        return frame;
    }
    if (!expected || *expected != frame.transaction) {
        frame.status = MbapStatus::WrongTransaction;
        return frame;
    }
    frame.status = MbapStatus::Ok;
    frame.rtu.assign(stream.begin() + kMbapPrefixBytes, stream.begin() + whole);
    std::uint8_t crcL = 0, crcH = 0;
    GetCRC(frame.rtu, static_cast<std::int16_t>(frame.rtu.size()), crcL, crcH);
    frame.rtu.push_back(crcL);
    frame.rtu.push_back(crcH);
    return frame;
}

}  // namespace kvt
