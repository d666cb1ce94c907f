// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordformat.h"

#include <QCoreApplication>
#include <QStringList>
#include <cmath>
#include <string_view>

#include "csv.h"
#include "registers.h"

namespace kvt::monitor {

namespace {

// The header's own words, in Chinese (as the sources write them, translated for the UI) and in
// English (the command line's, and the translation of the UI in English); the reader takes
// either.
struct HeaderWord {
    // Also the lookup key of the translation and a word the reader accepts, so a change here
    // affects both the UI's header and the reading of existing recordings.
    const char* chinese;
    const char* english;
};
constexpr HeaderWord kTimeColumn{QT_TRANSLATE_NOOP("kvt::monitor", "时间"), "time"};
constexpr HeaderWord kStationColumn{QT_TRANSLATE_NOOP("kvt::monitor", "站号"), "station"};
constexpr HeaderWord kColdJunctionColumn{QT_TRANSLATE_NOOP("kvt::monitor", "冷端 (°C)"), "CJ (°C)"};
constexpr HeaderWord kStatusColumn{QT_TRANSLATE_NOOP("kvt::monitor", "状态"), "status"};
// In the order in which AlarmRow writes its fields.
constexpr HeaderWord kAlarmColumns[] = {
    kTimeColumn,
    kStationColumn,
    {QT_TRANSLATE_NOOP("kvt::monitor", "通道"), "channel"},
    {QT_TRANSLATE_NOOP("kvt::monitor", "报警"), "alarm"},
    {QT_TRANSLATE_NOOP("kvt::monitor", "事件"), "event"},
    {QT_TRANSLATE_NOOP("kvt::monitor", "值 (°C)"), "value (°C)"},
};

enum class Words { Ui, Chinese, English };

QString Word(const HeaderWord& word, Words words) {
    switch (words) {
        case Words::Chinese:
            return QString::fromUtf8(word.chinese);
        case Words::English:
            return QString::fromUtf8(word.english);
        case Words::Ui:
            break;
    }
    // Without a translation installed this returns the Chinese text itself, and Forms then drops
    // the second copy.
    return QCoreApplication::translate("kvt::monitor", word.chinese);
}

// An exact comparison of UTF-8 bytes: a different case or a blank around the word does not match.
bool IsWord(std::string_view field, const HeaderWord& word) {
    return field == word.chinese || field == word.english;
}

// The columns must stay in step with Row, which fills them, and ColumnsOf, which counts them for
// the reader.
QString Header(RecordingFormat format, Words words) {
    QStringList names{Word(kTimeColumn, words)};
    if (format == RecordingFormat::Stations) {
        names << Word(kStationColumn, words);
    }
    for (int ch = 1; ch <= kChannels; ++ch) {
        names << QStringLiteral("CH%1 (°C)").arg(ch);
    }
    names << Word(kColdJunctionColumn, words) << Word(kStatusColumn, words);
    return names.join(QLatin1Char(','));
}

QString AlarmHeaderIn(Words words) {
    QStringList names;
    for (const HeaderWord& word : kAlarmColumns) {
        names << Word(word, words);
    }
    return names.join(QLatin1Char(','));
}

// The UI's form first, then the others, each once.
QStringList Forms(const std::function<QString(Words)>& form) {
    QStringList forms;
    for (const Words words : {Words::Ui, Words::Chinese, Words::English}) {
        const QString text = form(words);
        if (!forms.contains(text)) {
            forms << text;
        }
    }
    return forms;
}

constexpr char kFault[] = "fault";
constexpr char kColdJunctionWord[] = "cj";
constexpr char kNoteWord[] = "note";
constexpr char kPortBack[] = "port-back";
const QString kPartSeparator = QStringLiteral("; ");

// With CH1..CH9 and the cold junction as the ten traces this gives 1 + 10 + 1 = 12 columns for one
// station and 2 + 10 + 1 = 13 for stations. The two differ, which lets ReadRecording tell the
// formats apart without a header.
constexpr int ColumnsOf(RecordingFormat format) {
    return (format == RecordingFormat::Stations ? 2 : 1) + kTraces + 1;
}

QString TraceText(int trace) {
    return QString::fromStdString(TraceName(trace));
}

// Time, station (for a recording of stations), the traces and the status.
QString Row(const QDateTime& time, RecordingFormat format, const QString& station,
            const StationReading* reading, const QString& status) {
    QStringList fields{IsoTime(time)};
    if (format == RecordingFormat::Stations) {
        fields << station;
    }
    for (int t = 0; t < kTraces; ++t) {
        const std::optional<Temperature>& value =
            reading ? reading->traces[t] : std::optional<Temperature>();
        // A fault mark leaves its cell as empty as a reading not taken; the status column, which
        // names the faulty traces, tells the two apart.
        fields << (value && !value->fault ? TenthsText(value->tenths) : QString());
    }
    // The status may hold a note's free text, with commas or quotes in it, so it goes through
    // CsvField.
    fields << CsvField(status);
    return fields.join(QLatin1Char(','));
}

QString Text(std::string_view field) {
    return QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size()));
}

