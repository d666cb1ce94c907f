// SPDX-License-Identifier: GPL-3.0-or-later
// Drives kvt7418-sim as a child process over its pseudo-terminal, as the console would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "framecodec.h"
#include "registers.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using kvt::Bytes;
using Ms = std::chrono::milliseconds;

// The simulator as a child process. Ready once it has printed its device path.
class SimProcess {
public:
    explicit SimProcess(const std::vector<std::string>& args) {
        int out[2];
        if (pipe(out) != 0) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, out[1]);
        std::vector<std::string> all = {KVT_SIM_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, KVT_SIM_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (rc != 0) {
            pid_ = -1;
            close(out[0]);
            ADD_FAILURE() << "cannot start " << KVT_SIM_PATH;
            return;
        }
        stdout_ = out[0];
        device_ = ReadLine(5s);
    }

    ~SimProcess() {
        if (pid_ > 0) {
            Stop(SIGTERM);
        }
        if (stdout_ >= 0) {
            close(stdout_);
        }
    }

    const std::string& device() const { return device_; }

    // Sends sig and waits for the exit; the exit status, or -1 when it did not exit normally.
    int Stop(int sig) {
        kill(pid_, sig);
        return Wait();
    }

    int Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    std::string ReadLine(Ms limit) {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<Ms>(deadline - std::chrono::steady_clock::now());
            pollfd fd{stdout_, POLLIN, 0};
            char c = 0;
            if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0 ||
                read(stdout_, &c, 1) != 1 || c == '\n') {
                return line;
            }
            line += c;
        }
    }

    pid_t pid_ = -1;
    int stdout_ = -1;
    std::string device_;
};

// The console's end of the line.
class Line {
public:
    Line(const std::string& path, int baud) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY)) {
        EXPECT_GE(fd_, 0) << "cannot open " << path;
        SetBaud(baud);
    }
    ~Line() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }

    void SetBaud(int baud) {
        termios t{};
        tcgetattr(fd_, &t);
        cfmakeraw(&t);
        const speed_t speed = baud == 300     ? B300
                              : baud == 600   ? B600
                              : baud == 1200  ? B1200
                              : baud == 2400  ? B2400
                              : baud == 4800  ? B4800
                              : baud == 9600  ? B9600
                              : baud == 19200 ? B19200
                                              : B38400;
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
        ASSERT_EQ(tcsetattr(fd_, TCSANOW, &t), 0);
    }

    // The character frame as a PC port sets it; the pty keeps two stop bits and the odd flag.
    void SetFrame(bool twoStopBits, bool oddParity) {
        termios t{};
        tcgetattr(fd_, &t);
        t.c_cflag &= ~(CSTOPB | PARENB | PARODD);
        t.c_cflag |= (twoStopBits ? CSTOPB : 0) | (oddParity ? PARENB | PARODD : 0);
        ASSERT_EQ(tcsetattr(fd_, TCSANOW, &t), 0);
    }

    void Send(const Bytes& bytes) {
        ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void Send(const std::string& hex) {
        const auto bytes = kvt::GetByteArrForHexString(hex, " ");
        ASSERT_TRUE(bytes.has_value()) << hex;
        Send(*bytes);
    }

    // One burst: the bytes up to a silence after the first, or none within wait.
    Bytes Receive(Ms wait, Ms silence = 60ms) {
        Bytes got;
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<Ms>(deadline - std::chrono::steady_clock::now());
            const Ms timeout = got.empty() ? left : silence;
            pollfd fd{fd_, POLLIN, 0};
            if (timeout.count() <= 0 || poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) {
                return got;
            }
            std::uint8_t buf[256];
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) {
                return got;
            }
            got.insert(got.end(), buf, buf + n);
            ++reads_;
        }
    }

    // The answer to a literal request as hex text; empty when none came.
    std::string Ask(const std::string& hex, Ms wait = 1500ms) {
        Send(hex);
        return kvt::GetHEXString(Receive(wait));
    }

    int reads() const { return reads_; }

private:
    int fd_;
    int reads_ = 0;
};

// How long a request that must stay unanswered is given: the simulator answers a valid request
// within a few milliseconds.
constexpr Ms kQuiet = 300ms;

struct Exchange {
    const char* request;
    const char* reply;  // "" for no answer
};

