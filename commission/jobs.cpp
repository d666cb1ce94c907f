// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs.h"

#include <algorithm>

#include "alonecheck.h"
#include "decode.h"
#include "modulecodes.h"
#include "registers.h"

namespace kvt {

// Runs the jobs that talk to a module over a ModuleLine: reading a profile, restoring one, finding
// a lone module and scanning stations. Each is a chain of asynchronous steps: a request goes out,
// its callback judges the answer, stores it in result_ and starts the next step, with an index or
// station number marking the place. The base class Job supplies the requests, the waits,
// cancelling and the finished() signal. A job sets result_.status before Finish, because listeners
// read the result on that signal. The restoring and finding jobs also run an AloneCheckJob of
// their own on the same line.
JobStatus StatusOf(const ExchangeResult& result) {
    switch (result.status) {
        case ExchangeStatus::Ok:
            return JobStatus::Ok;
        case ExchangeStatus::Exception:
            // An exception that only says no module is there counts as silence, the same as a
            // timeout; other exceptions are a module's own refusal.
            return NoModuleException(result.exceptionCode) ? JobStatus::NoAnswer
                                                           : JobStatus::Exception;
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
    // The switch has no default, so a compiler can warn when a new status is left out; a value
    // outside the enumeration ends here.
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
        case JobStatus::NotAlone:
            return "not-alone";
        case JobStatus::Collision:
            return "collision";
    }
    return "?";
}

// --- Job ----------------------------------------------------------------------------------

Job::Job(ModuleLine& line, QObject* parent) : QObject(parent), line_(line) {}

// Cancels the request under way, with cancelled_ set first so that Guard drops a result delivered
// meanwhile. It neither emits finished() nor calls Cancelled(), since the derived part is already
// destroyed.
Job::~Job() {
    if (running_) {
        cancelled_ = true;
        line_.engine().Cancel();
    }
}

// Does nothing once the job has ended, so a second call is harmless. The flag is set before the
// engine is cancelled, so the cancelled exchange cannot start another step, and Cancelled() sets
// the status before Finish announces it.
void Job::Cancel() {
    if (!running_) {
        return;
    }
    cancelled_ = true;
    if (wait_) {
        wait_->stop();
    }
    line_.engine().Cancel();
    Cancelled();
    Finish();
}

// Wraps a step's callback so that it runs only while the job exists, is running and is not
// cancelled. That is why the steps can use this without checking it.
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
               std::function<void(const ExchangeResult&)> then, std::uint16_t count) {
    line_.engine().ReadRegisters(station, reg, count, Guard(std::move(then)));
}

void Job::Write(std::uint8_t station, std::uint16_t reg, std::uint16_t value,
                std::function<void(const ExchangeResult&)> then) {
    line_.engine().WriteRegister(station, reg, value, Guard(std::move(then)));
}

// Holds one waiting step at a time: a second call before the timeout replaces the first. Stopping
// the timer in its handler makes each wait fire once.
void Job::After(int ms, std::function<void()> then) {
    if (wait_ == nullptr) {
        wait_ = line_.timers().create(this);
        connect(wait_, &Timer::timeout, this, [this] {
            wait_->stop();
            // The step is taken out before it runs, because it may call After again; clearing
            // waited_ afterwards would throw away the new step.
            const std::function<void()> next = std::move(waited_);
            waited_ = nullptr;
            if (next && running_ && !cancelled_) {
                next();
            }
        });
    }
    waited_ = std::move(then);
    wait_->setInterval(ms);
    wait_->start();
}

// running_ is cleared first, so a listener sees the job as ended. Callers do nothing more after
// this call.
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

