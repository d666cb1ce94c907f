// SPDX-License-Identifier: GPL-3.0-or-later
#include "plantconfig.h"

#include <gtest/gtest.h>

namespace kvt::monitor {
namespace {

// The example of the README's section on the metrics logger.
const char kExample[] = R"({
  "format": "kvt7418-serve",
  "version": 1,
  "listen": "0.0.0.0:9741",
  "lines": [
    {"port": "/dev/serial/by-id/usb-FTDI_FT232R_A10K1XYZ-if00-port0", "baud": 19200,
     "parity": "EVEN", "stop": 1, "stations": "1-8", "interval": 1},
    {"port": "COM3", "stations": "1,5,9-12", "interval": 0.5},
    {"port": "modbus-tcp://10.0.4.20:502", "baud": "9600", "stop": "2.0", "stations": "3",
     "interval": 0}
  ]
}
)";

// The three lines cover the ways a value may be written: baud as a number or as text, stop as 1 or
// "2.0", stations as a range, a mix or a single number.
TEST(PlantConfig, ReadsTheExample) {
    const PlantConfigRead read = ReadPlantConfig(kExample);
    // Without a configuration the reference below would have nothing to refer to, so the test
    // stops here and prints the reader's message.
    ASSERT_TRUE(read.config) << read.problem.text.toStdString();
    const PlantConfig& c = *read.config;
    EXPECT_EQ(c.listenHost, "0.0.0.0");
    EXPECT_EQ(c.listenPort, 9741);
    ASSERT_EQ(c.lines.size(), 3u);
    EXPECT_EQ(c.lines[0].port, "/dev/serial/by-id/usb-FTDI_FT232R_A10K1XYZ-if00-port0");
    EXPECT_EQ(c.lines[0].baud, 19200);
    // Parity and stop are held as codes and not as the written values: EVEN is 2, one stop bit is
    // 0 and two stop bits are 2.
    EXPECT_EQ(c.lines[0].parityCode, 2);
    EXPECT_EQ(c.lines[0].stopCode, 0);
    EXPECT_EQ(c.lines[0].stations, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // The file gives the interval in seconds and the configuration holds milliseconds, so 1
    // becomes 1000 and 0.5 becomes 500. 0 is allowed and stays 0.
    EXPECT_EQ(c.lines[0].intervalMs, 1000);
    // What a line leaves out: 9600 baud, 8N1, every second.
    EXPECT_EQ(c.lines[1].port, "COM3");
    EXPECT_EQ(c.lines[1].baud, 9600);
    EXPECT_EQ(c.lines[1].parityCode, 0);
    EXPECT_EQ(c.lines[1].stopCode, 0);
    EXPECT_EQ(c.lines[1].stations, (std::vector<int>{1, 5, 9, 10, 11, 12}));
    EXPECT_EQ(c.lines[1].intervalMs, 500);
    EXPECT_EQ(c.lines[2].stopCode, 2);
    EXPECT_EQ(c.lines[2].intervalMs, 0);
}

// A file without "listen" is accepted and can be reached from the same machine only; listening on
// other interfaces has to be asked for, as the example above does.
TEST(PlantConfig, ListensOnLoopbackByDefault) {
    const PlantConfigRead read = ReadPlantConfig(
        R"({"format": "kvt7418-serve", "version": 1, "lines": [{"port": "COM1", "stations": "1"}]})");
    ASSERT_TRUE(read.config);
    EXPECT_EQ(read.config->listenHost, "127.0.0.1");
    EXPECT_EQ(read.config->listenPort, 9741);
}

TEST(PlantConfig, ListenAddresses) {
    EXPECT_EQ(ParseListenAddress("[::1]:9100").host, "::1");
    EXPECT_EQ(ParseListenAddress("[::1]:9100").port, 9100);
    EXPECT_EQ(ParseListenAddress("logger.plant.example:80").host, "logger.plant.example");
    // The default port belongs to a file with no "listen" at all; an address that is given must
    // name its own port.
    EXPECT_EQ(ParseListenAddress("localhost").status, PortTextStatus::NoPort);
    EXPECT_EQ(ParseListenAddress("127.0.0.1:0").status, PortTextStatus::BadPort);
    // Without brackets the colons of an IPv6 address cannot be told from the one before the port,
    // so this is refused, while the bracketed form above is read and its host returned without the
    // brackets.
    EXPECT_EQ(ParseListenAddress("::1:9100").status, PortTextStatus::BadHost);
    // Only the refusal is fixed here, not which status it gives.
    EXPECT_NE(ParseListenAddress("http://127.0.0.1:9100").status, PortTextStatus::Ok);
    EXPECT_EQ(ParseListenAddress("127.0.0.1:9100/metrics").status, PortTextStatus::Trailing);
}

// One broken configuration and the problem it must give. The text is a piece of JSON that the test
// places between a valid head and the closing brace, so it must not end with a comma.
struct BadConfig {
    const char* lines;  // the "lines" list, or other fields before it
    FileProblemKind kind;
    // The path to the fault, with list positions counted from 0, as in lines[1].port.
    const char* where;
};
// GoogleTest finds this by its name and argument type, so it has to stay in the namespace of
// BadConfig; a failing case then shows its JSON and not raw bytes.
void PrintTo(const BadConfig& c, std::ostream* os) {
    *os << c.lines;
}

class PlantConfigBad : public ::testing::TestWithParam<BadConfig> {};

TEST_P(PlantConfigBad, SaysWhere) {
    const QByteArray text =
        QByteArray(R"({"format": "kvt7418-serve", "version": 1, )") + GetParam().lines + "}";
    const PlantConfigRead read = ReadPlantConfig(text);
    EXPECT_FALSE(read.config) << text.toStdString();
    EXPECT_EQ(read.problem.kind, GetParam().kind) << text.toStdString();
    EXPECT_EQ(read.problem.where.toStdString(), GetParam().where) << text.toStdString();
    // The message itself must begin with the path, so the text alone tells the user where to look.
    EXPECT_TRUE(read.problem.text.startsWith(read.problem.where + ": ")) << text.toStdString();
}

// A macro and not a constant, so that the compiler can join it to the string literals on either
// side of it.
#define LINE1 R"({"port": "COM1", "stations": "1"})"

INSTANTIATE_TEST_SUITE_P(
    Configs, PlantConfigBad,
    ::testing::Values(
        BadConfig{R"("listen": "127.0.0.1:9741")", FileProblemKind::Missing, "lines"},
        BadConfig{R"("lines": [])", FileProblemKind::BadValue, "lines"},
        BadConfig{R"("lines": [)" LINE1 R"(, 7])", FileProblemKind::BadValue, "lines[1]"},
        BadConfig{R"("lines": [{"stations": "1"}])", FileProblemKind::Missing, "lines[0].port"},
        BadConfig{R"("lines": [{"port": "COM1"}])", FileProblemKind::Missing, "lines[0].stations"},
        BadConfig{R"("lines": [{"port": " ", "stations": "1"}])", FileProblemKind::BadValue,
                  "lines[0].port"},
        BadConfig{R"("lines": [{"port": "tcp://10.0.0.1", "stations": "1"}])",
                  FileProblemKind::BadValue, "lines[0].port"},
        BadConfig{R"("lines": [{"port": 3, "stations": "1"}])", FileProblemKind::WrongType,
                  "lines[0].port"},
        BadConfig{R"("lines": [{"port": "COM1", "stations": "1-300"}])", FileProblemKind::BadValue,
                  "lines[0].stations"},
        BadConfig{R"("lines": [{"port": "COM1", "stations": "1", "baud": 43000}])",
                  FileProblemKind::BadValue, "lines[0].baud"},
        BadConfig{R"("lines": [{"port": "COM1", "stations": "1", "baud": 9601}])",
                  FileProblemKind::BadValue, "lines[0].baud"},
        BadConfig{R"("lines": [{"port": "COM1", "stations": "1", "parity": "MARK"}])",
                  FileProblemKind::BadValue, "lines[0].parity"},
        BadConfig{R"("lines": [{"port": "COM1", "stations": "1", "stop": 3}])",
                  FileProblemKind::BadValue, "lines[0].stop"},
        BadConfig{R"("lines": [{"port": "COM1", "stations": "1", "stop": true}])",
                  FileProblemKind::WrongType, "lines[0].stop"},
        BadConfig{R"("lines": [{"port": "COM1", "stations": "1", "interval": -1}])",
                  FileProblemKind::BadValue, "lines[0].interval"},
        BadConfig{R"("lines": [{"port": "COM1", "stations": "1", "rate": 9600}])",
                  FileProblemKind::UnknownField, "lines[0].rate"},
        BadConfig{R"("lines": [)" LINE1 R"(, {"port": "COM1", "stations": "2"}])",
                  FileProblemKind::BadValue, "lines[1].port"},
        BadConfig{R"("lines": [{"port": "tcp://gw:4001", "stations": "1"},
                               {"port": "TCP://gw:4001", "stations": "2"}])",
                  FileProblemKind::BadValue, "lines[1].port"},
        BadConfig{R"("listen": "localhost", "lines": [)" LINE1 "]", FileProblemKind::BadValue,
                  "listen"},
        BadConfig{R"("listen": 9741, "lines": [)" LINE1 "]", FileProblemKind::WrongType, "listen"},
        BadConfig{R"("lines": [)" LINE1 R"(], "line": [])", FileProblemKind::UnknownField,
                  "line"}));

TEST(PlantConfig, ProblemsInTheUiLanguage) {
    // The head stops inside the open list, so each text built on it must close both the list and
    // the object.
    const char* head = R"({"format": "kvt7418-serve", "version": 1, "lines": [)";
    EXPECT_EQ(
        ReadPlantConfig(QByteArray(head) + R"({"port": "COM1", "stations": "1", "baud": 43000}]})")
            .problem.text,
        "lines[0].baud: 应为 300 600 1200 2400 4800 9600 19200 38400 57600 115200 之一");
    // The path names the second line and the message names the first, so the user sees both ends
    // of the clash.
    EXPECT_EQ(ReadPlantConfig(QByteArray(head) + LINE1 + "," + LINE1 + "]}").problem.text,
              "lines[1].port: 与 lines[0] 是同一个端口");
    // This file also lacks "lines", but the wrong format is what gets reported, and with no path
    // in front because it concerns the whole file.
    EXPECT_EQ(ReadPlantConfig(R"({"format": "kvt7418-alarms", "version": 1})").problem.text,
              "不是采集配置文件 (应有 \"format\": \"kvt7418-serve\")");
}

}  // namespace
}  // namespace kvt::monitor
