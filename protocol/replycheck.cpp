#include "replycheck.h"

#include <algorithm>

namespace kvt {

namespace {

constexpr std::size_t kExceptionLength = 5;

bool CrcValid(const Bytes& bytes) {
    return bytes.size() >= 4 && CheckCRC(bytes, static_cast<std::int16_t>(bytes.size()));
}

// Station, function, length and the bytes a read's count or a write's echo repeats, of a
// CRC-valid frame against the request.
ReplyCheck Judge(const Bytes& request, const Bytes& reply) {
    const std::uint8_t station = request[0];
    if (station != 0 && reply[0] != station) {
        return ReplyCheck::WrongStation;
    }
    const std::uint8_t function = request[1];
    if (reply[1] == (function | 0x80)) {
        return reply.size() == kExceptionLength ? ReplyCheck::Exception : ReplyCheck::WrongLength;
    }
    if (reply[1] != function) {
        return ReplyCheck::WrongFunction;
    }
    const std::size_t length = ExpectedReplyLength(request);
    if (reply.size() != length) {
        return ReplyCheck::WrongLength;
    }
    // Known lengths are those of a read (5 + 2n) and of a single write's echo (8).
    if (function == 0x03 || function == 0x04) {
        return reply[2] == length - 5 ? ReplyCheck::Valid : ReplyCheck::WrongCount;
    }
    return std::equal(request.begin() + 2, request.begin() + 6, reply.begin() + 2)
               ? ReplyCheck::Valid
               : ReplyCheck::WrongEcho;
}

}  // namespace

std::size_t ExpectedReplyLength(const Bytes& request) {
    if (request.size() < 6) {
        return 0;
    }
    switch (request[1]) {
        case 0x03:
        case 0x04:
            return 5 + 2 * static_cast<std::size_t>(request[4] << 8 | request[5]);
        case 0x05:
        case 0x06:
            return 8;
        default:
            return 0;
    }
}

std::size_t ReplyFrameLength(const Bytes& request, const Bytes& reply) {
    if (request.size() < 2 || reply.size() < 2) {
        return 0;
    }
    return reply[1] == (request[1] | 0x80) ? kExceptionLength : ExpectedReplyLength(request);
}

ReplyCheck CheckReply(const Bytes& request, const Bytes& reply, bool final) {
    if (reply.empty()) {
        return final ? ReplyCheck::Empty : ReplyCheck::Incomplete;
    }
    if (request.size() < 2) {
        return final ? ReplyCheck::WrongFunction : ReplyCheck::Incomplete;
    }
    if (final) {
        return CrcValid(reply) ? Judge(request, reply) : ReplyCheck::BadCrc;
    }
    // While bytes still come: a frame is whole at the length its function byte implies.
    const std::size_t need = ReplyFrameLength(request, reply);
    if (need == 0 || reply.size() < need) {
        return ReplyCheck::Incomplete;
    }
    const Bytes frame(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(need));
    if (!CrcValid(frame)) {
        return ReplyCheck::Incomplete;
    }
    return Judge(request, frame);
}

}  // namespace kvt
