// SPDX-License-Identifier: GPL-3.0-or-later
#include "csv.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace kvt::monitor {

namespace {

// Digits at text[at, at + n) as a number; -1 when one of them is not a digit.
int Digits(std::string_view text, std::size_t at, std::size_t n) {
    // There is no bounds check: callers must ensure that at + n stays within the text. They ask
    // for at most four digits, so value cannot overflow.
    int value = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

bool LeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m indexes the table unchecked, so it must already be 1 to 12.
    return m == 2 && LeapYear(y) ? 29 : kDays[m - 1];
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(int y, int m, int d) {
    // January and February count as the last months of the previous year, which puts a leap day at
    // the very end of the shifted year.
    y -= m <= 2 ? 1 : 0;
    // Division truncates toward zero, so a negative year is first moved down by 399 to round
    // toward the earlier era.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // The day within a year that starts on March 1, from 0: March 1 gives 0, December 31 gives
    // (153 * 9 + 2) / 5 + 30 = 305.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 moves day 0 to 1970-01-01. That date has era
    // 4, yoe 369 and doy 306, so doe is 135080 and 584388 + 135080 - 719468 = 0.
    return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

// The form IsoTime writes, "2026-12-31T19:20:00.123+08:00", read without Qt's general parser:
// a day's recording holds hundreds of thousands of these. Nullopt for any other form.
std::optional<QDateTime> ParseWrittenForm(std::string_view t) {
    // The length is tested first, so every fixed index here and in the Digits calls below is in
    // range.
    if (t.size() != 29 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' ||
        t[16] != ':' || t[19] != '.' || (t[23] != '+' && t[23] != '-') || t[26] != ':') {
        return std::nullopt;
    }
    const int year = Digits(t, 0, 4);
    const int month = Digits(t, 5, 2);
    const int day = Digits(t, 8, 2);
    const int hour = Digits(t, 11, 2);
    const int minute = Digits(t, 14, 2);
    const int second = Digits(t, 17, 2);
    const int ms = Digits(t, 20, 3);
    const int offsetHours = Digits(t, 24, 2);
    const int offsetMinutes = Digits(t, 27, 2);
    // The -1 that Digits returns for a non-digit falls below each lower bound. The month has to be
    // tested before DaysInMonth uses it as an index.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || ms < 0 ||
        offsetHours < 0 || offsetHours > 14 || offsetMinutes < 0 || offsetMinutes > 59) {
        return std::nullopt;
    }
    // The sign covers hours and minutes alike. "+08:00" gives 28800 s, which is subtracted below,
    // so 19:20 local becomes 11:20 UTC.
    const int offset = (t[23] == '-' ? -1 : 1) * (offsetHours * 3600 + offsetMinutes * 60);
    const std::int64_t localMs =
        ((DaysFromCivil(year, month, day) * 24 + hour) * 60 + minute) * 60'000LL + second * 1000LL +
        ms;
    return QDateTime::fromMSecsSinceEpoch(localMs - offset * 1000LL, Qt::OffsetFromUTC, offset);
}

// A whole or one-decimal number, "-204.7", "21": the form cells are written in.
std::optional<int> WrittenTenths(std::string_view t) {
    std::size_t i = t.size() > 0 && t[0] == '-' ? 1 : 0;
    const std::size_t digits =
        t.find('.', i) == std::string_view::npos ? t.size() - i : t.find('.', i) - i;
    // Rejects an empty number or a bare "-"; longer numbers are left to the general parser in
    // ParseTenths.
    if (digits < 1 || digits > 4) {
        return std::nullopt;
    }
    const int whole = Digits(t, i, digits);
    i += digits;
    int tenth = 0;
    if (i < t.size()) {
        // After the point exactly one digit is taken. "21." and "23.45" give nullopt here, and
        // ParseTenths then tries them its slower way.
        if (t.size() != i + 2 || (tenth = Digits(t, i + 1, 1)) < 0) {
            return std::nullopt;
        }
    }
    if (whole < 0) {
        return std::nullopt;
    }
    const int tenths = whole * 10 + tenth;
    // The sign comes from the text, since whole is 0 for "-0.5" and could not carry it: 0 * 10 + 5
    // becomes -5.
    return t[0] == '-' ? -tenths : tenths;
}

}  // namespace

QString CsvField(const QString& field) {
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) &&
        !field.contains(QLatin1Char('\r')) && !field.contains(QLatin1Char('\n'))) {
        return field;
    }
    // Inner quotes are doubled before the outer pair is added, otherwise the outer ones would be
    // doubled too.
    QString out = field;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

bool CsvLine::Split(std::string_view line) {
    // Only the count is reset; the strings stay in fields_ with their capacity for reuse, so
    // entries past count_ may hold text of earlier lines.
    count_ = 0;
    const auto next = [this]() -> std::string& {
        if (static_cast<std::size_t>(count_) == fields_.size()) {
            // Growing the vector can move its strings, so a reference from an earlier call must
            // not be used after next(); the loop replaces field each time.
            fields_.emplace_back();
        }
        std::string& field = fields_[static_cast<std::size_t>(count_++)];
        field.clear();
        return field;
    };
    // The first field exists before any character is read: an empty line has one empty field, and
    // "a,,b," has four.
    std::string* field = &next();
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c != '"') {
                *field += c;
            } else if (i + 1 < line.size() && line[i + 1] == '"') {
                *field += c;
                // Steps over the second quote of a doubled pair, so it does not close the field.
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            field = &next();
        } else if (c != '\r') {
            *field += c;
        }
    }
    // The fields read so far stay available even when this is false.
    return !quoted;
}