void ExpectAnswers(Line& line, const std::vector<Exchange>& exchanges) {
    for (const Exchange& e : exchanges) {
        SCOPED_TRACE(e.request);
        EXPECT_EQ(line.Ask(e.request, *e.reply ? 1500ms : kQuiet), e.reply);
    }
}

std::string Hex(const Bytes& b) {
    return kvt::GetHEXString(b);
}

Bytes RestartFrame(int station) {
    return *kvt::BuildFrame(
        kvt::MakeWriteCommand(station, kvt::reg::Restart, kvt::kRestartConfirmValue));
}

class SimTest : public ::testing::Test {
protected:
    void Start(std::vector<std::string> args, int lineBaud = 9600) {
        sim_ = std::make_unique<SimProcess>(args);
        ASSERT_FALSE(sim_->device().empty()) << "the simulator printed no device";
        line_ = std::make_unique<Line>(sim_->device(), lineBaud);
    }

    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<Line> line_;
};

constexpr const char* kCh1Read = "01 03 00 28 00 01 04 02";
constexpr const char* kCh1Reply = "01 03 02 00 EB F8 0B";  // 23.5

TEST_F(SimTest, AnswersReadsAndRefusalsWithLiteralFrames) {
    Start({"--no-drift", "--id", "5", "--temp", "all=0", "--temp", "1=23.5", "--faulty", "2",
           "--offset", "9=-0.5", "--error-output", "1=-12.8", "--input-type", "3=S",
           "--cold-junction", "25.0"});
    ExpectAnswers(
        *line_,
        {
            {kCh1Read, kCh1Reply},
            // Read all: CH1 23.5, CH2 faulty, CH9 -0.5 by its offset, the rest 0.0.
            {"01 03 00 28 00 09 05 C4",
             "01 03 12 00 EB F8 00 00 00 00 00 00 00 00 00 00 00 00 00 FF FB 8F B7"},
            {"00 03 00 28 00 01 05 D3", kCh1Reply},               // station 0
            {"01 03 00 30 00 01 84 05", "01 03 02 FF FB B8 37"},  // CH9 0 + offset -0.5
            {"01 03 03 00 00 01 84 4E", "01 03 02 FF FB B8 37"},  // CH9 offset
            {"01 03 02 F8 00 01 04 43", "01 03 02 00 00 B8 44"},  // CH1 offset
            {"01 03 05 DC 00 01 45 3C", "01 03 02 FF 80 F8 14"},  // CH1 error output
            {"01 03 00 DE 00 01 E4 30", "01 03 02 00 13 F9 89"},  // CH3 input type S
            {"01 03 00 20 00 01 85 C0", "01 03 02 00 FA 38 07"},  // cold junction 25.0
            {"01 03 00 21 00 01 D4 00", "01 03 02 00 05 78 47"},  // ID
            {"01 03 00 1E 00 01 E4 0C", "01 03 02 00 01 79 84"},  // station address
            {"01 03 00 1F 00 01 B5 CC", "01 03 02 00 05 78 47"},  // baud code 5
            {"01 03 00 22 00 01 24 00", "01 03 02 00 00 B8 44"},  // stop bits
            {"01 03 00 23 00 01 75 C0", "01 03 02 00 00 B8 44"},  // parity
            // Station address to parity in one read.
            {"01 03 00 1E 00 06 A5 CE", "01 03 0C 00 01 00 05 00 FA 00 05 00 00 00 00 3E D3"},
            // The detection probe reads registers 0..4, which the module does not have.
            {"00 03 00 00 00 05 84 18", "01 83 02 C0 F1"},
            {"01 03 00 DB 00 01 F4 31", "01 83 02 C0 F1"},  // no channel selected
            {"01 03 00 20 00 09 84 06", "01 83 02 C0 F1"},  // runs over 0x0024
            {"01 04 00 28 00 01 B1 C2", "01 84 01 82 C0"},  // function 04
            {"01 03 00 28 00 00 C5 C2", "01 83 03 01 31"},  // count 0
            {"01 03 00 28 00 7E 45 E2", "01 83 03 01 31"},  // count 126
            {"01 06 00 28 00 05 C9 C1", "01 86 02 C3 A1"},  // a temperature is read-only
            {"01 06 00 25 12 34 95 76", "01 86 03 02 61"},  // not the restart value
            {"01 06 00 1E 01 2C E9 81", "01 86 03 02 61"},  // station address 300
            {"02 03 00 28 00 01 04 31", ""},                // another station
            {"01 03 00 28 00 01 04 03", ""},                // CRC wrong
            {kCh1Read, kCh1Reply},
        });
}

