// SPDX-License-Identifier: GPL-3.0-or-later
// Lists as a technician types them. Stations: "1,5,9-12", items that are station addresses or
// ranges FROM-TO, separated by commas, blanks around them allowed; every station within the
// module's range (kStationMin..kStationMax). Traces: "CH1,CH3,CJ". Each list comes back
// sorted, each item once.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvt::monitor {

enum class StationListError {
    None,
    Empty,       // no item at all
    EmptyItem,   // "1,,2", a comma at either end
    NotANumber,  // item: the item
    OutOfRange,  // item: the number outside the module's range
    Descending,  // item: a range that goes down, "12-9"
};

struct StationListRead {
    std::vector<int> stations;  // sorted, without duplicates; empty on an error
    StationListError error = StationListError::None;
    std::string item;  // the item the error is about

    bool ok() const { return error == StationListError::None; }
};

StationListRead ParseStationList(std::string_view text);

// The list in its shortest typed form: runs of three or more as ranges, "1,5,9-12"; reads back
// as the same list.
std::string StationListText(const std::vector<int>& stations);

// What is wrong with the text, in the UI's language; empty for a list that was read.
QString StationListProblem(const StationListRead& read);

// A list of traces as a file or a technician writes it, "CH1,CH3,CJ": names separated by
// commas, blanks around them allowed. Sorted, each trace once; nullopt with the item that is
// not a trace's name (empty for an empty item).
std::optional<std::vector<int>> ParseTraceList(std::string_view text, std::string& badItem);
std::string TraceListText(const std::vector<int>& traces);
// What is wrong with a trace list whose item `badItem` is not a trace's name, in the UI's
// language.
QString TraceListProblem(const std::string& badItem);

}  // namespace kvt::monitor
