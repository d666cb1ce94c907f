// SPDX-License-Identifier: GPL-3.0-or-later
// The temperatures a reading of each input type can plausibly show, and those of the module's
// cold junction: a reading outside them comes from a wiring fault (a shorted RTD reads far
// below its span), a sensor of another type than the channel is set to, or a broken sensor.
#pragma once

#include <cstdint>
#include <optional>

namespace kvt {

// Both ends included, in tenths of a degree, as the module's temperature registers hold them.
struct SensorSpan {
    std::int16_t lowTenths;
    std::int16_t highTenths;

    bool contains(std::int16_t tenths) const { return tenths >= lowTenths && tenths <= highTenths; }
};

// The span of an input-type code (kInputTypeCodes); nothing for a code outside the table.
std::optional<SensorSpan> SensorSpanOf(std::uint8_t inputTypeCode);

// The cold junction sits on the module's own terminals, so it reads the module's surroundings:
// -40..85 °C, the industrial temperature grade of electronic parts, the widest range a module's
// board works in. Beyond it the cold-junction sensor itself is at fault.
constexpr SensorSpan kColdJunctionSpan = {-400, 850};

}  // namespace kvt
