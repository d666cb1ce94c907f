// SPDX-License-Identifier: GPL-3.0-or-later
// kvt7418-sim: a KVT7418 module on a pseudo-terminal.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "framecodec.h"
#include "module.h"
#include "options.h"
#include "pty.h"

namespace kvt::sim {
namespace {

volatile sig_atomic_t g_stop = 0;

void OnStopSignal(int) {
    g_stop = 1;
}

using Clock = std::chrono::steady_clock;

class Log {
public:
    explicit Log(std::FILE* out) : out_(out) {}

    void Frame(const char* direction, const Bytes& bytes, const std::string& note = {}) {
        Line(std::string(direction) + " " + GetHEXString(bytes) +
             (note.empty() ? "" : "  (" + note + ")"));
    }
    void Note(const std::string& text) { Line("-- " + text); }

private:
    void Line(const std::string& text) {
        if (out_ == nullptr) {
            return;
        }
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        tm local{};
        localtime_r(&ts.tv_sec, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
        std::fprintf(out_, "%s.%03ld %s\n", stamp, ts.tv_nsec / 1000000, text.c_str());
        std::fflush(out_);
    }

    std::FILE* out_;
};

// The frame a module at `line` hears: 1.5 stop bits run as 2 on a PC port, and even parity
// looks like none on a pty (see LineFrame).
LineFrame Shown(const LineSettings& line) {
    return {line.baud, line.stopCode != 0, line.parityCode == 1};
}

std::string FrameText(const LineFrame& line, bool withFrame) {
    return std::to_string(line.baud) + " baud" +
           (withFrame && line.twoStopBits ? ", 2 stop bits" : "") +
           (withFrame && line.oddParity ? ", odd parity" : "");
}

// A piece of an answer that goes out as one burst.
struct Segment {
    Clock::time_point due;  // when its first character starts on the line
    Bytes bytes;
    Clock::duration perByte{};  // with --pace, the time of one character
    std::size_t sent = 0;

    // When the next byte is in the reader's hands: paced, at the end of its character on the
    // line, as a receiver has it only after the stop bit.
    Clock::time_point NextDue() const { return due + perByte * static_cast<long>(sent + 1); }
};

class Simulator {
public:
    Simulator(const Config& config, const Pty& pty, Log& log)
        : config_(config),
          pty_(pty),
          log_(log),
          rng_(config.seed ^ 0x5EEDu),
          mixRng_(config.seed ^ 0xFA17u),
          start_(Clock::now()) {
        for (const ModuleConfig& m : config.modules) {
            modules_.push_back(Station{Module(m.settings), false, {}});
        }
    }

    void Run() {
        sigset_t waitMask;
        sigemptyset(&waitMask);
        while (g_stop == 0) {
            const Clock::time_point now = Clock::now();
            Transmit(now);
            if (!rx_.empty() && now - lastRx_ >= Gap()) {
                EndOfFrame(now);
            }
            for (Station& m : modules_) {
                if (m.restarting && now >= m.restartEnd) {
                    m.restarting = false;
                    m.module.Restart();
                    log_.Note(Who(m) + "restarted at " + std::to_string(m.module.line().baud) +
                              " baud");
                }
            }
            const bool listen = now >= retryAt_;
            pollfd fd{listen ? pty_.master() : -1, POLLIN, 0};
            const timespec timeout = TimeoutUntil(NextDeadline(now, listen), now);
            if (ppoll(&fd, 1, &timeout, &waitMask) > 0) {
                Receive();
            }
        }
    }

private:
    // A module on the line and its restart.
    struct Station {
        Module module;
        bool restarting = false;
        Clock::time_point restartEnd;
    };

    static Clock::duration CharTime(const Module& module) {
        const LineSettings& line = module.line();
        return std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(line.CharBits() / line.baud));
    }

    // The character of the slowest module.
    Clock::duration LineCharTime() const {
        Clock::duration c{};
        for (const Station& m : modules_) {
            c = std::max(c, CharTime(m.module));
        }
        return c;
    }

