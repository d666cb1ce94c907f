// SPDX-License-Identifier: GPL-3.0-or-later
// Cloning: one profile restored to module after module, each getting the next station of a
// counter, and a commissioning report (CSV) that grows one row per module.
#pragma once

#include <QDateTime>
#include <QString>
#include <memory>

#include "jobs.h"

namespace kvt {

struct CloneRow {
    QDateTime time;   // UTC
    int station = 0;  // where the module answers afterwards
    std::optional<std::uint16_t> hardwareId;
    JobStatus result = JobStatus::Cancelled;
    // The settings that differ from the profile when read back; after a failed restore, those
    // not confirmed.
    std::vector<const Setting*> differences;
};

// "time,station,id,result,differences": ISO 8601 UTC time, the station, the hardware ID (empty
// when unknown), StatusKey of the result, and the differing setting names separated by blanks.
QByteArray ReportHeader();
QByteArray ReportLine(const CloneRow& row);
// Appends a row to the report file, with the header first when the file is new or empty. False
// when the file cannot be written.
bool AppendReportRow(const QString& path, const CloneRow& row);

// Restores the profile with the serial settings and the counter's station to the module that
// answers at `station` now (its restart writing `restartValue`), then reads it back and
// compares it with the profile. The counter steps when the module matches.
class CloneJob : public Job {
    Q_OBJECT
public:
    CloneJob(ModuleLine& line, std::uint8_t station, const Profile& profile, int& nextStation,
             RestoreJob::Questions questions, std::uint16_t restartValue = kRestartConfirmValue,
             QObject* parent = nullptr);
    void Start() override;

    const CloneRow& row() const { return row_; }
    const RestoreJob::Result& restore() const { return restore_->result(); }

private:
    void Restored();
    void ReadBack();
    void Cancelled() override;

    Profile profile_;
    int& nextStation_;
    std::unique_ptr<RestoreJob> restore_;
    std::unique_ptr<ReadProfileJob> read_;
    CloneRow row_;
};

}  // namespace kvt
