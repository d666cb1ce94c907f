// SPDX-License-Identifier: GPL-3.0-or-later
#include "alonecheck.h"

#include "replycheck.h"

namespace kvt {

// Three reads run as a chain of callbacks: the module's own station, station 0, then the own
// station again. Each callback either starts the next step or calls End, which fills in the
// verdict. The first read leaves the two references for the later ones, the hardware ID and the
// engine's count of discarded bytes.
AloneCheckJob::AloneCheckJob(ModuleLine& line, std::uint8_t station, QObject* parent)
    : Job(line, parent), station_(station) {}

void AloneCheckJob::Start() {
    running_ = true;
    cancelled_ = false;
    result_ = {};
    if (line_.gateway()) {
        End(JobStatus::Ok, Verdict::CannotTell);
        return;
    }
    emit progress(0, 3);
    Read(station_, reg::HardwareId, [this](const ExchangeResult& r) {
        if (!OwnAnswer(r)) {
            return;
        }
        result_.hardwareId = r.registers[0];
        // From here on every byte that is no answer counts.
        discarded_ = line_.engine().Stats().discardedBytes;
        Broadcast();
    });
}

// On false the job has already ended here, so a caller must just return. On true there is exactly
// one register, which makes registers[0] valid.
bool AloneCheckJob::OwnAnswer(const ExchangeResult& r) {
    result_.last = r;
    if (r.ok() && r.registers.size() == 1) {
        return true;
    }
    End(r.ok() ? JobStatus::BadAnswer : StatusOf(r), Verdict::NotChecked);
    return false;
}

void AloneCheckJob::Broadcast() {
    emit progress(1, 3);
    Read(0, reg::HardwareId, [this](const ExchangeResult& r) {
        result_.last = r;
        switch (r.status) {
            case ExchangeStatus::Ok:
                if (r.reply.empty() || r.reply[0] != station_) {
                    End(JobStatus::Ok, Verdict::Others, Sign::OtherStation);
                } else if (r.registers != std::vector<std::uint16_t>{result_.hardwareId}) {
                    // The whole list is compared, so an answer with no register or with two counts
                    // as another ID as well.
                    End(JobStatus::Ok, Verdict::Others, Sign::OtherId);
                } else {
                    // Any late answer to station 0 is in by the end of that read's time-out.
                    After(
                        line_.engine().TimeoutMs(r.request.size(), ExpectedReplyLength(r.request)),
                        [this] { Again(); });
                }
                return;
            // The own station answered just before, so silence here is a finding about station 0
            // and the status stays Ok.
            case ExchangeStatus::Timeout:
                End(JobStatus::Ok, Verdict::NoBroadcast);
                return;
            case ExchangeStatus::Exception:
            case ExchangeStatus::CrcError:
            case ExchangeStatus::Mismatch:
                End(JobStatus::Ok, Verdict::Others, Sign::Collision);
                return;
            case ExchangeStatus::PortLost:
            case ExchangeStatus::SendFailed:
            case ExchangeStatus::Cancelled:
                End(StatusOf(r), Verdict::NotChecked);
                return;
        }
    });
}

void AloneCheckJob::Again() {
    emit progress(2, 3);
    Read(station_, reg::HardwareId, [this](const ExchangeResult& r) {
        // Tested ahead of OwnAnswer, which would end the check as NotChecked and lose the sign of
        // a second module.
        if (r.status == ExchangeStatus::CrcError || r.status == ExchangeStatus::Mismatch) {
            // A late answer to station 0 ran into this one.
            result_.last = r;
            End(JobStatus::Ok, Verdict::Others, Sign::Collision);
            return;
        }
        if (!OwnAnswer(r)) {
            return;
        }
        if (r.registers[0] != result_.hardwareId) {
            End(JobStatus::Ok, Verdict::Others, Sign::OtherId);
        } else if (line_.engine().Stats().discardedBytes != discarded_) {
            // Both IDs matched, yet a count that went from 12 to 15 since the first read still
            // rules out Alone.
            End(JobStatus::Ok, Verdict::Others, Sign::StrayBytes);
        } else {
            End(JobStatus::Ok, Verdict::Alone);
        }
    });
}

void AloneCheckJob::End(JobStatus status, Verdict verdict, Sign why) {
    emit progress(3, 3);
    result_.status = status;
    result_.verdict = verdict;
    result_.why = why;
    Finish();
}

// The verdict stays at the NotChecked that Start set, so alone() is false.
void AloneCheckJob::Cancelled() {
    result_.status = JobStatus::Cancelled;
}

}  // namespace kvt