    // The silence that ends a request: 3.5 characters of the slowest module. Unpaced, never
    // under 2 ms, because a pty hands over a frame in bursts whose gaps have nothing to do with
    // the baud rate; paced, the request's own line time is modelled (Receive), so the silence
    // is the module's, counted from when its last byte would have arrived.
    Clock::duration Gap() const {
        const Clock::duration gap = LineCharTime() * 7 / 2;
        return config_.pace ? gap : std::max<Clock::duration>(gap, std::chrono::milliseconds(2));
    }

    // How the log names a module: not at all on a line with one.
    std::string Who(const Station& m) const {
        return modules_.size() == 1 ? std::string()
                                    : "station " + std::to_string(m.module.station()) + ": ";
    }

    Clock::time_point NextDeadline(Clock::time_point now, bool listening) const {
        Clock::time_point deadline = now + std::chrono::seconds(1);
        auto earlier = [&deadline](Clock::time_point t) { deadline = std::min(deadline, t); };
        if (!rx_.empty()) {
            earlier(lastRx_ + Gap());
        }
        if (!out_.empty()) {
            earlier(out_.front().NextDue());
        }
        for (const Station& m : modules_) {
            if (m.restarting) {
                earlier(m.restartEnd);
            }
        }
        if (!listening) {
            earlier(retryAt_);
        }
        return deadline;
    }

    // Whether a module at `line` makes sense of the frame that came.
    bool Hears(const LineSettings& line) const {
        const LineFrame module = Shown(line);
        return config_.checkFrame ? rxLine_ == module : rxLine_.baud == module.baud;
    }

    static timespec TimeoutUntil(Clock::time_point deadline, Clock::time_point now) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::max(deadline - now, Clock::duration::zero()))
                            .count();
        return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    }

    void Receive() {
        std::uint8_t buf[512];
        const ssize_t n = read(pty_.master(), buf, sizeof buf);
        if (n > 0) {
            const Clock::time_point now = Clock::now();
            if (!rx_.empty() && now - lastRx_ >= Gap()) {
                EndOfFrame(now);  // the silence ended as these bytes came
            }
            // The speed is taken as the bytes come: the console may close the port, and so
            // put the device's old settings back, before the frame's silence has passed.
            const LineFrame line = pty_.Line();
            rxLine_ = rx_.empty() || rxLine_ == line ? line : LineFrame{};
            // Paced, a pty's burst is as long on the line as its characters: each byte is in
            // one character after the one before it, or after it came, whichever is later.
            lastRx_ = config_.pace ? std::max(now, rx_.empty() ? now : lastRx_) +
                                         LineCharTime() * static_cast<long>(n)
                                   : now;
            rx_.insert(rx_.end(), buf, buf + n);
            return;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            return;
        }
        // No one holds the device (EIO or a hangup): look again shortly instead of spinning.
        retryAt_ = Clock::now() + std::chrono::milliseconds(20);
    }

