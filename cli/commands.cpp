// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"

#include <unistd.h>

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <memory>

#include "checkreport.h"
#include "clone.h"
#include "decode.h"
#include "global.h"
#include "jobs.h"
#include "moduleline.h"
#include "outputfiles.h"
#include "portdriver.h"
#include "portname.h"
#include "profile.h"
#include "protocoltext.h"
#include "registers.h"
#include "sensorcheckjob.h"
#include "serve.h"
#include "settings.h"
#include "watch.h"

namespace kvt::cli {

namespace {

// Turns a job's outcome into the exit code. There is no default label, so a compiler that checks
// enum switches can point at a status added later; until it gets a case it would end as 4.
int ExitOf(JobStatus s) {
    switch (s) {
        case JobStatus::Ok:
            return exitcode::Ok;
        case JobStatus::Exception:
        case JobStatus::Mismatch:
        case JobStatus::NotAlone:
        case JobStatus::Collision:
            return exitcode::ModuleError;
        // The value was refused before it was sent, so the fault is in what the user gave and not
        // in the module: 2, not 1.
        case JobStatus::OutOfRange:
            return exitcode::Usage;
        case JobStatus::PortLost:
        case JobStatus::SendFailed:
            return exitcode::Port;
        case JobStatus::NotConfirmed:
            return exitcode::NotConfirmed;
        // These four share the return below the switch, so a cancelled job and a module lost after
        // its restart end with the same code as a plain time-out.
        case JobStatus::NoAnswer:
        case JobStatus::BadAnswer:
        case JobStatus::NotFound:
        case JobStatus::Cancelled:
            break;
    }
    return exitcode::NoAnswer;
}

// The words that go after the colon in an error message. Keep the cases in step with ExitOf: a
// status without a case gives an empty string here, and the message ends in nothing.
QString StatusText(JobStatus s) {
    switch (s) {
        case JobStatus::Ok:
            return "ok";
        case JobStatus::NoAnswer:
            return "no answer";
        case JobStatus::BadAnswer:
            return "no valid answer (CRC, another station or a wrong length)";
        case JobStatus::Exception:
            return "the module refused it (exception)";
        case JobStatus::Mismatch:
            return "the module does not hold the value written";
        case JobStatus::PortLost:
            return "the port went away";
        case JobStatus::SendFailed:
            return "the request could not be sent";
        case JobStatus::Cancelled:
            return "cancelled";
        case JobStatus::NotConfirmed:
            return "not confirmed (answer y, or give --yes)";
        case JobStatus::OutOfRange:
            return "a value that no module takes, not sent";
        case JobStatus::NotFound:
            return "the module did not answer at its new settings after the restart";
        case JobStatus::NotAlone:
            return "more than one module answers on the line; nothing was written";
        case JobStatus::Collision:
            return "a module answers at that station already; nothing was written";
    }
    return {};
}

// Why a command failed. An exception answer is named by its code and the protocol's meaning of it
// (a gateway's own codes among them), also where it counts as another failure (a gateway's "no
// module there" is no answer).
QString WhyText(JobStatus s, const ExchangeResult& last) {
    // exceptionCode means something only when the exchange ended in an exception, so the code is
    // not looked at before this test.
    if (last.status != ExchangeStatus::Exception) {
        return StatusText(s);
    }
    // The code is written as two upper-case hex digits: 11 becomes "b", then "B", then "0B", which
    // gives "exception 0x0B: ...". Both texts go into one arg() call, so a percent sign in the
    // second cannot be taken for a place marker.
    const QString exception = QStringLiteral("exception 0x%1: %2")
                                  .arg(QString::number(last.exceptionCode, 16)
                                           .toUpper()
                                           .rightJustified(2, QLatin1Char('0')),
                                       ProtocolText(ExceptionMeaning(last.exceptionCode)));
    // For a plain exception the code and its meaning say it all. Any other status keeps its own
    // words first and puts the exception behind them, as in "no answer (exception 0x0B: ...)".
    return s == JobStatus::Exception ? exception : StatusText(s) + " (" + exception + ")";
}

// Keyed by the error itself, so that a new kind of error is a compiler warning here instead of
// another kind's words.
const char* ProfileErrorText(ProfileError e) {
    switch (e) {
        case ProfileError::None:
            break;
        case ProfileError::NotJson:
            return "not JSON";
        case ProfileError::NotAProfile:
            return "not a KVT7418 profile";
        case ProfileError::NewerVersion:
            return "written by a newer version";
        case ProfileError::BadField:
            return "a field of the wrong type";
        case ProfileError::UnknownSetting:
            return "an unknown setting";
        case ProfileError::BadValue:
            return "a bad value";
        case ProfileError::OutOfRange:
            return "a value outside the module's range";
        case ProfileError::BadChannels:
            return "unusedChannels is not a list of channel numbers 1..9, each once";
    }
    return "";
}

// "1.5", "EVEN": a serial setting's code as the module's settings and the options name it.
QString CodeText(const char* setting, int code) {
    // The name must be one that FindSetting knows, since its result is dereferenced without a
    // test. The callers here pass "stop" and "parity".
    return QString::fromStdString(SettingValueText(*FindSetting(setting), code));
}

QString Hex(const Bytes& bytes) {
    return QString::fromStdString(GetHEXString(bytes));
}

QJsonArray NameArray(const std::vector<const Setting*>& settings) {
    QJsonArray a;
    for (const Setting* s : settings) {
        a.append(QString::fromStdString(s->name));
    }
    return a;
}

QString NameList(const std::vector<const Setting*>& settings) {
    QStringList names;
    for (const Setting* s : settings) {
        names << QString::fromStdString(s->name);
    }
    // An empty list prints as "-", so that a line such as "written: -" still shows that there was
    // nothing to name.
    return names.isEmpty() ? QStringLiteral("-") : names.join(' ');
}

// The first register of an item; how many are read from there is chosen in Read. Channels count
// from 0 here, so "ch3" is channel 2 and reads ChannelTemp + 2, while all nine together start at
// ChannelTemp itself.
std::uint16_t RegisterOf(const ReadItem& item) {
    switch (item.kind) {
        case ReadItem::Channels:
            break;
        case ReadItem::Channel:
            return static_cast<std::uint16_t>(reg::ChannelTemp + item.channel);
        case ReadItem::ColdJunction:
            return reg::DeviceTemp;
        case ReadItem::HardwareId:
            return reg::HardwareId;
        case ReadItem::Setting:
            return item.setting->reg;
    }
    return reg::ChannelTemp;
}

QString Temperature(std::uint16_t raw) {
    // The register word is unsigned but holds a signed number, so it is cast before it is compared
    // and before it is turned into text. Without the cast a temperature below zero would show as a
    // large positive one.
    return static_cast<std::int16_t>(raw) == kTempErrorValue
               ? QStringLiteral("fault")
               : QString::fromStdString(TemperatureText(static_cast<std::int16_t>(raw)));
}

// Tenths of a degree become a JSON number: 0x00FB is 251 and gives 25.1, 0xFFF6 is -10 after the
// cast and gives -1.0. The error value becomes null, so a reader of the JSON cannot take it for a
// temperature.
QJsonValue TemperatureJson(std::uint16_t raw) {
    const auto v = static_cast<std::int16_t>(raw);
    return v == kTempErrorValue ? QJsonValue() : QJsonValue(v / 10.0);
}

// One item of `read` into its JSON key (the nine channels "channels", the cold junction
// "coldJunction", the ID "id", a channel or a setting by its name) and its line of text.
void AddReading(const ReadItem& item, const QString& word,
                const std::vector<std::uint16_t>& registers, QJsonObject& json, QString& text) {
    // Every case but the first takes registers[0], so the caller has to pass at least one word.
    // Text is appended, so the lines follow the order of the calls.
    switch (item.kind) {
        case ReadItem::Channels: {
            QJsonArray channels;
            // The loop runs over the words that came back and not over a fixed count; index 0 is
            // printed as ch1.
            for (std::size_t ch = 0; ch < registers.size(); ++ch) {
                channels.append(TemperatureJson(registers[ch]));
                text += QStringLiteral("ch%1  %2\n").arg(ch + 1).arg(Temperature(registers[ch]));
            }
            json["channels"] = channels;
            return;
        }
        case ReadItem::Channel:
            // The key is the word as typed. When a word is given twice, as in "read ch2 ch2", the
            // JSON keeps one key with the later reading while the text gets two lines.
            json[word] = TemperatureJson(registers[0]);
            text += word + "  " + Temperature(registers[0]) + "\n";
            return;
        case ReadItem::ColdJunction:
            json["coldJunction"] = TemperatureJson(registers[0]);
            text += "cj  " + Temperature(registers[0]) + "\n";
            return;
        case ReadItem::HardwareId:
            json["id"] = registers[0];
            text += QStringLiteral("id  %1\n").arg(registers[0]);
            return;
        case ReadItem::Setting:
            json[word] = SettingJson(*item.setting, registers[0]);
            text += word + "  " +
                    QString::fromStdString(SettingValueText(*item.setting, registers[0])) + "\n";
            return;
    }
}

// The sensor check's result, channel by channel: what was read, the verdict and every reason.
QString ReadingsText(const std::vector<std::uint16_t>& words) {
    QStringList texts;
    for (const std::uint16_t word : words) {
        texts << Temperature(word);
    }
    return texts.join(' ');
}

QJsonArray ReadingsJson(const std::vector<std::uint16_t>& words) {
    QJsonArray values;
    for (const std::uint16_t word : words) {
        values.append(TemperatureJson(word));
    }
    return values;
}

// One sentence for each fault, in the order the check found them. CheckText also uses the list as
// a test: a channel with no reasons is not named among the failing ones.
QStringList Reasons(const ChannelCheck& c, int maxSpreadTenths) {
    QStringList reasons;
    for (const SensorFault f : c.faults) {
        reasons << FaultText(f, c, maxSpreadTenths);
    }
    return reasons;
}

// The part that a channel and the cold junction have in common; CheckJson adds the channel number
// and the types for channels alone. "faults" is an empty array when there are none, so the key is
// there in either case.
QJsonObject VerdictJson(const ChannelCheck& c, const std::vector<std::uint16_t>& readings,
                        int maxSpreadTenths) {
    QJsonArray faults;
    for (const SensorFault f : c.faults) {
        faults.append(
            QJsonObject{{"fault", FaultKey(f)}, {"reason", FaultText(f, c, maxSpreadTenths)}});
    }
    return {
        {"readings", ReadingsJson(readings)}, {"check", VerdictKey(c.verdict)}, {"faults", faults}};
}

// The channel counts from 0 and the setting's name from 1, so channel 2 looks up "ch3.type". A
// type that is not known becomes null.
QJsonValue TypeJson(const std::optional<std::uint8_t>& code, int channel) {
    return code ? SettingJson(*FindSetting("ch" + std::to_string(channel + 1) + ".type"), *code)
                : QJsonValue();
}

QJsonObject CheckJson(const SensorCheckJob::Result& r) {
    const SensorCheck& check = r.check;
    QJsonObject settings;
    for (const Setting& s : ModuleSettings()) {
        // A setting that the module's profile holds no value for is left out of "settings"
        // altogether, not written as null.
        if (const std::optional<std::uint16_t> raw = r.module.value(s)) {
            settings[QString::fromStdString(s.name)] = SettingJson(s, *raw);
        }
    }
    QJsonArray channels;
    for (int ch = 0; ch < reg::ChannelCount; ++ch) {
        const auto index = static_cast<std::size_t>(ch);
        const ChannelCheck& c = check.channels[index];
        QJsonObject o = VerdictJson(c, r.readings.channels[index], check.maxSpreadTenths);
        o["channel"] = ch + 1;
        o["type"] = TypeJson(c.actualType, ch);
        o["templateType"] = TypeJson(c.expectedType, ch);
        channels.append(o);
    }
    // "check" at the top is the verdict on the whole module; each channel and the cold junction
    // carry a "check" of their own beside their readings. An ID that was not read is null.
    return {{"id", r.module.hardwareId ? QJsonValue(*r.module.hardwareId) : QJsonValue()},
            {"settings", settings},
            {"channels", channels},
            {"coldJunction",
             VerdictJson(check.coldJunction, r.readings.coldJunction, check.maxSpreadTenths)},
            {"check", check.pass() ? "pass" : "fail"}};
}

// "ID 4660  station 2  baud 9600  stop 1.0  parity NONE", a line per channel and the cold
// junction ("ch3  PT100  fault fault fault fault fault  fail  broken sensor or open input ..."),
// and the verdict with the channels that fail.
QString CheckText(const SensorCheckJob::Result& r) {
    const SensorCheck& check = r.check;
    QString text = QStringLiteral("ID %1").arg(r.module.hardwareId.value_or(0));
    for (const char* name : {"station", "baud", "stop", "parity"}) {
        const Setting& s = *FindSetting(name);
        text += QStringLiteral("  %1 %2").arg(
            name, QString::fromStdString(SettingValueText(s, r.module.value(s).value_or(0))));
    }
    text += "\n";
    QStringList failing;
    // Appends one line to text and, where there are reasons, the name to failing. Both are
    // captured by reference, so the calls below must come in the order the lines are to appear,
    // and before the last line is built from failing.
    const auto line = [&](const QString& name, const QString& type, const ChannelCheck& c,
                          const std::vector<std::uint16_t>& readings) {
        QStringList fields{name};
        // The cold junction has no input type and passes an empty one. The field is dropped then,
        // so that the line does not get a gap of four spaces.
        if (!type.isEmpty()) {
            fields << type;
        }
        fields << ReadingsText(readings) << VerdictKey(c.verdict);
        const QStringList reasons = Reasons(c, check.maxSpreadTenths);
        if (!reasons.isEmpty()) {
            fields << reasons.join(QStringLiteral("; "));
            failing << name;
        }
        text += fields.join(QStringLiteral("  ")) + "\n";
    };
    for (int ch = 0; ch < reg::ChannelCount; ++ch) {
        const auto index = static_cast<std::size_t>(ch);
        const ChannelCheck& c = check.channels[index];
        // TypeJson gives null for an unknown type, and toString() then falls back to "?", so the
        // column is filled in any case.
        line(QStringLiteral("ch%1").arg(ch + 1),
             TypeJson(c.actualType, ch).toString(QStringLiteral("?")), c,
             r.readings.channels[index]);
    }
    line(QStringLiteral("cj"), QString(), check.coldJunction, r.readings.coldJunction);
    // The word comes from the check's own verdict, the names from the lines printed above, as in
    // "fail: ch3 cj".
    return text + (check.pass() ? QStringLiteral("pass\n") : "fail: " + failing.join(' ') + "\n");
}

// Carries out one command that needs the port. Run checks the output files, opens the line and
// calls the command's method, whose return value is the exit code. The methods share line_ and
// wait for its answers in a local event loop, so each of them reads straight from top to bottom
// although the line works by callbacks. Results go to out_, errors and questions to err_.
class Session {
public:
    Session(const Args& args, std::FILE* out, std::FILE* err) : a_(args), out_(out), err_(err) {}

