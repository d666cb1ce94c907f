// SPDX-License-Identifier: GPL-3.0-or-later
// Cloning: one template profile given to module after module, each with the next station of a
// counter, and checked (sensorcheck.h); each leaves a row of the commissioning report and a
// certificate behind (checkreport.h). The profile window's batch and `kvt7418-cli clone` run it.
//
// One module, one CloneJob. The module is found alone on the line, whatever its station, at its
// factory settings, then at the template's, then at the line's own (or it is taken at a station
// given). Its hardware ID is looked up among those commissioned before (a question), and the
// next station is asked at the template's serial settings: a module answering there stops the
// clone before anything is written. Then the template is restored with its serial settings and
// the next station (only what differs, unless told to write all; offsets only while this module
// alone answers), the module is found at its new settings, read back against the template and
// its sensors checked. A module that refuses a setting or does not keep it is checked where it
// answers all the same, so that its certificate says why it fails.
#pragma once

#include <QDateTime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "jobs.h"
#include "modulecodes.h"
#include "sensorcheckjob.h"

namespace kvt {

// What the report keeps of a clone (checkreport.h adds the check's columns).
struct CloneRow {
    QDateTime time;   // UTC
    int station = 0;  // where the module answers afterwards
    std::optional<std::uint16_t> hardwareId;
    JobStatus result = JobStatus::Cancelled;
    // The settings that differ from the template when read back; after a failed restore, those
    // not confirmed.
    std::vector<const Setting*> differences;
    std::vector<const Setting*> written;  // written and confirmed
};

// The serial settings the module is looked for at: the factory's, the template's (where it has
// them), then the line's own; each once.
std::vector<SerialSettings> FindOrder(const Profile& templ, const SerialSettings& line);

class CloneJob : public Job {
    Q_OBJECT
public:
    struct Options {
        // The module answers here at the line's settings; none: it is found (FindOrder).
        std::optional<std::uint8_t> station;
        bool writeAll = false;                              // RestoreJob::Options
        std::uint16_t restartValue = kRestartConfirmValue;  // RestoreJob::Options
        int findMs = 5000;                                  // RestoreJob::Options
        SensorCheckJob::Options check;
    };
    struct Questions {
        // The module's hardware ID, before anything is written (the caller warns of one
        // commissioned before). True: go on; false stops the clone with NotConfirmed.
        std::function<bool(std::uint16_t id)> idFound;
        // The module restarts to apply its new serial settings. True: go on.
        std::function<bool()> restart;
    };

    CloneJob(ModuleLine& line, const Profile& templ, int nextStation, Options options,
             Questions questions, QObject* parent = nullptr);
    void Start() override;

    struct Result {
        // Ok: the module holds the template at the next station (whatever its sensors say).
        JobStatus status = JobStatus::Cancelled;
        std::optional<std::uint8_t> foundAt;  // the station it answered at first
        SerialSettings foundWith;             // and the line's settings then
        std::optional<std::uint16_t> hardwareId;
        std::optional<RestoreJob::Result> restore;    // once the restore ran
        std::optional<SensorCheckJob::Result> check;  // once the check ran
        std::vector<const Setting*> differences;      // as CloneRow's
        ExchangeResult last;

        // The restore ran, so something may have been written: the report gets a row.
        bool reported() const { return restore.has_value(); }
        // Cloned, read back as the template, and the check passed: the counter steps.
        bool pass() const;
        CloneRow row(const QDateTime& at) const;
    };
    const Result& result() const { return result_; }
    int nextStation() const { return next_; }

private:
    void Found(std::uint8_t station);
    void CheckCollision();
    void Restore();
    void Check(std::uint8_t station);
    void End(JobStatus status);
    // Starts a phase, its progress shown from `from` to `to` of the whole job's, and runs `then`
    // at its end.
    void Run(Job& phase, int from, int to, std::function<void()> then);
    void Cancelled() override;

    Profile template_;  // with the next station
    int next_;
    Options options_;
    Questions questions_;
    std::unique_ptr<FindModuleJob> find_;
    std::unique_ptr<RestoreJob> restore_;
    std::unique_ptr<SensorCheckJob> check_;
    std::uint8_t station_ = 0;
    Result result_;
};

}  // namespace kvt
