// SPDX-License-Identifier: GPL-3.0-or-later
#include "readstatus.h"

namespace kvt::monitor {

namespace {

// Gives read outcomes a text form and brings engine results down to them. StatusKey and
// OutcomeOfKey work from one table, so a status added there can be both written and read back.
// OutcomeOf is the step before: it turns an exchange's result into the ReadOutcome those keys
// describe.
struct StatusName {
    ReadStatus status;
    const char* key;
};
constexpr StatusName kStatusKeys[] = {
    {ReadStatus::Ok, "ok"},
    {ReadStatus::Timeout, "timeout"},
    {ReadStatus::CrcError, "crc-error"},
    {ReadStatus::Mismatch, "mismatch"},
    {ReadStatus::Exception, "exception"},  // followed by " <code>"
    {ReadStatus::PortLost, "port-lost"},
    {ReadStatus::SendFailed, "send-failed"},
};

}  // namespace

QString StatusKey(const ReadOutcome& outcome) {
    for (const StatusName& name : kStatusKeys) {
        if (name.status == outcome.status) {
            const QString key = QString::fromLatin1(name.key);
            return outcome.status == ReadStatus::Exception
                       ? key + QLatin1Char(' ') + QString::number(outcome.exceptionCode)
                       : key;
        }
    }
    // A status outside the table has an empty key.
    return {};
}

// Reads the key, then writes the outcome back with StatusKey and compares. This refuses loose
// forms: "exception 02" parses as code 2 but would be written "exception 2", and "ok 5" would be
// written "ok".
std::optional<ReadOutcome> OutcomeOfKey(const QString& key) {
    const QString word = key.section(QLatin1Char(' '), 0, 0);
    for (const StatusName& name : kStatusKeys) {
        if (word == QLatin1String(name.key)) {
            ReadOutcome outcome{name.status, 0};
            if (name.status == ReadStatus::Exception) {
                bool ok = false;
                // Takes what follows the word and its space: "exception 2" gives 2. A bare
                // "exception" leaves nothing to parse and is refused, as is 256, which does not
                // fit the byte.
                const uint code = key.mid(word.size() + 1).toUInt(&ok);
                if (!ok || code > 0xFF) {
                    return std::nullopt;
                }
                outcome.exceptionCode = static_cast<std::uint8_t>(code);
            }
            // Only the form StatusKey writes.
            if (StatusKey(outcome) != key) {
                return std::nullopt;
            }
            return outcome;
        }
    }
    return std::nullopt;
}

ReadOutcome OutcomeOf(const ExchangeResult& result, std::size_t registers) {
    switch (result.status) {
        case ExchangeStatus::Ok:
            // An Ok exchange with another number of registers than asked for becomes a Mismatch,
            // so Ok implies that all `registers` values are there.
            return {result.registers.size() == registers ? ReadStatus::Ok : ReadStatus::Mismatch};
        case ExchangeStatus::Exception:
            return {ReadStatus::Exception, result.exceptionCode};
        case ExchangeStatus::Timeout:
            return {ReadStatus::Timeout};
        case ExchangeStatus::CrcError:
            return {ReadStatus::CrcError};
        case ExchangeStatus::Mismatch:
            return {ReadStatus::Mismatch};
        case ExchangeStatus::PortLost:
            return {ReadStatus::PortLost};
        case ExchangeStatus::SendFailed:
        // ReadStatus has no entry for a cancelled exchange in the table above; it ends as
        // SendFailed.
        case ExchangeStatus::Cancelled:
            break;
    }
    return {ReadStatus::SendFailed};
}

}  // namespace kvt::monitor