    int Run() {
        // Comes before Open so that a path that cannot be written ends the command with 2 while no
        // module has been touched. After a restore or a clone it would be too late to find out.
        if (!PrepareOutput()) {
            return exitcode::Usage;
        }
        const int opened = Open();
        if (opened != exitcode::Ok) {
            return opened;
        }
        const std::string& c = a_.command;
        if (c == "scan") {
            return Scan();
        }
        if (c == "read") {
            return Read();
        }
        if (c == "save" || c == "compare") {
            return SaveOrCompare(c == "save");
        }
        if (c == "restart") {
            return Restart();
        }
        if (c == "check") {
            return Check();
        }
        if (c == "clone") {
            return Clone();
        }
        // Whatever was not matched above ends here, and Restore writes to the module. A new
        // command therefore needs its own test before this line.
        return Restore();  // restore, set
    }

    // The profile of compare and restore, and check's template, is checked before the port opens.
    static bool ReadProfileFile(const std::string& path, Profile& profile, std::FILE* err) {
        // The kvt:: is needed: inside the class the bare name means this method, which hides the
        // function that does the reading. The method is static because the free Run calls it
        // before there is a Session.
        const ProfileFile file = kvt::ReadProfileFile(QString::fromStdString(path));
        if (file.problem != FileProblem::None) {
            // The two problems without a detail of their own get their words here; for any other
            // problem the detail that came with it is the reason shown.
            const QString why = file.problem == FileProblem::NotAFile
                                    ? QStringLiteral("not a regular file")
                                : file.problem == FileProblem::TooLarge
                                    ? QStringLiteral("larger than %1 kB, not a profile")
                                          .arg(kMaxProfileFileBytes / 1024)
                                    : file.detail;
            std::fprintf(err, "kvt7418-cli: cannot read %s: %s\n", path.c_str(),
                         why.toLocal8Bit().constData());
            return false;
        }
        // From here on the file could be read and only its content is judged. The detail follows
        // the error's words after a colon, and the colon is left out when there is no detail.
        const ProfileRead& r = file.read;
        if (!r.profile) {
            std::fprintf(err, "kvt7418-cli: %s: %s%s%s\n", path.c_str(), ProfileErrorText(r.error),
                         r.detail.empty() ? "" : ": ", r.detail.c_str());
            return false;
        }
        // The caller's profile is assigned only on success; after a false it is as it was before
        // the call.
        profile = *r.profile;
        return true;
    }

private:
    // The files a command writes are checked before the port opens.
    bool PrepareOutput() {
        QString why;
        // The command is tested first, so words[0] is looked at for save alone; other commands may
        // have no words at all.
        if (a_.command == "save" && !CanWriteProfile(QString::fromStdString(a_.words[0]), why)) {
            return CannotWrite(a_.words[0], why);
        }
        if (!a_.certificate.empty() &&
            !CanReplaceFile(QString::fromStdString(a_.certificate), why)) {
            return CannotWrite(a_.certificate, why);
        }
        // For any command but clone the preparation ends here with true. For clone the result is
        // PrepareClone's.
        return a_.command != "clone" || PrepareClone();
    }

