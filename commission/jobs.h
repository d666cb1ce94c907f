// SPDX-License-Identifier: GPL-3.0-or-later
// The commissioning jobs, written once for the windows and the command line: read a module's
// profile (save, compare), restore a profile to it, look for modules on the bus, and find the
// one module on a line whatever its station. Each job
// runs over a ModuleLine, one exchange at a time, reports its progress, can be cancelled at
// any moment (the exchange in flight ends at once) and ends with finished() and a result.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine.h"
#include "moduleline.h"
#include "profile.h"
#include "registers.h"

namespace kvt {

class AloneCheckJob;

enum class JobStatus {
    Ok,
    NoAnswer,      // an exchange timed out
    BadAnswer,     // bytes came that are not the answer (CRC, other station, length)
    Exception,     // the module answered with a Modbus exception
    Mismatch,      // the echo or the read-back is not the value written
    PortLost,      // the port went away
    SendFailed,    // a request could not be written
    Cancelled,     // the user stopped it
    NotConfirmed,  // a question was answered no; nothing was sent
    OutOfRange,    // a profile's value no module takes: that setting was not sent
    NotFound,      // after the restart the module did not answer at its new settings, or
                   // no module answered at all
    NotAlone,      // more than one module answers on the line: nothing was written
    Collision,     // a module answers at the station another is to get: nothing was written
};

// What an exchange that was not Ok means for a job. A gateway's exception 0x0A or 0x0B (no
// module at that station) is no answer, not a module's refusal.
JobStatus StatusOf(const ExchangeResult& result);
// A fixed English key of a status for files and scripts: "ok", "no-answer", "bad-answer",
// "exception", "mismatch", "port-lost", "send-failed", "cancelled", "not-confirmed",
// "out-of-range", "not-found", "not-alone", "collision".
const char* StatusKey(JobStatus status);

class Job : public QObject {
    Q_OBJECT
public:
    explicit Job(ModuleLine& line, QObject* parent = nullptr);
    ~Job() override;

    virtual void Start() = 0;
    // Ends the exchange in flight and the job with Cancelled (finished() follows at once).
    void Cancel();
    bool Running() const { return running_; }

signals:
    void progress(int done, int total);
    void finished();

protected:
    // Runs `then` with the result, unless the job was cancelled or destroyed meanwhile.
    void Read(std::uint8_t station, std::uint16_t reg,
              std::function<void(const ExchangeResult&)> then, std::uint16_t count = 1);
    void Write(std::uint8_t station, std::uint16_t reg, std::uint16_t value,
               std::function<void(const ExchangeResult&)> then);
    // Runs `then` after ms, unless the job was cancelled or destroyed meanwhile; a second call
    // before then replaces the first.
    void After(int ms, std::function<void()> then);
    void Finish();
    virtual void Cancelled() = 0;

    ModuleLine& line_;
    bool running_ = false;
    bool cancelled_ = false;

private:
    std::function<void(const ExchangeResult&)> Guard(std::function<void(const ExchangeResult&)> f);

    Timer* wait_ = nullptr;
    std::function<void()> waited_;
};

// Reads the hardware ID and every setting, one register per request, into a profile.
class ReadProfileJob : public Job {
    Q_OBJECT
public:
    ReadProfileJob(ModuleLine& line, std::uint8_t station, QObject* parent = nullptr);
    void Start() override;

    struct Result {
        JobStatus status = JobStatus::Cancelled;
        Profile profile;                    // what was read, complete when Ok
        const Setting* failedAt = nullptr;  // nullptr: at the ID
        ExchangeResult last;
    };
    const Result& result() const { return result_; }

    static int Steps() { return static_cast<int>(ModuleSettings().size()) + 1; }

private:
    void Next();
    void Cancelled() override;

