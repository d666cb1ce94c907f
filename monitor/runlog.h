// SPDX-License-Identifier: GPL-3.0-or-later
// What a run keeps of each station's reading, for the live view and `kvt7418-cli watch` alike:
// the figures of its report (RunStats), its alarms (when it has settings for them) and, while it
// records, the row of the reading and the alarms it raised and cleared. A note typed during the
// run and the port found again after a loss are rows of the recording too.
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "alarms.h"
#include "reading.h"
#include "recorder.h"
#include "runstats.h"

namespace kvt::monitor {

class RunLog {
public:
    // A run whose readings' monotonic clock started at `startMs`; alarms only with settings.
    explicit RunLog(std::int64_t startMs, std::optional<AlarmSettings> alarms = std::nullopt);

    // Where the rows go from now on; none: not recorded. Not owned.
    void SetRecorder(RunRecorder* recorder) { recorder_ = recorder; }

    // Counts the reading, records it and evaluates its alarms (each counted and recorded too);
    // the alarms it raised and cleared.
    std::vector<AlarmEvent> Add(const StationReading& reading);
    // False when the recording could not take it.
    bool AddNote(const QDateTime& time, const QString& note);
    bool AddPortBack(const QDateTime& time);

    // The recording failed at a write (RunRecorder::Error says why); it takes nothing more.
    bool RecordingFailed() const { return recorder_ && !recorder_->Error().isEmpty(); }

    const RunStats& Stats() const { return stats_; }
    const AlarmEvaluator* Alarms() const { return alarms_ ? &*alarms_ : nullptr; }
    int AlarmsRaised() const { return raised_; }

private:
    RunStats stats_;
    std::optional<AlarmEvaluator> alarms_;
    RunRecorder* recorder_ = nullptr;
    int raised_ = 0;
};

}  // namespace kvt::monitor
