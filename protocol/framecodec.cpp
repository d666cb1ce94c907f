/*
 * Converts between frame bytes and their hex text, and computes and tests the CRC-16 that closes a
 * Modbus RTU frame. Frame building parses typed hex first and appends the checksum only if every
 * piece was valid, so a bad input gives no frame rather than a partial one. Building and checking
 * share one CRC routine and the same byte order, low byte first. The functions keep no state
 * between calls.
 */
#include "framecodec.h"

#include <algorithm>
#include <cstddef>

#include "numtext.h"

namespace kvt {

namespace {

// Bitwise CRC with the reflected polynomial 0xA001: each byte enters at the low end and is shifted
// out to the right. Zero bytes give the start value 0xFFFF. For 01 03 00 00 00 01 the result is
// 0x0A84, sent as 84 0A.
std::uint16_t Crc16(const std::uint8_t* data, std::size_t n) {
    std::uint32_t reg = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        reg ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            reg = (reg & 1) ? (reg >> 1) ^ 0xA001 : reg >> 1;
        }
    }
    return static_cast<std::uint16_t>(reg);
}

// A count may come from a caller that does not know the array; it never reaches past it.
std::size_t ClampCount(const Bytes& data, std::int16_t nums) {
    if (nums <= 0) {
        return 0;
    }
    return std::min(static_cast<std::size_t>(nums), data.size());
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Keeps empty pieces, so "1,,2" gives three and an empty text gives one. The delimiter must not be
// empty: the search would then match at the same place forever.
std::vector<std::string> Split(const std::string& text, const std::string& delimiter) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(delimiter, start);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + delimiter.size();
    }
}

}  // namespace

void GetCRC(const Bytes& Data, std::int16_t Nums, std::uint8_t& crcL, std::uint8_t& crcH) {
    const std::uint16_t crc = Crc16(Data.data(), ClampCount(Data, Nums));
    crcL = static_cast<std::uint8_t>(crc & 0xFF);
    crcH = static_cast<std::uint8_t>(crc >> 8);
}

bool CheckCRC(const Bytes& Data, std::int16_t Nums) {
    const std::size_t n = ClampCount(Data, Nums);
    // Two CRC bytes need at least one byte before them; this also keeps n - 2 from wrapping below
    // zero.
    if (n < 3) {
        return false;
    }
    const std::uint16_t crc = Crc16(Data.data(), n - 2);
    return Data[n - 2] == (crc & 0xFF) && Data[n - 1] == (crc >> 8);
}

std::string GetHEXString(const Bytes& bData) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bData.size() * 3);
    for (std::size_t i = 0; i < bData.size(); ++i) {
        if (i > 0) {
            text += ' ';
        }
        text += kDigits[bData[i] >> 4];
        text += kDigits[bData[i] & 0x0F];
    }
    return text;
}

std::optional<Bytes> GetByteArrForHexString(const std::string& inHexString,
                                            const std::string& Delimiter) {
    const std::size_t first = inHexString.find_first_not_of(' ');
    if (first == std::string::npos || Delimiter.empty()) {
        return std::nullopt;
    }
    const std::size_t last = inHexString.find_last_not_of(' ');
    Bytes bytes;
    // Only the outer spaces are trimmed, so with a space as delimiter a double space inside leaves
    // an empty piece and rejects the text.
    for (const std::string& piece : Split(inHexString.substr(first, last - first + 1), Delimiter)) {
        if (piece.empty()) {
            return std::nullopt;
        }
        int value = 0;
        for (char c : piece) {
            const int digit = HexDigit(c);
            if (digit < 0) {
                return std::nullopt;
            }
            value = value * 16 + digit;
            // Tested after each digit, so value cannot overflow however long the piece is: "0FF"
            // passes as 255, "100" fails at 256.
            if (value > 0xFF) {
                return std::nullopt;
            }
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

std::optional<Bytes> BuildFrame(const std::string& text) {
    std::optional<Bytes> frame = GetByteArrForHexString(text, " ");
    if (frame) {
        // Taken before the appends, so the CRC covers the parsed bytes alone.
        const std::uint16_t crc = Crc16(frame->data(), frame->size());
        frame->push_back(static_cast<std::uint8_t>(crc & 0xFF));
        frame->push_back(static_cast<std::uint8_t>(crc >> 8));
    }
    return frame;
}

// One piece that does not parse discards the whole list.
std::optional<std::vector<std::int32_t>> initArr_Long(const std::string& sArr) {
    std::vector<std::int32_t> numbers;
    for (const std::string& piece : Split(sArr, ",")) {
        const std::optional<std::int32_t> number = detail::ParseInt32(piece);
        if (!number) {
            return std::nullopt;
        }
        numbers.push_back(*number);
    }
    return numbers;
}

}  // namespace kvt
