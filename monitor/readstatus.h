// SPDX-License-Identifier: GPL-3.0-or-later
// What became of one read of a cycle, as recordings, the command line and the windows name it:
// "ok", "timeout", "crc-error", "mismatch", "exception <code>", "port-lost", "send-failed". The
// keys are part of the recording format, so they are never translated.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine.h"

namespace kvt::monitor {

enum class ReadStatus { Ok, Timeout, CrcError, Mismatch, Exception, PortLost, SendFailed };

struct ReadOutcome {
    ReadStatus status = ReadStatus::Ok;
    std::uint8_t exceptionCode = 0;  // the module's code, for an Exception

    bool ok() const { return status == ReadStatus::Ok; }
    bool operator==(const ReadOutcome& other) const {
        return status == other.status &&
               (status != ReadStatus::Exception || exceptionCode == other.exceptionCode);
    }
    bool operator!=(const ReadOutcome& other) const { return !(*this == other); }
};

QString StatusKey(const ReadOutcome& outcome);
// The outcome a key names, exactly as StatusKey writes it; empty for any other text.
std::optional<ReadOutcome> OutcomeOfKey(const QString& key);

// The outcome of a read of `registers` registers: an answer without the registers asked for is
// not the answer. A request that never went out (cancelled) counts as not sent.
ReadOutcome OutcomeOf(const ExchangeResult& result, std::size_t registers);

}  // namespace kvt::monitor
