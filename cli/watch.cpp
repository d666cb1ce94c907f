// SPDX-License-Identifier: GPL-3.0-or-later
#include "watch.h"

#include <QDateTime>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>
#include <optional>

#include "alarmfile.h"
#include "alarms.h"
#include "burnin.h"
#include "csv.h"
#include "linekeeper.h"
#include "modulesettings.h"
#include "outputfiles.h"
#include "portname.h"
#include "portopener.h"
#include "recorder.h"
#include "recordformat.h"
#include "runlog.h"
#include "stationfacts.h"
#include "stopsignals.h"

namespace kvt::cli {

namespace {

using namespace kvt::monitor;

// The table's columns: the time, the station (when several may be read), CH1..CH9 and the cold
// junction wide enough for "-200.0", "1372.0" and "fault", the status.
constexpr int kValueWidth = 6;
// Header prints this text and Row pads the station number to its length, so the two stay aligned
// through this one constant.
const QString kStationColumn = QStringLiteral("station");

// The time heading is padded to the length of a timestamp formatted now, so the columns after it
// line up with the ones Row prints.
QString Header(bool station) {
    QString text = QStringLiteral("time").leftJustified(
        static_cast<int>(IsoTime(QDateTime::currentDateTime()).size()));
    if (station) {
        text += "  " + kStationColumn;
    }
    for (int trace = 0; trace < kTraces; ++trace) {
        const QString name =
            trace == kColdJunction ? QStringLiteral("cj") : QStringLiteral("ch%1").arg(trace + 1);
        text += "  " + name.rightJustified(kValueWidth);
    }
    return text + "  status\n";
}

// Must add its columns in the same order and widths as Header. The absent case is tested first
// because the fault flag can only be read from a trace that has a value; absent prints "-", faulty
// prints "fault".
QString Row(const StationReading& r, bool station) {
    QString text = IsoTime(r.time);
    if (station) {
        text += "  " + QString::number(r.station).rightJustified(kStationColumn.size());
    }
    for (const std::optional<Temperature>& t : r.traces) {
        const QString value = !t         ? QStringLiteral("-")
                              : t->fault ? QStringLiteral("fault")
                                         : TenthsText(t->tenths);
        text += "  " + value.rightJustified(kValueWidth);
    }
    return text + "  " + RecordedStatus(r) + "\n";
}

// Each trace keeps its place in the array: an absent or faulty one becomes null instead of being
// left out, so the index still tells the channel.
QJsonObject ReadingJson(const StationReading& r) {
    QJsonArray values;
    for (const std::optional<Temperature>& t : r.traces) {
        values.append(t && !t->fault ? QJsonValue(t->degrees()) : QJsonValue());
    }
    return {{"time", IsoTime(r.time)},
            {"station", r.station},
            {"channels", values},
            {"status", RecordedStatus(r)}};
}

// Rounds to the nearest tenth, halves away from zero: -0.25 becomes -2.5, then -3 tenths. A bare
// cast would cut towards zero and could lose a tenth when the product lands just below a whole
// number.
QString Degrees(double value) {
    return TenthsText(static_cast<int>(std::lround(value * 10)));
}

// "raised: station 3 CH2 high 85.3", "cleared: station 7 no-answer"
QString AlarmText(const AlarmEvent& e) {
    QString text =
        QStringLiteral("%1: station %2").arg(e.raised ? "raised" : "cleared").arg(e.station);
    // A negative trace marks an alarm on the station as a whole, which has no channel to name.
    if (e.trace >= 0) {
        text += ' ' + QString::fromStdString(TraceName(e.trace));
    }
    text += ' ' + QString::fromLatin1(AlarmKindKey(e.kind));
    if (e.value) {
        text += ' ' + Degrees(*e.value);
    }
    return text;
}

// The event carries no time of its own here, so the caller passes that of the reading behind it.
// The value goes through Degrees and back to a number, so it matches the text message: 85.26 gives
// "85.3", then 85.3. Channel and value are null when the alarm has none.
QJsonObject AlarmJson(const AlarmEvent& e, const QDateTime& time) {
    return {{"time", IsoTime(time)},
            {"alarm", QString::fromLatin1(AlarmKindKey(e.kind))},
            {"event", e.raised ? "raised" : "cleared"},
            {"station", e.station},
            {"channel",
             e.trace >= 0 ? QJsonValue(QString::fromStdString(TraceName(e.trace))) : QJsonValue()},
            {"value", e.value ? QJsonValue(Degrees(*e.value).toDouble()) : QJsonValue()}};
}

// The name must be one FindSetting knows, because its result is dereferenced without a check.
QString CodeText(const char* setting, int code) {
    return QString::fromStdString(SettingValueText(*FindSetting(setting), code));
}

// "2 times"
QString Times(int n) {
    return n == 1 ? QStringLiteral("1 time") : QStringLiteral("%1 times").arg(n);
}

// One run of the command. Run prepares the files, connects the keeper's signals and starts the
// event loop; from then on readings, finished rounds, port changes and stop signals arrive as
// slots on that loop. Whatever finishes the run goes through End, which fixes the exit code and
// the end times and quits the loop, and Finish then writes the report and summary from that state.
class Watch {
public:
    // The arguments are kept by reference and must outlive the object. The keeper is built from
    // opener_, so opener_ has to stay declared before it.
    Watch(const Args& args, std::FILE* out, std::FILE* err)
        : a_(args),
          out_(out),
          err_(err),
          name_(NamePort(args.port)),
          several_(args.stationsGiven),
          opener_(QString::fromStdString(args.port),
                  {args.baud, static_cast<std::uint16_t>(args.stopCode),
                   static_cast<std::uint16_t>(args.parityCode)},
                  SystemDevices(), &ConsolePortMap),
          keeper_(opener_, SystemClock(), EventLoopTimers(),
                  [] { return QDateTime::currentDateTime(); }),
          facts_(true) {}