    // The report is read (the IDs cloned before) and the certificates' folder looked at before
    // the port opens.
    bool PrepareClone() {
        if (!a_.report.empty()) {
            // The object is kept for the whole command: Clone asks it for IDs commissioned earlier
            // and hands it on to be given the new row.
            report_ = ReportFile::Open(QString::fromStdString(a_.report));
            if (report_->problem() != ReportFile::Problem::None) {
                return CannotWrite(a_.report, ReportProblemText(*report_));
            }
        }
        const QFileInfo folder(QString::fromStdString(a_.certificates));
        // Without --certificates the path is empty and the folder is not judged. Otherwise it must
        // exist already, as it is not created here.
        if (!a_.certificates.empty() && (!folder.isDir() || !folder.isWritable())) {
            return CannotWrite(a_.certificates, folder.isDir() ? QStringLiteral("not writable")
                                                               : QStringLiteral("not a folder"));
        }
        return true;
    }

    static QString ReportProblemText(const ReportFile& report) {
        switch (report.problem()) {
            case ReportFile::Problem::None:
                break;
            case ReportFile::Problem::NotAFile:
                return QStringLiteral("not a regular file");
            case ReportFile::Problem::NotAReport:
                return QStringLiteral(
                    "not a commissioning report (its first line is no "
                    "report's header)");
            case ReportFile::Problem::CannotOpen:
            case ReportFile::Problem::CannotWrite:
                return report.detail();
        }
        return {};
    }