TEST_F(SimTest, WritesAreEchoedAndTakeEffect) {
    Start({"--no-drift"});
    ExpectAnswers(*line_, {
                              {"01 06 00 DE 00 10 E8 3C", "01 06 00 DE 00 10 E8 3C"},  // CH3 K
                              {"01 03 00 DE 00 01 E4 30", "01 03 02 00 10 B9 88"},
                              // The offset goes to station 0; the echo names the module's station.
                              {"00 06 02 F9 00 0C 59 97", "01 06 02 F9 00 0C 58 46"},  // CH2 +1.2
                              {"01 03 02 F9 00 01 55 83", "01 03 02 00 0C B8 41"},
                              {"01 03 00 29 00 01 55 C2", "01 03 02 00 DE 38 1C"},     // 21.0 + 1.2
                              {"01 06 05 DC FF 80 08 AC", "01 06 05 DC FF 80 08 AC"},  // CH1 -12.8
                              {"01 03 05 DC 00 01 45 3C", "01 03 02 FF 80 F8 14"},
                              // A new baud code is held until the restart: still answering at 9600.
                              {"01 06 00 1F 00 0B F9 CB", "01 06 00 1F 00 0B F9 CB"},
                              {"01 03 00 1F 00 01 B5 CC", "01 03 02 00 0B F9 83"},
                          });
}

TEST_F(SimTest, AFixedInputTypeRefusesAnyOther) {
    Start({"--no-drift", "--fixed-type", "5=PT100"});
    ExpectAnswers(*line_, {
                              {"01 06 00 E0 00 10 89 F0", "01 86 03 02 61"},  // CH5 K: refused
                              {"01 03 00 E0 00 01 85 FC", "01 03 02 00 00 B8 44"},
                              {"01 06 00 E0 00 00 88 3C", "01 06 00 E0 00 00 88 3C"},  // PT100
                          });
}

TEST_F(SimTest, NewStationAddressAppliesRightAfterItsEcho) {
    Start({"--no-drift"});
    ExpectAnswers(*line_, {
                              {"01 06 00 1E 00 05 29 CF", "01 06 00 1E 00 05 29 CF"},
                              {kCh1Read, ""},
                              {"05 03 00 28 00 01 05 86", "05 03 02 00 EB 09 CB"},
                              {"00 03 00 28 00 01 05 D3", "05 03 02 00 EB 09 CB"},
                          });
}

TEST_F(SimTest, StationGivenOnTheCommandLine) {
    Start({"--no-drift", "--station", "44"});
    ExpectAnswers(*line_, {
                              {"2C 03 00 28 00 01 02 7F", "2C 03 02 00 EB 54 0D"},
                              {kCh1Read, ""},
                          });
}

TEST_F(SimTest, SeveralModulesEachAnswerTheirOwnStation) {
    // Stations 1 and 5 with the common options, 9 with its own ID and CH1 set point; 5's set
    // points are one degree above 1's.
    Start({"--no-drift", "--modules", "1,5", "--module", "9", "--id", "77", "--temp", "1=30.0"});
    ExpectAnswers(*line_, {
                              {kCh1Read, kCh1Reply},
                              {"05 03 00 28 00 01 05 86", "05 03 02 00 F5 89 C3"},  // 24.5
                              {"09 03 00 28 00 01 05 4A", "09 03 02 01 2C 59 C8"},  // 30.0
                              {"09 03 00 21 00 01 D5 48", "09 03 02 00 4D 99 B0"},  // ID 77
                              {"02 03 00 1E 00 01 E4 3F", ""},                      // no module
                              // An offset to station 0 reaches all three; their echoes collide.
                              {"00 06 02 F8 00 0F 48 56", "01 06 02 F8 00 0F 48 03"},
                              {"05 03 02 F8 00 01 05 C7", "05 03 02 00 0F 09 80"},  // 1.5
                          });
}