// Takes one to three digits and nothing else, so a sign or a blank is refused and the sum cannot
// pass 999 before the range check.
std::optional<int> StationOf(std::string_view field) {
    if (field.empty() || field.size() > 3) {
        return std::nullopt;
    }
    int station = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        station = station * 10 + (c - '0');
    }
    if (station < kStationMin || station > kStationMax) {
        return std::nullopt;
    }
    return station;
}

// The row of a line, or nullopt for a row that is not one of the format.
std::optional<RecordedRow> ParseRow(const CsvLine& fields, RecordingFormat format) {
    if (fields.size() != ColumnsOf(format)) {
        return std::nullopt;
    }
    RecordedRow row;
    const std::optional<QDateTime> time = ParseIsoTime(fields[0]);
    if (!time) {
        return std::nullopt;
    }
    row.reading.time = *time;
    int column = 1;
    // Three cases share this value: 0 for the one-station format, a number for a reading of a
    // station, and empty for a row about the run itself.
    std::optional<int> station = 0;
    if (format == RecordingFormat::Stations) {
        const std::string_view text = fields[column++];
        station = text.empty() ? std::nullopt : StationOf(text);
        // An empty cell is allowed here, but text that is no station spoils the row.
        if (!text.empty() && !station) {
            return std::nullopt;
        }
    }
    bool anyCell = false;
    for (int t = 0; t < kTraces; ++t) {
        const std::string_view cell = fields[column++];
        if (cell.empty()) {
            continue;
        }
        const std::optional<std::int16_t> tenths = ParseTenths(cell);
        if (!tenths) {
            // One bad cell rejects the whole row, so a reading is not returned with a value
            // silently lost.
            return std::nullopt;
        }
        row.reading.traces[t] = Temperature{false, *tenths};
        anyCell = true;
    }
    // The loop has moved past the traces, so this is the last column: index 12 of 13 for stations,
    // 11 of 12 for one station.
    const QString status = Text(fields[column]);
    if (!station) {
        // A row of the run: no cells, a note or the port found again.
        if (anyCell) {
            return std::nullopt;
        }
        const QString noteWord = QString::fromLatin1(kNoteWord) + QLatin1Char(' ');
        // At least one character must follow the blank: "note heater on" gives the note "heater
        // on".
        if (status.startsWith(noteWord) && status.size() > noteWord.size()) {
            row.kind = RowKind::Note;
            row.note = status.mid(noteWord.size());
            return row;
        }
        if (status == QLatin1String(kPortBack)) {
            row.kind = RowKind::PortBack;
            return row;
        }
        return std::nullopt;
    }
    row.reading.station = *station;
    // Comes after the cells are filled, because the status is checked against the values they
    // hold.
    if (!ApplyRecordedStatus(status, row.reading)) {
        return std::nullopt;
    }
    return row;
}

