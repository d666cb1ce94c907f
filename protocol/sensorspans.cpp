// SPDX-License-Identifier: GPL-3.0-or-later
#include "sensorspans.h"

#include <array>

#include "registers.h"

namespace kvt {

namespace {

// In the order of kInputTypeCodes. The RTDs: the range over which IEC 60751 defines the platinum
// resistance-temperature relation, -200..850 °C. The thermocouples: the ranges of the reference
// functions of IEC 60584-1 (2013), which restricts type K to 1300 °C.
// clang-format off
constexpr std::array<SensorSpan, kInputTypeCount> kSpans = {{
    {-2000,  8500},  // PT100
    {-2000,  8500},  // PT1000
    {-2700, 13000},  // K
    {-2100, 12000},  // J
    { -500, 17681},  // R
    { -500, 17681},  // S
    {-2700,  4000},  // T
    {-2700, 10000},  // E
    {    0, 18200},  // B
    {-2700, 13000},  // N
}};
// clang-format on

}  // namespace

std::optional<SensorSpan> SensorSpanOf(std::uint8_t inputTypeCode) {
    std::uint8_t index = kInputTypeCount;
    type_to_ListIndex(inputTypeCode, index);
    if (index >= kInputTypeCount) {
        return std::nullopt;
    }
    return kSpans[index];
}

}  // namespace kvt
