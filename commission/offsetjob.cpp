// SPDX-License-Identifier: GPL-3.0-or-later
#include "offsetjob.h"

#include <algorithm>

namespace kvt {

namespace {

// Drives the offset change as a chain of asynchronous exchanges, in which the callback of one
// answer starts the next step. Current offsets and rounds of readings lead to proposals and the
// question; then come the check that the module is alone, a write and read-back per channel, a
// pause, new rounds and the verdict. What the steps share is kept in result_, whose channel list
// is filled in Start and addressed by index from then on. Answered and End are the exits on
// failure, and a callback that gets false from Answered must return at once.
const Setting& OffsetSetting(int channel) {
    return *FindSetting("ch" + std::to_string(channel + 1) + ".offset");
}

}  // namespace

OffsetJob::OffsetJob(ModuleLine& line, std::uint8_t station, Options options, Question write,
                     QObject* parent)
    : Job(line, parent),
      station_(station),
      options_(std::move(options)),
      write_(std::move(write)) {}

void OffsetJob::Start() {
    running_ = true;
    cancelled_ = false;
    result_ = {};
    for (const int ch : options_.channels) {
        Channel c;
        c.channel = ch;
        result_.channels.push_back(c);
    }
    // The offsets, the rounds, the check, the writes and the rounds after; fewer when a channel
    // is left alone, and the bar then jumps at the end.
    const int channels = static_cast<int>(result_.channels.size());
    // At least one round runs even when 0 is asked for, so that there is a reading to average.
    const int rounds = std::max(options_.readings, 1);
    done_ = 0;
    // Two channels and ten rounds make 2 + 10 + 1 + 2 + 10 = 25 steps.
    total_ = channels + rounds + 1 + channels + rounds;
    emit progress(done_, total_);
    ReadOffset(0);
}

bool OffsetJob::Answered(const ExchangeResult& r, std::size_t count) {
    // Kept before it is judged, so that a failed job still shows the exchange it failed on.
    result_.last = r;
    if (r.ok() && r.registers.size() == count) {
        return true;
    }
    End(Outcome::Failed, r.ok() ? JobStatus::BadAnswer : StatusOf(r));
    return false;
}

void OffsetJob::ReadOffset(std::size_t index) {
    // An empty channel list also comes through here: the rounds run, and Propose then ends with
    // NothingToWrite.
    if (index == result_.channels.size()) {
        Rounds(&Channel::readings, [this] { Propose(); });
        return;
    }
    Read(station_, OffsetSetting(result_.channels[index].channel).reg,
         [this, index](const ExchangeResult& r) {
             if (!Answered(r, 1)) {
                 return;
             }
             // The register holds a signed number of tenths: 0xFFFB is -5, or -0.5 °C.
             result_.channels[index].proposal.currentTenths =
                 static_cast<std::int16_t>(r.registers[0]);
             Step();
             ReadOffset(index + 1);
         });
}

void OffsetJob::Rounds(std::vector<std::uint16_t> Channel::*into, std::function<void()> then) {
    Round(into, std::max(options_.readings, 1), std::move(then));
}

// One read fetches all nine channels at once and each asked channel picks its own word, so the
// channels of a round belong to the same moment. `left` includes the round being read: 3 means
// three reads with two pauses between them.
void OffsetJob::Round(std::vector<std::uint16_t> Channel::*into, int left,
                      std::function<void()> then) {
    Read(
        station_, reg::ChannelTemp,
        [this, into, left, then](const ExchangeResult& r) {
            if (!Answered(r, reg::ChannelCount)) {
                return;
            }
            for (Channel& c : result_.channels) {
                (c.*into).push_back(r.registers[static_cast<std::size_t>(c.channel)]);
            }
            Step();
            if (left <= 1) {
                then();
                return;
            }
            After(options_.intervalMs, [this, into, left, then] { Round(into, left - 1, then); });
        },
        reg::ChannelCount);
}

void OffsetJob::Propose() {
    for (Channel& c : result_.channels) {
        // Taken out first because the whole proposal is replaced below; ProposeOffset wants the
        // raw word and sets currentTenths again from it.
        const auto current = static_cast<std::uint16_t>(c.proposal.currentTenths);
        c.proposal =
            ProposeOffset(OffsetSetting(c.channel), options_.reference, c.readings, current);
    }
    result_.proposed = true;
    emit proposed();
    const bool any = std::any_of(result_.channels.begin(), result_.channels.end(),
                                 [](const Channel& c) { return c.proposal.ok(); });
    if (!any) {
        End(Outcome::NothingToWrite);
        return;
    }
    // The question may run an event loop, in which the job can be cancelled or even go.
    const QPointer<OffsetJob> self(this);
    // Without a question function the answer counts as no, and nothing is written.
    const bool yes = write_ && write_(result_.channels);
    // `self` must be tested first: the other two are members of a job that may be gone. A
    // cancelled job returns without End, which would overwrite the outcome set by Cancelled().
    if (!self || !running_ || cancelled_) {
        return;
    }
    if (!yes) {
        End(Outcome::NotConfirmed, JobStatus::NotConfirmed);
        return;
    }
    // The question may have taken a while; the line is looked at now.
    CheckAlone();
}

void OffsetJob::CheckAlone() {
    alone_ = std::make_unique<AloneCheckJob>(line_, station_);
    connect(alone_.get(), &Job::finished, this, [this] {
        // A check that finishes after this job was stopped must not lead on to the writes.
        if (!running_ || cancelled_) {
            return;
        }
        result_.alone = alone_->result();
        result_.last = result_.alone.last;
        // A check that could not be carried out is a failure with its own status; one that was
        // carried out and found company is NotAlone.
        if (result_.alone.status != JobStatus::Ok) {
            End(Outcome::Failed, result_.alone.status);
        } else if (!result_.alone.alone()) {
            End(Outcome::NotAlone);
        } else {
            Step();
            WriteNext(0);
        }
    });
    alone_->Start();
}

void OffsetJob::WriteNext(std::size_t index) {
    // Channels without a usable proposal are passed over in a loop, as they need no exchange and
    // count no step.
    while (index < result_.channels.size() && !result_.channels[index].proposal.ok()) {
        ++index;
    }
    if (index == result_.channels.size()) {
        After(options_.settleMs, [this] { Rounds(&Channel::check, [this] { Verify(); }); });
        return;
    }
    Channel& c = result_.channels[index];
    // The callbacks below keep this reference after the method has returned, so it must name the
    // table's entry and not a local copy.
    const Setting& s = OffsetSetting(c.channel);
    c.sent = true;
    // The module takes an offset only at station 0; what comes back to it is no proof, the
    // read-back from its own station is.
    Write(0, s.reg, static_cast<std::uint16_t>(c.proposal.newTenths),
          [this, index, &s](const ExchangeResult& echo) {
              // Only these two end the job here. Any other status goes on to the read-back, since
              // a good write may well bring no answer: a gateway passes none back from station 0.
              if (echo.status == ExchangeStatus::PortLost ||
                  echo.status == ExchangeStatus::SendFailed) {
                  End(Outcome::Failed, StatusOf(echo));
                  return;
              }
              Read(station_, s.reg, [this, index](const ExchangeResult& r) {
                  if (!Answered(r, 1)) {
                      return;
                  }
                  // Stored but not judged yet: a wrong value does not keep the remaining channels
                  // from being written, and written() finds it in Verify.
                  result_.channels[index].readBack = r.registers[0];
                  Step();
                  WriteNext(index + 1);
              });
          });
}

void OffsetJob::Verify() {
    bool all = true;
    for (Channel& c : result_.channels) {
        if (!c.sent) {
            continue;
        }
        // Worked out for each sent channel, even after an earlier one has failed, so that the
        // result shows all their means.
        c.checkMean = MeanDegrees(c.check);
        all = all && c.verified(options_.reference);
    }
    End(all ? Outcome::Verified : Outcome::NotVerified);
}

void OffsetJob::Step() {
    emit progress(++done_, total_);
}

void OffsetJob::End(Outcome outcome, JobStatus status) {
    // Skipped channels leave the count short of the total, so the bar is filled here; after a
    // failure it stays where the work stopped.
    if (outcome != Outcome::Failed && outcome != Outcome::Cancelled) {
        emit progress(total_, total_);
    }
    result_.outcome = outcome;
    result_.status = status;
    Finish();
}

void OffsetJob::Cancelled() {
    // The check talks over the same line as this job, so it has to stop too.
    if (alone_) {
        alone_->Cancel();
    }
    result_.outcome = Outcome::Cancelled;
    result_.status = JobStatus::Cancelled;
}

}  // namespace kvt