    void EndOfFrame(Clock::time_point now) {
        const Bytes frame = std::move(rx_);
        rx_.clear();
        if (std::all_of(modules_.begin(), modules_.end(),
                        [](const Station& m) { return m.restarting; })) {
            log_.Frame("RX", frame, "ignored: restarting");
            return;
        }
        if (frame.size() < 4 || !CheckCRC(frame, static_cast<std::int16_t>(frame.size()))) {
            log_.Frame("RX", frame, "ignored: CRC error");
            return;
        }
        std::vector<Station*> hearers;
        std::string deaf;  // why the first module addressed did not hear the frame
        for (Station& m : modules_) {
            if (!m.module.Addressed(frame[0])) {
                continue;
            }
            std::string why;
            if (m.restarting) {
                why = "restarting";
            } else if (!config_.ignoreLineSpeed && !Hears(m.module.line())) {
                // At another rate or character frame a real module hears only garbage.
                why = "line at " + FrameText(rxLine_, config_.checkFrame) + ", module at " +
                      FrameText(Shown(m.module.line()), config_.checkFrame);
            } else {
                hearers.push_back(&m);
                continue;
            }
            if (deaf.empty()) {
                deaf = "ignored: " + Who(m) + why;
            }
        }
        if (hearers.empty()) {
            log_.Frame("RX", frame, deaf.empty() ? "ignored: for another station" : deaf);
            return;
        }
        log_.Frame("RX", frame);
        const std::chrono::duration<double> seconds = now - start_;
        std::vector<Bytes> replies;
        for (Station* m : hearers) {
            Module::Answer answer = m->module.Handle(frame, seconds.count());
            replies.push_back(std::move(answer.reply));
            if (answer.restart) {
                m->restarting = true;
                m->restartEnd = OutputEnd(now) + std::chrono::milliseconds(config_.restartMs);
                log_.Note(Who(*m) + "restarting for " + std::to_string(config_.restartMs) + " ms");
            }
        }
        if (config_.faults.noReply) {
            log_.Note("not answered (--no-reply)");
        } else if (replies.size() == 1) {
            Schedule(std::move(replies.front()), *hearers.front(), now);
        } else {
            Schedule(Collide(replies), *hearers.front(), now);
        }
    }

    // Several modules answer a request to station 0 at once: on the line their bits mix. The
    // result is modelled as the bitwise AND of the answers (a 0 bit wins), as long as the
    // longest, and never CRC-valid.
    Bytes Collide(const std::vector<Bytes>& replies) {
        Bytes mixed;
        for (const Bytes& r : replies) {
            mixed.resize(std::max(mixed.size(), r.size()), 0xFF);
            for (std::size_t i = 0; i < r.size(); ++i) {
                mixed[i] &= r[i];
            }
        }
        if (CheckCRC(mixed, static_cast<std::int16_t>(mixed.size()))) {
            mixed.back() ^= 0xFF;
        }
        log_.Note("collision of " + std::to_string(replies.size()) + " answers");
        return mixed;
    }

    // The faults of one answer: those of the command line and, with --fault-mix, one drawn on
    // top. note names the drawn one for the log.
    Faults AnswerFaults(const Module& module, std::string& note) {
        Faults f = config_.faults;
        const FaultMix& mix = config_.mix;
        if (!mix.on) {
            return f;
        }
        const double r = std::uniform_real_distribution<double>(0, 1)(mixRng_);
        double edge = 0;
        auto drawn = [&](double chance) {
            edge += chance;
            return r < edge;
        };
        auto upTo = [&](int maxMs) {
            return std::uniform_int_distribution<int>(0, maxMs)(mixRng_);
        };
        if (drawn(mix.noise)) {
            f.noise = true;
            note = "noise";
        } else if (drawn(mix.split)) {
            f.splitMs = upTo(mix.splitMaxMs);
            note = "split " + std::to_string(f.splitMs) + " ms";
        } else if (drawn(mix.delay)) {
            f.delayMs = upTo(mix.delayMaxMs);
            note = "delay " + std::to_string(f.delayMs) + " ms";
        } else if (drawn(mix.badCrc)) {
            f.badCrc = true;
            note = "bad-crc";
        } else if (drawn(mix.wrongStation)) {
            f.wrongStation =
                mix.wrongStationAddress >= 0 ? mix.wrongStationAddress : module.station() % 254 + 1;
            note = "wrong-station " + std::to_string(f.wrongStation);
        } else if (drawn(mix.badCount)) {
            f.badCount = true;
            note = "bad-count";
        } else if (drawn(mix.wrongEcho)) {
            f.wrongEcho = true;
            note = "wrong-echo";
        }
        return f;
    }

    // An answer to a read (its byte count), or the echo of a single write.
    static bool IsRead(const Bytes& reply) { return reply.size() >= 5 && reply[1] == 0x03; }
    static bool IsEcho(const Bytes& reply) { return reply.size() == 8 && reply[1] == 0x06; }