bool Blank(std::string_view line) {
    for (const char c : line) {
        // Lines are cut at the line feed, so the carriage return of an empty CRLF line is still
        // there and has to count as blank.
        if (c != ' ' && c != '\t' && c != '\r' && c != '\v' && c != '\f') {
            return false;
        }
    }
    return true;
}

}  // namespace

QString RecordingHeader(RecordingFormat format) {
    return Header(format, Words::Ui);
}

QStringList RecordingHeaders(RecordingFormat format) {
    return Forms([format](Words words) { return Header(format, words); });
}

// When the channels were not answered their key is the whole status, and fault marks and the cold
// junction's outcome are left out. Otherwise the parts come in a fixed order, faults first and by
// trace, which ApplyRecordedStatus relies on to check a text by writing it again.
QString RecordedStatus(const StationReading& reading) {
    if (!reading.channels.ok()) {
        return StatusKey(reading.channels);
    }
    QStringList faulty;
    for (int t = 0; t < kTraces; ++t) {
        if (reading.traces[t] && reading.traces[t]->fault) {
            faulty << TraceText(t);
        }
    }
    QStringList parts;
    if (!faulty.isEmpty()) {
        parts << QString::fromLatin1(kFault) + QLatin1Char(' ') + faulty.join(QLatin1Char(' '));
    }
    if (!reading.coldJunction.ok()) {
        parts << QString::fromLatin1(kColdJunctionWord) + QLatin1Char(' ') +
                     StatusKey(reading.coldJunction);
    }
    return parts.isEmpty() ? StatusKey(reading.channels) : parts.join(kPartSeparator);
}

// Parses the parts into the reading, then writes the status anew and compares. When the result is
// false the reading may already be partly changed, so the caller must drop it, as ParseRow does.
bool ApplyRecordedStatus(const QString& text, StationReading& reading) {
    reading.channels = {};
    reading.coldJunction = {};
    reading.answered = true;
    // The common case first: a day's recording holds hundreds of thousands of these.
    if (text == QLatin1String("ok")) {
        return true;
    }
    const std::optional<ReadOutcome> whole = OutcomeOfKey(text);
    if (whole) {
        reading.channels = *whole;
        // A failed read such as "timeout" marks the station as not answered; a fault or a failed
        // cold junction alone leaves answered true.
        reading.answered = whole->ok();
        return true;
    }
    for (const QString& part : text.split(kPartSeparator)) {
        // Only the first blank divides the part, as a key may hold one itself: "cj exception 2"
        // gives "cj" and "exception 2".
        const QString word = part.section(QLatin1Char(' '), 0, 0);
        const QString rest = part.mid(word.size() + 1);
        if (word == QLatin1String(kFault)) {
            for (const QString& name : rest.split(QLatin1Char(' '))) {
                const std::optional<int> trace = TraceOfName(name.toStdString());
                // The name must be spelled just as TraceText writes it. A trace already set is
                // refused, whether by a value in its cell or by an earlier mark, as in "fault CH6
                // CH6".
                if (!trace || TraceText(*trace) != name || reading.traces[*trace]) {
                    return false;
                }
                reading.traces[*trace] = Temperature{true, 0};
            }
        } else if (word == QLatin1String(kColdJunctionWord)) {
            const std::optional<ReadOutcome> junction = OutcomeOfKey(rest);
            // "cj ok" is refused because RecordedStatus writes no part for a good read. So is a
            // failure beside a value or fault mark of the cold junction.
            if (!junction || junction->ok() || reading.traces[kColdJunction]) {
                return false;
            }
            reading.coldJunction = *junction;
        } else {
            return false;
        }
    }
    // Each part once and in its place, the traces in order: as written.
    return RecordedStatus(reading) == text;
}

QString ReadingRow(const StationReading& reading, RecordingFormat format) {
    // The station is handed over in either format; Row leaves it out for one station.
    return Row(reading.time, format, QString::number(reading.station), &reading,
               RecordedStatus(reading));
}

