// SPDX-License-Identifier: GPL-3.0-or-later
// What every fuzz target needs: reading its input piece by piece, and failing loudly when an
// invariant does not hold (libFuzzer and the replay main both treat an abort as a found fault).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framecodec.h"

#define FUZZ_REQUIRE(condition)                                                                    \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace kvt::fuzz {

// The bytes closed with their CRC, so that a harness can reach past the CRC check.
inline Bytes WithCrc(Bytes bytes) {
    std::uint8_t crcL = 0, crcH = 0;
    GetCRC(bytes, static_cast<std::int16_t>(bytes.size()), crcL, crcH);
    bytes.push_back(crcL);
    bytes.push_back(crcH);
    return bytes;
}

// Reads the input front to back; once it is used up, every read gives zeros or empty pieces,
// so a harness never needs to check for the end except to stop its loop.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ == size_; }
    std::size_t remaining() const { return size_ - pos_; }

    std::uint8_t byte() { return empty() ? 0 : data_[pos_++]; }
    // High byte first. The reads are sequenced: the operands of | would not be.
    std::uint16_t u16() {
        const unsigned high = byte();
        return static_cast<std::uint16_t>(high << 8 | byte());
    }
    std::int32_t i32() {
        const std::uint32_t high = u16();
        return static_cast<std::int32_t>(high << 16 | u16());
    }
    std::vector<std::uint8_t> bytes(std::size_t n) {
        n = std::min(n, remaining());
        std::vector<std::uint8_t> piece(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return piece;
    }
    std::string text(std::size_t n) {
        const std::vector<std::uint8_t> piece = bytes(n);
        return std::string(piece.begin(), piece.end());
    }
    std::string rest() { return text(remaining()); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace kvt::fuzz
