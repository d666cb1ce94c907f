// SPDX-License-Identifier: GPL-3.0-or-later
// Modbus RTU frame codec: CRC-16, hex text, number lists. Stateless.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvt {

using Bytes = std::vector<std::uint8_t>;

// Modbus CRC-16 (reflected 0xA001, initial 0xFFFF) over the first Nums bytes.
// Nums below 0 counts as 0; a Nums beyond the array covers the array only.
void GetCRC(const Bytes& Data, std::int16_t Nums, std::uint8_t& crcL, std::uint8_t& crcH);

// True when the last two of the first Nums bytes are the CRC (low, high) of the bytes before.
bool CheckCRC(const Bytes& Data, std::int16_t Nums);

// "01 03 0A": two upper-case digits per byte, single blanks. Empty text for an empty array.
std::string GetHEXString(const Bytes& bData);

// Parses delimiter-separated hex bytes after trimming blanks at both ends.
// Empty text, an empty delimiter, empty pieces, non-hex characters and values above FF give no
// result. Leading zeros are allowed ("0FF" is FF).
std::optional<Bytes> GetByteArrForHexString(const std::string& inHexString,
                                            const std::string& Delimiter);

// The bytes of a blank-separated hex text followed by their CRC, low byte first.
std::optional<Bytes> BuildFrame(const std::string& text);

// Comma-separated decimal integers ("300,600"); any piece that is not a 32-bit integer gives no
// result.
std::optional<std::vector<std::int32_t>> initArr_Long(const std::string& sArr);

}  // namespace kvt
