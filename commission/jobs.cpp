// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs.h"

#include <algorithm>

#include "modulecodes.h"
#include "registers.h"

namespace kvt {

JobStatus StatusOf(const ExchangeResult& result) {
    switch (result.status) {
        case ExchangeStatus::Ok:
            return JobStatus::Ok;
        case ExchangeStatus::Exception:
            return JobStatus::Exception;
        case ExchangeStatus::Timeout:
            return JobStatus::NoAnswer;
        case ExchangeStatus::CrcError:
            return JobStatus::BadAnswer;
        case ExchangeStatus::Mismatch:
            // An echo of another register or value: the write is not what the module holds.
            return result.check == ReplyCheck::WrongEcho ? JobStatus::Mismatch
                                                         : JobStatus::BadAnswer;
        case ExchangeStatus::PortLost:
            return JobStatus::PortLost;
        case ExchangeStatus::SendFailed:
            return JobStatus::SendFailed;
        case ExchangeStatus::Cancelled:
            return JobStatus::Cancelled;
    }
    return JobStatus::BadAnswer;
}

const char* StatusKey(JobStatus status) {
    switch (status) {
        case JobStatus::Ok:
            return "ok";
        case JobStatus::NoAnswer:
            return "no-answer";
        case JobStatus::BadAnswer:
            return "bad-answer";
        case JobStatus::Exception:
            return "exception";
        case JobStatus::Mismatch:
            return "mismatch";
        case JobStatus::PortLost:
            return "port-lost";
        case JobStatus::SendFailed:
            return "send-failed";
        case JobStatus::Cancelled:
            return "cancelled";
        case JobStatus::NotConfirmed:
            return "not-confirmed";
        case JobStatus::OutOfRange:
            return "out-of-range";
        case JobStatus::NotFound:
            return "not-found";
    }
    return "?";
}

// --- Job ----------------------------------------------------------------------------------

Job::Job(ModuleLine& line, QObject* parent) : QObject(parent), line_(line) {}

Job::~Job() {
    if (running_) {
        cancelled_ = true;
        line_.engine().Cancel();
    }
}

void Job::Cancel() {
    if (!running_) {
        return;
    }
    cancelled_ = true;
    line_.engine().Cancel();
    Cancelled();
    Finish();
}

std::function<void(const ExchangeResult&)> Job::Guard(
    std::function<void(const ExchangeResult&)> f) {
    QPointer<Job> self(this);
    return [self, f = std::move(f)](const ExchangeResult& r) {
        if (self && self->running_ && !self->cancelled_) {
            f(r);
        }
    };
}

void Job::Read(std::uint8_t station, std::uint16_t reg,
               std::function<void(const ExchangeResult&)> then) {
    line_.engine().ReadRegisters(station, reg, 1, Guard(std::move(then)));
}

void Job::Write(std::uint8_t station, std::uint16_t reg, std::uint16_t value,
                std::function<void(const ExchangeResult&)> then) {
    line_.engine().WriteRegister(station, reg, value, Guard(std::move(then)));
}

void Job::Finish() {
    running_ = false;
    emit finished();
}

// --- ReadProfileJob -----------------------------------------------------------------------

ReadProfileJob::ReadProfileJob(ModuleLine& line, std::uint8_t station, QObject* parent)
    : Job(line, parent), station_(station) {}

void ReadProfileJob::Start() {
    running_ = true;
    cancelled_ = false;
    index_ = 0;
    result_ = {};
    Next();
}

void ReadProfileJob::Next() {
    const auto& settings = ModuleSettings();
    emit progress(static_cast<int>(index_), Steps());
    if (index_ > settings.size()) {
        result_.status = JobStatus::Ok;
        Finish();
        return;
    }
    const Setting* s = index_ == 0 ? nullptr : &settings[index_ - 1];
    Read(station_, s ? s->reg : reg::HardwareId, [this, s](const ExchangeResult& r) {
        result_.last = r;
        if (!r.ok() || r.registers.size() != 1) {
            result_.status = r.ok() ? JobStatus::BadAnswer : StatusOf(r);
            result_.failedAt = s;
            Finish();
            return;
        }
        if (s) {
            result_.profile.set(*s, r.registers[0]);
        } else {
            result_.profile.hardwareId = r.registers[0];
        }
        ++index_;
        Next();
    });
}

void ReadProfileJob::Cancelled() {
    result_.status = JobStatus::Cancelled;
}

// --- RestoreJob ---------------------------------------------------------------------------

RestoreJob::RestoreJob(ModuleLine& line, std::uint8_t station, const Profile& profile,
                       Options options, Questions questions, QObject* parent)
    : Job(line, parent),
      station_(station),
      profile_(profile),
      options_(options),
      questions_(std::move(questions)) {
    if (options_.station) {
        profile_.set(*FindSetting("station"), *options_.station);
    }
    for (const Setting& s : ModuleSettings()) {
        if (!s.serial() && profile_.has(s)) {
            plan_.push_back(&s);
        }
    }
    // The station last of the serial settings: it takes effect at its echo, so the others still
    // go to the station the job started with.
    if (options_.serial) {
        for (const char* name : {"baud", "stop", "parity", "station"}) {
            const Setting* s = FindSetting(name);
            if (profile_.has(*s)) {
                plan_.push_back(s);
            }
        }
    }
}

void RestoreJob::Start() {
    running_ = true;
    cancelled_ = false;
    index_ = 0;
    result_ = {};
    result_.station = station_;
    result_.unwritten = plan_;
    for (const Setting* s : plan_) {
        if (!InRange(*s, *profile_.value(*s))) {
            result_.status = JobStatus::OutOfRange;
            result_.outOfRange = s;
            Finish();
            return;
        }
    }
    const bool offsets = std::any_of(plan_.begin(), plan_.end(),
                                     [](const Setting* s) { return s->broadcastWrite(); });
    const bool serial =
        std::any_of(plan_.begin(), plan_.end(), [](const Setting* s) { return s->serial(); });
    if ((offsets && !(questions_.broadcastOffsets && questions_.broadcastOffsets())) ||
        (serial && !(questions_.restart && questions_.restart()))) {
        result_.status = JobStatus::NotConfirmed;
        Finish();
        return;
    }
    Next();
}

void RestoreJob::Stop(JobStatus status, const ExchangeResult& last) {
    result_.status = status;
    result_.last = last;
    Finish();
}

void RestoreJob::Next() {
    const int total = static_cast<int>(plan_.size()) + 1;
    emit progress(static_cast<int>(index_), total);
    if (index_ == plan_.size()) {
        const bool serial =
            std::any_of(plan_.begin(), plan_.end(), [](const Setting* s) { return s->serial(); });
        if (serial) {
            Restart();
        } else {
            result_.status = JobStatus::Ok;
            Finish();
        }
        return;
    }
    const Setting& s = *plan_[index_];
    const std::uint16_t value = *profile_.value(s);
    result_.unwritten.erase(result_.unwritten.begin());
    result_.uncertain = &s;
    Write(s.broadcastWrite() ? 0 : station_, s.reg, value,
          [this, &s, value](const ExchangeResult& r) { Confirm(s, value, r); });
}

void RestoreJob::Confirm(const Setting& s, std::uint16_t value, const ExchangeResult& echo) {
    const bool echoed = echo.ok() && echo.registers == std::vector<std::uint16_t>{s.reg, value};
    // Several modules answer a write to station 0 at once, and their echoes collide: then the
    // read-back decides.
    const bool collided = s.broadcastWrite() && (echo.status == ExchangeStatus::CrcError ||
                                                 echo.status == ExchangeStatus::Mismatch);
    if (!echoed && !collided) {
        Stop(echo.ok() ? JobStatus::Mismatch : StatusOf(echo), echo);
        return;
    }
    if (s.kind == SettingKind::Station) {
        station_ = static_cast<std::uint8_t>(value);
        result_.station = station_;
    }
    Read(station_, s.reg, [this, &s, value](const ExchangeResult& r) {
        if (!r.ok() || r.registers != std::vector<std::uint16_t>{value}) {
            Stop(r.ok() ? JobStatus::Mismatch : StatusOf(r), r);
            return;
        }
        result_.written.push_back(&s);
        result_.uncertain = nullptr;
        ++index_;
        Next();
    });
}

void RestoreJob::Restart() {
    Write(station_, reg::Restart, kRestartConfirmValue, [this](const ExchangeResult& r) {
        // The module may restart before its echo is out; only the look afterwards decides.
        if (r.status == ExchangeStatus::PortLost || r.status == ExchangeStatus::SendFailed) {
            Stop(StatusOf(r), r);
            return;
        }
        result_.restarted = true;
        restartAt_ = line_.clock().now();
        const Setting& baud = *FindSetting("baud");
        const Setting& stop = *FindSetting("stop");
        const Setting& parity = *FindSetting("parity");
        auto written = [this](const Setting& s) {
            return std::find(plan_.begin(), plan_.end(), &s) != plan_.end();
        };
        const int rate = written(baud) ? ModuleBaudRate(*profile_.value(baud)) : line_.baud();
        if (rate != line_.baud() || written(stop) || written(parity)) {
            const int stopCode = written(stop) ? *profile_.value(stop) : 0;
            const int parityCode = written(parity) ? *profile_.value(parity) : 0;
            if (!line_.Reconfigure(rate, stopCode, parityCode)) {
                Stop(JobStatus::NotFound, r);
                return;
            }
        }
        Look();
    });
}

void RestoreJob::Look() {
    Read(station_, reg::StationAddress, [this](const ExchangeResult& r) {
        if (r.ok() && r.registers == std::vector<std::uint16_t>{station_}) {
            Stop(JobStatus::Ok, r);
            return;
        }
        if (r.status == ExchangeStatus::PortLost || r.status == ExchangeStatus::SendFailed) {
            Stop(StatusOf(r), r);
            return;
        }
        if (ElapsedMs(restartAt_, line_.clock().now()) >= options_.findMs) {
            Stop(JobStatus::NotFound, r);
            return;
        }
        if (wait_ == nullptr) {
            wait_ = line_.timers().create(this);
            connect(wait_, &Timer::timeout, this, [this] {
                wait_->stop();
                if (running_ && !cancelled_) {
                    Look();
                }
            });
        }
        wait_->setInterval(options_.lookEveryMs);
        wait_->start();
    });
}

void RestoreJob::Cancelled() {
    if (wait_) {
        wait_->stop();
    }
    result_.status = JobStatus::Cancelled;
}

// --- ScanJob ------------------------------------------------------------------------------

ScanJob::ScanJob(ModuleLine& line, int first, int last, int marginMs, int retries, QObject* parent)
    : Job(line, parent), first_(first), last_(last), margin_(marginMs), retries_(retries) {}

void ScanJob::Start() {
    running_ = true;
    cancelled_ = false;
    result_ = {};
    savedMargin_ = line_.engine().MarginMs();
    line_.engine().SetMarginMs(margin_);
    station_ = first_;
    tries_ = 0;
    Ask();
}

void ScanJob::Ask() {
    emit progress(station_ - first_, last_ - first_ + 1);
    if (station_ > last_) {
        line_.engine().SetMarginMs(savedMargin_);
        result_.status = JobStatus::Ok;
        Finish();
        return;
    }
    Read(static_cast<std::uint8_t>(station_), reg::StationAddress, [this](const ExchangeResult& r) {
        switch (r.status) {
            case ExchangeStatus::Ok:
            case ExchangeStatus::Exception:
                tries_ = 0;
                ReadId();
                return;
            case ExchangeStatus::Timeout:
                ++result_.silent;
                break;
            case ExchangeStatus::CrcError:
            case ExchangeStatus::Mismatch:
                ++(r.status == ExchangeStatus::CrcError ? result_.noise : result_.otherStations);
                if (tries_++ < retries_) {
                    Ask();
                    return;
                }
                break;
            case ExchangeStatus::PortLost:
            case ExchangeStatus::SendFailed:
            case ExchangeStatus::Cancelled:
                line_.engine().SetMarginMs(savedMargin_);
                result_.status = StatusOf(r);
                Finish();
                return;
        }
        tries_ = 0;
        ++station_;
        Ask();
    });
}

void ScanJob::ReadId() {
    Read(static_cast<std::uint8_t>(station_), reg::HardwareId, [this](const ExchangeResult& r) {
        const bool bytesCame =
            r.status == ExchangeStatus::CrcError || r.status == ExchangeStatus::Mismatch;
        if (bytesCame && tries_++ < retries_) {
            ReadId();
            return;
        }
        Module m{static_cast<std::uint8_t>(station_), std::nullopt};
        if (r.ok() && r.registers.size() == 1) {
            m.hardwareId = r.registers[0];
        }
        result_.found.push_back(m);
        emit found(station_, m.hardwareId ? *m.hardwareId : -1);
        tries_ = 0;
        ++station_;
        Ask();
    });
}

void ScanJob::Cancelled() {
    line_.engine().SetMarginMs(savedMargin_);
    result_.status = JobStatus::Cancelled;
}

}  // namespace kvt
