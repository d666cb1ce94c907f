// SPDX-License-Identifier: GPL-3.0-or-later
#include "stationlist.h"

#include <QCoreApplication>
#include <algorithm>
#include <charconv>
#include <optional>

#include "reading.h"
#include "registers.h"

namespace kvt::monitor {

namespace {

// Turns typed lists of stations or traces into numbers and back into text, and words what is wrong
// with a list. Both parsers split at the commas with Items and mark what is chosen in an array of
// flags, so duplicates vanish and results come out ascending whatever the order typed. The first
// bad item ends the parse and is kept for the message.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The result is a view into the caller's text and is valid only as long as that text; blanks
// inside it stay.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Decimal digits only; more than the station range needs is out of range, not an overflow.
std::optional<long long> Number(std::string_view text) {
    // Checked by hand because from_chars would accept a minus sign and stop quietly at the first
    // other character.
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Any value above the range will do: the caller then reports the number as out of range,
        // not as no number.
        return kStationMax + 1LL;
    }
    return end == text.data() + text.size() ? std::optional<long long>(value) : std::nullopt;
}

// The items between the commas, trimmed; an empty text is one empty item.
std::vector<std::string_view> Items(std::string_view text) {
    std::vector<std::string_view> items;
    std::size_t start = 0;
    // Not <, so that a trailing comma yields its empty item: for "1," the start reaches 2, the
    // text's size, and one more pass adds it.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        items.push_back(Trim(text.substr(start, comma - start)));
        start = comma + 1;
    }
    return items;
}

StationListRead Failure(StationListError error, std::string_view item) {
    StationListRead read;
    read.error = error;
    // Copied, since the result may outlive the text that was parsed.
    read.item = std::string(item);
    return read;
}

}  // namespace

StationListRead ParseStationList(std::string_view text) {
    // Items would make one empty item of a blank text, and the error would be EmptyItem instead of
    // Empty.
    if (Trim(text).empty()) {
        return Failure(StationListError::Empty, {});
    }
    // Indexed by the station number itself; "3,1-4" marks 3 twice and gives 1, 2, 3, 4.
    std::vector<bool> chosen(kStationMax + 1, false);
    for (const std::string_view item : Items(text)) {
        if (item.empty()) {
            return Failure(StationListError::EmptyItem, item);
        }
        // Split at the first dash only, so "1-2-3" leaves "2-3" as the upper end and "-5" an empty
        // lower end; neither is a number. A single station is a range from itself to itself.
        const std::size_t dash = item.find('-');
        const std::string_view fromText = Trim(item.substr(0, dash));
        const std::string_view toText =
            dash == std::string_view::npos ? fromText : Trim(item.substr(dash + 1));
        const std::optional<long long> from = Number(fromText);
        const std::optional<long long> to = Number(toText);
        if (!from || !to) {
            return Failure(StationListError::NotANumber, item);
        }
        // Must come before the fill below, which would otherwise write outside the array. The
        // error names just the offending end, as it was typed.
        for (const long long n : {*from, *to}) {
            if (n < kStationMin || n > kStationMax) {
                return Failure(StationListError::OutOfRange, n == *from ? fromText : toText);
            }
        }
        // Equal ends pass, so "9-9" means station 9.
        if (*to < *from) {
            return Failure(StationListError::Descending, item);
        }
        // The end of the fill is exclusive, hence the + 1.
        std::fill(chosen.begin() + *from, chosen.begin() + *to + 1, true);
    }
    StationListRead read;
    for (int station = kStationMin; station <= kStationMax; ++station) {
        if (chosen[station]) {
            read.stations.push_back(station);
        }
    }
    return read;
}

std::string StationListText(const std::vector<int>& stations) {
    std::string text;
    for (std::size_t i = 0; i < stations.size();) {
        std::size_t end = i + 1;
        // Extends the run while the numbers follow each other, so ranges are found only where the
        // list is ascending.
        while (end < stations.size() && stations[end] == stations[end - 1] + 1) {
            ++end;
        }
        const std::size_t run = end - i;
        if (!text.empty()) {
            text += ',';
        }
        // A pair stays two items: 1, 2, 5, 9, 10, 11, 12 becomes "1,2,5,9-12". For a shorter run
        // only its first number is written, and the next pass starts at the second.
        if (run >= 3) {
            text += std::to_string(stations[i]) + '-' + std::to_string(stations[end - 1]);
            i = end;
        } else {
            text += std::to_string(stations[i]);
            ++i;
        }
    }
    return text;
}

QString StationListProblem(const StationListRead& read) {
    const QString item = QString::fromStdString(read.item);
    switch (read.error) {
        case StationListError::None:
            return QString();
        case StationListError::Empty:
            return QCoreApplication::translate("kvt::monitor", "没有站地址 (例如 1,5,9-12)");
        case StationListError::EmptyItem:
            return QCoreApplication::translate("kvt::monitor",
                                               "逗号之间缺少站地址 (例如 1,5,9-12)");
        case StationListError::NotANumber:
            return QCoreApplication::translate("kvt::monitor",
                                               "“%1” 不是站地址或范围 (例如 1,5,9-12)")
                .arg(item);
        case StationListError::OutOfRange:
            // The item goes in first; ParseStationList gives only digits here, so it cannot bring
            // in a marker that the later arg calls would fill.
            return QCoreApplication::translate("kvt::monitor", "站地址 %1 不在模块的范围 %2~%3 内")
                .arg(item)
                .arg(kStationMin)
                .arg(kStationMax);
        case StationListError::Descending:
            return QCoreApplication::translate("kvt::monitor", "范围 %1 应从小到大写 (例如 9-12)")
                .arg(item);
    }
    return QString();
}

// Sets badItem only on failure. There is no separate case for an empty text: its one empty item is
// looked up like any other name.
std::optional<std::vector<int>> ParseTraceList(std::string_view text, std::string& badItem) {
    std::vector<bool> chosen(kTraces, false);
    for (const std::string_view item : Items(text)) {
        const std::optional<int> trace = TraceOfName(item);
        if (!trace) {
            badItem = std::string(item);
            return std::nullopt;
        }
        chosen[*trace] = true;
    }
    std::vector<int> traces;
    for (int trace = 0; trace < kTraces; ++trace) {
        if (chosen[trace]) {
            traces.push_back(trace);
        }
    }
    return traces;
}

QString TraceListProblem(const std::string& badItem) {
    return QCoreApplication::translate("kvt::monitor", "“%1” 不是通道 (CH1~CH9 或 CJ)")
        .arg(QString::fromStdString(badItem));
}

// Keeps the order given and writes each trace by name, without joining neighbours into ranges as
// StationListText does.
std::string TraceListText(const std::vector<int>& traces) {
    std::string text;
    for (const int trace : traces) {
        text += (text.empty() ? "" : ",") + TraceName(trace);
    }
    return text;
}

}  // namespace kvt::monitor