    // The connections are made before Start so that no signal is missed, and each uses the local
    // loop as its context, so they are gone once Run returns.
    int Run() {
        if (!Prepare()) {
            return exitcode::Usage;
        }
        // A negative timeout leaves the keeper's own margin in place.
        if (a_.timeoutMs >= 0) {
            keeper_.SetMarginMs(a_.timeoutMs);
        }
        QEventLoop loop;
        loop_ = &loop;
        const StopSignals stop;
        QObject::connect(&stop, &StopSignals::received, &loop, [this](int signal) {
            // The first signal is the one kept and later named in the summary; further ones do not
            // replace it.
            stoppedBy_ = stoppedBy_ != 0 ? stoppedBy_ : signal;
            // Otherwise once the cycle under way is out.
            if (keeper_.state() != LineKeeper::State::Reading || !keeper_.poller().InRound()) {
                End(exitcode::Ok);
            }
        });
        QObject::connect(&keeper_, &LineKeeper::stateChanged, &loop, [this](LineKeeper::State s) {
            // The facts a report names the stations by, read once, before the first cycle.
            if (s == LineKeeper::State::Reading && !a_.report.empty() && !factsAsked_) {
                // The Reading state can come again after a lost port, so this flag keeps the facts
                // from being asked for twice.
                factsAsked_ = true;
                for (const int station : a_.stations) {
                    facts_.Read(*keeper_.engine(), station);
                }
            }
        });
        QObject::connect(&keeper_, &LineKeeper::readingDone, &loop,
                         [this](const StationReading& r) { OnReading(r); });
        QObject::connect(&keeper_, &LineKeeper::roundDone, &loop, [this] {
            ++cycles_;
            // A stop signal that arrived during the round takes effect here. A count of zero or
            // less sets no limit; with a count of 3 the run ends when the third round is done.
            if (stoppedBy_ != 0 || (a_.count > 0 && cycles_ >= a_.count)) {
                End(exitcode::Ok);
            }
        });
        QObject::connect(&keeper_, &LineKeeper::portLost, &loop, [this] {
            if (!a_.reconnect) {
                Message("watch: the port went away");
                End(exitcode::Port);
                return;
            }
            Message(QStringLiteral("watch: the port went away; looking for it every %1 s")
                        .arg(keeper_.RetryMs() / 1000));
            // With the port gone, a stop that was waiting for its round to finish would otherwise
            // wait for the port to return.
            if (stoppedBy_ != 0) {
                End(exitcode::Ok);
            }
        });
        QObject::connect(&keeper_, &LineKeeper::portBack, &loop, [this](const QDateTime& time) {
            Message(QStringLiteral("watch: the port is back"));
            if (!log_->AddPortBack(time)) {
                CannotRecord();
                return;
            }
            // Only JSON output gets a record of the return; in table mode the message on standard
            // error is the only sign of it.
            if (a_.json) {
                PrintJson({{"time", IsoTime(time)}, {"status", "port-back"}});
            }
        });

        int sioError = SIO_OK;
        start_ = QDateTime::currentDateTime();
        if (!keeper_.Start({a_.stations, a_.intervalMs, a_.coldJunction}, sioError)) {
            std::fprintf(err_, "kvt7418-cli: cannot open %s: %s\n",
                         name_.text.toLocal8Bit().constData(),
                         OpenProblem(sioError, name_.unmapped));
            return exitcode::Port;
        }
        // The first reading comes from the event loop, after it.
        if (!a_.json) {
            Print(Header(several_));
        }
        loop.exec();
        // The exit code comes from what End stored, not from the loop's return value.
        return Finish();
    }

private:
    // The files are checked, and the alarm file read, before the port opens.
    bool Prepare() {
        // Any refusal here makes Run return the usage code with the port still closed. The
        // recording is opened last, after the alarm file and the report path have passed.
        QString why;
        std::optional<AlarmSettings> alarms;
        if (!a_.alarms.empty()) {
            const QString path = QString::fromStdString(a_.alarms);
            QByteArray bytes;
            if (!ReadSmallFile(path, kMaxAlarmFileBytes, bytes, why)) {
                std::fprintf(err_, "kvt7418-cli: cannot read %s: %s\n", a_.alarms.c_str(),
                             why.toLocal8Bit().constData());
                return false;
            }
            const AlarmFileRead read = ReadAlarmFile(bytes);
            if (!read.settings) {
                std::fprintf(err_, "kvt7418-cli: %s: %s\n", a_.alarms.c_str(),
                             read.problem.text.toLocal8Bit().constData());
                return false;
            }
            alarms = read.settings;
        }
        // The log takes the monotonic clock at this point; End reads the same clock for endMs_, so
        // the two can be compared.
        log_.emplace(SystemClock().monotonicMs(), std::move(alarms));
        // Checked up front because the report is written only after the run, when a bad path would
        // cost the whole run's results.
        if (!a_.report.empty() && !CanReplaceFile(QString::fromStdString(a_.report), why)) {
            return CannotWrite(a_.report, why);
        }
        if (!a_.csv.empty()) {
            recorder_ = OpenRecording(QString::fromStdString(a_.csv), a_.force, a_.rotate,
                                      log_->Alarms() != nullptr, QDateTime::currentDateTime(), why);
            if (!recorder_) {
                return CannotWrite(a_.csv, why);
            }
            // The log gets a bare pointer while recorder_ keeps ownership, so it must be detached
            // before the recorder is destroyed.
            log_->SetRecorder(recorder_.get());
        }
        return true;
    }