    void Spoil(Bytes& reply, const Faults& f) {
        // Faults with a valid CRC first, then the CRC made again.
        const bool badCount = f.badCount && IsRead(reply);
        const bool wrongEcho = f.wrongEcho && IsEcho(reply);
        if (f.wrongStation >= 0) {
            reply[0] = static_cast<std::uint8_t>(f.wrongStation);
        }
        if (badCount) {
            reply[2] = 0;
        }
        if (wrongEcho) {
            const auto value = static_cast<std::uint16_t>((reply[4] << 8 | reply[5]) + 1);
            reply[4] = static_cast<std::uint8_t>(value >> 8);
            reply[5] = static_cast<std::uint8_t>(value & 0xFF);
        }
        if (f.wrongStation >= 0 || badCount || wrongEcho) {
            GetCRC(reply, static_cast<std::int16_t>(reply.size() - 2), reply[reply.size() - 2],
                   reply.back());
        }
        if (f.badCrc) {
            reply[reply.size() - 2] ^= 0xFF;
        }
        if (f.noise) {
            std::uniform_int_distribution<int> byte(0, 255);
            for (auto& b : reply) {
                b = static_cast<std::uint8_t>(byte(rng_));
            }
        }
        if ((f.badCrc || f.noise) && CheckCRC(reply, static_cast<std::int16_t>(reply.size()))) {
            reply.back() ^= 0xFF;
        }
    }

    Clock::time_point OutputEnd(Clock::time_point now) const {
        if (out_.empty()) {
            return now;
        }
        const Segment& last = out_.back();
        return std::max(now, last.due + last.perByte * static_cast<long>(last.bytes.size()));
    }

    void Schedule(Bytes reply, const Station& from, Clock::time_point now) {
        std::string note;
        const Faults f = AnswerFaults(from.module, note);
        // A fault of another kind of answer was drawn: this one goes out as it is.
        if ((note == "bad-count" && !IsRead(reply)) || (note == "wrong-echo" && !IsEcho(reply))) {
            note.clear();
        }
        Spoil(reply, f);
        // The whole answer as it will go out, before its first byte does: a reader of the log
        // knows at once what to wait for.
        log_.Frame("AN", reply, note);
        const Clock::duration perByte =
            config_.pace ? CharTime(from.module) : Clock::duration::zero();
        const Clock::time_point start = OutputEnd(now + std::chrono::milliseconds(f.delayMs));
        if (f.splitMs < 0 || reply.size() < 2) {
            out_.push_back({start, std::move(reply), perByte});
            return;
        }
        const auto half = static_cast<std::ptrdiff_t>(reply.size() / 2);
        Bytes first(reply.begin(), reply.begin() + half);
        Bytes second(reply.begin() + half, reply.end());
        const Clock::time_point secondDue =
            start + perByte * half + std::chrono::milliseconds(f.splitMs);
        out_.push_back({start, std::move(first), perByte});
        out_.push_back({secondDue, std::move(second), perByte});
    }

    void Transmit(Clock::time_point now) {
        while (!out_.empty() && out_.front().NextDue() <= now) {
            Segment& s = out_.front();
            if (s.sent == 0) {
                log_.Frame("TX", s.bytes);
            }
            // Paced: one character now, the next when its time comes.
            const std::size_t count =
                s.perByte == Clock::duration::zero() ? s.bytes.size() - s.sent : 1;
            const ssize_t n = write(pty_.master(), s.bytes.data() + s.sent, count);
            if (n > 0) {
                s.sent += static_cast<std::size_t>(n);
            } else {
                // The device's input is full because no one reads it: on a line the bytes
                // would be lost too.
                log_.Note(std::string("answer dropped: ") + std::strerror(errno));
                s.sent = s.bytes.size();
            }
            if (s.sent == s.bytes.size()) {
                out_.pop_front();
            }
        }
    }