// Step 0 reads the hardware ID and step n reads setting n - 1. With three settings, steps 0 to 3
// send requests and step 4 finds index_ above the size and ends the job.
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
        // One register was asked for, so a valid answer with another count is still a bad answer.
        if (!r.ok() || r.registers.size() != 1) {
            result_.status = r.ok() ? JobStatus::BadAnswer : StatusOf(r);
            // Stays null when it was the hardware ID that failed, as that is not a setting. The
            // profile keeps what was read before.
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
    // Replaces the profile's station before the plan is made, so comparing, writing and reading
    // back all use it. It is written only if the serial settings are restored too.
    if (options_.station) {
        profile_.set(*FindSetting("station"), *options_.station);
    }
    // Sorts one setting: absent from the profile, it is skipped; in range, it joins the plan;
    // otherwise it goes to unknown_, is never written and makes Done end with OutOfRange.
    auto take = [this](const Setting* s) {
        if (const std::optional<std::uint16_t> raw = profile_.value(*s)) {
            if (InRange(*s, *raw)) {
                plan_.push_back(s);
            } else {
                unknown_.push_back({s, *raw});
            }
        }
    };
    for (const Setting& s : ModuleSettings()) {
        if (!s.serial()) {
            take(&s);
        }
    }
    // The station last of the serial settings: it takes effect at its echo, so the others still
    // go to the station the job started with.
    if (options_.serial) {
        for (const char* name : {"baud", "stop", "parity", "station"}) {
            take(FindSetting(name));
        }
    }
}

RestoreJob::~RestoreJob() = default;

void RestoreJob::Start() {
    running_ = true;
    cancelled_ = false;
    index_ = 0;
    reads_ = 0;
    result_ = {};
    result_.station = station_;
    result_.unknown = unknown_;
    // writeAll writes the whole plan without looking. Otherwise each setting is read first and
    // only those that differ are written: a module that already matches gets no question, no write
    // and no restart.
    if (options_.writeAll) {
        Begin();
        return;
    }
    differing_.clear();
    ReadNext();
}

void RestoreJob::ReadNext() {
    // Counted as though every setting differed; the total shrinks once the module is read.
    emit progress(static_cast<int>(index_), static_cast<int>(2 * plan_.size()) + 1);
    if (index_ == plan_.size()) {
        // Kept so that progress goes on from the reads. With 10 settings of which 3 differ, the
        // total starts at 2 * 10 + 1 = 21 and becomes 10 + 3 + 1 = 14.
        reads_ = static_cast<int>(plan_.size());
        plan_ = differing_;
        index_ = 0;
        Begin();
        return;
    }
    // The reference is to the setting itself, not to the plan's slot, so it outlives the
    // replacement of plan_.
    const Setting& s = *plan_[index_];
    Read(station_, s.reg, [this, &s](const ExchangeResult& r) {
        if (!r.ok() || r.registers.size() != 1) {
            // Nothing has been written yet, so the whole plan is reported as unwritten.
            result_.unwritten = plan_;
            Stop(r.ok() ? JobStatus::BadAnswer : StatusOf(r), r);
            return;
        }
        (r.registers[0] == *profile_.value(s) ? result_.unchanged : differing_).push_back(&s);
        ++index_;
        ReadNext();
    });
}

// Asks for the confirmations that the final plan needs, then checks that the module is alone if
// offsets go out, since a broadcast write reaches every module on the line.
void RestoreJob::Begin() {
    result_.unwritten = plan_;
    const bool offsets = std::any_of(plan_.begin(), plan_.end(),
                                     [](const Setting* s) { return s->broadcastWrite(); });
    const bool serial =
        std::any_of(plan_.begin(), plan_.end(), [](const Setting* s) { return s->serial(); });
    // A question may run an event loop, in which the job can be cancelled or even go.
    const QPointer<RestoreJob> self(this);
    // A missing question counts as a no, and a no to the first skips the second. self is tested
    // before the second because the first may have destroyed the job that holds questions_.
    const bool confirmed =
        (!offsets || (questions_.broadcastOffsets && questions_.broadcastOffsets())) &&
        (!serial || (self && questions_.restart && questions_.restart()));
    if (!self || !running_ || cancelled_) {
        return;
    }
    if (!confirmed) {
        result_.status = JobStatus::NotConfirmed;
        Finish();
        return;
    }
    if (!offsets || !options_.aloneBeforeOffsets) {
        Next();
        return;
    }
    alone_ = std::make_unique<AloneCheckJob>(line_, station_);
    connect(alone_.get(), &Job::finished, this, [this] {
        // Cancelling this job cancels alone_, whose finished() then arrives here; the cancelled
        // restore must not go on.
        if (!running_ || cancelled_) {
            return;
        }
        const AloneCheckJob::Result& r = alone_->result();
        if (r.alone()) {
            Next();
            return;
        }
        // Another module answering station 0, or none at all where this one was: not alone.
        const bool line = r.status == JobStatus::PortLost || r.status == JobStatus::SendFailed;
        Stop(line ? r.status : JobStatus::NotAlone, r.last);
    });
    alone_->Start();
}

