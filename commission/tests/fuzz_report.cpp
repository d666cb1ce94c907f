// SPDX-License-Identifier: GPL-3.0-or-later
// The commissioning report's reader and its appending on any file: bytes that are no report are
// refused and stay as they were; a report takes a new row, and every module it listed as cloned
// it still lists after the row (an older report written anew with every column included).
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

#include "checkreport.h"
#include "fuzzinput.h"

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QTemporaryDir dir;
    const QString path = dir.filePath("report.csv");
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    {
        QFile f(path);
        FUZZ_REQUIRE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                     f.write(text) == text.size());
    }
    kvt::ReportFile report = kvt::ReportFile::Open(path);
    kvt::CloneRow row;
    row.time = QDateTime::fromSecsSinceEpoch(1798761600, Qt::UTC);
    row.station = 7;
    row.hardwareId = 65535;
    row.result = kvt::JobStatus::Ok;
    const QByteArray line = kvt::ReportLine(row, nullptr);
    if (report.problem() != kvt::ReportFile::Problem::None) {
        FUZZ_REQUIRE(report.problem() == kvt::ReportFile::Problem::NotAReport);
        FUZZ_REQUIRE(!report.Append(line));
        FUZZ_REQUIRE(ReadAll(path) == text);
        return 0;
    }
    // The modules the report lists, by the numbers that stand in it.
    std::map<std::uint16_t, std::optional<kvt::ReportFile::Entry>> listed;
    for (const QByteArray& cell : text.split(',')) {
        bool ok = false;
        const uint id = cell.trimmed().toUInt(&ok);
        if (ok && id < 65535) {
            listed[static_cast<std::uint16_t>(id)] =
                report.Commissioned(static_cast<std::uint16_t>(id));
        }
    }
    FUZZ_REQUIRE(report.Append(line));
    const kvt::ReportFile again = kvt::ReportFile::Open(path);
    FUZZ_REQUIRE(again.problem() == kvt::ReportFile::Problem::None);
    FUZZ_REQUIRE(ReadAll(path).startsWith(kvt::ReportHeader()));
    FUZZ_REQUIRE(ReadAll(path).endsWith(line));
    const std::optional<kvt::ReportFile::Entry> added = again.Commissioned(65535);
    FUZZ_REQUIRE(added && added->station == 7);
    for (const auto& [id, before] : listed) {
        const std::optional<kvt::ReportFile::Entry> after = again.Commissioned(id);
        FUZZ_REQUIRE(before.has_value() == after.has_value());
        FUZZ_REQUIRE(!before || (before->station == after->station && before->time == after->time));
    }
    return 0;
}