TEST_F(SimTest, RestartIsSilentThenRunsTheNewBaudRate) {
    Start({"--no-drift", "--restart-ms", "1000"});
    ExpectAnswers(*line_, {{"01 06 00 1F 00 06 38 0E", "01 06 00 1F 00 06 38 0E"}});  // 19200

    const Bytes restart = RestartFrame(1);
    line_->Send(restart);
    EXPECT_EQ(Hex(line_->Receive(1500ms)), Hex(restart));

    // Within the restart: no answer even at the new rate.
    line_->SetBaud(19200);
    EXPECT_EQ(line_->Ask(kCh1Read, kQuiet), "");

    std::string reply;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (reply.empty() && std::chrono::steady_clock::now() < deadline) {
        reply = line_->Ask(kCh1Read, 200ms);
    }
    EXPECT_EQ(reply, kCh1Reply);

    line_->SetBaud(9600);
    EXPECT_EQ(line_->Ask(kCh1Read, kQuiet), "");
}

TEST_F(SimTest, AnswersOnlyAtItsOwnBaudRate) {
    Start({"--no-drift", "--baud", "19200"});
    // As auto-detection tries the rates from the lowest up.
    for (int baud : {300, 600, 1200, 2400, 4800, 9600, 19200, 38400}) {
        SCOPED_TRACE(baud);
        line_->SetBaud(baud);
        EXPECT_EQ(line_->Ask("00 03 00 00 00 05 84 18", baud == 19200 ? 1500ms : kQuiet),
                  baud == 19200 ? "01 83 02 C0 F1" : "");
    }
}

TEST_F(SimTest, LineSpeedCountsAsTheRequestCame) {
    // At 300 baud the request's silence lasts 117 ms; a console that closes the port sooner
    // puts the device's old speed back (here the module's own) before the silence is over.
    Start({"--no-drift", "--baud", "300"}, 4800);
    line_->Send("00 03 00 00 00 05 84 18");
    EXPECT_EQ(Hex(line_->Receive(50ms)), "");  // as the console's shortest answer wait
    line_->SetBaud(300);
    EXPECT_EQ(Hex(line_->Receive(kQuiet)), "");
    EXPECT_EQ(line_->Ask("00 03 00 00 00 05 84 18"), "01 83 02 C0 F1");
}

TEST_F(SimTest, CheckFrameAnswersOnlyInItsOwnCharacterFrame) {
    struct Case {
        const char* stopCode;
        const char* parityCode;
        bool twoStopBits;  // the one the port must set
        bool oddParity;
    };
    // 1.5 stop bits run as 2 on a PC port; even parity looks like none on a pty.
    for (const Case& c :
         {Case{"0", "1", false, true}, Case{"1", "0", true, false}, Case{"2", "2", true, false}}) {
        SCOPED_TRACE(std::string("stop code ") + c.stopCode + ", parity code " + c.parityCode);
        Start({"--no-drift", "--check-frame", "--stop-code", c.stopCode, "--parity-code",
               c.parityCode});
        for (const bool two : {false, true}) {
            for (const bool odd : {false, true}) {
                SCOPED_TRACE(std::string(two ? "2" : "1") + " stop bits" + (odd ? ", odd" : ""));
                line_->SetFrame(two, odd);
                const bool heard = two == c.twoStopBits && odd == c.oddParity;
                EXPECT_EQ(line_->Ask("00 03 00 00 00 05 84 18", heard ? 1500ms : kQuiet),
                          heard ? "01 83 02 C0 F1" : "");
            }
        }
    }
}

TEST_F(SimTest, IgnoreLineSpeedAnswersAnyRate) {
    Start({"--no-drift", "--ignore-line-speed"}, 4800);
    EXPECT_EQ(line_->Ask(kCh1Read), kCh1Reply);
}

TEST_F(SimTest, NoReplyFault) {
    Start({"--no-drift", "--no-reply"});
    EXPECT_EQ(line_->Ask(kCh1Read, kQuiet), "");
}

TEST_F(SimTest, NoiseFaultSendsRandomBytesOfTheReplyLength) {
    Start({"--no-drift", "--noise", "--seed", "7"});
    line_->Send(kCh1Read);
    const Bytes got = line_->Receive(1500ms);
    ASSERT_EQ(got.size(), 7u);
    EXPECT_NE(Hex(got), kCh1Reply);
    EXPECT_FALSE(kvt::CheckCRC(got, 7));
}

TEST_F(SimTest, BadCrcFault) {
    Start({"--no-drift", "--bad-crc"});
    line_->Send(kCh1Read);
    const Bytes got = line_->Receive(1500ms);
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(Hex(Bytes(got.begin(), got.begin() + 5)), "01 03 02 00 EB");
    EXPECT_FALSE(kvt::CheckCRC(got, 7));
}