    bool CannotWrite(const std::string& path, const QString& why) {
        return cli::CannotWrite(err_, path, why);
    }

    // Needs an open recorder, as it prints its path. Ending with the usage code also makes Finish
    // skip the report.
    void CannotRecord() {
        std::fprintf(err_, "kvt7418-cli: cannot write %s\n",
                     recorder_->Path().toLocal8Bit().constData());
        End(exitcode::Usage);
    }

    // The log takes the reading first, which records it and yields the alarm changes. If recording
    // failed, the reading is neither printed nor counted. Alarms follow their reading: as a
    // message on standard error in both modes, and also as an object on standard output with JSON.
    void OnReading(const StationReading& r) {
        const std::vector<AlarmEvent> alarms = log_->Add(r);
        if (log_->RecordingFailed()) {
            CannotRecord();
            return;
        }
        a_.json ? PrintJson(ReadingJson(r)) : Print(Row(r, several_));
        ++readings_;
        answered_ += r.answered ? 1 : 0;
        for (const AlarmEvent& e : alarms) {
            Message("watch: alarm " + AlarmText(e));
            if (a_.json) {
                PrintJson(AlarmJson(e, r.time));
            }
        }
    }

    // Only the first call counts. If recording fails on the last reading of a round, the roundDone
    // that may follow cannot turn the usage code into success. The flag is set before Stop, so a
    // slot that Stop triggers and that calls End returns at once.
    void End(int exit) {
        if (ended_) {
            return;
        }
        ended_ = true;
        exit_ = exit;
        endMs_ = SystemClock().monotonicMs();
        end_ = QDateTime::currentDateTime();
        // Before the stop: whether the port was away when the run ended.
        away_ = keeper_.state() == LineKeeper::State::Looking;
        keeper_.Stop();
        loop_->quit();
    }

