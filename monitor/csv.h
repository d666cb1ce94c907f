// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces of the recordings' CSV (RFC 4180) that every recording shares: UTF-8 with a
// byte-order mark, so that spreadsheet programs read the Chinese header; fields quoted only where
// they must be; times in ISO 8601 local time with milliseconds and the UTC offset; temperatures
// with one decimal; rows ending in CR LF, each written through to the file at once.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvt::monitor {

inline constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// A field as RFC 4180 writes it: in quotes, its quotes doubled, when it holds a comma, a quote or
// a line end; otherwise as it is.
QString CsvField(const QString& field);

// The fields of one line of RFC 4180 text (without its LF). No field a recording holds has a
// line end, so a record is one line, and a stray quote costs its own row only. Quoted parts are
// taken as they stand (their quotes halved); a CR outside quotes is dropped. The fields are kept
// from line to line, so that reading a large file makes few allocations.
class CsvLine {
public:
    // False when a quote is left open.
    bool Split(std::string_view line);
    int size() const { return count_; }
    std::string_view operator[](int i) const { return fields_[static_cast<std::size_t>(i)]; }

private:
    std::vector<std::string> fields_;
    int count_ = 0;
};

// "2026-12-31T19:20:00.123+08:00"
QString IsoTime(const QDateTime& time);
// A time as ISO 8601 with milliseconds reads it (as IsoTime writes it, or another form Qt's
// ISO 8601 reader takes); nullopt for anything else.
std::optional<QDateTime> ParseIsoTime(std::string_view text);

// A temperature in tenths of a degree as a cell holds it: "-0.5", "21.0".
QString TenthsText(int tenths);
// The tenths of a cell's number ("23.5", also "23.45" or "2.35e1", rounded to tenths); nullopt
// for anything that is not a finite number a temperature register can hold.
std::optional<std::int16_t> ParseTenths(std::string_view text);

// A CSV file written through: each line is one write to the system, so a killed process loses
// at most the line being written. After a write error (disk full, the file removed or moved
// away) it writes nothing more and Error() says what happened, in the UI's language.
class CsvFile {
public:
    enum class Existing { Replace, Refuse };

    // Creates `path` and writes the byte-order mark and the header row (given without its line
    // end). An existing file is truncated, or refused. Null with `error` set when it cannot.
    static std::unique_ptr<CsvFile> Create(const QString& path, const QByteArray& header,
                                           Existing existing, QString& error);
    // Opens an existing file to add lines after its last; a line that a killed writer left
    // unfinished is ended first. Null and `error` set when it cannot.
    static std::unique_ptr<CsvFile> Append(const QString& path, QString& error);
    // Whether `file` begins with the mark and the header row (given without its line end) with
    // its line end, as Create writes them. Reads that much of it.
    static bool BeginsWith(QIODevice& file, const QByteArray& header);

    // Writes the line and its CR LF; false, and nothing written ever after, on an error.
    bool WriteLine(const QByteArray& line);
    QString Error() const { return error_; }
    QString Path() const { return path_; }
    // Bytes written to the file, the mark and the header included.
    qint64 Size() const { return size_; }

private:
    explicit CsvFile(const QString& path);

    QString path_;
    QFile file_;
    QString error_;
    qint64 size_ = 0;
};

}  // namespace kvt::monitor
