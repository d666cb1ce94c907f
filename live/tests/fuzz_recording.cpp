// SPDX-License-Identifier: GPL-3.0-or-later
// The reader of recorded CSV files fed any bytes: it must not fail, every cycle it returns must
// be one the recorder could have written (finite readings in range, a valid time, a status),
// and what it returns must read back the same once written again.
#include <QByteArray>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fuzzinput.h"
#include "recording.h"

using namespace kvt::live;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const RecordingContents contents = ReadRecording(bytes);
    FUZZ_REQUIRE(contents.skippedRows >= 0);
    FUZZ_REQUIRE(contents.cycles.size() <= size);
    QByteArray again = "\xEF\xBB\xBF" + CsvHeader().toUtf8() + "\r\n";
    for (const Cycle& cycle : contents.cycles) {
        FUZZ_REQUIRE(cycle.time.isValid());
        FUZZ_REQUIRE(!RecordedStatus(cycle).isEmpty());
        for (const Cell& cell : cycle.cells) {
            FUZZ_REQUIRE(cell.state != CellState::Value ||
                         (std::isfinite(cell.celsius) && std::fabs(cell.celsius) <= 10000));
        }
        again += CsvRow(cycle).toUtf8() + "\r\n";
    }
    // Written again and read back: the same rows. (Readings keep one decimal when written, so
    // the comparison is of the written rows, not of the values first read.)
    const RecordingContents back = ReadRecording(again);
    FUZZ_REQUIRE(back.headerFound && back.skippedRows == 0);
    FUZZ_REQUIRE(back.cycles.size() == contents.cycles.size());
    for (std::size_t i = 0; i < back.cycles.size(); ++i) {
        FUZZ_REQUIRE(CsvRow(back.cycles[i]) == CsvRow(contents.cycles[i]));
    }
    return 0;
}
