// SPDX-License-Identifier: GPL-3.0-or-later
#include "stationfacts.h"

#include "registers.h"

namespace kvt::monitor {

// Reads a station's facts through queued exchanges and keeps what was answered. Read queues one or
// two register reads, whose callbacks store the facts and emit the signal once, from the last of
// them. The pending set stops a second request while one is under way, and the generation number
// makes callbacks from before a Forget do nothing.
FactsReader::FactsReader(bool hardwareId, QObject* parent)
    : QObject(parent), hardwareId_(hardwareId) {}

void FactsReader::Read(LineEngine& engine, int station) {
    // Known is tested first, so a known station is never left in the pending set.
    if (Known(station) || !pending_.insert(station).second) {
        return;
    }
    const std::uint64_t generation = generation_;
    const auto s = static_cast<std::uint8_t>(station);
    // False as well when an earlier attempt got the ID but not the input types; then only the
    // types are asked for again.
    const bool withId = hardwareId_ && !facts_[station].hardwareId;
    // The last read queued ends the station's reads: the engine answers in the order asked.
    engine.ReadRegisters(
        s, reg::InputType, kChannels, [this, generation, station, withId](const ExchangeResult& r) {
            // An old answer must not store facts of the former module, nor end a newer read of the
            // same station.
            if (generation != generation_) {
                return;
            }
            if (r.ok() && r.registers.size() == kChannels) {
                StationFacts& f = facts_[station];
                for (int ch = 0; ch < kChannels; ++ch) {
                    // The code is the register's low byte.
                    f.inputTypes[ch] = static_cast<std::uint8_t>(r.registers[ch] & 0xFF);
                }
            }
            if (!withId) {
                pending_.erase(station);
                emit read(station);
            }
        });
    if (withId) {
        engine.ReadRegisters(s, reg::HardwareId, 1,
                             [this, generation, station](const ExchangeResult& r) {
                                 if (generation != generation_) {
                                     return;
                                 }
                                 if (r.ok() && r.registers.size() == 1) {
                                     facts_[station].hardwareId = r.registers[0];
                                 }
                                 // Done for a failed read too, or the station could never be asked
                                 // again. It comes before the signal, so a directly connected slot
                                 // may call Read at once.
                                 pending_.erase(station);
                                 emit read(station);
                             });
    }
}

void FactsReader::Forget() {
    ++generation_;
    facts_.clear();
    pending_.clear();
}

const StationFacts& FactsReader::Of(int station) const {
    static const StationFacts none;
    const auto it = facts_.find(station);
    return it == facts_.end() ? none : it->second;
}

bool FactsReader::Known(int station) const {
    const StationFacts& f = Of(station);
    // The first channel speaks for all, as the input types are stored together or not at all.
    return f.inputTypes[0].has_value() && (!hardwareId_ || f.hardwareId.has_value());
}

}  // namespace kvt::monitor