    bool CannotWrite(const std::string& path, const QString& why) {
        // The cli:: keeps this from calling itself, since the method hides the free function of
        // the same name. The method only adds err_ to the call.
        return cli::CannotWrite(err_, path, why);
    }

    int Open() {
        const PortName name = NamePort(a_.port);
        // A COM name follows the console's port map, entries for serial device servers
        // included; a device path or a tcp:// address is the port itself.
        if (name.number > 0) {
            port_ = name.number;
            portName_ = name.text;
            // For a COM number the driver gets a function that opens the console's settings, and
            // an empty map. portName_ is set in this branch only, and that decides whether Where()
            // puts a port name in front of messages.
            driver_ = std::make_unique<PortDriver>(
                [] {
                    return std::make_unique<QSettings>(QSettings::NativeFormat,
                                                       QSettings::UserScope, kConsoleProgram);
                },
                std::map<int, QString>{});
        } else {
            // The driver knows ports by number, so a path or an address is entered as number 1 in
            // a map made for this run, with no settings behind it. portName_ stays empty.
            port_ = 1;
            driver_ = std::make_unique<PortDriver>(
                nullptr, std::map<int, QString>{{1, QString::fromStdString(a_.port)}});
        }
        InitCommTables();
        int rc = driver_->sio_open(port_);
        // The line mode is set only on a port that did open. rc then holds the result of whichever
        // step came last, so the one test below reports a failure of either.
        if (rc == SIO_OK) {
            rc = driver_->sio_ioctl(port_, GetBaudCode(a_.baud),
                                    ModuleLine::LineMode(a_.stopCode, a_.parityCode));
        }
        if (rc != SIO_OK) {
            std::fprintf(err_, "kvt7418-cli: cannot open %s: %s\n",
                         name.text.toLocal8Bit().constData(), OpenProblem(rc, name.unmapped));
            return exitcode::Port;
        }
        line_ =
            std::make_unique<ModuleLine>(*driver_, port_, a_.baud, SystemClock(), EventLoopTimers(),
                                         a_.stopCode, a_.parityCode, driver_->Gateway(port_));
        // -1 means that --timeout was not given and the engine keeps its own margin. 0 is a value
        // like any other and is passed on.
        if (a_.timeoutMs >= 0) {
            line_->engine().SetMarginMs(a_.timeoutMs);
        }
        return exitcode::Ok;
    }

    // "COM3 (/dev/ttyUSB0): " in front of a message about the line of a COM number; a port
    // given as a path or an address is named by the command line itself.
    QString Where() const { return portName_.isEmpty() ? QString() : portName_ + ": "; }

    // The cast keeps the low eight bits, so 257 would become station 1. The range has to be
    // settled before this point.
    std::uint8_t Station() const { return static_cast<std::uint8_t>(a_.station); }

    // The console's own: what it writes to restart a module, a restore and this command do.
    static std::uint16_t RestartValue() {
        // Opens the same settings store that the port map is read from in Open, so a change made
        // in the console counts for the next command without an option here.
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kConsoleProgram);
        return kvt::RestartValue(settings);
    }

    // Starts a job and comes back when it has finished, so that the caller can read result() right
    // after. The connection is made before Start() so that no finish is missed.
    void RunJob(Job& job) {
        QEventLoop loop;
        QObject::connect(&job, &Job::finished, &loop, &QEventLoop::quit);
        job.Start();
        // A job may finish inside Start(). Its quit() then reaches a loop that is not running yet
        // and has no effect, and an exec() after it would wait without end.
        if (job.Running()) {
            loop.exec();
        }
    }

    // One read as a plain call. The callback writes to the local result by reference, which holds
    // because the method does not leave the loop before the callback has called quit(). The
    // callback has to come from the event loop: a quit() ahead of exec() is lost.
    ExchangeResult Exchange(std::uint16_t reg, std::uint16_t count) {
        ExchangeResult result;
        QEventLoop loop;
        line_->engine().ReadRegisters(Station(), reg, count, [&](const ExchangeResult& r) {
            result = r;
            loop.quit();
        });
        loop.exec();
        return result;
    }

    void Print(const QString& text) {
        std::fputs(text.toLocal8Bit().constData(), out_);
        // Flushed each time so that a line shows at once even when the output is a pipe, which is
        // buffered in blocks. The scan relies on it to show modules as they turn up.
        std::fflush(out_);
    }
    void PrintJson(const QJsonObject& o) {
        // The compact form has no line breaks, so a command's JSON is one line that a script can
        // read as a whole.
        Print(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) + "\n");
    }
    // Prints the message and returns the matching exit code, so that a command can end with
    // "return Failed(...)". With a COM name it reads like "kvt7418-cli: COM3 (/dev/ttyUSB0): read
    // ch3: no answer". An exchange passed as last adds the exception's code when there was one.
    int Failed(const QString& what, JobStatus s, const ExchangeResult& last = {}) {
        std::fprintf(err_, "kvt7418-cli: %s%s: %s\n", Where().toLocal8Bit().constData(),
                     what.toLocal8Bit().constData(), WhyText(s, last).toLocal8Bit().constData());
        return ExitOf(s);
    }

