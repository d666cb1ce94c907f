// SPDX-License-Identifier: GPL-3.0-or-later
// The offset wizard as a job: channels whose sensors sit in a bath beside a reference
// thermometer get the offset that brings their reading to the reference.
//
// The module's readings and the channels' current offsets are read from its own station, a few
// rounds apart, and a new offset is proposed per channel (offsetwizard.h); a channel whose
// offset cannot be worked out is left alone. The question shows what would be written. The
// module takes an offset only at station 0, so every module that hears the line takes it: right
// before the writes AloneCheckJob makes sure that this one is alone, and nothing is written
// otherwise. Each offset counts as written when the module, read at its own station, holds it;
// then new rounds of readings show whether each channel now reads within ±0.1 °C of the
// reference.
#pragma once

#include <functional>
#include <memory>

#include "alonecheck.h"
#include "jobs.h"
#include "offsetwizard.h"

namespace kvt {

class OffsetJob : public Job {
    Q_OBJECT
public:
    struct Options {
        double reference = 0;       // °C, as the reference thermometer reads
        std::vector<int> channels;  // 0..8
        int readings = 10;          // rounds averaged, before and after
        int intervalMs = 200;       // between two rounds: the module converts anew
        int settleMs = 1000;        // after the writes, before the first new round
    };

    struct Channel {
        int channel = 0;
        std::vector<std::uint16_t> readings;  // before, raw
        OffsetProposal proposal;
        bool sent = false;
        std::optional<std::uint16_t> readBack;  // the offset register after the write
        std::vector<std::uint16_t> check;       // the new readings, raw
        std::optional<double> checkMean;        // °C; none when a new reading was a fault

        bool written() const {
            return readBack && static_cast<std::int16_t>(*readBack) == proposal.newTenths;
        }
        bool verified(double reference) const {
            return written() && checkMean && DegreesWithinTenth(reference, *checkMean);
        }
    };

    enum class Outcome {
        Verified,        // every offset that could be worked out is written and reads true
        NotVerified,     // written, but a read-back or a new reading is off (see the channels)
        NothingToWrite,  // no channel's offset could be worked out (see their proposals)
        NotConfirmed,    // the question was answered no: nothing written
        NotAlone,        // see alone: nothing written
        Failed,          // an exchange failed: see status
        Cancelled,
    };

    struct Result {
        Outcome outcome = Outcome::Cancelled;
        JobStatus status = JobStatus::Cancelled;
        bool proposed = false;          // the channels' proposals are in
        std::vector<Channel> channels;  // in the order asked
        AloneCheckJob::Result alone;
        ExchangeResult last;
    };

    // write: asked once the proposals are in (result().channels), before anything is sent;
    // true: write the channels whose proposal is Ok.
    using Question = std::function<bool(const std::vector<Channel>&)>;

    OffsetJob(ModuleLine& line, std::uint8_t station, Options options, Question write,
              QObject* parent = nullptr);
    void Start() override;
    const Result& result() const { return result_; }
    const Options& options() const { return options_; }

signals:
    // The proposals are in result().channels; the question follows.
    void proposed();

private:
    void ReadOffset(std::size_t index);
    // Rounds of the nine channels into `into` of each channel, then `then`.
    void Rounds(std::vector<std::uint16_t> Channel::*into, std::function<void()> then);
    void Round(std::vector<std::uint16_t> Channel::*into, int left, std::function<void()> then);
    void Propose();
    void CheckAlone();
    void WriteNext(std::size_t index);
    void Verify();
    // Stops on an exchange that did not give `count` registers; true when it did.
    bool Answered(const ExchangeResult& r, std::size_t count);
    void End(Outcome outcome, JobStatus status = JobStatus::Ok);
    void Cancelled() override;
    // One more exchange or round done.
    void Step();

    std::uint8_t station_;
    Options options_;
    Question write_;
    std::unique_ptr<AloneCheckJob> alone_;
    int done_ = 0;
    int total_ = 0;
    Result result_;
};

}  // namespace kvt
