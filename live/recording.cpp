// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <cmath>
#include <optional>

namespace kvt::live {

namespace {

constexpr int kColumns = 1 + kTraces + 1;  // time, traces, status
constexpr char kBom[] = "\xEF\xBB\xBF";
// Readings beyond any sensor's range are not cycles this program wrote.
constexpr double kLimit = 10000;

QString Quoted(const QString& field) {
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) &&
        !field.contains(QLatin1Char('\r')) && !field.contains(QLatin1Char('\n'))) {
        return field;
    }
    QString out = field;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// The fields of one line of RFC 4180 text; empty when a quote is left open. No field this
// program writes holds a line end, so a record is one line: a stray quote costs its own row
// only, not every row after it.
std::optional<QStringList> Fields(const QString& line) {
    QStringList fields;
    QString field;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
        } else if (c != QLatin1Char('\r')) {
            field += c;
        }
    }
    if (quoted) {
        return std::nullopt;
    }
    fields << field;
    return fields;
}

bool ParseCell(const QString& text, Cell& cell) {
    if (text.isEmpty()) {
        cell = {};
        return true;
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::fabs(value) > kLimit) {
        return false;
    }
    cell = {CellState::Value, value};
    return true;
}

}  // namespace

QString CsvHeader() {
    QStringList names{QStringLiteral("时间")};
    for (int ch = 1; ch <= kChannels; ++ch) {
        names << QStringLiteral("CH%1 (°C)").arg(ch);
    }
    names << QStringLiteral("冷端 (°C)") << QStringLiteral("状态");
    return names.join(QLatin1Char(','));
}

QString IsoTime(const QDateTime& time) {
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QStringLiteral("%1%2:%3")
               .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString CsvRow(const Cycle& cycle) {
    QStringList fields{IsoTime(cycle.time)};
    for (const Cell& cell : cycle.cells) {
        fields << (cell.state == CellState::Value ? QString::number(cell.celsius, 'f', 1)
                                                  : QString());
    }
    fields << Quoted(RecordedStatus(cycle));
    return fields.join(QLatin1Char(','));
}

RecordingContents ReadRecording(const QByteArray& bytes) {
    RecordingContents contents;
    QByteArray body = bytes;
    if (body.startsWith(kBom)) {
        body.remove(0, 3);
    }
    const QStringList lines = QString::fromUtf8(body).split(QLatin1Char('\n'));
    for (int r = 0; r < lines.size(); ++r) {
        if (lines[r].trimmed().isEmpty()) {
            continue;  // a blank line, or after the last line end
        }
        const std::optional<QStringList> row = Fields(lines[r]);
        if (r == 0 && row && row->value(0) == QStringLiteral("时间")) {
            contents.headerFound = true;
            continue;
        }
        Cycle cycle;
        bool ok = row && row->size() == kColumns;
        if (ok) {
            const QStringList& fields = *row;
            cycle.time = QDateTime::fromString(fields[0], Qt::ISODateWithMs);
            ok = cycle.time.isValid();
            for (int t = 0; ok && t < kTraces; ++t) {
                ok = ParseCell(fields[1 + t], cycle.cells[t]);
            }
            ok = ok && ApplyRecordedStatus(fields[kColumns - 1], cycle);
        }
        if (!ok) {
            ++contents.skippedRows;
            continue;
        }
        contents.cycles.push_back(std::move(cycle));
    }
    return contents;
}

CsvRecorder::CsvRecorder(const QString& path) : path_(path), file_(path) {}

std::unique_ptr<CsvRecorder> CsvRecorder::Create(const QString& path, QString& error) {
    std::unique_ptr<CsvRecorder> recorder(new CsvRecorder(path));
    // Unbuffered: every row goes to the system as it is written.
    if (!recorder->file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        error = QCoreApplication::translate("kvt::live::CsvRecorder", "无法创建记录文件 %1: %2")
                    .arg(path, recorder->file_.errorString());
        return nullptr;
    }
    if (!recorder->WriteLine(QByteArray(kBom) + CsvHeader().toUtf8())) {
        error = recorder->error_;
        return nullptr;
    }
    return recorder;
}

std::unique_ptr<CsvRecorder> CsvRecorder::Append(const QString& path, QString& error) {
    std::unique_ptr<CsvRecorder> recorder(new CsvRecorder(path));
    QFile& file = recorder->file_;
    char last = '\n';
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered) ||
        (file.size() > 0 && (!file.seek(file.size() - 1) || !file.getChar(&last)))) {
        error = QCoreApplication::translate("kvt::live::CsvRecorder", "无法打开记录文件 %1: %2")
                    .arg(path, file.errorString());
        return nullptr;
    }
    if (last != '\n' && !recorder->WriteLine({})) {
        error = recorder->error_;
        return nullptr;
    }
    return recorder;
}

bool BeginsAsRecording(QIODevice& file) {
    const QByteArray head = QByteArray(kBom) + CsvHeader().toUtf8() + "\r\n";
    return file.read(head.size()) == head;
}

bool CsvRecorder::Write(const Cycle& cycle) {
    if (!error_.isEmpty() || !WriteLine(CsvRow(cycle).toUtf8())) {
        return false;
    }
    ++rows_;
    return true;
}

bool CsvRecorder::WriteLine(const QByteArray& line) {
    const QByteArray bytes = line + "\r\n";
    if (file_.write(bytes) != bytes.size()) {
        error_ = QCoreApplication::translate("kvt::live::CsvRecorder",
                                             "写入记录文件 %1 失败: %2。记录已停止。")
                     .arg(path_, file_.errorString());
        file_.close();
        return false;
    }
    // A removed file still takes writes on most systems; they would all be lost.
    if (!QFileInfo::exists(path_)) {
        error_ = QCoreApplication::translate("kvt::live::CsvRecorder",
                                             "记录文件 %1 已被删除或移走。记录已停止。")
                     .arg(path_);
        file_.close();
        return false;
    }
    return true;
}

}  // namespace kvt::live
