// SPDX-License-Identifier: GPL-3.0-or-later
#include "clone.h"

#include <algorithm>

#include "decode.h"

namespace kvt {

namespace {

// The job's progress in steps: finding the module and its ID, the look at the next station, the
// restore, the check.
constexpr int kSteps = 1000;
// Each value is where one phase ends and the next begins, so they must rise and stay below kSteps.
// The restore moves the progress from 100 to 600, the check from 600 to 1000.
constexpr int kFound = 50;
constexpr int kFree = 100;
constexpr int kRestored = 600;

// The template's serial settings, the line's where it has none.
SerialSettings TargetOf(const Profile& templ, const SerialSettings& line) {
    // Empty when the template lacks the setting. Each one falls back by itself: a template with
    // only a baud rate keeps the line's stop bits and parity.
    const auto code = [&templ](const char* name) { return templ.value(*FindSetting(name)); };
    SerialSettings s = line;
    if (const auto baud = code("baud")) {
        s.baud = ModuleBaudRate(*baud);
    }
    s.stopCode = code("stop").value_or(s.stopCode);
    s.parityCode = code("parity").value_or(s.parityCode);
    return s;
}

}  // namespace

// Gives one to three entries. With the line at the factory settings and a template without serial
// settings, all three are equal and only one is tried.
std::vector<SerialSettings> FindOrder(const Profile& templ, const SerialSettings& line) {
    std::vector<SerialSettings> order{
        {ModuleBaudRate(kFactoryBaudCode), kFactoryStopCode, kFactoryParityCode}};
    for (const SerialSettings& s : {TargetOf(templ, line), line}) {
        if (std::find(order.begin(), order.end(), s) == order.end()) {
            order.push_back(s);
        }
    }
    return order;
}

// Stricter than status Ok, which speaks of the settings only: a module that holds the template but
// has a failed sensor does not pass.
bool CloneJob::Result::pass() const {
    return status == JobStatus::Ok && check && check->status == JobStatus::Ok &&
           check->check.pass();
}

// The station is the restore's once that ran, as the module may have moved; before that it is
// where the module was found, or 0 if it was not.
CloneRow CloneJob::Result::row(const QDateTime& at) const {
    CloneRow r;
    r.time = at;
    r.station = restore ? restore->station : foundAt.value_or(0);
    r.hardwareId = hardwareId;
    r.result = status;
    r.differences = differences;
    if (restore) {
        r.written = restore->written;
    }
    return r;
}

CloneJob::CloneJob(ModuleLine& line, const Profile& templ, int nextStation, Options options,
                   Questions questions, QObject* parent)
    : Job(line, parent),
      template_(templ),
      next_(nextStation),
      options_(options),
      questions_(std::move(questions)) {
    // Changed in the job's own copy, so that the restore writes the next station and the
    // comparison at the end expects it. The number must fit a byte, since CheckCollision addresses
    // it as one.
    template_.set(*FindSetting("station"), static_cast<std::uint16_t>(nextStation));
}

// Both signals are connected before Start(), so none sent from within it is lost. The phase must
// stay alive until it finishes, which is why the phases are members.
void CloneJob::Run(Job& phase, int from, int to, std::function<void()> then) {
    connect(&phase, &Job::progress, this, [this, from, to](int done, int total) {
        // A restore at 3 of 10 shows 100 + 500 * 3 / 10 = 250. A total of 0 shows the phase's
        // start instead of dividing by zero.
        emit progress(from + (to - from) * std::clamp(done, 0, total) / std::max(total, 1), kSteps);
    });
    connect(&phase, &Job::finished, this, [this, then = std::move(then)] {
        // A phase that finishes because the clone was cancelled must not start the next one.
        if (running_ && !cancelled_) {
            then();
        }
    });
    phase.Start();
}

// Clears what an earlier run left. With a station given, the search is skipped and the line keeps
// its settings.
void CloneJob::Start() {
    running_ = true;
    cancelled_ = false;
    result_ = {};
    restore_.reset();
    check_.reset();
    emit progress(0, kSteps);
    if (options_.station) {
        Found(*options_.station);
        return;
    }
    find_ = std::make_unique<FindModuleJob>(line_, FindOrder(template_, line_.settings()));
    Run(*find_, 0, kFound, [this] {
        const FindModuleJob::Result& r = find_->result();
        // Copied before the status is looked at, so that a failed search also leaves its last
        // exchange behind.
        result_.last = r.last;
        result_.foundWith = r.at;
        if (r.status != JobStatus::Ok) {
            End(r.status);
            return;
        }
        Found(r.station);
    });
}

// Both ways in meet here, by search or by a given station, so foundWith is set here for the
// second.
void CloneJob::Found(std::uint8_t station) {
    station_ = station;
    result_.foundAt = station;
    result_.foundWith = line_.settings();
    Read(station, reg::HardwareId, [this](const ExchangeResult& r) {
        result_.last = r;
        if (!r.ok() || r.registers.size() != 1) {
            // A good answer with any other number of registers than one is a bad answer, not an
            // ID.
            End(r.ok() ? JobStatus::BadAnswer : StatusOf(r));
            return;
        }
        result_.hardwareId = r.registers[0];
        // The question may run an event loop, in which the job can be cancelled or even go.
        const QPointer<CloneJob> self(this);
        // Without a question set, the answer counts as yes.
        const bool confirmed = !questions_.idFound || questions_.idFound(r.registers[0]);
        // self is tested first, because the other two are members of a job that may be gone.
        if (!self || !running_ || cancelled_) {
            return;
        }
        if (!confirmed) {
            End(JobStatus::NotConfirmed);
            return;
        }
        CheckCollision();
    });
}

// Asks at the serial settings the module is going to have, as a module already there would not
// hear the present ones. The line must then return to the found settings, where the module still
// listens.
void CloneJob::CheckCollision() {
    emit progress(kFound, kSteps);
    const SerialSettings found = line_.settings();
    const SerialSettings target = TargetOf(template_, found);
    if (target == found && station_ == next_) {
        Restore();  // the module itself is the one at the next station
        return;
    }
    if (!line_.Reconfigure(target)) {
        End(JobStatus::NotFound);
        return;
    }
    Read(static_cast<std::uint8_t>(next_), reg::StationAddress,
         [this, found](const ExchangeResult& r) {
             result_.last = r;
             // A lost port or a failed send tells nothing about the station, so it must not count
             // as free or as taken.
             if (r.status == ExchangeStatus::PortLost || r.status == ExchangeStatus::SendFailed) {
                 End(StatusOf(r));
                 return;
             }
             // Any bytes at all: something is there. A gateway's word that no module is there is
             // not.
             const bool taken =
                 r.status != ExchangeStatus::Timeout &&
                 !(r.status == ExchangeStatus::Exception && NoModuleException(r.exceptionCode));
             // Done before the verdict is used, so that the line is back at the module's settings
             // after a collision too.
             if (!line_.Reconfigure(found)) {
                 End(JobStatus::NotFound);
                 return;
             }
             if (taken) {
                 End(JobStatus::Collision);
                 return;
             }
             Restore();
         });
}

// Nothing has been written to the module before this point; from here on the result has a restore,
// and the report gets a row.
void CloneJob::Restore() {
    emit progress(kFree, kSteps);
    RestoreJob::Options o;
    o.serial = true;
    o.station = static_cast<std::uint16_t>(next_);
    o.writeAll = options_.writeAll;
    o.restartValue = options_.restartValue;
    o.findMs = options_.findMs;
    o.aloneBeforeOffsets = true;
    // That this module alone answers takes the place of the question about the offsets.
    restore_ = std::make_unique<RestoreJob>(
        line_, station_, template_, o,
        RestoreJob::Questions{[] { return true; }, questions_.restart});
    Run(*restore_, kFree, kRestored, [this] {
        const RestoreJob::Result& r = restore_->result();
        result_.restore = r;
        result_.last = r.last;
        if (r.done()) {
            Check(r.station);
            return;
        }
        // Reached only when the restore did not get through. Either pointer can be null; together
        // with the unwritten and unknown settings they make up those not confirmed.
        for (const Setting* s : {r.uncertain, r.refused}) {
            if (s) {
                result_.differences.push_back(s);
            }
        }
        result_.differences.insert(result_.differences.end(), r.unwritten.begin(),
                                   r.unwritten.end());
        for (const RestoreJob::Unknown& u : r.unknown) {
            result_.differences.push_back(u.setting);
        }
        // The module answers, but refuses a setting or does not keep it: its certificate says
        // why it fails.
        if (r.status == JobStatus::Exception || r.status == JobStatus::Mismatch) {
            Check(r.station);
            return;
        }
        End(r.status);
    });
}

// Runs after a complete restore and after one that the module refused in part. It uses the
// restore's result, so it may only follow Restore().
void CloneJob::Check(std::uint8_t station) {
    check_ = std::make_unique<SensorCheckJob>(line_, station, template_, template_.unusedChannels,
                                              options_.check);
    Run(*check_, kRestored, kSteps, [this] {
        const SensorCheckJob::Result& c = check_->result();
        result_.check = c;
        result_.last = c.last;
        // The restore's failure stays the clone's status, however the check went, and the
        // differences gathered there are not compared anew.
        if (!result_.restore->done()) {
            End(result_.restore->status);
            return;
        }
        if (c.status != JobStatus::Ok) {
            End(c.status);
            return;
        }
        // The list is still empty here, as only a failed restore fills it earlier, so no setting
        // is listed twice.
        for (const Difference& d : Compare(template_, c.module)) {
            result_.differences.push_back(d.setting);
        }
        End(result_.differences.empty() ? JobStatus::Ok : JobStatus::Mismatch);
    });
}

// The progress jumps to the end only if a check has left its result; a clone stopped earlier stays
// where it was.
void CloneJob::End(JobStatus status) {
    result_.status = status;
    if (result_.check) {
        emit progress(kSteps, kSteps);
    }
    Finish();
}

// Passes the cancel on to each phase created so far. Their finished signals then find the clone
// cancelled, and Run() starts nothing more.
void CloneJob::Cancelled() {
    for (Job* job : std::initializer_list<Job*>{find_.get(), restore_.get(), check_.get()}) {
        if (job) {
            job->Cancel();
        }
    }
    result_.status = JobStatus::Cancelled;
}

}  // namespace kvt