    const Config& config_;
    const Pty& pty_;
    Log& log_;
    std::vector<Station> modules_;
    std::mt19937 rng_;
    std::mt19937 mixRng_;
    const Clock::time_point start_;
    Bytes rx_;
    Clock::time_point lastRx_;
    LineFrame rxLine_;  // the line while the frame came; baud 0 when it changed in between
    std::deque<Segment> out_;
    Clock::time_point retryAt_;
};

// Makes link point at target; an old symlink there (left by a killed run) is replaced, anything
// else is left alone.
bool MakeLink(const std::string& link, const std::string& target, std::string& error) {
    struct stat st {};
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            error = link + " exists and is not a symlink";
            return false;
        }
        unlink(link.c_str());
    }
    if (symlink(target.c_str(), link.c_str()) != 0) {
        error = "cannot make " + link + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Removes link only while it still points at target, so as not to take another run's link.
void RemoveLink(const std::string& link, const std::string& target) {
    char buf[4096];
    const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
    if (n > 0 && std::string(buf, static_cast<std::size_t>(n)) == target) {
        unlink(link.c_str());
    }
}

int Main(int argc, char** argv) {
    const ParseResult parsed = ParseOptions(argc, argv);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "kvt7418-sim: %s\nTry 'kvt7418-sim --help'.\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.help) {
        std::fputs(HelpText("kvt7418-sim").c_str(), stdout);
        return 0;
    }
    Config config = parsed.config;
    if (!config.seedGiven) {
        config.seed = std::random_device{}();
    }
    for (std::size_t i = 0; i < config.modules.size(); ++i) {
        ModuleConfig& m = config.modules[i];
        m.settings.seed = config.seed + static_cast<std::uint32_t>(i);
        if (!m.idGiven) {
            m.settings.hardwareId = static_cast<std::uint16_t>(std::mt19937(m.settings.seed)());
        }
    }

    std::FILE* logOut = nullptr;
    if (config.log) {
        logOut = config.logFile.empty() ? stderr : std::fopen(config.logFile.c_str(), "a");
        if (logOut == nullptr) {
            std::fprintf(stderr, "kvt7418-sim: cannot open %s: %s\n", config.logFile.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    Log log(logOut);

    // The stop signals are let through only while the loop waits, so a stop is never lost
    // between two checks of the flag.
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);  // the terminal it runs in was closed
    signal(SIGPIPE, SIG_IGN);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);

    Pty pty;
    std::string error;
    const int baud = kModuleBaudRates.at(config.modules.front().settings.baudCode);
    if (!pty.Open(baud, error) ||
        (!config.link.empty() && !MakeLink(config.link, pty.path(), error))) {
        std::fprintf(stderr, "kvt7418-sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", pty.path().c_str());
    std::fflush(stdout);
    for (const ModuleConfig& m : config.modules) {
        const int rate = kModuleBaudRates.at(m.settings.baudCode);
        std::fprintf(stderr, "kvt7418-sim: station %u, %d baud, ID %u on %s%s%s\n",
                     m.settings.station, rate, m.settings.hardwareId, pty.path().c_str(),
                     config.link.empty() ? "" : " = ", config.link.c_str());
        // The seed, drawn or given, repeats a run's noise and fault draws.
        log.Note("module at station " + std::to_string(m.settings.station) + ", " +
                 std::to_string(rate) + " baud on " + pty.path() + ", seed " +
                 std::to_string(m.settings.seed));
    }

    Simulator(config, pty, log).Run();

    if (!config.link.empty()) {
        RemoveLink(config.link, pty.path());
    }
    log.Note("stopped");
    if (logOut != nullptr && logOut != stderr) {
        std::fclose(logOut);
    }
    return 0;
}

}  // namespace
}  // namespace kvt::sim

int main(int argc, char** argv) {
    return kvt::sim::Main(argc, argv);
}
