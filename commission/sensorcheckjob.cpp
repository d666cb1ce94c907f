// SPDX-License-Identifier: GPL-3.0-or-later
#include "sensorcheckjob.h"

namespace kvt {

// Reads a module's profile, then collects rounds of temperatures and has CheckSensors() judge
// them. Start() runs a ReadProfileJob, whose success leads to Round(); Round() reads the channels
// and hands over to ReadColdJunction(), which comes back to Round() after a pause until the rounds
// are done. Each step starts from the answer to the one before, so one request is under way at a
// time. Read failures end the job with their status.
SensorCheckJob::SensorCheckJob(ModuleLine& line, std::uint8_t station, const Profile& templ,
                               const ChannelMask& unused, Options options, QObject* parent)
    : Job(line, parent), station_(station), template_(templ), unused_(unused), options_(options) {}

void SensorCheckJob::Start() {
    running_ = true;
    cancelled_ = false;
    result_ = {};
    round_ = 0;
    const int total = ReadProfileJob::Steps() + options_.rounds;
    read_ = std::make_unique<ReadProfileJob>(line_, station_);
    // The inner job's own total is replaced, so that progress runs on one scale through the
    // profile and the rounds.
    connect(read_.get(), &Job::progress, this,
            [this, total](int done, int) { emit progress(done, total); });
    connect(read_.get(), &Job::finished, this, [this] {
        if (!running_ || cancelled_) {
            return;
        }
        const ReadProfileJob::Result& r = read_->result();
        // Stored before the status is looked at, so a failed read still leaves its partial profile
        // and last exchange in the result.
        result_.module = r.profile;
        result_.last = r.last;
        if (r.status != JobStatus::Ok) {
            result_.status = r.status;
            Finish();
            return;
        }
        Round();
    });
    read_->Start();
}

// True means the job has already finished and the caller must return at once; only after false may
// the registers be indexed.
bool SensorCheckJob::Failed(const ExchangeResult& r, std::size_t count) {
    result_.last = r;
    if (r.ok() && r.registers.size() == count) {
        return false;
    }
    result_.status = r.ok() ? JobStatus::BadAnswer : StatusOf(r);
    Finish();
    return true;
}

void SensorCheckJob::Round() {
    emit progress(ReadProfileJob::Steps() + round_, ReadProfileJob::Steps() + options_.rounds);
    // Also the way out: with 5 rounds this is entered with round_ from 0 to 5, and the last entry
    // judges. With 0 rounds the readings are empty and become NotRead.
    if (round_ >= options_.rounds) {
        result_.check = CheckSensors(template_, unused_, result_.module, result_.readings,
                                     options_.maxSpreadTenths);
        result_.status = JobStatus::Ok;
        Finish();
        return;
    }
    // The nine channels in one read, as the module's read of all channels does; Job::Read asks
    // for one register.
    QPointer<SensorCheckJob> self(this);
    line_.engine().ReadRegisters(
        station_, reg::ChannelTemp, reg::ChannelCount, [self](const ExchangeResult& r) {
            // The job may be gone when the answer comes, so the pointer is tested first. Failed()
            // comes last because it would finish a job that was already stopped.
            if (!self || !self->running_ || self->cancelled_ ||
                self->Failed(r, reg::ChannelCount)) {
                return;
            }
            for (std::size_t ch = 0; ch < r.registers.size(); ++ch) {
                self->result_.readings.channels[ch].push_back(r.registers[ch]);
            }
            self->ReadColdJunction();
        });
}

void SensorCheckJob::ReadColdJunction() {
    Read(station_, reg::DeviceTemp, [this](const ExchangeResult& r) {
        if (Failed(r, 1)) {
            return;
        }
        result_.readings.coldJunction.push_back(r.registers[0]);
        // A round counts once both reads succeeded, which keeps the channels and the cold junction
        // at equal numbers of readings. The last round skips the pause: 5 rounds wait four times.
        if (++round_ >= options_.rounds) {
            Round();
            return;
        }
        After(options_.intervalMs, [this] { Round(); });
    });
}

void SensorCheckJob::Cancelled() {
    if (read_) {
        read_->Cancel();
    }
    result_.status = JobStatus::Cancelled;
}

}  // namespace kvt