    bool Ask(const char* question) {
        if (a_.yes) {
            return true;
        }
        // Without a terminal on stdin nobody can answer, so the answer is no at once and the
        // question is not printed. A script has to give --yes.
        if (!isatty(STDIN_FILENO)) {
            return false;
        }
        // The question goes to err_, so that it does not end up in the JSON or text that a caller
        // collects from out_.
        std::fprintf(err_, "%s Go on? [y/N] ", question);
        std::fflush(err_);
        char answer[16] = {};
        // Only the first character counts: "y", "Y" and "yes" agree, while an empty line, a
        // leading space or the end of the input is a no.
        return std::fgets(answer, sizeof answer, stdin) != nullptr &&
               (answer[0] == 'y' || answer[0] == 'Y');
    }

    int Scan() {
        // A time-out that was not given becomes nullopt, which leaves the wait to the job. A given
        // 0 stays a 0 and is not mistaken for "not given".
        ScanJob scan(*line_, a_.from, a_.to,
                     a_.timeoutMs >= 0 ? std::optional<int>(a_.timeoutMs) : std::nullopt);
        if (!a_.json) {
            Print("station  id\n");
            // Text shows each module the moment it is found, so the signal must be connected
            // before RunJob. JSON has to be one object and is printed after the scan from the
            // collected result.
            QObject::connect(&scan, &ScanJob::found, [this](int station, int id) {
                // The width 7 is that of the heading "station", so the numbers stand right-aligned
                // under it. A negative id means a module that answered without giving its ID.
                Print(QStringLiteral("%1  %2\n")
                          .arg(station, 7)
                          .arg(id < 0 ? QStringLiteral("?") : QString::number(id)));
            });
        }
        RunJob(scan);
        const ScanJob::Result& r = scan.result();
        // In text mode the modules found before the failure are on the screen already; in JSON
        // mode nothing is printed to out_ then.
        if (r.status != JobStatus::Ok) {
            return Failed("scan", r.status);
        }
        if (a_.json) {
            QJsonArray modules;
            for (const ScanJob::Module& m : r.found) {
                modules.append(
                    QJsonObject{{"station", m.station},
                                {"id", m.hardwareId ? QJsonValue(*m.hardwareId) : QJsonValue()}});
            }
            PrintJson({{"modules", modules},
                       {"silent", r.silent},
                       {"noise", r.noise},
                       {"otherStations", r.otherStations}});
        } else {
            Print(QStringLiteral("%1 module(s); %2 silent, %3 noisy answers, %4 from other "
                                 "stations\n")
                      .arg(r.found.size())
                      .arg(r.silent)
                      .arg(r.noise)
                      .arg(r.otherStations));
        }
        // A scan that ran to its end and found nothing is a failure for scripts (4), although its
        // summary has been printed.
        return r.found.empty() ? exitcode::NoAnswer : exitcode::Ok;
    }

    // Each item in its own exchange, in the order given; printed once all are read.
    int Read() {
        const std::vector<std::string> words =
            a_.words.empty() ? std::vector<std::string>{"all"} : a_.words;
        QJsonObject json{{"station", a_.station}};
        QString text;
        for (const std::string& word : words) {
            // The optional is dereferenced without a test, so a word that ParseReadItem does not
            // know must have been turned away before the port opened.
            const ReadItem item = *ParseReadItem(word);
            const ExchangeResult r =
                Exchange(RegisterOf(item), item.kind == ReadItem::Channels ? reg::ChannelCount : 1);
            if (!r.ok()) {
                // The first item that fails ends the command. The items read before it are
                // dropped, so the output holds all the items asked for or none.
                return Failed("read " + QString::fromStdString(word), StatusOf(r), r);
            }
            AddReading(item, QString::fromStdString(word), r.registers, json, text);
        }
        a_.json ? PrintJson(json) : Print(text);
        return exitcode::Ok;
    }

    int SaveOrCompare(bool save) {
        Profile file;
        // Run has read this file once already, before the port opened. This read fills the profile
        // that is compared, and it is tested again because the file may have changed since.
        if (!save && !ReadProfileFile(a_.words[0], file, err_)) {
            return exitcode::Usage;
        }
        ReadProfileJob read(*line_, Station());
        RunJob(read);
        const ReadProfileJob::Result& r = read.result();
        if (r.status != JobStatus::Ok) {
            // failedAt names the setting whose read went wrong; when it is null the failure came
            // at the hardware ID, which is not a setting.
            return Failed(QStringLiteral("reading %1")
                              .arg(QString::fromStdString(r.failedAt ? r.failedAt->name
                                                                     : std::string("the ID"))),
                          r.status, r.last);
        }
        if (save) {
            // A copy, since the time and the program's version are added to what was read. The
            // time is in UTC, so files saved on different computers can be put in order.
            Profile p = r.profile;
            p.readAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
            p.consoleVersion = QStringLiteral(KVT_VERSION);
            QString why;
            // The check in PrepareOutput came before the read, and writing can still fail after
            // it, for example on a full disk. So the result is tested here too and gives the same
            // exit code.
            if (!WriteProfileFile(QString::fromStdString(a_.words[0]), WriteProfile(p), why)) {
                CannotWrite(a_.words[0], why);
                return exitcode::Usage;
            }
            // The ID is dereferenced here, which relies on a read that ended Ok having set it.
            a_.json ? PrintJson({{"file", QString::fromStdString(a_.words[0])},
                                 {"station", a_.station},
                                 {"id", *p.hardwareId}})
                    : Print(QStringLiteral("saved station %1 (ID %2) to %3\n")
                                .arg(a_.station)
                                .arg(*p.hardwareId)
                                .arg(QString::fromStdString(a_.words[0])));
            return exitcode::Ok;
        }
        // The order of the arguments matters: the file is what is expected, the module what is
        // actual. Swapped, the two columns and the JSON keys "file" and "module" would change
        // places.
        const std::vector<Difference> differences = Compare(file, r.profile);
        QJsonArray list;
        QString text = differences.empty() ? QStringLiteral("no differences\n")
                                           : QStringLiteral("setting  file  module\n");
        for (const Difference& d : differences) {
            const QString name = QString::fromStdString(d.setting->name);
            const QString expected =
                QString::fromStdString(SettingValueText(*d.setting, d.expected));
            const QString actual = QString::fromStdString(SettingValueText(*d.setting, d.actual));
            list.append(QJsonObject{{"setting", name},
                                    {"file", SettingJson(*d.setting, d.expected)},
                                    {"module", SettingJson(*d.setting, d.actual)}});
            text += name + "  " + expected + "  " + actual + "\n";
        }
        a_.json ? PrintJson({{"differences", list}, {"equal", differences.empty()}}) : Print(text);
        // Differences end with 1, so a script can tell them from a module that did not answer (4).
        return differences.empty() ? exitcode::Ok : exitcode::ModuleError;
    }