    std::uint8_t station_;
    std::size_t index_ = 0;  // 0: the ID, then 1 + setting index
    Result result_;
};

// Finds the one module on a line whatever its station: at each of the serial settings given, in
// order, station 0 (which every module answers) is asked for the station register until a module
// answers, and that module must then be alone on the line (AloneCheckJob). Ends with NotFound
// when none answers at any, NotAlone when several answer at one of them; the line stays at the
// settings it ended at. Through a Modbus TCP gateway station 0 gets no answer.
class FindModuleJob : public Job {
    Q_OBJECT
public:
    FindModuleJob(ModuleLine& line, std::vector<SerialSettings> candidates,
                  QObject* parent = nullptr);
    ~FindModuleJob() override;
    void Start() override;

    struct Result {
        JobStatus status = JobStatus::Cancelled;
        std::uint8_t station = 0;  // when Ok
        SerialSettings at;         // where it was found (Ok) or several answered (NotAlone)
        ExchangeResult last;
    };
    const Result& result() const { return result_; }

private:
    void Try();
    void Cancelled() override;

    void Ask();
    void Check(std::uint8_t station);

    std::vector<SerialSettings> candidates_;
    std::size_t index_ = 0;
    int tries_ = 0;
    std::unique_ptr<AloneCheckJob> alone_;
    Result result_;
};

// Writes a profile to a module. First every setting the profile holds is read from the module,
// and only those that differ are written (Options::writeAll writes them all): the channel
// settings first, each checked by its echo and then read back; with `serial`, then baud, stop
// bits, parity and station, and the restart that applies them, after which the module is looked
// for at its new settings. Every question is asked before anything is written, and only about
// what will be. A value of the profile that no module takes (an unknown code a module once held)
// is not sent; the other settings are written all the same.
//
// An offset goes to station 0, where a Modbus TCP gateway passes no answer back and several
// modules' echoes collide: its proof is the read-back from the module's own station, and
// whatever came back to the write is kept for the record.
class RestoreJob : public Job {
    Q_OBJECT
public:
    struct Options {
        bool serial = false;
        // The station to write instead of the profile's (the clone's counter).
        std::optional<std::uint16_t> station;
        // How long after the restart the module is looked for before it counts as not found.
        int findMs = 5000;
        // Pause between two looks while it restarts.
        int lookEveryMs = 200;
        // What the restart writes (setting::RestartValue of the console's settings).
        std::uint16_t restartValue = kRestartConfirmValue;
        // Write every setting without reading the module first.
        bool writeAll = false;
        // Before offsets are written, make sure that this module alone answers on the line
        // (AloneJob); otherwise stop with NotAlone before anything is written.
        bool aloneBeforeOffsets = false;
    };
    struct Questions {
        // The profile writes offsets, which go to station 0: every module on the line takes
        // them. True: go on.
        std::function<bool()> broadcastOffsets;
        // The module restarts to apply its new serial settings. True: go on.
        std::function<bool()> restart;
    };

    RestoreJob(ModuleLine& line, std::uint8_t station, const Profile& profile, Options options,
               Questions questions, QObject* parent = nullptr);
    ~RestoreJob() override;
    void Start() override;

    // A value of the profile that is none of its setting's (UnknownValueText).
    struct Unknown {
        const Setting* setting;
        std::uint16_t raw;
    };
    // An answer that came to a write to station 0.
    struct Echo {
        const Setting* setting;
        Bytes reply;
    };
    struct Result {
        JobStatus status = JobStatus::Cancelled;
        std::vector<const Setting*> written;  // confirmed by echo (not at station 0) and read-back
        const Setting* uncertain = nullptr;   // sent, but its confirmation failed
        const Setting* refused = nullptr;     // the module answered its write with an exception
        std::vector<const Setting*> unwritten;  // never sent
        std::vector<const Setting*> unchanged;  // read and found as the profile has them
        // Never sent; status OutOfRange when everything else was written.
        std::vector<Unknown> unknown;
        std::vector<Echo> broadcastEchoes;  // in the order written
        bool restarted = false;
        bool restartRefused = false;  // the module answered the restart with an exception
        std::uint8_t station = 0;     // where the module answers at the end
        ExchangeResult last;