QString NoteRow(const QDateTime& time, const QString& note) {
    QString text = note;
    // Pairs go first, so that a CRLF becomes one blank and not two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return Row(time, RecordingFormat::Stations, QString(), nullptr,
               QString::fromLatin1(kNoteWord) + QLatin1Char(' ') + text);
}

QString PortBackRow(const QDateTime& time) {
    return Row(time, RecordingFormat::Stations, QString(), nullptr, QString::fromLatin1(kPortBack));
}

// Works through the bytes line by line with views into them, so `bytes` must stay unchanged until
// the call returns, even while `row` runs. A line that fails is counted, and the next one starts
// afresh.
RecordingContents ReadRecording(const QByteArray& bytes,
                                const std::function<void(RecordedRow&&)>& row) {
    RecordingContents contents;
    std::string_view body(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // A byte order mark left in place would become part of the first field, and the header's time
    // word would not be recognised.
    if (body.substr(0, 3) == kUtf8Bom) {
        body.remove_prefix(3);
    }
    CsvLine fields;
    bool first = true;
    while (!body.empty()) {
        const std::size_t end = body.find('\n');
        const std::string_view line = body.substr(0, end);
        // Without a line feed the rest of the bytes is the last line, so a file that breaks off
        // without a line end still has that line read.
        body.remove_prefix(end == std::string_view::npos ? body.size() : end + 1);
        // Only the very first line may be the header; a blank one uses up the chance.
        const bool firstLine = first;
        first = false;
        if (Blank(line)) {
            continue;  // a blank line, or after the last line end
        }
        const bool split = fields.Split(line);
        if (firstLine && split && IsWord(fields[0], kTimeColumn)) {
            contents.headerFound = true;
            contents.format = fields.size() > 1 && IsWord(fields[1], kStationColumn)
                                  ? RecordingFormat::Stations
                                  : RecordingFormat::OneStation;
            continue;
        }
        if (split && contents.format == RecordingFormat::Unknown) {
            // The number of columns decides, and the format then stays for the rest of the file,
            // even if this row turns out not to parse.
            if (fields.size() == ColumnsOf(RecordingFormat::OneStation)) {
                contents.format = RecordingFormat::OneStation;
            } else if (fields.size() == ColumnsOf(RecordingFormat::Stations)) {
                contents.format = RecordingFormat::Stations;
            }
        }
        std::optional<RecordedRow> parsed;
        if (split && contents.format != RecordingFormat::Unknown) {
            parsed = ParseRow(fields, contents.format);
        }
        if (!parsed) {
            ++contents.skippedRows;
            continue;
        }
        row(std::move(*parsed));
    }
    return contents;
}

RecordingContents ReadRecording(const QByteArray& bytes) {
    std::vector<RecordedRow> rows;
    rows.reserve(static_cast<std::size_t>(bytes.count('\n')) + 1);
    RecordingContents contents =
        ReadRecording(bytes, [&rows](RecordedRow&& row) { rows.push_back(std::move(row)); });
    // The call above returns its contents without rows, so the collected ones are moved in here.
    contents.rows = std::move(rows);
    return contents;
}

QString AlarmHeader() {
    return AlarmHeaderIn(Words::Ui);
}

QStringList AlarmHeaders() {
    return Forms(&AlarmHeaderIn);
}

// A negative trace means an alarm of the whole station and leaves the channel empty. The value is
// rounded to tenths, not cut off: 85.25 becomes 852.5, then 853, so 85.3 °C.
QString AlarmRow(const AlarmEvent& event, const QDateTime& time) {
    QStringList fields{
        IsoTime(time),
        QString::number(event.station),
        event.trace >= 0 ? TraceText(event.trace) : QString(),
        QString::fromLatin1(AlarmKindKey(event.kind)),
        event.raised ? QStringLiteral("raised") : QStringLiteral("cleared"),
        event.value ? TenthsText(static_cast<int>(std::lround(*event.value * 10))) : QString()};
    return fields.join(QLatin1Char(','));
}

}  // namespace kvt::monitor
