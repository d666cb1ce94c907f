// SPDX-License-Identifier: GPL-3.0-or-later
#include "offsetwizard.h"

#include <QCoreApplication>
#include <cmath>

#include "decode.h"
#include "values.h"

namespace kvt {

// Works out the offset that brings a channel's mean reading to the reference, words the refusals,
// and judges readings against the reference. Sums stay in tenths of a degree, the registers' unit,
// and become °C only at the end. ProposeOffset tests its input in a fixed order and returns at the
// first fault, so a refused proposal holds only the fields filled up to then. WithinTenth and
// MeanDegrees share its treatment of a fault mark: one such reading spoils the result and is not
// averaged away.
OffsetProposal ProposeOffset(const Setting& offset, double referenceDegrees,
                             const std::vector<std::uint16_t>& readings, std::uint16_t current) {
    OffsetProposal p;
    p.currentTenths = static_cast<std::int16_t>(current);
    if (!std::isfinite(referenceDegrees)) {
        p.status = OffsetStatus::BadReference;
        return p;
    }
    if (readings.empty()) {
        p.status = OffsetStatus::NoReadings;
        return p;
    }
    // The new offset builds on the current one, so a register word that is no valid offset gives
    // no base to reckon from.
    if (!InRange(offset, current)) {
        p.status = OffsetStatus::CurrentOutOfRange;
        return p;
    }
    double sum = 0;
    for (const std::uint16_t word : readings) {
        const Temperature t = TemperatureOf(word);
        if (t.fault) {
            p.status = OffsetStatus::FaultReading;
            return p;
        }
        sum += t.tenths;
    }
    const double mean = sum / static_cast<double>(readings.size());
    p.before = mean / 10;
    // With a current offset of 5, a reference of 23.5 and a mean of 236.5 tenths, this is 5 + 235
    // - 236.5 = 3.5, which rounds to 4 (0.4 °C).
    p.neededTenths = p.currentTenths + referenceDegrees * 10 - mean;
    const long rounded = std::lround(p.neededTenths);
    // The 16-bit limits are tested before the cast, which would wrap: 65541 would turn into 5 and
    // could pass as in range. neededTenths is set already, so the refusal text can show it.
    if (rounded < INT16_MIN || rounded > INT16_MAX ||
        !InRange(offset, static_cast<std::uint16_t>(static_cast<std::int16_t>(rounded)))) {
        p.status = OffsetStatus::OutOfRange;
        return p;
    }
    p.newTenths = static_cast<std::int16_t>(rounded);
    // Uses the rounded offset, so it can miss the reference slightly: (236.5 + 4 - 5) / 10 = 23.55
    // °C in the example above.
    p.after = (mean + p.newTenths - p.currentTenths) / 10;
    p.status = OffsetStatus::Ok;
    return p;
}

QString OffsetRefusalText(const Setting& offset, const OffsetProposal& proposal) {
    const QString range = QString::fromStdString(RangeText(offset));
    switch (proposal.status) {
        case OffsetStatus::Ok:
            break;
        case OffsetStatus::BadReference:
            return QCoreApplication::translate("kvt::OffsetWizard", "参考温度无效");
        case OffsetStatus::NoReadings:
            return QCoreApplication::translate("kvt::OffsetWizard", "没有读数");
        case OffsetStatus::FaultReading:
            return QCoreApplication::translate("kvt::OffsetWizard",
                                               "读数为错误: 传感器损坏或输入开路");
        case OffsetStatus::CurrentOutOfRange:
            return QCoreApplication::translate("kvt::OffsetWizard", "模块现在的偏移值 %1 超出 %2")
                .arg(QString::fromStdString(TenthsText(proposal.currentTenths)), range);
        // Shows the need before rounding, hence two decimals: 3.5 tenths read 0.35.
        case OffsetStatus::OutOfRange:
            return QCoreApplication::translate(
                       "kvt::OffsetWizard",
                       "需要的偏移值 %1 超出 %2: 请检查传感器、接线和参考温度计是否在同一槽中")
                .arg(QString::number(proposal.neededTenths / 10, 'f', 2), range);
    }
    return {};
}

bool WithinTenth(double referenceDegrees, std::uint16_t reading) {
    const Temperature t = TemperatureOf(reading);
    return !t.fault && DegreesWithinTenth(referenceDegrees, t.tenths / 10.0);
}

bool DegreesWithinTenth(double referenceDegrees, double degrees) {
    // The margin covers decimal fractions that binary floating point cannot hold exactly.
    return std::isfinite(referenceDegrees) && std::isfinite(degrees) &&
           std::fabs(degrees - referenceDegrees) <= 0.1 + 1e-9;
}

// Words 236 and 237 give 473 / 2 / 10 = 23.65 °C.
std::optional<double> MeanDegrees(const std::vector<std::uint16_t>& readings) {
    if (readings.empty()) {
        return std::nullopt;
    }
    double sum = 0;
    for (const std::uint16_t word : readings) {
        const Temperature t = TemperatureOf(word);
        if (t.fault) {
            return std::nullopt;
        }
        sum += t.tenths;
    }
    return sum / static_cast<double>(readings.size()) / 10;
}

}  // namespace kvt