        // Everything the profile holds that a module takes was written and confirmed.
        bool done() const { return status == JobStatus::Ok || status == JobStatus::OutOfRange; }
    };
    const Result& result() const { return result_; }
    // The settings in the order they are written (those with an unknown value left out); once
    // the module has been read, those that differ.
    const std::vector<const Setting*>& Plan() const { return plan_; }

private:
    // Reads the setting of plan_ at index_, keeping it in the plan when it differs.
    void ReadNext();
    // Asks the questions and, with aloneBeforeOffsets, looks who answers; then writes.
    void Begin();
    void Next();
    // Everything is written (and the module found after its restart).
    void Done(const ExchangeResult& last);
    void Confirm(const Setting& s, std::uint16_t value, const ExchangeResult& echo);
    void Restart();
    void Look();
    void Stop(JobStatus status, const ExchangeResult& last);
    void Cancelled() override;

    std::uint8_t station_;
    Profile profile_;
    Options options_;
    Questions questions_;
    std::vector<const Setting*> plan_;
    std::vector<const Setting*> differing_;
    std::vector<Unknown> unknown_;
    std::size_t index_ = 0;
    int reads_ = 0;  // progress steps of the reading
    Result result_;
    std::int32_t restartAt_ = 0;
    std::unique_ptr<AloneCheckJob> alone_;
};

// Asks every station of a range for its station register, then reads the ID of each that
// answers. A station counts only when a CRC-valid answer from that very station comes and its
// station register names it; bytes that fail (noise, another station) are counted and the
// station is asked again, up to `retries` times. An answer that comes late, after its own
// request timed out, is taken for the next request: so the ID is read together with the
// register after it (stop bits), an answer of another length than a station register's, and a
// late station register is never taken for the ID. A gateway's exception 0x0A or 0x0B says that
// no module is there.
class ScanJob : public Job {
    Q_OBJECT
public:
    // Turnaround margin of a scan request by default (ms): a USB adapter may hold received
    // bytes for its latency timer (16 ms on FTDI chips) and a module may take tens of ms to
    // answer. The request's and answer's frame times come on top.
    static constexpr int kDefaultMarginMs = 60;
    // The same through a Modbus TCP gateway: it answers a station without a module (exception
    // 0x0B) only when its own time-out, commonly 1000 ms, has run out, and takes the next
    // request only then. A scan that stops waiting sooner gets each answer too late.
    static constexpr int kGatewayMarginMs = 1500;
    static constexpr int kDefaultRetries = 2;
    static int DefaultMarginMs(const ModuleLine& line) {
        return line.gateway() ? kGatewayMarginMs : kDefaultMarginMs;
    }

    // Without a margin: DefaultMarginMs of the line.
    ScanJob(ModuleLine& line, int first = kStationMin, int last = kScanLastStation,
            std::optional<int> marginMs = std::nullopt, int retries = kDefaultRetries,
            QObject* parent = nullptr);
    void Start() override;
    // Ends the scan with the first module found, before anything more is sent.
    void StopAtFirst(bool stop) { stopAtFirst_ = stop; }

    struct Module {
        std::uint8_t station;
        std::optional<std::uint16_t> hardwareId;  // empty when the ID read failed
    };
    struct Result {
        JobStatus status = JobStatus::Cancelled;  // Ok once the range is done
        std::vector<Module> found;
        int noise = 0;  // answers that failed the CRC test
        // CRC-valid answers from a station not asked, other frames, and answers that proved
        // late (a station register that does not name the station asked)
        int otherStations = 0;
        int silent = 0;  // stations without any answer, or without a module by the gateway's word
    };
    const Result& result() const { return result_; }

signals:
    void found(int station, int hardwareId);  // hardwareId -1 when unknown

private:
    void Ask();
    // On to the next station, with its own tries.
    void Next();
    void ReadId();
    void Found(std::optional<std::uint16_t> id);
    void End(JobStatus status);
    void Cancelled() override;

    int first_;
    int last_;
    int margin_;
    int retries_;
    int station_ = 0;
    int tries_ = 0;
    int savedMargin_ = 0;
    bool stopAtFirst_ = false;
    Result result_;
};

}  // namespace kvt