TEST_F(SimTest, WrongStationFault) {
    Start({"--no-drift", "--wrong-station", "7"});
    EXPECT_EQ(line_->Ask(kCh1Read), "07 03 02 00 EB 70 0B");
}

// A read's answer of its own length and a valid CRC whose byte count says 0; writes go as they
// are.
TEST_F(SimTest, BadCountFault) {
    Start({"--no-drift", "--bad-count"});
    ExpectAnswers(*line_, {
                              {kCh1Read, "01 03 00 00 EB 59 CB"},
                              {"01 06 00 DE 00 10 E8 3C", "01 06 00 DE 00 10 E8 3C"},
                          });
}

// A write's echo names the value plus one, with a valid CRC; the module takes the value
// written, and reads go as they are.
TEST_F(SimTest, WrongEchoFault) {
    Start({"--no-drift", "--wrong-echo"});
    ExpectAnswers(*line_, {
                              {"01 06 00 DE 00 10 E8 3C", "01 06 00 DE 00 11 29 FC"},
                              {"01 03 00 DE 00 01 E4 30", "01 03 02 00 10 B9 88"},
                          });
}

TEST_F(SimTest, SplitFaultSendsTwoBursts) {
    Start({"--no-drift", "--split", "250"});
    line_->Send(kCh1Read);
    EXPECT_EQ(Hex(line_->Receive(1500ms, 100ms)), "01 03 02");
    EXPECT_EQ(Hex(line_->Receive(1500ms, 100ms)), "00 EB F8 0B");
}

TEST_F(SimTest, DelayFaultAnswersLate) {
    Start({"--no-drift", "--delay", "600"});
    line_->Send(kCh1Read);
    EXPECT_EQ(Hex(line_->Receive(kQuiet)), "");
    EXPECT_EQ(Hex(line_->Receive(1500ms)), kCh1Reply);
}

TEST_F(SimTest, PaceSendsByteByByte) {
    // At 1200 baud a character takes over 9 ms, so the reader sees the bytes come one by one.
    Start({"--no-drift", "--baud", "1200", "--pace"}, 1200);
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(line_->Ask(kCh1Read), kCh1Reply);
    EXPECT_GT(line_->reads(), 3);
    // No sooner than a real line allows: the request's 8 characters, the 3.5 of silence that
    // end it and the answer's 7, of 10 bits at 1200 baud (a lower bound: load only adds to it).
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 18.5 * 10 / 1200 * 1s);
}

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
        pattern += "/kvt7418-sim-test.XXXXXX";
        path_ = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~TempDir() {
        if (!path_.empty()) {
            std::filesystem::remove_all(path_);
        }
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SimStopTest : public ::testing::TestWithParam<int> {};

TEST_P(SimStopTest, LinkWorksAcrossReopensAndIsRemovedOnStop) {
    TempDir dir;
    const std::string link = dir.path() + "/ttyKVT";
    SimProcess sim({"--no-drift", "--link", link});
    ASSERT_FALSE(sim.device().empty());

    char target[256] = {};
    ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(sim.device(), target);
    // The console opens and closes the port again and again.
    for (int i = 0; i < 3; ++i) {
        Line line(link, 9600);
        EXPECT_EQ(line.Ask(kCh1Read), kCh1Reply);
    }

    EXPECT_EQ(sim.Stop(GetParam()), 0);
    struct stat st {};
    EXPECT_NE(lstat(link.c_str(), &st), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, SimStopTest, ::testing::Values(SIGTERM, SIGINT));

TEST(SimLog, LogsEveryFrameWithATime) {
    TempDir dir;
    const std::string file = dir.path() + "/sim.log";
    SimProcess sim({"--no-drift", "--log-file", file});
    {
        Line line(sim.device(), 9600);
        EXPECT_EQ(line.Ask(kCh1Read), kCh1Reply);
        EXPECT_EQ(line.Ask("01 03 00 28 00 01 04 03", kQuiet), "");
    }
    EXPECT_EQ(sim.Stop(SIGTERM), 0);

    const std::string log = ReadFile(file);
    const std::regex stamp(R"(^\d\d:\d\d:\d\d\.\d{3} )");
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\d{3} RX 01 03 00 28 00 01 04 02\n)")));
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\d{3} TX 01 03 02 00 EB F8 0B\n)")));
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(RX 01 03 00 28 00 01 04 03 .*CRC)")));
    std::istringstream lines(log);
    for (std::string l; std::getline(lines, l);) {
        EXPECT_TRUE(std::regex_search(l, stamp)) << l;
    }
}

