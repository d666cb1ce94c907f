// SPDX-License-Identifier: GPL-3.0-or-later
// What a run names a station's readings by, besides its station: the module's hardware ID and
// the input type of each channel (a report's heading, the metrics' input_type label). Read from
// the module over the engine of the line that polls it, the ID in one read of 0x0021 and the nine
// input types in one read of 0x00DC..0x00E4; the reads are queued on the engine like any other
// exchange, so they go out between the poller's. A read that fails leaves its facts unknown, to
// be asked again.
#pragma once

#include <QObject>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "engine.h"
#include "reading.h"

namespace kvt::monitor {

struct StationFacts {
    std::optional<std::uint16_t> hardwareId;
    // By channel, the module's input-type code; empty until read.
    std::array<std::optional<std::uint8_t>, kChannels> inputTypes{};
};

class FactsReader : public QObject {
    Q_OBJECT
public:
    // With `hardwareId`, each station's ID is read too.
    explicit FactsReader(bool hardwareId, QObject* parent = nullptr);

    // Queues the reads of what is not known of `station` on `engine`, unless they are queued.
    void Read(LineEngine& engine, int station);
    // Forgets everything read (another module may answer at a station after the port was
    // away); the reads under way no longer count.
    void Forget();

    // Empty facts for a station not read.
    const StationFacts& Of(int station) const;
    // Everything asked for is known of the station.
    bool Known(int station) const;

signals:
    // A read of the station's facts ended, whether or not it was answered.
    void read(int station);

private:
    bool hardwareId_;
    std::map<int, StationFacts> facts_;
    std::set<int> pending_;
    // Tells the answers of reads queued before a Forget from the current ones.
    std::uint64_t generation_ = 0;
};

}  // namespace kvt::monitor
