// SPDX-License-Identifier: GPL-3.0-or-later
#include "runlog.h"

namespace kvt::monitor {

// Passes each reading of a run to the statistics, then to the recorder if there is one, then to
// the alarm check if settings were given; the resulting events are counted and logged too.
RunLog::RunLog(std::int64_t startMs, std::optional<AlarmSettings> alarms) : stats_(startMs) {
    if (alarms) {
        alarms_.emplace(std::move(*alarms));
    }
}

std::vector<AlarmEvent> RunLog::Add(const StationReading& reading) {
    stats_.Add(reading);
    if (recorder_) {
        // Written before its alarms, so a rotation it causes has happened when they are logged.
        recorder_->Write(reading);
    }
    if (!alarms_) {
        return {};
    }
    std::vector<AlarmEvent> events = alarms_->Feed(reading);
    for (const AlarmEvent& e : events) {
        stats_.Add(e);
        raised_ += e.raised ? 1 : 0;
        if (recorder_) {
            recorder_->WriteAlarm(e, reading.time);
        }
    }
    return events;
}

bool RunLog::AddNote(const QDateTime& time, const QString& note) {
    // Without a recorder nothing can fail, so the answer is true.
    return !recorder_ || recorder_->WriteNote(time, note);
}

bool RunLog::AddPortBack(const QDateTime& time) {
    return !recorder_ || recorder_->WritePortBack(time);
}

}  // namespace kvt::monitor
