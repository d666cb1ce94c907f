// SPDX-License-Identifier: GPL-3.0-or-later
#include "clone.h"

#include <QFile>

namespace kvt {

QByteArray ReportHeader() {
    return "time,station,id,result,differences\n";
}

QByteArray ReportLine(const CloneRow& row) {
    QByteArray differences;
    for (const Setting* s : row.differences) {
        differences += (differences.isEmpty() ? "" : " ") + QByteArray::fromStdString(s->name);
    }
    return row.time.toUTC().toString(Qt::ISODate).toLatin1() + "," +
           QByteArray::number(row.station) + "," +
           (row.hardwareId ? QByteArray::number(*row.hardwareId) : QByteArray()) + "," +
           StatusKey(row.result) + "," + differences + "\n";
}

bool AppendReportRow(const QString& path, const CloneRow& row) {
    QFile file(path);
    if (!file.open(QIODevice::Append | QIODevice::WriteOnly)) {
        return false;
    }
    const QByteArray text = (file.size() == 0 ? ReportHeader() : QByteArray()) + ReportLine(row);
    return file.write(text) == text.size() && file.flush();
}

CloneJob::CloneJob(ModuleLine& line, std::uint8_t station, const Profile& profile, int& nextStation,
                   RestoreJob::Questions questions, std::uint16_t restartValue, QObject* parent)
    : Job(line, parent), profile_(profile), nextStation_(nextStation) {
    RestoreJob::Options options;
    options.serial = true;
    options.restartValue = restartValue;
    options.station = static_cast<std::uint16_t>(nextStation);
    profile_.set(*FindSetting("station"), *options.station);
    restore_ = std::make_unique<RestoreJob>(line, station, profile_, options, std::move(questions));
    connect(restore_.get(), &Job::progress, this,
            [this](int done, int total) { emit progress(done, total + ReadProfileJob::Steps()); });
    connect(restore_.get(), &Job::finished, this, &CloneJob::Restored);
}

void CloneJob::Start() {
    running_ = true;
    cancelled_ = false;
    row_ = {};
    restore_->Start();
}

void CloneJob::Restored() {
    if (!running_ || cancelled_) {
        return;
    }
    const RestoreJob::Result& r = restore_->result();
    row_.station = r.station;
    // A setting the module does not take shows as a difference when the module is read back.
    if (!r.done()) {
        row_.time = QDateTime::currentDateTimeUtc();
        row_.result = r.status;
        for (const Setting* s : {r.uncertain, r.refused}) {
            if (s) {
                row_.differences.push_back(s);
            }
        }
        row_.differences.insert(row_.differences.end(), r.unwritten.begin(), r.unwritten.end());
        for (const RestoreJob::Unknown& u : r.unknown) {
            row_.differences.push_back(u.setting);
        }
        Finish();
        return;
    }
    ReadBack();
}

void CloneJob::ReadBack() {
    read_ = std::make_unique<ReadProfileJob>(line_, row_.station);
    const int restoreSteps = static_cast<int>(restore_->Plan().size()) + 1;
    connect(read_.get(), &Job::progress, this, [this, restoreSteps](int done, int total) {
        emit progress(restoreSteps + done, restoreSteps + total);
    });
    connect(read_.get(), &Job::finished, this, [this] {
        if (!running_ || cancelled_) {
            return;
        }
        const ReadProfileJob::Result& r = read_->result();
        row_.time = QDateTime::currentDateTimeUtc();
        row_.hardwareId = r.profile.hardwareId;
        if (r.status != JobStatus::Ok) {
            row_.result = r.status;
        } else {
            for (const Difference& d : Compare(profile_, r.profile)) {
                row_.differences.push_back(d.setting);
            }
            row_.result = row_.differences.empty() ? JobStatus::Ok : JobStatus::Mismatch;
        }
        if (row_.result == JobStatus::Ok) {
            ++nextStation_;
        }
        Finish();
    });
    read_->Start();
}

void CloneJob::Cancelled() {
    if (read_) {
        read_->Cancel();
    }
    restore_->Cancel();
    row_.time = QDateTime::currentDateTimeUtc();
    row_.result = JobStatus::Cancelled;
}

}  // namespace kvt
