// SPDX-License-Identifier: GPL-3.0-or-later
#include "sweepjob.h"

#include <algorithm>

#include "modulecodes.h"

namespace kvt {

namespace {

// reg::BaudRate and the four registers after it: baud, device temperature, ID, stop, parity.
constexpr std::uint16_t kSerialRegisters = 5;
// Indexes into that block of five; Registers() uses them only after checking that the answer has
// all five.
constexpr std::size_t kStopAt = 3;
constexpr std::size_t kParityAt = 4;

// The codes come straight from a module's registers and may hold any 16-bit value, so they are
// checked against the tables before the port is set to them.
bool Usable(const SerialChoice& s) {
    return PcTakesBaudCode(s.baudCode) && s.stopCode >= 0 &&
           s.stopCode < static_cast<int>(kStopBitsTexts.size()) && s.parityCode >= 0 &&
           s.parityCode < static_cast<int>(kParityTexts.size());
}

}  // namespace

std::vector<SerialChoice> SweepSettings() {
    std::vector<SerialChoice> out;
    for (int code = static_cast<int>(kModuleBaudRates.size()) - 1; code >= 0; --code) {
        if (!PcTakesBaudCode(code)) {
            continue;
        }
        std::vector<int> modes;
        for (int parity = 0; parity < static_cast<int>(kParityTexts.size()); ++parity) {
            for (int stop = 0; stop < static_cast<int>(kStopBitsTexts.size()); ++stop) {
                const int mode = ModuleLine::LineMode(stop, parity);
                // Stop and parity pairs that the port runs the same way are tried once per rate;
                // the pair with the lowest stop code is kept.
                if (std::find(modes.begin(), modes.end(), mode) == modes.end()) {
                    modes.push_back(mode);
                    out.push_back({code, stop, parity});
                }
            }
        }
    }
    return out;
}

SweepJob::SweepJob(ModuleLine& line, Options options, QObject* parent)
    : Job(line, parent), options_(options) {}

// Use() asks for this after the port has changed, so a default that depends on the line fits the
// new setting.
int SweepJob::Margin() const {
    return options_.marginMs.value_or(ScanJob::DefaultMarginMs(line_));
}

void SweepJob::Start() {
    running_ = true;
    cancelled_ = false;
    result_ = {};
    pending_.clear();
    setting_ = 0;
    // Saved before Use() sets the sweep's own margin; End() and Cancelled() put it back.
    savedMargin_ = line_.engine().MarginMs();
    at_ = {ModuleBaudCode(line_.baud()), line_.stopCode(), line_.parityCode()};
    settings_ = {at_};
    result_.swept = !line_.gateway();
    if (result_.swept) {
        for (const SerialChoice& s : SweepSettings()) {
            // Compared while the port is still at the line's own setting, which is already first
            // in the list, so that one isn't tried twice.
            if (!line_.RunsAs(s.baud(), s.stopCode, s.parityCode)) {
                settings_.push_back(s);
            }
        }
    }
    NextSetting();
}

bool SweepJob::Use(const SerialChoice& s) {
    // The port is left alone when it already runs this way, but at_ still takes the new codes, as
    // different codes can mean the same mode. On refusal, at_ and the margin stay as they were.
    if (!line_.RunsAs(s.baud(), s.stopCode, s.parityCode) &&
        !line_.Reconfigure(s.baud(), s.stopCode, s.parityCode)) {
        return false;
    }
    at_ = s;
    line_.engine().SetMarginMs(Margin());
    return true;
}

void SweepJob::NextSetting() {
    // Settings the port refuses are passed by.
    while (setting_ < settings_.size() && !Use(settings_[setting_])) {
        ++setting_;
    }
    if (setting_ == settings_.size()) {
        End(JobStatus::Ok);
        return;
    }
    if (result_.swept) {
        emit progress(static_cast<int>(setting_), static_cast<int>(settings_.size()));
    }
    ++result_.settingsTried;
    emit trying(at_.baud(), at_.stopCode, at_.parityCode);
    if (result_.swept) {
        Probe();
    } else {
        Scan(options_.first, options_.last);
    }
}

void SweepJob::Probe() {
    Read(0, reg::StationAddress, [this](const ExchangeResult& r) {
        switch (r.status) {
            // Only silence rules a setting out; a garbled answer still shows that something is
            // there.
            case ExchangeStatus::Timeout:
                ++setting_;
                NextSetting();
                return;
            case ExchangeStatus::PortLost:
            case ExchangeStatus::SendFailed:
            case ExchangeStatus::Cancelled:
                End(StatusOf(r));
                return;
            case ExchangeStatus::Ok:
                // One module: the station its answer names and its register both say. Outside
                // the range, it is not looked for.
                if (r.registers.size() == 1 && !r.reply.empty() && r.reply[0] == r.registers[0]) {
                    const int station = r.registers[0];
                    if (station >= options_.first && station <= options_.last) {
                        Scan(station, station);
                    } else {
                        ++setting_;
                        NextSetting();
                    }
                    return;
                }
                break;
            case ExchangeStatus::Exception:
            case ExchangeStatus::CrcError:
            case ExchangeStatus::Mismatch:
                break;
        }
        // Answers that ran together: several modules, or noise. Each station is asked.
        Scan(options_.first, options_.last);
    });
}

// Modules found are only queued in pending_ while the scan runs; their registers are read after it
// has finished, so the two don't mix on the line.
void SweepJob::Scan(int first, int last) {
    scan_ = std::make_unique<ScanJob>(line_, first, last, Margin(), options_.retries);
    scan_->StopAtFirst(options_.stopAtFirst);
    connect(scan_.get(), &ScanJob::found, this, [this](int station, int id) {
        Module m;
        m.station = static_cast<std::uint8_t>(station);
        // A negative ID means the station answered without giving one; hardwareId then stays
        // empty.
        if (id >= 0) {
            m.hardwareId = static_cast<std::uint16_t>(id);
        }
        m.answers = at_;
        pending_.push_back(m);
    });
    // Without a sweep there is only one setting, so progress counts stations. In a sweep it counts
    // settings, and the scan's own numbers would clash with that.
    if (!result_.swept) {
        connect(scan_.get(), &Job::progress, this, &Job::progress);
    }
    connect(scan_.get(), &Job::finished, this, [this] {
        if (!running_ || cancelled_) {
            return;
        }
        const ScanJob::Result& r = scan_->result();
        // Added up before the status is checked, so a scan that broke off still counts.
        result_.noise += r.noise;
        result_.otherStations += r.otherStations;
        result_.silent += r.silent;
        if (r.status != JobStatus::Ok) {
            End(r.status);
            return;
        }
        // Back to the sweep's margin: the scan put back the one it found.
        line_.engine().SetMarginMs(Margin());
        next_ = 0;
        Registers();
    });
    scan_->Start();
}

void SweepJob::Registers() {
    // Take() raises next_ and calls back here, so this is the end of a loop over pending_. The
    // queue is emptied before the next setting fills it again.
    if (next_ == pending_.size()) {
        pending_.clear();
        if (options_.stopAtFirst && !result_.found.empty()) {
            End(JobStatus::Ok);
            return;
        }
        ++setting_;
        NextSetting();
        return;
    }
    const std::uint8_t station = pending_[next_].station;
    Read(
        station, reg::BaudRate,
        [this](const ExchangeResult& r) {
            // These two mean the line itself is gone. Other failures concern only this module,
            // which is still listed below.
            if (r.status == ExchangeStatus::PortLost || r.status == ExchangeStatus::SendFailed) {
                End(StatusOf(r));
                return;
            }
            Module m = pending_[next_];
            if (!r.ok() || r.registers.size() != kSerialRegisters) {
                Take(m);  // listed where it answered, its registers unknown
                return;
            }
            const SerialChoice own{r.registers[0], r.registers[kStopAt], r.registers[kParityAt]};
            if (line_.RunsAs(own.baud(), own.stopCode, own.parityCode)) {
                m.answers = own;  // its own codes: 1.5 stop bits, where the port runs 2
                Take(m);
            } else if (!result_.swept || !Usable(own)) {
                // Can't be tried: through a gateway the port's settings aren't the job's to
                // change, and unusable codes can't be set on the port. The module stays listed
                // where it answered, with its registers beside it.
                m.registers = own;
                Take(m);
            } else {
                Confirm(own);
            }
        },
        kSerialRegisters);
}

// Decides between where a module was heard and what its registers say. For example, one heard at
// 19200 whose registers say 9600 is listed at 9600 if it answers there, else at 19200 with 9600 as
// its registers.
void SweepJob::Confirm(const SerialChoice& own) {
    // Copied because Use() overwrites at_, and the way back needs the old setting.
    const SerialChoice here = at_;
    if (!Use(own)) {
        Module m = pending_[next_];
        m.registers = own;
        Take(m);
        return;
    }
    Read(pending_[next_].station, reg::StationAddress, [this, own, here](const ExchangeResult& r) {
        if (r.status == ExchangeStatus::PortLost || r.status == ExchangeStatus::SendFailed) {
            End(StatusOf(r));
            return;
        }
        Module m = pending_[next_];
        if (r.ok() && r.registers == std::vector<std::uint16_t>{m.station}) {
            m.answers = own;
        } else {
            m.registers = own;
        }
        // Back where the others found at this setting answer.
        if (next_ + 1 < pending_.size() && !Use(here)) {
            End(JobStatus::SendFailed);
            return;
        }
        Take(m);
    });
}

void SweepJob::Take(Module m) {
    // One module can be heard at several settings and be confirmed at the same one each time.
    // Heard at 9600 with even parity and again with none, station 3 gives one entry if both lead
    // to 9600 with none.
    const bool listed =
        std::any_of(result_.found.begin(), result_.found.end(), [&](const Module& o) {
            return o.station == m.station && o.hardwareId == m.hardwareId && o.answers == m.answers;
        });
    if (!listed) {
        result_.found.push_back(m);
        emit found(static_cast<int>(result_.found.size()) - 1);
    }
    // Moves on for a duplicate too; otherwise Registers() would read the same module again without
    // end.
    ++next_;
    Registers();
}

void SweepJob::End(JobStatus status) {
    // Fills the bar also when stopAtFirst ended the sweep early. A failed sweep leaves it where it
    // stood.
    if (status == JobStatus::Ok && result_.swept) {
        emit progress(static_cast<int>(settings_.size()), static_cast<int>(settings_.size()));
    }
    // The line's own settings again; when the port refuses them, the ModuleLine tries once more
    // as it goes.
    static_cast<void>(line_.Reset());
    line_.engine().SetMarginMs(savedMargin_);
    result_.status = status;
    Finish();
}

void SweepJob::Cancelled() {
    // Cancelled before the margin is restored, so that a margin the scan puts back can't replace
    // the saved one.
    if (scan_) {
        scan_->Cancel();
    }
    // The settings stay as they are until the cancelled exchange's late answer can no longer
    // come; the ModuleLine puts the line's own back as it goes, after that.
    line_.engine().SetMarginMs(savedMargin_);
    result_.status = JobStatus::Cancelled;
}

}  // namespace kvt
