// SPDX-License-Identifier: GPL-3.0-or-later
#include "checkreport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <functional>

#include "decode.h"
#include "protocoltext.h"
#include "values.h"

namespace kvt {

namespace {

// The first columns of every report, an older one's only columns.
constexpr char kCloneColumns[] = "time,station,id,result,differences";

// Joins the names with blanks, not commas, so that a whole list stays within one CSV cell. The
// order is the vector's, and an empty vector gives an empty cell.
QByteArray Names(const std::vector<const Setting*>& settings) {
    QByteArrayList names;
    for (const Setting* s : settings) {
        names << QByteArray::fromStdString(s->name);
    }
    return names.join(' ');
}

// The columns after the clone's, each with its text for a checked module.
struct Column {
    // The column's cell in the header line.
    QByteArray name;
    // Needs a check result. ReportLine does not call it for an unchecked module but leaves the
    // cell empty itself.
    std::function<QByteArray(const SensorCheckJob::Result&)> value;
};

// Shared by the report's cells and the certificate's fields, so both show a setting alike. A
// setting the module's profile has no value for gives an empty text, not a zero.
QByteArray SettingText(const SensorCheckJob::Result& r, const Setting& s) {
    const std::optional<std::uint16_t> raw = r.module.value(s);
    return raw ? QByteArray::fromStdString(SettingValueText(s, *raw)) : QByteArray();
}

// "23.5 23.6 fault": the fault mark as the command line prints it.
QByteArray ReadingsText(const std::vector<std::uint16_t>& words) {
    QByteArrayList texts;
    for (const std::uint16_t word : words) {
        // The fault test comes first, so a fault word is not printed as a temperature. The cast
        // reads the register as two's complement: 0xFFF6 becomes -10, not 65526.
        texts << (TemperatureOf(word).fault ? QByteArray("fault")
                                            : QByteArray::fromStdString(TemperatureText(
                                                  static_cast<std::int16_t>(word))));
    }
    return texts.join(' ');
}

// Goes through the channels in order and then the cold junction, adding one token per fault, so a
// channel with two faults appears twice. Without faults the cell is empty.
QByteArray Failures(const SensorCheckJob::Result& r) {
    QByteArrayList tokens;
    const auto add = [&tokens](const QByteArray& where, const ChannelCheck& c) {
        for (const SensorFault f : c.faults) {
            tokens << where + ":" + FaultKey(f);
        }
    };
    for (std::size_t ch = 0; ch < r.check.channels.size(); ++ch) {
        // Channels count from 0 here and from 1 in the report: index 2 is written as "ch3".
        add("ch" + QByteArray::number(static_cast<int>(ch) + 1), r.check.channels[ch]);
    }
    add("cj", r.check.coldJunction);
    return tokens.join(' ');
}

// The one list that both ReportHeader and ReportLine walk, which keeps names and cells in step. It
// is built at the first call and kept until the program ends. A column added here changes the
// header, and with it what ReportFile::Take accepts.
const std::vector<Column>& Columns() {
    static const std::vector<Column> columns = [] {
        using R = SensorCheckJob::Result;
        std::vector<Column> c = {
            {"check", [](const R& r) { return QByteArray(r.check.pass() ? "pass" : "fail"); }},
            {"failures", Failures},
        };
        // The lambda below keeps a reference to the setting, not a copy, so the settings must live
        // as long as this static list.
        for (const Setting& s : ModuleSettings()) {
            // The station is left out because it is already the second of the clone's columns.
            if (s.kind != SettingKind::Station) {
                c.push_back({QByteArray::fromStdString(s.name),
                             [&s](const R& r) { return SettingText(r, s); }});
            }
            // After a channel's last setting, its readings and verdict.
            if (s.channel >= 0 && s.kind == SettingKind::ErrorOutput) {
                // Copied into the lambdas by value, since they run long after this loop has ended.
                // For s.channel 0 the new columns are ch1.readings and ch1.check.
                const auto ch = static_cast<std::size_t>(s.channel);
                const QByteArray prefix = "ch" + QByteArray::number(s.channel + 1) + ".";
                c.push_back({prefix + "readings",
                             [ch](const R& r) { return ReadingsText(r.readings.channels[ch]); }});
                c.push_back({prefix + "check", [ch](const R& r) {
                                 return QByteArray(VerdictKey(r.check.channels[ch].verdict));
                             }});
            }
        }
        // The cold junction belongs to no channel, so its two columns follow after all the
        // settings.
        c.push_back(
            {"cj.readings", [](const R& r) { return ReadingsText(r.readings.coldJunction); }});
        c.push_back({"cj.check", [](const R& r) {
                         return QByteArray(VerdictKey(r.check.coldJunction.verdict));
                     }});
        return c;
    }();
    return columns;
}

// Fail leaves the switch for the last return, which also catches a value outside the enum: what is
// not known to be a pass or skipped is marked as failed.
CertificateMark MarkOf(Verdict v) {
    switch (v) {
        case Verdict::Pass:
            return CertificateMark::Pass;
        case Verdict::Fail:
            break;
        case Verdict::Skipped:
            return CertificateMark::Unused;
    }
    return CertificateMark::Fail;
}

// Fills only what comes from the readings and the verdict. For a channel, CertificateOf adds the
// input type, offset and error output afterwards; the cold junction's row stays without them.
CertificateRow RowOf(const ChannelCheck& c, const std::vector<std::uint16_t>& readings,
                     int maxSpreadTenths) {
    CertificateRow row;
    QStringList texts;
    for (const std::uint16_t word : readings) {
        texts << ProtocolText(TemperatureText(static_cast<std::int16_t>(word)));
    }
    row.readings = texts.join(' ');
    row.mark = MarkOf(c.verdict);
    QStringList reasons;
    for (const SensorFault f : c.faults) {
        reasons << FaultText(f, c, maxSpreadTenths);
    }
    // Several faults share one text, parted by semicolons; with no fault the reason is empty.
    row.reason = reasons.join(QStringLiteral("; "));
    return row;
}

}  // namespace

// Also the mark by which ReportFile knows its own files: Take compares a file's first line with
// this whole text. Renaming, adding or moving a column makes files with the previous full header
// count as no report.
QByteArray ReportHeader() {
    QByteArray header = QByteArray(kCloneColumns) + ",written";
    for (const Column& c : Columns()) {
        header += "," + c.name;
    }
    return header + "\n";
}

// The cells must come in the order of ReportHeader. They are joined without quotes, so no cell's
// text may hold a comma or a line break. An unchecked module still gets a comma for each check
// column, so all rows have the same number of cells.
QByteArray ReportLine(const CloneRow& row, const SensorCheckJob::Result* check) {
    // The time is turned into UTC whatever zone it came in. An unknown hardware ID leaves its cell
    // empty, and TakeRow later passes over such a row.
    QByteArray line =
        row.time.toUTC().toString(Qt::ISODate).toLatin1() + "," + QByteArray::number(row.station) +
        "," + (row.hardwareId ? QByteArray::number(*row.hardwareId) : QByteArray()) + "," +
        StatusKey(row.result) + "," + Names(row.differences) + "," + Names(row.written);
    for (const Column& c : Columns()) {
        line += "," + (check ? c.value(*check) : QByteArray());
    }
    return line + "\n";
}

// --- ReportFile ---------------------------------------------------------------------------

ReportFile ReportFile::Open(const QString& path) {
    ReportFile report;
    // Set before the first return, so that path() also names a file that could not be used.
    report.path_ = path;
    const QFileInfo info(path);
    // Tested before opening, because opening a FIFO to read can wait without end for a writer.
    if (info.exists() && !info.isFile()) {
        report.problem_ = Problem::NotAFile;
        return report;
    }
    // No problem and no rows: a new report. Nothing is created on disk until Append writes the
    // first row.
    if (!info.exists()) {
        return report;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        report.problem_ = Problem::CannotOpen;
        report.detail_ = file.errorString();
        return report;
    }
    if (!report.Take(file.readAll())) {
        report.problem_ = Problem::NotAReport;
    }
    return report;
}

// Starts from an empty state and accepts three kinds of text: a blank one, one with today's full
// header, and one with the five older columns. Only the full header sets checkColumn_; the other
// two leave it at -1, which Append relies on.
bool ReportFile::Take(const QByteArray& text) {
    commissioned_.clear();
    checkColumn_ = -1;
    // Splitting gives at least one piece even for an empty text, so front() is valid. Trimming
    // takes off the carriage return of a file saved with Windows line ends.
    QList<QByteArray> lines = text.split('\n');
    const QByteArray header = lines.front().trimmed();
    // Blank lines alone count as an empty file. A blank first line with text after it goes on and
    // is refused, since it matches neither header.
    if (header.isEmpty() && text.trimmed().isEmpty()) {
        return true;
    }
    if (header == ReportHeader().trimmed()) {
        // Whole cells are compared, so "ch1.check" is not taken for "check". With the six columns
        // before it, the index is 6.
        checkColumn_ = static_cast<int>(header.split(',').indexOf("check"));
    } else if (header != kCloneColumns) {
        return false;
    }
    lines.removeFirst();
    for (const QByteArray& line : lines) {
        TakeRow(line.trimmed());
    }
    return true;
}

// Keeps only rows of successful clones with an ID that fits 16 bits. Other rows, blank ones among
// them, are passed over without an error and stay in the file.
void ReportFile::TakeRow(const QByteArray& row) {
    const QList<QByteArray> cells = row.split(',');
    bool ok = false;
    // With fewer than four cells ok stays false, so the test below returns before it reads
    // cells[3].
    const uint id = cells.size() > 3 ? cells[2].toUInt(&ok) : 0;
    if (!ok || id > 0xFFFF || cells[3] != StatusKey(JobStatus::Ok)) {
        return;
    }
    // The check is empty for an older report and for a row cut short before that column. A station
    // that is no number becomes 0.
    Entry e{QString::fromLatin1(cells[0]), cells[1].toInt(), cells[3],
            checkColumn_ >= 0 && checkColumn_ < cells.size() ? cells[checkColumn_] : QByteArray()};
    commissioned_.emplace_back(static_cast<std::uint16_t>(id), e);
}

// Searches from the end, so a module cloned twice gives its later row. Failed clones are not in
// the list, so a failed attempt does not hide an earlier success.
std::optional<ReportFile::Entry> ReportFile::Commissioned(std::uint16_t id) const {
    for (auto it = commissioned_.rbegin(); it != commissioned_.rend(); ++it) {
        if (it->first == id) {
            return it->second;
        }
    }
    return std::nullopt;
}

// Expects a whole line with its line break, as ReportLine makes it. The file is read afresh, then
// either rewritten or added to, and at the end read once more, so that Commissioned() knows the
// new row. On an early failure the rows read before are kept.
bool ReportFile::Append(const QByteArray& line) {
    // As the file is now: another program may have written to it since it was read.
    ReportFile now = Open(path_);
    if (now.problem_ != Problem::None) {
        problem_ = now.problem_;
        detail_ = now.detail_;
        return false;
    }
    QFile file(path_);
    // A missing, blank or older file all have checkColumn_ -1; the size tells the missing and the
    // empty one apart. A file of blank lines is rewritten too, and comes out as the header and the
    // new row.
    const bool older = now.checkColumn_ < 0 && file.size() > 0;
    QByteArray text;
    if (older) {
        // Written anew: the older rows get the new columns, empty.
        const int columns = static_cast<int>(ReportHeader().count(',')) + 1;
        if (!file.open(QIODevice::ReadOnly)) {
            problem_ = Problem::CannotOpen;
            detail_ = file.errorString();
            return false;
        }
        QList<QByteArray> rows = file.readAll().split('\n');
        file.close();
        // The old header goes, as the full one takes its place.
        rows.removeFirst();
        text = ReportHeader();
        for (const QByteArray& row : rows) {
            const QByteArray cells = row.trimmed();
            if (!cells.isEmpty()) {
                // A row of n cells has n - 1 commas. If the header had 30 columns, a five-cell row
                // with 4 commas would get 30 - 1 - 4 = 25 more. max() keeps the count from going
                // below zero for a row with too many cells.
                text += cells + QByteArray(std::max(0, columns - 1 - int(cells.count(','))), ',') +
                        "\n";
            }
        }
        text += line;
        // The text goes to a temporary file that replaces the report only at commit(), so a
        // failure on the way leaves the older report as it was.
        QSaveFile save(path_);
        if (!save.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
            save.write(text) != text.size() || !save.commit()) {
            problem_ = Problem::CannotWrite;
            detail_ = save.errorString();
            return false;
        }
    } else {
        // A file that does not exist also has size 0, so a new report gets its header here.
        text = file.size() == 0 ? ReportHeader() : QByteArray();
        // A file last saved by another program may end without a line break.
        if (file.size() > 0 && file.open(QIODevice::ReadOnly) && file.seek(file.size() - 1) &&
            file.read(1) != "\n") {
            text += "\n";
        }
        // The file may still be open from the look at its last byte, and opening it again for
        // appending would then fail.
        file.close();
        text += line;
        // Unbuffered, so that a short write (a full disk) shows in write()'s count.
        if (!file.open(QIODevice::Append | QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            problem_ = Problem::CannotOpen;
            detail_ = file.errorString();
            return false;
        }
        if (file.write(text) != text.size()) {
            problem_ = Problem::CannotWrite;
            detail_ = file.errorString();
            return false;
        }
    }
    *this = Open(path_);
    // The result is that of reading the file again, so it can be false although the row has been
    // written.
    return problem_ == Problem::None;
}

// Only looks for a free name and creates nothing: two calls without a file written in between give
// the same path.
QString CertificatePath(const QString& folder, int station, std::uint16_t id, const QDate& date) {
    const QString stem = QStringLiteral("station-%1-id-%2-%3")
                             .arg(station)
                             .arg(id)
                             .arg(date.toString(QStringLiteral("yyyyMMdd")));
    const QDir dir(folder);
    QString path = dir.filePath(stem + QStringLiteral(".pdf"));
    // Starts at 2 because the name without a number counts as the first.
    for (int n = 2; QFileInfo::exists(path); ++n) {
        path = dir.filePath(QStringLiteral("%1-%2.pdf").arg(stem).arg(n));
    }
    return path;
}

// The row and the certificate do not depend on each other: when the report cannot be written, the
// certificate still is. Why a row failed is left in the report's problem() and detail().
CloneRecord RecordClone(const CloneJob::Result& clone, ReportFile* report, const QString& folder,
                        const QDateTime& at, const QString& consoleVersion) {
    CloneRecord record;
    // Only a check that ran to its end counts. One that broke off leaves the row's check columns
    // empty and gives no certificate, while one that ended with failed sensors gives both.
    const SensorCheckJob::Result* check =
        clone.check && clone.check->status == JobStatus::Ok ? &*clone.check : nullptr;
    if (report && clone.reported()) {
        record.rowWritten = report->Append(ReportLine(clone.row(at), check));
    }
    if (check && !folder.isEmpty()) {
        const Certificate c = CertificateOf(*check, at, consoleVersion);
        // The name takes the local date, while the report's time is UTC: at UTC+8, a clone at
        // 23:30 UTC is filed under the next day. Station and ID are those read back from the
        // module.
        const QString path =
            CertificatePath(folder, c.station, c.hardwareId, at.toLocalTime().date());
        if (WriteCertificate(c, path, &record.certificateError)) {
            record.certificate = path;
        }
    }
    return record;
}

Certificate CertificateOf(const SensorCheckJob::Result& check, const QDateTime& checkedAt,
                          const QString& consoleVersion) {
    // The name must be one FindSetting knows, as its result is used without a test.
    const auto text = [&check](const std::string& name) {
        return QString::fromLatin1(SettingText(check, *FindSetting(name)));
    };
    Certificate c;
    // An ID or a station that was not read appears as 0.
    c.hardwareId = check.module.hardwareId.value_or(0);
    c.station = check.module.value(*FindSetting("station")).value_or(0);
    c.baud = text("baud");
    c.stop = text("stop");
    c.parity = text("parity");
    for (std::size_t ch = 0; ch < c.channels.size(); ++ch) {
        // Replaces the whole row, so the three settings must be filled in after it.
        c.channels[ch] = RowOf(check.check.channels[ch], check.readings.channels[ch],
                               check.check.maxSpreadTenths);
        const std::string prefix = "ch" + std::to_string(ch + 1) + ".";
        c.channels[ch].inputType = text(prefix + "type");
        c.channels[ch].offset = text(prefix + "offset");
        c.channels[ch].errorOutput = text(prefix + "error");
    }
    c.coldJunction =
        RowOf(check.check.coldJunction, check.readings.coldJunction, check.check.maxSpreadTenths);
    c.pass = check.check.pass();
    c.checkedAt = checkedAt;
    c.consoleVersion = consoleVersion;
    return c;
}

}  // namespace kvt
