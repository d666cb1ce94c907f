// SPDX-License-Identifier: GPL-3.0-or-later
#include "values.h"

namespace kvt {

namespace {

Bytes Frame(std::uint8_t station, std::uint8_t function, std::uint16_t reg, std::uint16_t word) {
    return {station,
            function,
            static_cast<std::uint8_t>(reg >> 8),
            static_cast<std::uint8_t>(reg),
            static_cast<std::uint8_t>(word >> 8),
            static_cast<std::uint8_t>(word)};
}

std::uint16_t Word(const Bytes& bytes, std::size_t high) {
    return static_cast<std::uint16_t>(bytes[high] << 8 | bytes[high + 1]);
}

}  // namespace

Bytes ReadRequest(std::uint8_t station, std::uint16_t reg, std::uint16_t count) {
    return Frame(station, 0x03, reg, count);
}

Bytes WriteRequest(std::uint8_t station, std::uint16_t reg, std::uint16_t value) {
    return Frame(station, 0x06, reg, value);
}

std::vector<std::uint16_t> AnswerWords(const Bytes& answer) {
    std::vector<std::uint16_t> words;
    if (answer.size() < 5) {
        return words;
    }
    switch (answer[1]) {
        case 0x03:
        case 0x04:
            // Byte count, the registers, the CRC; a count beyond the bytes is cut to them.
            for (std::size_t high = 3;
                 high + 1 < 3 + std::size_t{answer[2]} && high + 1 < answer.size() - 2; high += 2) {
                words.push_back(Word(answer, high));
            }
            break;
        case 0x05:
        case 0x06:
            if (answer.size() >= 8) {
                words = {Word(answer, 2), Word(answer, 4)};
            }
            break;
        default:
            break;
    }
    return words;
}

}  // namespace kvt
