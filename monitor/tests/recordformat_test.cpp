// SPDX-License-Identifier: GPL-3.0-or-later
// The recordings' rows as written, the reader of both formats as a table of inputs, and the
// pieces both share: times, temperatures, the alarm log's rows.
#include "recordformat.h"

#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "csv.h"

namespace kvt::monitor {
namespace {

// 2026-12-31 19:20:00.123 at UTC+08:00.
QDateTime At(int ms = 123, int offsetSeconds = 8 * 3600) {
    // The time of day stays 19:20 whatever the offset, so another offset means another moment. The
    // offset is in seconds and negative west of UTC: -5 * 3600 - 30 * 60 is -05:30.
    return QDateTime(QDate(2026, 12, 31), QTime(19, 20, 0).addMSecs(ms), Qt::OffsetFromUTC,
                     offsetSeconds);
}

// A value in tenths of a degree, without a fault: T(235) is 23.5. It must fit in 16 signed bits,
// or the cast would change it.
Temperature T(int tenths) {
    return {false, static_cast<std::int16_t>(tenths)};
}
// A trace that was read but reports a fault. Its cell is written empty, like that of a missing
// value, and only the status column tells the two apart, as "fault CH6". The 0 is no temperature.
const Temperature kFaultMark{true, 0};

// Fills the traces from CH1 on; a tenth value is the cold junction. A shorter list leaves the rest
// without a value, and a longer one would run past the end of the traces.
StationReading Answered(int station, std::initializer_list<std::optional<Temperature>> traces) {
    StationReading r;
    r.station = station;
    r.time = At();
    r.answered = true;
    int t = 0;
    for (const std::optional<Temperature>& value : traces) {
        r.traces[t++] = value;
    }
    return r;
}

std::string S(const QString& s) {
    return s.toStdString();
}

// Without a line end, as RecordingHeader gives it; kStations adds the line end where a whole file
// is built.
const char kStationsHeader[] =
    "时间,站号,CH1 (°C),CH2 (°C),CH3 (°C),CH4 (°C),CH5 (°C),CH6 (°C),CH7 (°C),CH8 (°C),"
    "CH9 (°C),冷端 (°C),状态";
// The same columns without the station, so twelve and not thirteen. This difference lets the
// reader tell the formats apart when a file has no header.
const char kOneStationHeader[] =
    "时间,CH1 (°C),CH2 (°C),CH3 (°C),CH4 (°C),CH5 (°C),CH6 (°C),CH7 (°C),CH8 (°C),CH9 (°C),"
    "冷端 (°C),状态";

// Without a translation, the sources' Chinese; a file may begin with either language's.
TEST(RecordFormat, Headers) {
    EXPECT_EQ(S(RecordingHeader(RecordingFormat::Stations)), kStationsHeader);
    EXPECT_EQ(S(RecordingHeader(RecordingFormat::OneStation)), kOneStationHeader);
    EXPECT_EQ(S(AlarmHeader()), "时间,站号,通道,报警,事件,值 (°C)");
    // All the headers the reader may meet, the sources' language first and English second.
    // Changing a column's text in either would change which existing files are recognised.
    EXPECT_EQ(RecordingHeaders(RecordingFormat::Stations),
              (QStringList{kStationsHeader,
                           "time,station,CH1 (°C),CH2 (°C),CH3 (°C),CH4 (°C),CH5 (°C),CH6 (°C),"
                           "CH7 (°C),CH8 (°C),CH9 (°C),CJ (°C),status"}));
    EXPECT_EQ(AlarmHeaders(), (QStringList{"时间,站号,通道,报警,事件,值 (°C)",
                                           "time,station,channel,alarm,event,value (°C)"}));
}

TEST(RecordFormat, Rows) {
    // All nine channels and the cold junction have values, so a column out of place shows. The two
    // formats differ just by the station's cell, 12.
    StationReading nine = Answered(
        12, {T(235), T(210), T(252), T(198), T(304), T(227), T(183), T(269), T(206), T(250)});
    EXPECT_EQ(S(ReadingRow(nine, RecordingFormat::Stations)),
              "2026-12-31T19:20:00.123+08:00,12,23.5,21.0,25.2,19.8,30.4,22.7,18.3,26.9,20.6,25.0,"
              "ok");
    EXPECT_EQ(S(ReadingRow(nine, RecordingFormat::OneStation)),
              "2026-12-31T19:20:00.123+08:00,23.5,21.0,25.2,19.8,30.4,22.7,18.3,26.9,20.6,25.0,ok");

    // -5 must keep its sign although the whole degrees are 0, and 0 is written as a value, not as
    // an empty cell. CH6 is empty because of its fault, the last trace because the cold junction
    // was not read.
    StationReading faults = Answered(
        3, {T(-5), T(0), T(-2047), T(1), T(1), kFaultMark, T(1), T(1), T(1), std::nullopt});
    // The cold junction has an outcome of its own: here it failed with exception 4 while the
    // channels were answered. Its part comes after the faults, separated by a semicolon.
    faults.coldJunction = {ReadStatus::Exception, 4};
    EXPECT_EQ(S(ReadingRow(faults, RecordingFormat::Stations)),
              "2026-12-31T19:20:00.123+08:00,3,-0.5,0.0,-204.7,0.1,0.1,,0.1,0.1,0.1,,"
              "fault CH6; cj exception 4");

    // A station that did not answer still gets a row, with its number, ten empty cells and the
    // reason as status. Milliseconds are written even when they are zero.
    StationReading timeout;
    timeout.station = 254;
    timeout.time = At(0, -5 * 3600 - 30 * 60);
    timeout.channels = {ReadStatus::Timeout};
    EXPECT_EQ(S(ReadingRow(timeout, RecordingFormat::Stations)),
              "2026-12-31T19:20:00.000-05:30,254,,,,,,,,,,,timeout");

    // The line break becomes one space, so a note stays on one line of the file. The comma makes
    // quotes around the cell necessary, and the quotes inside are doubled. An offset of zero is
    // written +00:00, not Z.
    EXPECT_EQ(S(NoteRow(At(5, 0), "heater on, \"CH3\" swapped\r\nfor a PT1000")),
              "2026-12-31T19:20:00.005+00:00,,,,,,,,,,,,"
              "\"note heater on, \"\"CH3\"\" swapped for a PT1000\"");
    EXPECT_EQ(S(PortBackRow(At())), "2026-12-31T19:20:00.123+08:00,,,,,,,,,,,,port-back");
}

// The second field counts the traces from zero: 1 is CH2 and 8 is CH9. kColdJunction is written
// CJ, and -1, an alarm of the station itself, leaves the cell empty. An alarm without a value ends
// in a comma.
TEST(RecordFormat, AlarmRows) {
    EXPECT_EQ(S(AlarmRow({3, 1, AlarmKind::High, true, 85.3, 0}, At())),
              "2026-12-31T19:20:00.123+08:00,3,CH2,high,raised,85.3");
    EXPECT_EQ(S(AlarmRow({3, kColdJunction, AlarmKind::Low, false, -0.5, 0}, At())),
              "2026-12-31T19:20:00.123+08:00,3,CJ,low,cleared,-0.5");
    EXPECT_EQ(S(AlarmRow({3, 8, AlarmKind::Fault, true, std::nullopt, 0}, At())),
              "2026-12-31T19:20:00.123+08:00,3,CH9,fault,raised,");
    EXPECT_EQ(S(AlarmRow({17, -1, AlarmKind::NoAnswer, true, std::nullopt, 0}, At())),
              "2026-12-31T19:20:00.123+08:00,17,,no-answer,raised,");
}

// One input of the reader and what must come of it. The bytes are a std::string so that a case can
// contain a zero byte.
struct ReaderCase {
    const char* name;
    std::string bytes;
    RecordingFormat format;
    int rows;
    // Rows refused, not counting a header that was recognised.
    int skipped;
    std::string firstRow;  // the first row written back in the file's format
};
// GoogleTest finds this by the argument's type, so it must stay in the namespace of ReaderCase. A
// failure then shows the name of the case and not the bytes of the structure.
void PrintTo(const ReaderCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kBom = "\xEF\xBB\xBF";
const std::string kStations = std::string(kStationsHeader) + "\r\n";
const std::string kOneStation = std::string(kOneStationHeader) + "\r\n";
const std::string kTime = "2026-12-31T19:20:00.123+08:00";
// A row with each kind of cell: values in CH1 and CH2, CH6 empty for its fault, the other channels
// empty for want of a value, and a cold junction of 25.0.
const std::string kRow = kTime + ",7,23.5,21.0,,,,,,,,25.0,fault CH6";
const std::string kOneRow = kTime + ",23.5,21.0,,,,,,,,25.0,fault CH6";

class Reader : public testing::TestWithParam<ReaderCase> {};

// Compares the format and the two counts, then writes the first row back. The round trip checks
// the cells without listing each field in the table.
TEST_P(Reader, ReadsRowsAndSkipsTheRest) {
    const ReaderCase& c = GetParam();
    const RecordingContents contents = ReadRecording(QByteArray::fromStdString(c.bytes));
    EXPECT_EQ(contents.format, c.format);
    EXPECT_EQ(static_cast<int>(contents.rows.size()), c.rows);
    EXPECT_EQ(contents.skippedRows, c.skipped);
    // A case without rows leaves firstRow empty, which keeps front() from being called on an empty
    // list.
    if (!c.firstRow.empty()) {
        const RecordedRow& row = contents.rows.front();
        // Each kind of row has its own writer; a note or a port event passed to ReadingRow would
        // come out as a reading.
        const QString back = row.kind == RowKind::Note       ? NoteRow(row.reading.time, row.note)
                             : row.kind == RowKind::PortBack ? PortBackRow(row.reading.time)
                                                             : ReadingRow(row.reading, c.format);
        EXPECT_EQ(S(back), c.firstRow);
    }
}

// A refused row costs only itself: the fourteen bad rows are counted and the good one after them
// is still read. Without a header the first row fixes the format, and a row of the other format is
// then skipped for its number of cells. Values are rounded to tenths, 23.46 to 23.5, and -0 comes
// back as 0.0. The last case gives its length, 12, because its first byte is zero and would
// otherwise end the string.
INSTANTIATE_TEST_SUITE_P(
    Recordings, Reader,
    testing::Values(
        ReaderCase{"stations as written", kBom + kStations + kRow + "\r\n" + kRow + "\r\n",
                   RecordingFormat::Stations, 2, 0, kRow},
        ReaderCase{"one station as written", kBom + kOneStation + kOneRow + "\r\n",
                   RecordingFormat::OneStation, 1, 0, kOneRow},
        ReaderCase{"stations with the English header",
                   kBom +
                       "time,station,CH1 (°C),CH2 (°C),CH3 (°C),CH4 (°C),CH5 (°C),CH6 (°C),"
                       "CH7 (°C),CH8 (°C),CH9 (°C),CJ (°C),status\r\n" +
                       kRow + "\r\n",
                   RecordingFormat::Stations, 1, 0, kRow},
        ReaderCase{"one station with the English header",
                   "time,CH1 (°C),CH2 (°C),CH3 (°C),CH4 (°C),CH5 (°C),CH6 (°C),CH7 (°C),"
                   "CH8 (°C),CH9 (°C),CJ (°C),status\r\n" +
                       kOneRow + "\r\n",
                   RecordingFormat::OneStation, 1, 0, kOneRow},
        ReaderCase{"without a header the first row decides: stations", kRow + "\n" + kOneRow,
                   RecordingFormat::Stations, 1, 1, kRow},
        ReaderCase{"without a header the first row decides: one station", kOneRow + "\n" + kRow,
                   RecordingFormat::OneStation, 1, 1, kOneRow},
        ReaderCase{
            "a note, quoted", kStations + kTime + ",,,,,,,,,,,,\"note heater on, \"\"CH3\"\"\"\r\n",
            RecordingFormat::Stations, 1, 0, kTime + ",,,,,,,,,,,,\"note heater on, \"\"CH3\"\"\""},
        ReaderCase{"the port found again", kStations + kTime + ",,,,,,,,,,,,port-back\r\n",
                   RecordingFormat::Stations, 1, 0, kTime + ",,,,,,,,,,,,port-back"},
        ReaderCase{"the port lost while station 4 was read",
                   kStations + kTime + ",4,,,,,,,,,,,port-lost\r\n", RecordingFormat::Stations, 1,
                   0, kTime + ",4,,,,,,,,,,,port-lost"},
        ReaderCase{"bad rows of stations are skipped one by one",
                   kStations +                                      //
                       kTime + ",0,1,,,,,,,,,,ok\r\n" +             // station 0
                       kTime + ",255,1,,,,,,,,,,ok\r\n" +           // beyond the range
                       kTime + ",x,1,,,,,,,,,,ok\r\n" +             // not a number
                       kTime + ",,1,,,,,,,,,,note cells\r\n" +      // a note with a value
                       kTime + ",,,,,,,,,,,,note\r\n" +             // a note of nothing
                       kTime + ",,,,,,,,,,,,ok\r\n" +               // a reading of no station
                       kTime + ",,,,,,,,,,,,port-gone\r\n" +        // no such event
                       kTime + ",7,,,,,,,,,,,port-back\r\n" +       // an event of a station
                       kTime + ",7,1,,,,,,,,,ok\r\n" +              // too few cells
                       kTime + ",7,1,,,,,,,,,,,ok\r\n" +            // too many
                       kTime + ",7,1,,,,,,,,,,fault CH1\r\n" +      // a fault with a value
                       kTime + ",7,,,,,,,,,,25.0,cj timeout\r\n" +  // a failed CJ with one
                       kTime + ",7,3276.8,,,,,,,,,,ok\r\n" +        // beyond a register
                       "2026-02-29T19:20:00.123+08:00,7,,,,,,,,,,,ok\r\n" +  // no such day
                       kRow + "\r\n",
                   RecordingFormat::Stations, 1, 14, kRow},
        ReaderCase{"a stray quote costs its own row only",
                   kStations + kRow + "\r\n" + kTime + ",7,2\"3.5,,,,,,,,,,ok\r\n" + kRow,
                   RecordingFormat::Stations, 2, 1, kRow},
        ReaderCase{"numbers in other forms are read to tenths",
                   kStations + kTime + ",7,\"23.5\",2.35e1,23.46,-0,,,,,,,ok\r\n",
                   RecordingFormat::Stations, 1, 0, kTime + ",7,23.5,23.5,23.5,0.0,,,,,,,ok"},
        ReaderCase{"times in another ISO 8601 form",
                   kStations + "2026-12-31T11:20:00Z,7,,,,,,,,,,,timeout\r\n",
                   RecordingFormat::Stations, 1, 0,
                   "2026-12-31T11:20:00.000+00:00,7,,,,,,,,,,,timeout"},
        ReaderCase{"empty", "", RecordingFormat::Unknown, 0, 0, ""},
        ReaderCase{"not a recording", std::string("\x00\xff\xfe\"\"\",\r\r\n\n,", 12),
                   RecordingFormat::Unknown, 0, 2, ""}));

// The status column as read back: only what RecordedStatus writes, and it writes it again.
TEST(RecordFormat, StatusColumn) {
    struct Case {
        const char* coldJunction;  // the 冷端 cell
        const char* status;
        bool read;
    };
    // The reader takes the exact words in the exact order: the channels' part before the cold
    // junction's, and CH before CJ within a fault. An exception code may go up to 255; 256 is
    // refused. Taking a looser form would break the rule that a row read is written back
    // unchanged.
    const Case cases[] = {
        {"25.0", "ok", true},
        {"", "timeout", true},
        {"", "exception 2", true},
        {"", "exception 255", true},
        {"", "port-lost", true},
        {"", "send-failed", true},
        {"", "fault CH2 CJ", true},
        {"", "cj timeout", true},
        {"", "cj crc-error", true},
        {"", "fault CH2; cj mismatch", true},
        {"", "late", false},                    // other words
        {"", "Timeout", false},                 // another case
        {"", "exception", false},               // without its code
        {"", "exception 256", false},           // a code too large
        {"", "cj ok", false},                   // a cold junction that did not fail
        {"25.0", "cj timeout", false},          // a failed cold junction with a value
        {"", "cj timeout; fault CH2", false},   // the parts the other way round
        {"", "cj timeout; cj timeout", false},  // a part twice
        {"", "fault CJ CH2", false},            // traces out of order
        {"", "fault", false},                   // a fault of nothing
    };
    // The rows have no header, so each must also be recognised by its number of cells in either
    // format.
    for (const RecordingFormat format : {RecordingFormat::OneStation, RecordingFormat::Stations}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.status);
            // CH1 holds 23.5 in each case, even beside "timeout", so a status of failure does not
            // by itself make the reader refuse a channel's value. CH2 to CH9 are empty, which
            // "fault CH2" needs.
            const std::string row = kTime + (format == RecordingFormat::Stations ? ",7" : "") +
                                    ",23.5,,,,,,,,," + c.coldJunction + "," + c.status;
            const RecordingContents contents = ReadRecording(QByteArray::fromStdString(row));
            ASSERT_EQ(contents.rows.size(), c.read ? 1u : 0u);
            if (c.read) {
                // Comparing the whole row finds a status that was accepted but understood as
                // something else.
                EXPECT_EQ(S(ReadingRow(contents.rows[0].reading, format)), row);
            }
        }
    }
}

TEST(RecordFormat, ReaderKeepsStationsAndKinds) {
    // One row of each kind and one failed reading, to check the fields themselves. The round trips
    // above would miss a mistake that the reader and the writer share.
    const std::string bytes = kStations + kRow + "\r\n" + kTime + ",,,,,,,,,,,,note heater on\r\n" +
                              kTime + ",4,,,,,,,,,,,port-lost\r\n" + kTime +
                              ",,,,,,,,,,,,port-back\r\n";
    const RecordingContents contents = ReadRecording(QByteArray::fromStdString(bytes));
    ASSERT_EQ(contents.rows.size(), 4u);
    EXPECT_EQ(contents.rows[0].kind, RowKind::Reading);
    EXPECT_EQ(contents.rows[0].reading.station, 7);
    EXPECT_TRUE(contents.rows[0].reading.answered);
    EXPECT_EQ(contents.rows[0].reading.traces[0], T(235));
    // The cell of CH6 is empty in the file; the mark is restored from "fault CH6" in the status.
    EXPECT_EQ(contents.rows[0].reading.traces[5], kFaultMark);
    // CH3 is just as empty but not named in the status, so it has no value at all and is not a
    // fault.
    EXPECT_FALSE(contents.rows[0].reading.traces[2].has_value());
    EXPECT_EQ(contents.rows[1].kind, RowKind::Note);
    // The word "note" and its space belong to the file and are taken off; NoteRow puts them back.
    EXPECT_EQ(S(contents.rows[1].note), "heater on");
    EXPECT_EQ(contents.rows[2].reading.station, 4);
    // The status word becomes the outcome of the channels, and the reading counts as not answered
    // although its station is known.
    EXPECT_EQ(contents.rows[2].reading.channels, ReadOutcome{ReadStatus::PortLost});
    EXPECT_FALSE(contents.rows[2].reading.answered);
    EXPECT_EQ(contents.rows[3].kind, RowKind::PortBack);
    // QDateTime compares moments, so an equal time with another offset would pass here; the next
    // test compares the offsets as well.
    EXPECT_EQ(contents.rows[3].reading.time, At());
}

// The written form read without Qt's parser: the same moments and offsets as Qt's parser
// reads, and nothing Qt's parser refuses.
TEST(RecordFormat, TimesAsQtReadsThem) {
    // Among the forms are a leap day that exists (2024) and one that does not (2025), and a month,
    // an hour and a minute out of range. In -00:45 the hours are zero, so the sign must be kept
    // apart from them or the offset would turn positive.
    for (const char* text : {"2026-12-31T19:20:00.123+08:00", "2024-02-29T00:00:00.000-05:30",
                             "1999-01-01T23:59:59.999+14:00", "2026-06-30T12:00:00.500+00:00",
                             "2026-12-31T19:20:00.123-00:45", "2025-02-29T19:20:00.123+08:00",
                             "2026-13-01T19:20:00.123+08:00", "2026-12-31T25:20:00.123+08:00",
                             "2026-12-31T19:60:00.123+08:00", "2026-12-31 19:20:00.123+08:00"}) {
        SCOPED_TRACE(text);
        const QDateTime qt = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
        const std::optional<QDateTime> ours = ParseIsoTime(text);
        // Both must read the text or both refuse it. A difference ends the test here, before a
        // result that may be invalid is compared.
        ASSERT_EQ(ours.has_value(), qt.isValid());
        if (ours) {
            // The moment and the offset are compared apart: two times can be the same moment at
            // different offsets, and the offset is written to the file.
            EXPECT_EQ(ours->toMSecsSinceEpoch(), qt.toMSecsSinceEpoch());
            EXPECT_EQ(ours->offsetFromUtc(), qt.offsetFromUtc());
            // Writing gives the text back, except that a space between date and time becomes T.
            EXPECT_EQ(S(IsoTime(*ours)), S(QString::fromLatin1(text).replace(' ', 'T')));
        }
    }
}

TEST(RecordFormat, Tenths) {
    // The ends are those of a signed 16-bit number: 3276.7 is 32767 and -3276.8 is -32768, while
    // 3276.8 would be 32768 and is refused, not cut off. 23.46 is 234.6 tenths and rounds to 235.
    // 1e999 is too large for a double; it, nan and inf give no value.
    const std::pair<const char*, std::optional<int>> cases[] = {{"23.5", 235},
                                                                {"-0.5", -5},
                                                                {"21", 210},
                                                                {"-204.7", -2047},
                                                                {"2.35e1", 235},
                                                                {"23.46", 235},
                                                                {" 23.5 ", 235},
                                                                {"3276.7", 32767},
                                                                {"-3276.8", -32768},
                                                                {"3276.8", std::nullopt},
                                                                {"1e999", std::nullopt},
                                                                {"nan", std::nullopt},
                                                                {"inf", std::nullopt},
                                                                {"abc", std::nullopt},
                                                                {"-", std::nullopt},
                                                                {"23.5.1", std::nullopt},
                                                                {"", std::nullopt}};
    for (const auto& [text, tenths] : cases) {
        SCOPED_TRACE(text);
        const std::optional<std::int16_t> read = ParseTenths(text);
        // Ends the test on a difference, so that the expected value is not taken below where there
        // is none.
        ASSERT_EQ(read.has_value(), tenths.has_value());
        if (read) {
            EXPECT_EQ(*read, *tenths);
        }
    }
    // In C++ -5 / 10 is 0, which has no sign, so the minus has to be written separately from the
    // whole degrees.
    EXPECT_EQ(S(TenthsText(-5)), "-0.5");
    EXPECT_EQ(S(TenthsText(0)), "0.0");
    // The smallest value has no positive counterpart in 16 bits: turning its sign round needs a
    // wider type, or the digits come out wrong.
    EXPECT_EQ(S(TenthsText(-32768)), "-3276.8");
}

}  // namespace
}  // namespace kvt::monitor
