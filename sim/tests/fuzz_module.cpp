// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated module's answer to whatever request reaches it over the line: the input is a
// sequence of requests (closed with their CRC or not), handled as the simulator's main loop
// hands them over. Every answer must be a well-formed reply to its request, and a value the
// module took must read back as written.
#include <cstddef>
#include <cstdint>

#include "framecodec.h"
#include "fuzzinput.h"
#include "module.h"

namespace {

using namespace kvt;
using namespace kvt::sim;

bool PassesCrc(const Bytes& frame) {
    return frame.size() <= 0x7FFF && CheckCRC(frame, static_cast<std::int16_t>(frame.size()));
}

void CheckAnswer(const Bytes& frame, std::uint8_t station, const Bytes& reply) {
    FUZZ_REQUIRE(PassesCrc(reply));
    FUZZ_REQUIRE(reply.size() >= 5 && reply[0] == station);
    const std::uint8_t function = frame[1];
    if (reply[1] == (function | 0x80)) {
        FUZZ_REQUIRE(reply.size() == 5 && reply[2] >= 1 && reply[2] <= 3);
        return;
    }
    FUZZ_REQUIRE(reply[1] == function && frame.size() == 8);
    if (function == 0x03) {
        const int count = frame[4] << 8 | frame[5];
        FUZZ_REQUIRE(reply[2] == 2 * count &&
                     reply.size() == 5 + 2 * static_cast<std::size_t>(count));
    } else {
        FUZZ_REQUIRE(function == 0x06 && Bytes(reply.begin() + 1, reply.end() - 2) ==
                                             Bytes(frame.begin() + 1, frame.end() - 2));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    ModuleSettings settings;
    settings.drift = false;
    settings.station = input.byte() % 254 + 1;
    Module module(settings);
    double seconds = 0;

    while (!input.empty()) {
        const std::uint8_t kind = input.byte();
        Bytes frame = input.bytes(kind >> 2);
        if (kind & 1) {
            frame = fuzz::WithCrc(std::move(frame));
        }
        seconds += input.byte() / 10.0;
        // What the main loop passes on: a whole frame with a good CRC for this station.
        if (frame.size() < 4 || !PassesCrc(frame) || !module.Addressed(frame[0])) {
            continue;
        }
        const std::uint8_t station = module.station();
        const Module::Answer answer = module.Handle(frame, seconds);
        CheckAnswer(frame, station, answer.reply);
        if (answer.restart) {
            module.Restart();
        } else if (kind & 2 && frame[1] == 0x06 && answer.reply[1] == 0x06) {
            const Bytes read = fuzz::WithCrc({0x00, 0x03, frame[2], frame[3], 0x00, 0x01});
            const Bytes back = module.Handle(read, seconds).reply;
            FUZZ_REQUIRE(back[1] != 0x03 || (back[3] == frame[4] && back[4] == frame[5]));
        }
    }
    return 0;
}