void RestoreJob::Stop(JobStatus status, const ExchangeResult& last) {
    result_.status = status;
    result_.last = last;
    Finish();
}

// The 1 in the total stands for the restart step, counted even when none was needed. Values left
// out as out of range turn the result into OutOfRange although the rest was written.
void RestoreJob::Done(const ExchangeResult& last) {
    const int total = reads_ + static_cast<int>(plan_.size()) + 1;
    emit progress(total, total);
    Stop(unknown_.empty() ? JobStatus::Ok : JobStatus::OutOfRange, last);
}

void RestoreJob::Next() {
    emit progress(reads_ + static_cast<int>(index_), reads_ + static_cast<int>(plan_.size()) + 1);
    // A restart follows only if a serial setting was written; other plans end with their last
    // read-back.
    if (index_ == plan_.size()) {
        const bool serial =
            std::any_of(plan_.begin(), plan_.end(), [](const Setting* s) { return s->serial(); });
        if (serial) {
            Restart();
        } else {
            Done(result_.last);
        }
        return;
    }
    const Setting& s = *plan_[index_];
    const std::uint16_t value = *profile_.value(s);
    // unwritten began as a copy of the plan and loses its front at each step, so its first entry
    // is the setting now being sent.
    result_.unwritten.erase(result_.unwritten.begin());
    // Set before sending: if the job stops between the write and the read-back, the module may
    // hold either value.
    result_.uncertain = &s;
    Write(s.broadcastWrite() ? 0 : station_, s.reg, value,
          [this, &s, value](const ExchangeResult& r) { Confirm(s, value, r); });
}