struct Scheduled {
    std::string answer;  // hex, as it goes out
    std::string fault;   // the note: "", "noise", "split 12 ms", ...
};

// The "AN" lines of a log, in order.
std::vector<Scheduled> ScheduledAnswers(const std::string& log) {
    static const std::regex line(R"(^\S+ AN ([0-9A-F ]+?)(?:  \((.*)\))?$)");
    std::vector<Scheduled> out;
    std::istringstream lines(log);
    for (std::string l; std::getline(lines, l);) {
        std::smatch m;
        if (std::regex_match(l, m, line)) {
            out.push_back({m[1], m[2]});
        }
    }
    return out;
}

// Asks CH1 `count` times under a fault mix with short pauses and delays; what came back and
// what the log says was scheduled.
std::pair<std::vector<std::string>, std::vector<Scheduled>> RunMix(const std::string& seed,
                                                                   int count) {
    TempDir dir;
    const std::string file = dir.path() + "/sim.log";
    SimProcess sim({"--seed", seed, "--log-file", file, "--fault-mix",
                    "noise=0.2,split=0.2:30,delay=0.2:100,bad-crc=0.2,wrong-station=0.2"});
    std::vector<std::string> received;
    {
        Line line(sim.device(), 9600);
        for (int i = 0; i < count; ++i) {
            received.push_back(line.Ask(kCh1Read, 1500ms));
        }
    }
    EXPECT_EQ(sim.Stop(SIGTERM), 0);
    return {received, ScheduledAnswers(ReadFile(file))};
}

TEST(SimFaultMix, SeededDrawsRepeatAndTheLogSaysWhatWentOut) {
    constexpr int kCount = 20;
    const auto [received, scheduled] = RunMix("11", kCount);
    ASSERT_EQ(scheduled.size(), static_cast<std::size_t>(kCount));
    std::vector<std::string> faults;
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        const Scheduled& s = scheduled[i];
        faults.push_back(s.fault);
        EXPECT_EQ(received[i], s.answer) << s.fault;
        const auto bytes = kvt::GetByteArrForHexString(s.answer, " ").value();
        const bool crcOk = kvt::CheckCRC(bytes, static_cast<std::int16_t>(bytes.size()));
        const bool spoilt = s.fault == "noise" || s.fault == "bad-crc";
        EXPECT_EQ(crcOk, !spoilt);
        ASSERT_EQ(bytes.size(), 7u) << s.fault;
        if (s.fault == "noise") {
            // Every byte drawn at random: nothing left of the reading's frame.
            EXPECT_FALSE(bytes[0] == 1 && bytes[1] == 0x03 && bytes[2] == 0x02) << s.answer;
        } else {
            EXPECT_EQ(bytes[0], s.fault == "wrong-station 2" ? 2 : 1) << s.answer;
            EXPECT_EQ(bytes[1], 0x03) << s.answer;
            EXPECT_EQ(bytes[2], 0x02) << s.answer;
        }
        EXPECT_TRUE(std::regex_match(
            s.fault, std::regex(R"(noise|bad-crc|wrong-station 2|split \d+ ms|delay \d+ ms)")));
    }
    // Every kind of fault comes up in this run.
    for (const char* kind : {"noise", "bad-crc", "wrong-station", "split", "delay"}) {
        EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [kind](const std::string& f) {
            return f.rfind(kind, 0) == 0;
        })) << kind;
    }

    std::vector<std::string> again;
    for (const Scheduled& s : RunMix("11", kCount).second) {
        again.push_back(s.fault);
    }
    EXPECT_EQ(again, faults);
    std::vector<std::string> other;
    for (const Scheduled& s : RunMix("12", kCount).second) {
        other.push_back(s.fault);
    }
    EXPECT_NE(other, faults);
}

TEST(SimOptions, BadValueExitsWithoutADevice) {
    SimProcess sim({"--baud", "1234"});
    EXPECT_EQ(sim.device(), "");
    EXPECT_EQ(sim.Wait(), 2);
}

}  // namespace