    // Closes the recording, writes the report, and says how the watch went when a signal stopped
    // it, a reading went unanswered or the port was away at the end.
    int Finish() {
        const bool reported = !a_.report.empty() && exit_ != exitcode::Usage;
        QString why;
        // A run that ended on a lost port still gets its report; only the usage code rules it out.
        const bool reportWritten = reported && WriteReport(why);
        if (exit_ != exitcode::Ok) {
            if (reported && !reportWritten) {
                CannotWrite(a_.report, why);
            }
            return exit_;
        }
        // The order matters: a port still away outranks the counts, and zero answers must be
        // tested before "fewer than all". With the port present, 0 of 5 gives NoAnswer, 4 of 5
        // ModuleError and 5 of 5 Ok; a run without a single reading also gives NoAnswer.
        const int exit = away_                   ? exitcode::Port
                         : answered_ == 0        ? exitcode::NoAnswer
                         : answered_ < readings_ ? exitcode::ModuleError
                                                 : exitcode::Ok;
        QString text = QStringLiteral("%1 of %2 %3 answered")
                           .arg(answered_)
                           .arg(readings_)
                           .arg(a_.stations.size() > 1 ? "readings" : "cycles");
        if (log_->Alarms()) {
            text += QStringLiteral(", %1 alarms raised").arg(log_->AlarmsRaised());
        }
        // The outage still open at the end is added to the keeper's count: 2 losses and a port
        // still away read "3 times and is not back".
        if (keeper_.Losses() > 0 || away_) {
            text += ", the port went away " + Times(keeper_.Losses() + (away_ ? 1 : 0)) +
                    (away_ ? QStringLiteral(" and is not back") : QString());
        }
        if (recorder_) {
            const QStringList& files = recorder_->Files();
            text += QStringLiteral(", %1 rows written to %2")
                        .arg(recorder_->Rows())
                        .arg(files.size() > 1 ? QStringLiteral("%1 files, the last %2")
                                                    .arg(files.size())
                                                    .arg(recorder_->Path())
                                              : recorder_->Path());
            // Detached before the reset so that the log never holds a pointer to a destroyed
            // recorder. The row count and file names had to be taken before this.
            log_->SetRecorder(nullptr);
            recorder_.reset();
        }
        if (reportWritten) {
            text += ", the report in " + QString::fromStdString(a_.report);
        }
        if (stoppedBy_ != 0) {
            text = "stopped by " + SignalName(stoppedBy_) + ": " + text;
        }
        // A run that reaches its count with everything answered ends without a summary.
        if (stoppedBy_ != 0 || exit != exitcode::Ok) {
            Message("watch: " + text);
        }
        if (reported && !reportWritten) {
            CannotWrite(a_.report, why);
            return exitcode::Usage;
        }
        return exit;
    }

    // The burn-in report: a PDF when FILE ends in .pdf, else CSV.
    bool WriteReport(QString& why) {
        // Relies on End having set the end times, so it may only run after the loop has quit.
        BurnInRun run;
        run.port = QString::fromStdString(a_.port);
        run.baud = a_.baud;
        run.parity = CodeText("parity", a_.parityCode);
        run.stop = CodeText("stop", a_.stopCode);
        for (const int station : a_.stations) {
            const StationFacts& f = facts_.Of(station);
            run.stations.push_back({station, f.hardwareId, f.inputTypes});
        }
        run.coldJunction = a_.coldJunction;
        run.start = start_;
        run.end = end_;
        run.endMs = endMs_;
        const QString path = QString::fromStdString(a_.report);
        return IsPdfPath(a_.report) ? WriteBurnInPdf(run, log_->Stats(), {}, path, &why)
                                    : WriteBurnInCsv(run, log_->Stats(), path, &why);
    }

    // Flushed after each piece so that a program reading through a pipe sees a row when it
    // happens, not when the buffer fills.
    void Print(const QString& text) {
        std::fputs(text.toLocal8Bit().constData(), out_);
        std::fflush(out_);
    }
    // The compact form has no line breaks, so each object takes exactly one line.
    void PrintJson(const QJsonObject& o) {
        Print(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) + "\n");
    }
    // "kvt7418-cli: COM3 (/dev/ttyUSB0): watch: ..." on standard error.
    void Message(const QString& text) {
        std::fprintf(err_, "kvt7418-cli: %s%s\n", name_.where.toLocal8Bit().constData(),
                     text.toLocal8Bit().constData());
    }

    const Args& a_;
    std::FILE* out_;
    std::FILE* err_;
    const PortName name_;
    const bool several_;  // the table has a station column
    PortTextOpener opener_;
    LineKeeper keeper_;
    FactsReader facts_;
    std::unique_ptr<RunRecorder> recorder_;
    // Declared after recorder_ and so destroyed before it, which matters when Finish returns early
    // without detaching the recorder.
    std::optional<RunLog> log_;  // once the files are checked
    // Points at a local of Run, so it is valid only while Run is executing.
    QEventLoop* loop_ = nullptr;

    bool factsAsked_ = false;
    // Zero until a stop signal arrives, then that signal's number.
    int stoppedBy_ = 0;
    std::int64_t cycles_ = 0;
    // Counted per station, unlike cycles_: three stations over two full cycles make six readings.
    std::int64_t readings_ = 0;
    std::int64_t answered_ = 0;
    bool ended_ = false;
    bool away_ = false;
    int exit_ = exitcode::Ok;
    QDateTime start_;
    QDateTime end_;
    std::int64_t endMs_ = 0;
};

}  // namespace

// The temporary lives until Run has returned, which covers the whole event loop.
int RunWatch(const Args& args, std::FILE* out, std::FILE* err) {
    return Watch(args, out, err).Run();
}

}  // namespace kvt::cli
