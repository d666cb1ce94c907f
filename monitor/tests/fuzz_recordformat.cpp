// SPDX-License-Identifier: GPL-3.0-or-later
// The reader of recordings fed any bytes: it must not fail, every row it returns must be one a
// recorder could have written (a valid time, values a register holds, a station in range for a
// recording of stations), and what it returns must read back the same once written again.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "fuzzinput.h"
#include "recordformat.h"
#include "registers.h"

using namespace kvt;
using namespace kvt::monitor;

namespace {

QString RowOf(const RecordedRow& row, RecordingFormat format) {
    switch (row.kind) {
        case RowKind::Note:
            return NoteRow(row.reading.time, row.note);
        case RowKind::PortBack:
            return PortBackRow(row.reading.time);
        case RowKind::Reading:
            break;
    }
    return ReadingRow(row.reading, format);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const RecordingContents contents = ReadRecording(bytes);
    FUZZ_REQUIRE(contents.skippedRows >= 0);
    FUZZ_REQUIRE(contents.rows.size() <= size);
    FUZZ_REQUIRE(contents.rows.empty() || contents.format != RecordingFormat::Unknown);
    QByteArray again = "\xEF\xBB\xBF" + RecordingHeader(contents.format).toUtf8() + "\r\n";
    for (const RecordedRow& row : contents.rows) {
        FUZZ_REQUIRE(row.reading.time.isValid());
        if (row.kind == RowKind::Reading) {
            FUZZ_REQUIRE(contents.format == RecordingFormat::OneStation
                             ? row.reading.station == 0
                             : row.reading.station >= kStationMin &&
                                   row.reading.station <= kStationMax);
            FUZZ_REQUIRE(row.reading.answered == row.reading.channels.ok());
            FUZZ_REQUIRE(!RecordedStatus(row.reading).isEmpty());
        } else {
            FUZZ_REQUIRE(contents.format == RecordingFormat::Stations);
            FUZZ_REQUIRE(row.kind != RowKind::Note || !row.note.isEmpty());
        }
        again += RowOf(row, contents.format).toUtf8() + "\r\n";
    }
    if (contents.rows.empty()) {
        return 0;
    }
    const RecordingContents back = ReadRecording(again);
    FUZZ_REQUIRE(back.headerFound && back.skippedRows == 0 && back.format == contents.format);
    FUZZ_REQUIRE(back.rows.size() == contents.rows.size());
    for (std::size_t i = 0; i < back.rows.size(); ++i) {
        FUZZ_REQUIRE(RowOf(back.rows[i], back.format) == RowOf(contents.rows[i], contents.format));
    }
    return 0;
}
