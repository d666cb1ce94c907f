// SPDX-License-Identifier: GPL-3.0-or-later
#include "stationlist.h"

#include <gtest/gtest.h>

#include <numeric>

namespace kvt::monitor {
namespace {

// These tests check the reading and writing of lists typed as text: station addresses such as
// 1,5,9-12 and trace names such as CH1,CJ. Tables of good and bad texts run through parameterised
// tests, one table per outcome. Good texts must give a sorted list without repeats that survives
// being printed and read again, and bad ones an error kind plus the item at fault. Single tests
// then cover the full range, the compact output, the messages shown to the user and the trace
// names.
struct GoodList {
    const char* text;
    std::vector<int> stations;
};
// GoogleTest finds this by argument type and uses it to show a case by its text instead of as raw
// bytes.
void PrintTo(const GoodList& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

// Has no state of its own. It exists to give the tests GetParam, and being separate from
// StationListBad it takes a table of another type.
class StationListGood : public ::testing::TestWithParam<GoodList> {};

TEST_P(StationListGood, ReadsSortedOnce) {
    const StationListRead read = ParseStationList(GetParam().text);
    ASSERT_TRUE(read.ok()) << GetParam().text;
    EXPECT_EQ(read.stations, GetParam().stations) << GetParam().text;
    // Printed and read again: the same list.
    EXPECT_EQ(ParseStationList(StationListText(read.stations)).stations, read.stations);
}

// Spaces and tabs are accepted around items and around the dash, and leading zeros are dropped.
// Overlaps merge: 1-3,2-4,3 names 2 twice and 3 three times, yet gives 1 to 4 once each.
INSTANTIATE_TEST_SUITE_P(Lists, StationListGood,
                         ::testing::Values(GoodList{"1,5,9-12", {1, 5, 9, 10, 11, 12}},
                                           GoodList{"7", {7}},
                                           GoodList{" 12 , 3 ,\t7 ", {3, 7, 12}},
                                           GoodList{"5-5", {5}}, GoodList{"4 - 6", {4, 5, 6}},
                                           GoodList{"1-3,2-4,3", {1, 2, 3, 4}},
                                           GoodList{"254,1", {1, 254}}, GoodList{"0007", {7}}));

// Both limits in one go: 1 and 254 are valid addresses, and a run of 254 collapses back into a
// single range.
TEST(StationList, WholeRange) {
    std::vector<int> all(254);
    std::iota(all.begin(), all.end(), 1);
    EXPECT_EQ(ParseStationList("1-254").stations, all);
    EXPECT_EQ(StationListText(all), "1-254");
}

struct BadList {
    const char* text;
    StationListError error;
    const char* item;
};
void PrintTo(const BadList& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class StationListBad : public ::testing::TestWithParam<BadList> {};

// One bad item rejects the whole list: 2,255 returns no stations although 2 is valid. The message
// only has to be non-empty here.
TEST_P(StationListBad, SaysWhatAndWhere) {
    const StationListRead read = ParseStationList(GetParam().text);
    EXPECT_EQ(read.error, GetParam().error) << GetParam().text;
    EXPECT_EQ(read.item, GetParam().item) << GetParam().text;
    EXPECT_TRUE(read.stations.empty());
    EXPECT_FALSE(StationListProblem(read).isEmpty());
}

// Blank text is Empty, but a gap next to a comma is EmptyItem. For 10-300 the item is just the end
// that is out of range, while a descending range is reported whole. The 23-digit number is too
// large for 64 bits and still has to come back as OutOfRange with its digits intact.
INSTANTIATE_TEST_SUITE_P(Lists, StationListBad,
                         ::testing::Values(BadList{"", StationListError::Empty, ""},
                                           BadList{" \t", StationListError::Empty, ""},
                                           BadList{"1,,2", StationListError::EmptyItem, ""},
                                           BadList{"1,", StationListError::EmptyItem, ""},
                                           BadList{",1", StationListError::EmptyItem, ""},
                                           BadList{"1,a", StationListError::NotANumber, "a"},
                                           BadList{"3-", StationListError::NotANumber, "3-"},
                                           BadList{"-3", StationListError::NotANumber, "-3"},
                                           BadList{"+3", StationListError::NotANumber, "+3"},
                                           BadList{"1 2", StationListError::NotANumber, "1 2"},
                                           BadList{"1-2-3", StationListError::NotANumber, "1-2-3"},
                                           BadList{"0", StationListError::OutOfRange, "0"},
                                           BadList{"2,255", StationListError::OutOfRange, "255"},
                                           BadList{"10-300", StationListError::OutOfRange, "300"},
                                           BadList{"99999999999999999999999",
                                                   StationListError::OutOfRange,
                                                   "99999999999999999999999"},
                                           BadList{"12-9", StationListError::Descending, "12-9"}));

// A run of two stays as 1,2, since 1-2 would be no shorter. From three on, as in 7,8,9, the dash
// saves characters.
TEST(StationList, ShortestText) {
    EXPECT_EQ(StationListText({1, 5, 9, 10, 11, 12}), "1,5,9-12");
    EXPECT_EQ(StationListText({1, 2, 7, 8, 9}), "1,2,7-9");
    EXPECT_EQ(StationListText({3}), "3");
    EXPECT_EQ(StationListText({}), "");
}

TEST(StationList, ProblemNamesTheRange) {
    // The text must name the 0 that failed and not the valid 1 before it.
    EXPECT_EQ(StationListProblem(ParseStationList("1,0")), "站地址 0 不在模块的范围 1~254 内");
    EXPECT_EQ(StationListProblem(ParseStationList("12-9")), "范围 12-9 应从小到大写 (例如 9-12)");
}

TEST(TraceList, NamesInAnyCase) {
    std::string bad;
    // CH1 to CH9 map to indexes 0 to 8 and CJ to 9. The repeated CH1 is kept once, and the space
    // before ch3 is ignored.
    EXPECT_EQ(ParseTraceList("CH1, ch3,CJ,CH1", bad), (std::vector<int>{0, 2, 9}));
    EXPECT_EQ(ParseTraceList("CH9", bad), (std::vector<int>{8}));
    EXPECT_EQ(TraceListText({0, 2, 9}), "CH1,CH3,CJ");
    // CH10 is refused although index 9 exists, because that index is only reached as CJ. A space
    // inside a name is refused too.
    for (const char* text : {"CH0", "CH10", "CH 1", "", "CH1,"}) {
        // A marker that no parse would leave behind, so the check below shows that bad was written
        // even where the offending item is empty text.
        bad = "?";
        EXPECT_EQ(ParseTraceList(text, bad), std::nullopt) << text;
        EXPECT_NE(bad, "?") << text;
    }
    // The result is ignored. What counts is that bad names the second item, as CH2 is valid.
    ParseTraceList("CH2,CH10", bad);
    EXPECT_EQ(bad, "CH10");
}

}  // namespace
}  // namespace kvt::monitor