    // Does both restore and set: set makes a small profile from its assignments, and from there on
    // the two take the same path through RestoreJob, with the same questions and the same report.
    int Restore() {
        Profile profile;
        bool serial = a_.serial;
        if (a_.command == "set") {
            for (const Assignment& as : a_.assignments) {
                profile.set(*as.setting, as.raw);
                // To name a serial setting is to ask for it, so "set parity=EVEN" needs no
                // --serial. One such assignment is enough to switch it on for the job.
                serial = serial || as.setting->serial();
            }
        } else if (!ReadProfileFile(a_.words[0], profile, err_)) {
            return exitcode::Usage;
        }
        RestoreJob::Options options;
        options.serial = serial;
        // The settings named are written as asked; a file's only where they differ.
        options.writeAll = a_.writeAll || a_.command == "set";
        options.restartValue = RestartValue();
        // The job calls these while RunJob is waiting for it. Ask blocks on stdin, so no event of
        // the line or of a timer is handled until the user has answered.
        RestoreJob::Questions questions{
            [this] {
                return Ask(
                    "Offsets are written to station 0: every module on the line takes "
                    "them.");
            },
            [this] { return Ask("The module restarts to apply its new serial settings."); }};
        RestoreJob job(*line_, Station(), profile, options, questions);
        RunJob(job);
        const RestoreJob::Result& r = job.result();
        const auto name = [](const Setting* s) {
            return s ? QJsonValue(QString::fromStdString(s->name)) : QJsonValue();
        };
        // The code of the last exchange, used in the two places below that report a refusal. It is
        // printed only under refused or restartRefused, as otherwise the last exchange need not
        // have been an exception.
        const QString exception = Hex({r.last.exceptionCode});
        if (a_.json) {
            QJsonArray unknown;
            for (const RestoreJob::Unknown& u : r.unknown) {
                unknown.append(QString::fromStdString(u.setting->name));
            }
            QJsonArray echoes;
            for (const RestoreJob::Echo& e : r.broadcastEchoes) {
                echoes.append(QJsonObject{{"setting", QString::fromStdString(e.setting->name)},
                                          {"reply", Hex(e.reply)}});
            }
            // Printed whatever the status is, before the error message and the exit code. After a
            // failure halfway a script can still see what was written, what is in doubt and what
            // is left. Baud, stop and parity come from the line and not from the options, because
            // they may have changed with the restart.
            PrintJson({{"result", StatusKey(r.status)},
                       {"written", NameArray(r.written)},
                       {"unchanged", NameArray(r.unchanged)},
                       {"uncertain", name(r.uncertain)},
                       {"refused", name(r.refused)},
                       {"unwritten", NameArray(r.unwritten)},
                       {"unknown", unknown},
                       {"restarted", r.restarted},
                       {"restartRefused", r.restartRefused},
                       {"station", r.station},
                       {"baud", line_->baud()},
                       {"stop", SettingJson(*FindSetting("stop"), line_->stopCode())},
                       {"parity", SettingJson(*FindSetting("parity"), line_->parityCode())},
                       {"echoes", echoes}});
        } else {
            // What came back to the writes to station 0, for the record: the read-back decided.
            for (const RestoreJob::Echo& e : r.broadcastEchoes) {
                std::fprintf(err_, "kvt7418-cli: %s: answer at station 0: %s\n",
                             e.setting->name.c_str(), Hex(e.reply).toLatin1().constData());
            }
            Print(QStringLiteral("written: %1\n").arg(NameList(r.written)));
            if (!r.unchanged.empty()) {
                Print(QStringLiteral("unchanged: %1 settings as the file has them\n")
                          .arg(r.unchanged.size()));
            }
            // A restore that is done has nothing in doubt and nothing left over, so these two
            // lines appear only for one that stopped early.
            if (!r.done()) {
                Print(QStringLiteral("in doubt: %1\nnot written: %2\n")
                          .arg(r.uncertain ? QString::fromStdString(r.uncertain->name)
                                           : QStringLiteral("-"))
                          .arg(NameList(r.unwritten)));
            }
            if (r.refused) {
                Print(QStringLiteral("refused: %1 (exception %2)\n")
                          .arg(QString::fromStdString(r.refused->name), exception));
            }
            if (r.restartRefused) {
                Print(QStringLiteral("restart refused (exception %1); the serial settings apply "
                                     "at the module's next restart\n")
                          .arg(exception));
            }
            for (const RestoreJob::Unknown& u : r.unknown) {
                Print(QStringLiteral("not sent: %1 is %2, not a value of this setting\n")
                          .arg(QString::fromStdString(u.setting->name),
                               QString::fromStdString(SettingValueText(*u.setting, u.raw))));
            }
            // Tells the user the options for the next call, since the ones just used may no longer
            // reach the module. Both conditions count: after a restart that did not end well, the
            // new settings would be a guess.
            if (r.restarted && r.done()) {
                Print("restarted; reach it next time with " + LineOptions(r.station) + "\n");
            }
        }
        if (r.status != JobStatus::Ok) {
            // The message names the setting at fault where one is known: the refused one first,
            // then the one in doubt, then the first value that was not sent. If there is none it
            // names the command.
            const Setting* at = r.refused ? r.refused : r.uncertain;
            if (!at && r.status == JobStatus::OutOfRange) {
                // front() needs at least one entry, so an OutOfRange result has to bring the
                // setting concerned in unknown.
                at = r.unknown.front().setting;
            }
            return Failed(
                at ? QString::fromStdString(at->name) : QString::fromStdString(a_.command),
                r.status, r.last);
        }
        return exitcode::Ok;
    }