QString IsoTime(const QDateTime& time) {
    const int offset = time.offsetFromUtc();
    // Hours and minutes come from the magnitude and the sign is written apart: -12600 s gives 210
    // minutes, hence "-03:30".
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QStringLiteral("%1%2:%3")
               .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

std::optional<QDateTime> ParseIsoTime(std::string_view text) {
    if (std::optional<QDateTime> written = ParseWrittenForm(text)) {
        return written;
    }
    const QDateTime time = QDateTime::fromString(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), Qt::ISODateWithMs);
    if (!time.isValid()) {
        return std::nullopt;
    }
    return time;
}

QString TenthsText(int tenths) {
    // The sign is written separately because -5 / 10 is 0 and would lose the minus of "-0.5".
    const int magnitude = std::abs(tenths);
    return QStringLiteral("%1%2.%3")
        .arg(tenths < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 10)
        .arg(magnitude % 10);
}

std::optional<std::int16_t> ParseTenths(std::string_view text) {
    std::optional<int> tenths = WrittenTenths(text);
    if (!tenths) {
        bool ok = false;
        const double value =
            QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())).toDouble(&ok);
        // Limiting the size before rounding keeps the conversion to int in range; NaN and infinity
        // are refused as well.
        if (!ok || !std::isfinite(value) || std::fabs(value) * 10 > 1e6) {
            return std::nullopt;
        }
        tenths = static_cast<int>(std::lround(value * 10));
    }
    // Needed for both ways of parsing: four whole digits allow 9999.9, or 99999 tenths, beyond the
    // 32767 that 16 bits hold.
    if (*tenths < std::numeric_limits<std::int16_t>::min() ||
        *tenths > std::numeric_limits<std::int16_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(*tenths);
}

CsvFile::CsvFile(const QString& path) : path_(path), file_(path) {}

std::unique_ptr<CsvFile> CsvFile::Create(const QString& path, const QByteArray& header,
                                         Existing existing, QString& error) {
    std::unique_ptr<CsvFile> file(new CsvFile(path));
    // Unbuffered: every line goes to the system as it is written.
    const QIODevice::OpenMode mode =
        QIODevice::WriteOnly | QIODevice::Unbuffered |
        (existing == Existing::Replace ? QIODevice::Truncate : QIODevice::NewOnly);
    // With NewOnly the open itself fails if the file exists, so no separate check can be overtaken
    // by another process.
    if (!file->file_.open(mode)) {
        error = QCoreApplication::translate("kvt::monitor", "无法创建记录文件 %1: %2")
                    .arg(path, file->file_.errorString());
        return nullptr;
    }
    if (!file->WriteLine(QByteArray(kUtf8Bom) + header)) {
        error = file->error_;
        return nullptr;
    }
    return file;
}

std::unique_ptr<CsvFile> CsvFile::Append(const QString& path, QString& error) {
    std::unique_ptr<CsvFile> file(new CsvFile(path));
    QFile& f = file->file_;
    // Starting with a line end makes an empty file count as complete, so no blank line is added to
    // it.
    char last = '\n';
    if (!f.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered) ||
        (f.size() > 0 && (!f.seek(f.size() - 1) || !f.getChar(&last)))) {
        error = QCoreApplication::translate("kvt::monitor", "无法打开记录文件 %1: %2")
                    .arg(path, f.errorString());
        return nullptr;
    }
    // Set before WriteLine, which adds its own bytes to this count.
    file->size_ = f.size();
    // An empty line writes just CR LF, which ends the unfinished row.
    if (last != '\n' && !file->WriteLine({})) {
        error = file->error_;
        return nullptr;
    }
    return file;
}

bool CsvFile::BeginsWith(QIODevice& file, const QByteArray& header) {
    const QByteArray head = QByteArray(kUtf8Bom) + header + "\r\n";
    // Reads from the current position and leaves it after the bytes read. A shorter file yields
    // fewer bytes and compares unequal.
    return file.read(head.size()) == head;
}

bool CsvFile::WriteLine(const QByteArray& line) {
    // The first error is final: its text also serves as the stopped state.
    if (!error_.isEmpty()) {
        return false;
    }
    const QByteArray bytes = line + "\r\n";
    if (file_.write(bytes) != bytes.size()) {
        // The message is composed before close(), which resets the device's error string.
        error_ =
            QCoreApplication::translate("kvt::monitor", "写入记录文件 %1 失败: %2。记录已停止。")
                .arg(path_, file_.errorString());
        file_.close();
        return false;
    }
    // A removed file still takes writes on most systems; they would all be lost.
    if (!QFileInfo::exists(path_)) {
        error_ =
            QCoreApplication::translate("kvt::monitor", "记录文件 %1 已被删除或移走。记录已停止。")
                .arg(path_);
        file_.close();
        return false;
    }
    size_ += bytes.size();
    return true;
}

}  // namespace kvt::monitor
