// SPDX-License-Identifier: GPL-3.0-or-later
// The sensor check as a job: reads a module's hardware ID and settings (its input types among
// them), then a few rounds of its nine channels and its cold junction, and judges them against
// the template (sensorcheck.h).
#pragma once

#include <memory>

#include "jobs.h"
#include "sensorcheck.h"

namespace kvt {

class SensorCheckJob : public Job {
    Q_OBJECT
public:
    struct Options {
        // Rounds of readings; the spread over them tells a steady sensor from a loose one.
        int rounds = 5;
        // Pause between two rounds, so that the module converts anew in between.
        int intervalMs = 200;
        int maxSpreadTenths = kMaxSpreadTenths;
    };

    SensorCheckJob(ModuleLine& line, std::uint8_t station, const Profile& templ,
                   const ChannelMask& unused, Options options, QObject* parent = nullptr);
    void Start() override;

    struct Result {
        JobStatus status = JobStatus::Cancelled;
        Profile module;  // the hardware ID and every setting, as read
        SensorReadings readings;
        SensorCheck check;  // when Ok
        ExchangeResult last;
    };
    const Result& result() const { return result_; }

private:
    void Round();
    void ReadColdJunction();
    // Ends the job when the read failed or carried other than `count` registers.
    bool Failed(const ExchangeResult& r, std::size_t count);
    void Cancelled() override;

    std::uint8_t station_;
    Profile template_;
    ChannelMask unused_;
    Options options_;
    std::unique_ptr<ReadProfileJob> read_;
    int round_ = 0;
    Result result_;
};

}  // namespace kvt
