// SPDX-License-Identifier: GPL-3.0-or-later
// The offset wizard's arithmetic. A channel's sensor sits in a bath beside a reference
// thermometer; the module's readings already include the channel's current offset, so the new
// offset is the current one plus how far the mean reading is from the reference.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "modulesettings.h"

namespace kvt {

enum class OffsetStatus {
    Ok,
    BadReference,       // the reference is not a finite temperature
    NoReadings,         // nothing to average
    FaultReading,       // a reading carried the fault mark: the sensor is broken or open
    CurrentOutOfRange,  // the module's present offset is not one it takes
    OutOfRange,         // the offset needed is beyond what the module takes; see neededTenths
};

struct OffsetProposal {
    OffsetStatus status = OffsetStatus::NoReadings;
    std::int16_t currentTenths = 0;
    // The offset needed, and the one to write: needed rounded to the nearest tenth, a half
    // away from zero; written only when Ok.
    double neededTenths = 0;
    std::int16_t newTenths = 0;
    double before = 0;  // °C: the mean reading with the current offset
    double after = 0;   // °C: the mean reading to expect with the new offset

    bool ok() const { return status == OffsetStatus::Ok; }
};

// offset: the channel's offset setting, whose range the new value must be in. readings: the
// channel's temperature registers, raw. current: its offset register, raw.
OffsetProposal ProposeOffset(const Setting& offset, double referenceDegrees,
                             const std::vector<std::uint16_t>& readings, std::uint16_t current);

// Why a proposal is refused, in the UI's language; empty when it is Ok.
QString OffsetRefusalText(const Setting& offset, const OffsetProposal& proposal);

// A reading (a temperature register) within ±0.1 °C of the reference: 23.6 against 23.5 is,
// 23.6 against 23.49 is not.
bool WithinTenth(double referenceDegrees, std::uint16_t reading);
// The same for a temperature in °C, such as a mean of readings.
bool DegreesWithinTenth(double referenceDegrees, double degrees);
// The mean of temperature registers in °C; nothing when there are none or one carries the fault
// mark.
std::optional<double> MeanDegrees(const std::vector<std::uint16_t>& readings);

}  // namespace kvt