    // The sensor check against the template's input types, or the module's own.
    int Check() {
        Profile templ;
        if (!a_.templ.empty() && !ReadProfileFile(a_.templ, templ, err_)) {
            return exitcode::Usage;
        }
        // Channels without a sensor: the template's, and those --unused names.
        ChannelMask unused = templ.unusedChannels;
        // The two sources add up and neither takes a channel back: with channel 8 unused in the
        // template and 9 by --unused, both are left out. Without a template its mask is that of an
        // empty profile.
        for (std::size_t ch = 0; ch < unused.size(); ++ch) {
            unused[ch] = unused[ch] || a_.unused[ch];
        }
        SensorCheckJob job(*line_, Station(), templ, unused, {});
        RunJob(job);
        const SensorCheckJob::Result& r = job.result();
        if (r.status != JobStatus::Ok) {
            return Failed("check", r.status, r.last);
        }
        QString why;
        // With no path the right side is not evaluated and nothing is written. The verdict is not
        // asked here, so a module that fails its check gets a certificate as well, as long as the
        // job itself ran to its end.
        const bool certified =
            !a_.certificate.empty() &&
            WriteCertificate(CertificateOf(r, QDateTime::currentDateTime(), KVT_VERSION),
                             QString::fromStdString(a_.certificate), &why);
        if (a_.json) {
            QJsonObject json = CheckJson(r);
            json["station"] = a_.station;
            if (certified) {
                json["certificate"] = QString::fromStdString(a_.certificate);
            }
            PrintJson(json);
        } else {
            Print(CheckText(r));
        }
        // The result is printed before this, so it is not lost when the certificate cannot be
        // written. The exit code is then 2 even if the check passed, because the file asked for is
        // missing.
        if (!a_.certificate.empty() && !certified) {
            CannotWrite(a_.certificate, why);
            return exitcode::Usage;
        }
        return r.check.pass() ? exitcode::Ok : exitcode::ModuleError;
    }

    // One module of a batch: found, given the template and the next station, checked, and
    // written into the report and a certificate.
    int Clone() {
        Profile templ;
        if (!ReadProfileFile(a_.words[0], templ, err_)) {
            return exitcode::Usage;
        }
        CloneJob::Options options;
        // Only a station that was typed goes into the options. a_.station is 1 by default, and
        // passing that on would look like a request for station 1.
        if (a_.stationGiven) {
            options.station = Station();
        }
        options.writeAll = a_.writeAll;
        options.restartValue = RestartValue();
        CloneJob::Questions questions{
            [this](std::uint16_t id) {
                const std::optional<ReportFile::Entry> e =
                    report_ ? report_->Commissioned(id) : std::nullopt;
                // True lets the clone go on. Without a report, or with an ID that is not in it,
                // there is nothing to ask.
                if (!e) {
                    return true;
                }
                // The warning is printed here and not as part of the question, so it also appears
                // with --yes, where Ask answers without printing.
                std::fprintf(err_,
                             "kvt7418-cli: warning: the module with ID %u is in %s already "
                             "(station %d, %s, check %s)\n",
                             id, a_.report.c_str(), e->station, e->time.toLatin1().constData(),
                             e->check.isEmpty() ? "none" : e->check.constData());
                return Ask("Clone it again?");
            },
            [this] { return Ask("The module restarts to apply its new serial settings."); }};
        CloneJob job(*line_, templ, a_.nextStation, options, questions);
        RunJob(job);
        const CloneJob::Result& r = job.result();
        // Called for every outcome, and before printing, because PrintClone shows which row and
        // certificate were really written. The report is a null pointer when none was asked for.
        const CloneRecord record =
            RecordClone(r, report_ ? &*report_ : nullptr, QString::fromStdString(a_.certificates),
                        QDateTime::currentDateTimeUtc(), QStringLiteral(KVT_VERSION));
        PrintClone(r, record);
        int exit = exitcode::Ok;
        // The job did its work but the sensors are not in order, so there is no failed status to
        // report and the message is written here.
        if (r.status == JobStatus::Ok && !r.pass()) {
            std::fprintf(err_, "kvt7418-cli: clone: the module fails its sensor check\n");
            exit = exitcode::ModuleError;
        } else if (r.status == JobStatus::NotFound && !r.foundAt) {
            // NotFound has two meanings: with foundAt empty no module answered the search, and
            // with it set the module was lost after its restart. The second goes on to Failed,
            // whose words fit it; the first lists the rates tried.
            QStringList rates;
            for (const SerialSettings& s : FindOrder(templ, line_->settings())) {
                rates << QString::number(s.baud);
            }
            // Two entries of the search order can share a baud rate and differ in stop bits or
            // parity. 9600, 9600, 19200 becomes "9600 or 19200".
            rates.removeDuplicates();
            std::fprintf(err_, "kvt7418-cli: clone: no module answers at station 0 at %s baud\n",
                         qUtf8Printable(rates.join(QStringLiteral(" or "))));
            exit = exitcode::NoAnswer;
        } else if (r.status != JobStatus::Ok) {
            exit = Failed("clone", r.status);
        }
        // Looked at last, so that a record that is missing outweighs what the job returned: even a
        // module that passed ends with 2. The row counts as missing only where the result calls
        // for one.
        if (report_ && r.reported() && !record.rowWritten) {
            CannotWrite(a_.report, ReportProblemText(*report_));
            exit = exitcode::Usage;
        }
        if (!record.certificateError.isEmpty()) {
            CannotWrite(a_.certificates, record.certificateError);
            exit = exitcode::Usage;
        }
        return exit;
    }

