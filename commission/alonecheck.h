// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the module at a station is the only one that hears station 0 on the line, asked right
// before a write to station 0 (an offset), which every module that hears it takes.
//
// Every module hears station 0 at the line's settings and answers it with its own station and
// registers, so one read of the hardware ID (a random number per module) at station 0 reaches
// exactly the modules an offset write would reach. Alone, one CRC-valid answer comes, naming the
// module's station and its ID. With more, their answers run together on the wire and fail the
// CRC, or, when one comes so late that they do not overlap, the later one arrives after a
// complete answer: so the check waits out that read's whole time-out, the time within which the
// engine takes any answer, and then reads the ID once more from the module's own station. Any
// byte that came beside the answers (the engine's discarded input), any other station or ID, or
// an answer that fails, means that others are there. Modules at other line settings do not hear the
// write either. What no read can tell apart are two modules of the same station and the same ID,
// whose answers are the same bytes: one chance in 65536 for two modules. Through a Modbus TCP
// gateway, which passes no answer to station 0 back, nothing is sent and the check cannot tell.
#pragma once

#include "jobs.h"

namespace kvt {

class AloneCheckJob : public Job {
    Q_OBJECT
public:
    enum class Verdict {
        NotChecked,   // the job did not get that far (see the status)
        Alone,        // the one module that answers station 0 is this one
        Others,       // something else answers station 0 too (see `why`)
        CannotTell,   // through a gateway: station 0 gets no answer back
        NoBroadcast,  // the module answers its own station, but station 0 got no answer
    };
    enum class Sign {
        None,
        Collision,     // the answers to station 0 failed: several modules at once
        OtherStation,  // station 0 was answered by another station
        OtherId,       // an answer carried another ID than the module's
        StrayBytes,    // bytes came beside the answers
    };

    AloneCheckJob(ModuleLine& line, std::uint8_t station, QObject* parent = nullptr);
    void Start() override;

    struct Result {
        // Ok when the reads went as they should; the verdict then says what they showed. An
        // own-station read that failed ends the check with its status.
        JobStatus status = JobStatus::Cancelled;
        Verdict verdict = Verdict::NotChecked;
        Sign why = Sign::None;
        std::uint16_t hardwareId = 0;  // the module's, read from its own station
        ExchangeResult last;

        bool alone() const { return status == JobStatus::Ok && verdict == Verdict::Alone; }
    };
    const Result& result() const { return result_; }

private:
    void Broadcast();
    void Again();
    void End(JobStatus status, Verdict verdict, Sign why = Sign::None);
    void Cancelled() override;
    // The read of the ID at the module's own station gave one register.
    bool OwnAnswer(const ExchangeResult& r);

    std::uint8_t station_;
    std::int64_t discarded_ = 0;
    Result result_;
};

}  // namespace kvt