void RestoreJob::Confirm(const Setting& s, std::uint16_t value, const ExchangeResult& echo) {
    if (echo.status == ExchangeStatus::Exception && !NoModuleException(echo.exceptionCode)) {
        // Refused, so not in doubt: the module keeps what it had.
        result_.uncertain = nullptr;
        result_.refused = &s;
        Stop(JobStatus::Exception, echo);
        return;
    }
    if (s.broadcastWrite()) {
        // No answer through a gateway, colliding echoes of several modules: only the read-back
        // from the module's own station decides.
        if (!echo.reply.empty()) {
            result_.broadcastEchoes.push_back({&s, echo.reply});
        }
        if (echo.status == ExchangeStatus::PortLost || echo.status == ExchangeStatus::SendFailed) {
            Stop(StatusOf(echo), echo);
            return;
        }
    } else if (!echo.ok() || echo.registers != std::vector<std::uint16_t>{s.reg, value}) {
        // A normal write must echo the same register and value. The setting stays uncertain here,
        // because the write may still have taken effect.
        Stop(echo.ok() ? JobStatus::Mismatch : StatusOf(echo), echo);
        return;
    }
    // The module answers at its new station from its echo on. Going from 1 to 5, the read-back
    // below, the restart and the look must all address 5.
    if (s.kind == SettingKind::Station) {
        station_ = static_cast<std::uint8_t>(value);
        result_.station = station_;
    }
    // Only a matching read-back moves the setting to written and lets the next one start.
    Read(station_, s.reg, [this, &s, value](const ExchangeResult& r) {
        result_.last = r;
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
    Write(station_, reg::Restart, options_.restartValue, [this](const ExchangeResult& r) {
        // The module may restart before its echo is out; only the look afterwards decides. An
        // exception, though, is its word that it does not restart.
        if (r.status == ExchangeStatus::PortLost || r.status == ExchangeStatus::SendFailed) {
            Stop(StatusOf(r), r);
            return;
        }
        // Tested through StatusOf, so an exception meaning no module answered is not taken for a
        // refusal; the module may already be restarting.
        if (StatusOf(r) == JobStatus::Exception) {
            result_.restartRefused = true;
            Stop(JobStatus::Exception, r);
            return;
        }
        result_.restarted = true;
        // Starts the findMs period that Look measures.
        restartAt_ = line_.clock().now();
        const Setting& baud = *FindSetting("baud");
        const Setting& stop = *FindSetting("stop");
        const Setting& parity = *FindSetting("parity");
        auto written = [this](const Setting& s) {
            // Compares addresses, which works because the plan holds the same pointers that
            // FindSetting returns.
            return std::find(plan_.begin(), plan_.end(), &s) != plan_.end();
        };
        // A setting that was not written keeps the line's present value. If only the parity was
        // written, the rate and stop bits stay and the line is reconfigured with the new parity;
        // if only the station was, the line is left alone.
        const int rate = written(baud) ? ModuleBaudRate(*profile_.value(baud)) : line_.baud();
        if (rate != line_.baud() || written(stop) || written(parity)) {
            const int stopCode = written(stop) ? *profile_.value(stop) : line_.stopCode();
            const int parityCode = written(parity) ? *profile_.value(parity) : line_.parityCode();
            // The module is now at settings this port cannot take, so it cannot be looked for;
            // restarted stays true in the result.
            if (!line_.Reconfigure(rate, stopCode, parityCode)) {
                Stop(JobStatus::NotFound, r);
                return;
            }
        }
        Look();
    });
}

// Polls the station register until the module answers with its own address, which shows that it is
// back at the expected station and line settings.
void RestoreJob::Look() {
    Read(station_, reg::StationAddress, [this](const ExchangeResult& r) {
        if (r.ok() && r.registers == std::vector<std::uint16_t>{station_}) {
            Done(r);
            return;
        }
        if (r.status == ExchangeStatus::PortLost || r.status == ExchangeStatus::SendFailed) {
            Stop(StatusOf(r), r);
            return;
        }
        // Checked only after a failed read, so at least one look is taken. With findMs at 3000, a
        // failure at 2900 ms still gets another look and one at 3000 ms ends the job.
        if (ElapsedMs(restartAt_, line_.clock().now()) >= options_.findMs) {
            Stop(JobStatus::NotFound, r);
            return;
        }
        After(options_.lookEveryMs, [this] { Look(); });
    });
}

// The check for being alone is a separate job on the same line, so it has to be stopped as well;
// if it has already ended, its Cancel does nothing.
void RestoreJob::Cancelled() {
    if (alone_) {
        alone_->Cancel();
    }
    result_.status = JobStatus::Cancelled;
}

// --- FindModuleJob ------------------------------------------------------------------------

FindModuleJob::FindModuleJob(ModuleLine& line, std::vector<SerialSettings> candidates,
                             QObject* parent)
    : Job(line, parent), candidates_(std::move(candidates)) {}

FindModuleJob::~FindModuleJob() = default;

void FindModuleJob::Start() {
    running_ = true;
    cancelled_ = false;
    result_ = {};
    index_ = 0;
    alone_.reset();
    Try();
}

// Takes the candidates in order and ends with NotFound after the last, or at once for an empty
// list. The job does not put the line's earlier settings back.
void FindModuleJob::Try() {
    emit progress(static_cast<int>(index_), static_cast<int>(candidates_.size()));
    if (index_ == candidates_.size()) {
        result_.status = JobStatus::NotFound;
        Finish();
        return;
    }
    // Recorded before the attempt, so a result names the settings at which the search stopped.
    result_.at = candidates_[index_];
    if (!line_.Reconfigure(result_.at)) {
        ++index_;  // a rate this port does not run at
        Try();
        return;
    }
    tries_ = 0;
    Ask();
}

// Asks station 0, so the module's own station need not be known: its answer carries it. Silence
// moves on to the next candidate, while a garbled answer shows that something is there.
void FindModuleJob::Ask() {
    Read(0, reg::StationAddress, [this](const ExchangeResult& r) {
        result_.last = r;
        switch (r.status) {
            case ExchangeStatus::Ok:
                if (r.registers.size() == 1 && IsModuleStation(r.registers[0])) {
                    Check(static_cast<std::uint8_t>(r.registers[0]));
                    return;
                }
                break;
            case ExchangeStatus::Timeout:
                ++index_;
                Try();
                return;
            case ExchangeStatus::Exception:
                if (NoModuleException(r.exceptionCode)) {
                    ++index_;
                    Try();
                    return;
                }
                [[fallthrough]];
            case ExchangeStatus::CrcError:
            case ExchangeStatus::Mismatch:
                // Answers that ran together, or noise: asked once more.
                if (tries_++ < 1) {
                    // tries_ starts at 0 for each candidate, so a garbled answer is asked for
                    // twice in all.
                    Ask();
                    return;
                }
                break;
            case ExchangeStatus::PortLost:
            case ExchangeStatus::SendFailed:
            case ExchangeStatus::Cancelled:
                result_.status = StatusOf(r);
                Finish();
                return;
        }
        // Something answered, but not as one module with a valid station. The search stops here
        // instead of trying other settings.
        result_.status = JobStatus::NotAlone;
        Finish();
    });
}

// One clear answer to station 0 is not enough; the AloneCheckJob decides whether the search
// succeeded.
void FindModuleJob::Check(std::uint8_t station) {
    alone_ = std::make_unique<AloneCheckJob>(line_, station);
    connect(alone_.get(), &Job::finished, this, [this, station] {
        // Cancelled() cancels alone_, which emits finished() while this job is still ending; its
        // result must not replace the cancelled status.
        if (!running_ || cancelled_) {
            return;
        }
        const AloneCheckJob::Result& r = alone_->result();
        result_.last = r.last;
        const bool line = r.status == JobStatus::PortLost || r.status == JobStatus::SendFailed;
        // A lost port or failed send keeps its own status, as it says nothing about other modules;
        // other failures become NotAlone.
        result_.status = r.alone() ? JobStatus::Ok : line ? r.status : JobStatus::NotAlone;
        result_.station = station;
        emit progress(static_cast<int>(candidates_.size()), static_cast<int>(candidates_.size()));
        Finish();
    });
    alone_->Start();
}

void FindModuleJob::Cancelled() {
    if (alone_) {
        alone_->Cancel();
    }
    result_.status = JobStatus::Cancelled;
}

// --- ScanJob ------------------------------------------------------------------------------

ScanJob::ScanJob(ModuleLine& line, int first, int last, std::optional<int> marginMs, int retries,
                 QObject* parent)
    : Job(line, parent),
      first_(first),
      last_(last),
      margin_(marginMs.value_or(DefaultMarginMs(line))),
      retries_(retries) {}

void ScanJob::Start() {
    running_ = true;
    cancelled_ = false;
    result_ = {};
    // The margin belongs to the shared engine, so the old one is kept and put back by End or
    // Cancelled.
    savedMargin_ = line_.engine().MarginMs();
    line_.engine().SetMarginMs(margin_);
    station_ = first_;
    tries_ = 0;
    Ask();
}

// The common way out except for cancelling. The margin is restored before Finish, so a listener
// finds the engine as it was before the scan.
void ScanJob::End(JobStatus status) {
    if (status == JobStatus::Ok) {
        // Also when it stopped at the first module.
        emit progress(last_ - first_ + 1, last_ - first_ + 1);
    }
    line_.engine().SetMarginMs(savedMargin_);
    result_.status = status;
    Finish();
}

// Asks one station for its own address and sorts the answer into found, silent, noise or other. A
// first station above the last ends at once with nothing found.
void ScanJob::Ask() {
    emit progress(station_ - first_, last_ - first_ + 1);
    if (station_ > last_) {
        End(JobStatus::Ok);
        return;
    }
    Read(static_cast<std::uint8_t>(station_), reg::StationAddress, [this](const ExchangeResult& r) {
        const std::vector<std::uint16_t> itself{static_cast<std::uint16_t>(station_)};
        switch (r.status) {
            case ExchangeStatus::Ok:
                if (r.registers == itself) {
                    tries_ = 0;
                    ReadId();
                    return;
                }
                // From this station, but not its station register: a late answer to another
                // request.
                ++result_.otherStations;
                break;
            case ExchangeStatus::Exception:
                if (NoModuleException(r.exceptionCode)) {
                    ++result_.silent;
                    Next();
                    return;
                }
                // A refusal still proves that a module is there, so it goes on like a proper
                // answer. tries_ is reset to give the ID read its own retries.
                tries_ = 0;
                ReadId();
                return;
            case ExchangeStatus::Timeout:
                ++result_.silent;
                Next();
                return;
            case ExchangeStatus::CrcError:
                // Counts answers, not stations: with two retries, a station that is noisy each
                // time adds 3.
                ++result_.noise;
                break;
            case ExchangeStatus::Mismatch:
                ++result_.otherStations;
                break;
            case ExchangeStatus::PortLost:
            case ExchangeStatus::SendFailed:
            case ExchangeStatus::Cancelled:
                End(StatusOf(r));
                return;
        }
        // Bytes came that are not its answer: the station is asked again.
        if (tries_++ < retries_) {
            // tries_ counts the repeats, so a station is asked at most retries_ + 1 times. Silence
            // returns earlier and is not repeated, which keeps empty stations short.
            Ask();
            return;
        }
        Next();
    });
}

void ScanJob::Next() {
    tries_ = 0;
    ++station_;
    Ask();
}

void ScanJob::ReadId() {
    // The ID with the register after it: an answer of that length is never a station
    // register that came late, and a late one of an earlier ID read still carries the ID.
    Read(
        static_cast<std::uint8_t>(station_), reg::HardwareId,
        [this](const ExchangeResult& r) {
            const bool bytesCame =
                r.status == ExchangeStatus::CrcError || r.status == ExchangeStatus::Mismatch;
            // Only garbled answers are repeated; a timeout goes straight on without an ID.
            if (bytesCame && tries_++ < retries_) {
                ReadId();
                return;
            }
            // The module has already shown itself, so it is reported even when its ID could not be
            // read.
            Found(r.ok() && r.registers.size() == 2 ? std::optional(r.registers[0]) : std::nullopt);
        },
        2);
}

// Stores the module before emitting, so a slot can already find it in the result. The signal
// carries -1 for a missing ID, a value no 16-bit register can hold.
void ScanJob::Found(std::optional<std::uint16_t> id) {
    result_.found.push_back({static_cast<std::uint8_t>(station_), id});
    emit found(station_, id ? *id : -1);
    if (stopAtFirst_) {
        End(JobStatus::Ok);
        return;
    }
    Next();
}

// Cancelling does not pass through End, so the margin is put back here before Cancel calls Finish.
void ScanJob::Cancelled() {
    line_.engine().SetMarginMs(savedMargin_);
    result_.status = JobStatus::Cancelled;
}

}  // namespace kvt
