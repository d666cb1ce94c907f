// SPDX-License-Identifier: GPL-3.0-or-later
// Finding whatever answers on a line: the station scan (ScanJob) swept over every baud rate,
// parity and stop bits a module can run at that a PC port can too, the line's own first. Each
// module found is asked for its own serial settings.
//
// Sweeping, each setting is first asked at station 0, which every module that runs at it
// answers: silence there means no module runs at it, and the stations are scanned only where
// something answered (one module's answer names its station, which is then asked itself when it
// is in the range; answers that ran together mean several, and the whole range is scanned). A
// pseudo-terminal or a forgiving UART may let a module answer at a setting close to its own (even
// parity heard as none), so a module whose registers name other settings is asked again at those:
// it is listed at them when it answers there, else where it did answer, with what its registers say
// (settings written but not yet applied by a restart). The settings change only through the
// ModuleLine, and the line is back at its own when the sweep ends. Through a Modbus TCP gateway the
// serial settings are the gateway's: only the stations are scanned.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "jobs.h"

namespace kvt {

// A module's serial settings as its registers code them.
struct SerialChoice {
    int baudCode = 0;
    int stopCode = 0;
    int parityCode = 0;

    int baud() const { return ModuleBaudRate(baudCode); }
    friend bool operator==(const SerialChoice& a, const SerialChoice& b) {
        return a.baudCode == b.baudCode && a.stopCode == b.stopCode && a.parityCode == b.parityCode;
    }
};

// Every setting a sweep tries, in its order: the rates from the fastest down, each with the
// parities NONE, ODD, EVEN and 1, then 2 stop bits; 1.5 stop bits are left out, as a PC port
// runs them as 2, and so are the rates no PC port runs at.
std::vector<SerialChoice> SweepSettings();

class SweepJob : public Job {
    Q_OBJECT
public:
    struct Options {
        int first = kStationMin;
        int last = kScanLastStation;
        std::optional<int> marginMs;  // none: ScanJob::DefaultMarginMs of the line
        int retries = ScanJob::kDefaultRetries;
        bool stopAtFirst = false;
    };

    SweepJob(ModuleLine& line, Options options, QObject* parent = nullptr);
    void Start() override;

    struct Module {
        std::uint8_t station = 0;
        std::optional<std::uint16_t> hardwareId;
        SerialChoice answers;  // the settings it answered at
        // What its registers say when that is not where it answers; empty when the same or when
        // they could not be read.
        std::optional<SerialChoice> registers;
    };
    struct Result {
        JobStatus status = JobStatus::Cancelled;  // Ok once every setting is done
        std::vector<Module> found;
        int settingsTried = 0;
        bool swept = false;  // false: the line's own settings only, through a gateway
        // Over every station scan, as ScanJob counts them.
        int noise = 0;
        int otherStations = 0;
        int silent = 0;
    };
    const Result& result() const { return result_; }

signals:
    // A new entry of result().found.
    void found(int index);
    // The sweep moved on to another setting.
    void trying(int baud, int stopCode, int parityCode);

private:
    void NextSetting();
    // Sets the port to a setting with the sweep's margin; false when the port refuses it.
    bool Use(const SerialChoice& s);
    void Probe();
    void Scan(int first, int last);
    // Reads the serial registers of the next module found at this setting.
    void Registers();
    void Confirm(const SerialChoice& own);
    // Lists the module in work unless it is listed already, and goes on with the next.
    void Take(Module m);
    void End(JobStatus status);
    void Cancelled() override;
    int Margin() const;

    Options options_;
    std::vector<SerialChoice> settings_;  // the line's own first
    std::size_t setting_ = 0;
    SerialChoice at_;  // what the port runs at now
    int savedMargin_ = 0;
    std::unique_ptr<ScanJob> scan_;
    std::vector<Module> pending_;  // found at this setting, their registers not read yet
    std::size_t next_ = 0;
    Result result_;
};

}  // namespace kvt