    void PrintClone(const CloneJob::Result& r, const CloneRecord& record) {
        // True when the sensor check ran to its end, whether it passed or not. The code below
        // reads r.check only behind this test.
        const bool checked = r.check && r.check->status == JobStatus::Ok;
        QStringList failures;
        if (checked) {
            const SensorCheck& c = r.check->check;
            const auto add = [&failures](const QString& where, const ChannelCheck& ch) {
                for (const SensorFault f : ch.faults) {
                    failures << where + ":" + FaultKey(f);
                }
            };
            for (std::size_t ch = 0; ch < c.channels.size(); ++ch) {
                add(QStringLiteral("ch%1").arg(ch + 1), c.channels[ch]);
            }
            add(QStringLiteral("cj"), c.coldJunction);
        }
        // The station is taken from the row that the report gets, so that the screen and the
        // report name the same one.
        const int station = r.row({}).station;
        // The number moves on only when the module passed: 12 becomes 13. After a failure it stays
        // 12, so the station is free for the next attempt and the batch gets no gap.
        const int next = r.pass() ? a_.nextStation + 1 : a_.nextStation;
        if (a_.json) {
            // Gives null for a value there is not, so the key stays in the object. Both arguments
            // are evaluated before the call, so the value passed in must be harmless to compute
            // even when has is false; hence value_or() and the extra "checked &&" below.
            const auto optional = [](bool has, const QJsonValue& v) {
                return has ? v : QJsonValue();
            };
            PrintJson({{"result", StatusKey(r.status)},
                       {"check", optional(checked, checked && r.check->check.pass()
                                                       ? QStringLiteral("pass")
                                                       : QStringLiteral("fail"))},
                       {"failures", QJsonArray::fromStringList(failures)},
                       {"id", optional(r.hardwareId.has_value(), r.hardwareId.value_or(0))},
                       {"foundAt", optional(r.foundAt.has_value(), r.foundAt.value_or(0))},
                       {"foundBaud", r.foundWith.baud},
                       {"station", station},
                       {"baud", line_->baud()},
                       {"written",
                        NameArray(r.restore ? r.restore->written : std::vector<const Setting*>{})},
                       {"unchanged", NameArray(r.restore ? r.restore->unchanged
                                                         : std::vector<const Setting*>{})},
                       {"differences", NameArray(r.differences)},
                       {"report", optional(record.rowWritten, QString::fromStdString(a_.report))},
                       {"certificate", optional(!record.certificate.isEmpty(), record.certificate)},
                       {"nextStation", next}});
            return;
        }
        QString text;
        // The blocks below follow the steps of the job, and each prints only if its step was
        // reached. The text of a clone that broke off therefore ends with its last step, apart
        // from the next station.
        if (r.foundAt) {
            text += QStringLiteral("found: station %1, %2 baud, ID %3\n")
                        .arg(*r.foundAt)
                        .arg(r.foundWith.baud)
                        .arg(r.hardwareId ? QString::number(*r.hardwareId) : QStringLiteral("?"));
        }
        if (r.restore) {
            text += QStringLiteral("written: %1\n").arg(NameList(r.restore->written));
            if (!r.restore->unchanged.empty()) {
                text += QStringLiteral("unchanged: %1 settings as the template has them\n")
                            .arg(r.restore->unchanged.size());
            }
        }
        if (!r.differences.empty()) {
            text += QStringLiteral("differs from the template: %1\n").arg(NameList(r.differences));
        }
        if (checked) {
            text += QStringLiteral("check: %1\n")
                        .arg(r.check->check.pass() ? QStringLiteral("pass")
                                                   : "FAIL " + failures.join(' '));
            // Inside the test for a finished check, since by then the module has answered over the
            // line with these settings.
            text += "reach it with " + LineOptions(station) + "\n";
        }
        if (record.rowWritten) {
            text += QStringLiteral("report: %1\n").arg(QString::fromStdString(a_.report));
        }
        if (!record.certificate.isEmpty()) {
            text += QStringLiteral("certificate: %1\n").arg(record.certificate);
        }
        text += QStringLiteral("next station: %1\n").arg(next);
        Print(text);
    }

    // The options that reach the module at `station` over the line as it is set now.
    QString LineOptions(int station) const {
        // Gives, for example, "--station 2 --baud 9600 --stop 1.0 --parity NONE". Everything but
        // the station is read from the line and not from the arguments, so after a change of the
        // serial settings it shows the new ones.
        return QStringLiteral("--station %1 --baud %2 --stop %3 --parity %4")
            .arg(station)
            .arg(line_->baud())
            .arg(CodeText("stop", line_->stopCode()), CodeText("parity", line_->parityCode()));
    }

    int Restart() {
        // Asked before anything is sent; a no ends with 5 and the module is left alone.
        if (!Ask("The module restarts.")) {
            return Failed("restart", JobStatus::NotConfirmed);
        }
        ExchangeResult result;
        QEventLoop loop;
        // One write, waited for in the same way as in Exchange: the callback fills result and ends
        // the loop.
        line_->engine().WriteRegister(Station(), reg::Restart, RestartValue(),
                                      [&](const ExchangeResult& r) {
                                          result = r;
                                          loop.quit();
                                      });
        loop.exec();
        if (!result.ok()) {
            return Failed("restart", StatusOf(result), result);
        }
        // A good answer to the write is all that is known here. The command does not wait for the
        // module to come back, so a command sent straight after it may find no answer.
        a_.json ? PrintJson({{"restarted", true}, {"station", a_.station}})
                : Print(QStringLiteral("restarting station %1\n").arg(a_.station));
        return exitcode::Ok;
    }

    // A reference and not a copy, so the Args must live as long as the Session.
    const Args& a_;
    std::FILE* out_;
    std::FILE* err_;
    int port_ = 1;
    QString portName_;  // a COM number and its device; empty for a path or an address
    std::unique_ptr<PortDriver> driver_;
    // Built on *driver_, so it has to stay below driver_: members are destroyed from the last to
    // the first, and the line must go before the driver under it.
    std::unique_ptr<ModuleLine> line_;
    std::optional<ReportFile> report_;  // clone --report, read before the port
};

}  // namespace

// The entry for every command. watch and serve have functions of their own and leave first; the
// others go through a Session that lives for this one call.
int Run(const Args& args, std::FILE* out, std::FILE* err) {
    if (args.command == "watch") {
        return RunWatch(args, out, err);
    }
    if (args.command == "serve") {
        return RunServe(args, err);
    }
    // The file to be checked: the first argument for compare, restore and clone, otherwise
    // --template, which is empty when it was not given. words[0] is read for these three alone, so
    // they must come with an argument.
    const std::string& profile =
        args.command == "compare" || args.command == "restore" || args.command == "clone"
            ? args.words[0]
            : args.templ;
    // Used for the check only and then dropped; the command reads the file again. This way a bad
    // file ends with 2 before the port is opened.
    Profile checked;
    if (!profile.empty() && !Session::ReadProfileFile(profile, checked, err)) {
        return exitcode::Usage;
    }
    return Session(args, out, err).Run();
}

}  // namespace kvt::cli
