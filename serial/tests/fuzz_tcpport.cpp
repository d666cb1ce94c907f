// SPDX-License-Identifier: GPL-3.0-or-later
// The two texts a serial device server brings from outside: the port entry of the settings
// file, and the byte stream of a Modbus TCP gateway. The first input byte picks the part:
// - a port text: it parses without fault, and an address it takes is written back by PortUrl to
//   a text that parses to the same target, with a host of the allowed characters only;
// - a gateway stream, taken frame by frame as the driver does, in chunks the input sizes: every
//   frame passed on is the expected transaction's, carries the stream's bytes and a valid CRC
//   and is as long as its PDU says (where it says), and every judgement consumes what it says
//   (nothing for an incomplete frame, never beyond a frame's length field);
// - an RTU frame closed with its CRC, wrapped and taken back: the same frame comes out, unless,
//   read as an answer, its PDU gives itself another length.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framecodec.h"
#include "fuzzinput.h"
#include "mbap.h"
#include "porttext.h"

namespace {

using namespace kvt;

void PortText(fuzz::Input& in) {
    const std::string text = in.rest();
    const PortTarget target = ParsePortText(text);
    if (target.status != PortTextStatus::Ok) {
        return;
    }
    if (!target.tcp()) {
        FUZZ_REQUIRE(target.device == text);
        FUZZ_REQUIRE(text.find("://") == std::string::npos);
        return;
    }
    FUZZ_REQUIRE(target.port >= 1);
    FUZZ_REQUIRE(!target.host.empty());
    for (const char c : target.host) {
        const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                             (c >= 'A' && c <= 'Z') || c == '.' || c == '-' || c == ':';
        FUZZ_REQUIRE(allowed);
    }
    const PortTarget again = ParsePortText(PortUrl(target));
    FUZZ_REQUIRE(again.status == PortTextStatus::Ok);
    FUZZ_REQUIRE(again.kind == target.kind);
    FUZZ_REQUIRE(again.host == target.host);
    FUZZ_REQUIRE(again.port == target.port);
}

void GatewayStream(fuzz::Input& in) {
    const std::uint8_t mode = in.byte();
    const std::uint16_t expected = in.u16();
    const std::optional<std::uint16_t> inFlight =
        (mode & 1) != 0 ? std::nullopt : std::optional<std::uint16_t>(expected);
    Bytes stream;
    while (!in.empty()) {
        const Bytes chunk = in.bytes(in.byte() % 32 + 1);
        stream.insert(stream.end(), chunk.begin(), chunk.end());
        while (true) {
            const Bytes before = stream;
            const MbapFrame frame = TakeMbapFrame(stream, inFlight);
            FUZZ_REQUIRE(frame.consumed <= stream.size());
            if (frame.status == MbapStatus::Incomplete) {
                FUZZ_REQUIRE(frame.consumed == 0);
                FUZZ_REQUIRE(frame.rtu.empty());
                break;
            }
            FUZZ_REQUIRE(frame.consumed > 0);
            stream.erase(stream.begin(),
                         stream.begin() + static_cast<std::ptrdiff_t>(frame.consumed));
            if (frame.status != MbapStatus::Ok) {
                FUZZ_REQUIRE(frame.rtu.empty());
                if (frame.status == MbapStatus::WrongTransaction) {
                    FUZZ_REQUIRE(!inFlight || frame.transaction != *inFlight);
                } else if (frame.status == MbapStatus::LengthMismatch) {
                    // A frame cut short of its field, never taken beyond it.
                    const std::size_t length = static_cast<std::size_t>(before[4] << 8 | before[5]);
                    FUZZ_REQUIRE(before[2] == 0 && before[3] == 0);
                    FUZZ_REQUIRE(frame.consumed >= kMbapPrefixBytes + kMbapMinLength);
                    FUZZ_REQUIRE(frame.consumed <= kMbapPrefixBytes + length);
                } else {
                    FUZZ_REQUIRE(stream.empty());
                }
                continue;
            }
            FUZZ_REQUIRE(inFlight && frame.transaction == *inFlight);
            const std::size_t length = static_cast<std::size_t>(before[4] << 8 | before[5]);
            FUZZ_REQUIRE(before[2] == 0 && before[3] == 0);
            FUZZ_REQUIRE(length >= kMbapMinLength && length <= kMbapMaxLength);
            FUZZ_REQUIRE(frame.consumed == kMbapPrefixBytes + length);
            FUZZ_REQUIRE(frame.rtu.size() == length + 2);
            FUZZ_REQUIRE(std::equal(frame.rtu.begin(), frame.rtu.end() - 2, before.begin() + 6));
            FUZZ_REQUIRE(CheckCRC(frame.rtu, static_cast<std::int16_t>(frame.rtu.size())));
            // What a register read, a write's echo and an exception say of their own length
            // holds for every frame passed on.
            const std::uint8_t function = frame.rtu[1];
            if ((function & 0x80) != 0) {
                FUZZ_REQUIRE(frame.rtu.size() == 5);
            } else if (function == 0x03 && frame.rtu.size() >= 5) {
                FUZZ_REQUIRE(frame.rtu.size() == std::size_t{frame.rtu[2]} + 5);
            } else if (function == 0x06) {
                FUZZ_REQUIRE(frame.rtu.size() == 8);
            }
        }
    }
}

void RoundTrip(fuzz::Input& in) {
    const std::uint16_t transaction = in.u16();
    const bool close = (in.byte() & 1) != 0;
    const Bytes body = in.bytes(300);
    const Bytes rtu = close ? fuzz::WithCrc(body) : body;
    const MbapWrap wrap = WrapRtuFrame(rtu, transaction);
    if (wrap.status != MbapWrapStatus::Ok) {
        FUZZ_REQUIRE(wrap.adu.empty());
        FUZZ_REQUIRE(rtu.size() < 4 || rtu.size() > 256 ||
                     !CheckCRC(rtu, static_cast<std::int16_t>(rtu.size())));
        return;
    }
    FUZZ_REQUIRE(wrap.adu.size() == rtu.size() + 4);
    const MbapFrame frame = TakeMbapFrame(wrap.adu, transaction);
    if (frame.status == MbapStatus::LengthMismatch) {
        // Read as an answer, the PDU gives itself another length (a request does).
        FUZZ_REQUIRE(frame.consumed <= wrap.adu.size());
        return;
    }
    FUZZ_REQUIRE(frame.status == MbapStatus::Ok);
    FUZZ_REQUIRE(frame.consumed == wrap.adu.size());
    FUZZ_REQUIRE(frame.rtu == rtu);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    switch (in.byte() % 3) {
        case 0:
            PortText(in);
            break;
        case 1:
            GatewayStream(in);
            break;
        default:
            RoundTrip(in);
            break;
    }
    return 0;
}
