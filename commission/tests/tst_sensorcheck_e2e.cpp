// SPDX-License-Identifier: GPL-3.0-or-later
// The sensor check job over the Qt serial driver against simulated modules on one
// pseudo-terminal, each with a fault of its own. What the readings, IDs and settings should be
// comes from the simulator's command line and its start-up lines.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <map>

#include "checkreport.h"
#include "pdftext.h"
#include "sensorcheckjob.h"
#include "simmoduleline.h"

using namespace kvt;

namespace {

constexpr int kBaud = 115200;

// Every module without drift and noise at 115200 baud, each set point given, so that a reading
// is exactly its set point plus its offset.
const QStringList kModules = {"--no-drift", "--baud", "115200", "--temp", "all=21.5",
                              // Station 1: sound, CH2 with an offset.
                              "--module", "1", "--offset", "2=0.7",
                              // 2: CH3 open.
                              "--module", "2", "--faulty", "3",
                              // 3: CH5 a K thermocouple where the template has PT100.
                              "--module", "3", "--input-type", "5=K",
                              // 4: CH2 reads 900 °C, beyond a PT100's span.
                              "--module", "4", "--temp", "2=900",
                              // 5: the cold junction at 120 °C.
                              "--module", "5", "--cold-junction", "120"};

Profile AllPT100() {
    Profile p;
    for (const Setting& s : ModuleSettings()) {
        if (s.kind == SettingKind::InputType) {
            p.set(s, ParseSettingValue(s, "PT100").raw);
        }
    }
    return p;
}

bool Run(Job& job) {
    QSignalSpy finished(&job, &Job::finished);
    job.Start();
    return finished.count() > 0 || finished.wait(30000);
}

std::uint16_t Raw(const Profile& p, const char* name) {
    return p.value(*FindSetting(name)).value_or(0xFFFF);
}

struct Expected {
    int station;
    // Per channel the reading in tenths; -1: the fault mark.
    std::array<int, reg::ChannelCount> tenths;
    int coldJunction;
    // The channel (1-based) that fails and why; 0: none, -1: the cold junction.
    int failing;
    std::vector<SensorFault> faults;
};

}  // namespace

class SensorCheckE2eTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(line_.start(QStringList{"--log"} + kModules, kBaud)); }

    void eachModuleFailsForItsOwnFault() {
        const std::map<int, int> ids = line_.announced(5);
        QCOMPARE(ids.size(), std::size_t{5});
        using SF = SensorFault;
        const int t = 215;
        const Expected cases[] = {
            {1, {t, t + 7, t, t, t, t, t, t, t}, 250, 0, {}},
            {2, {t, t, -1, t, t, t, t, t, t}, 250, 3, {SF::OpenInput}},
            {3, {t, t, t, t, t, t, t, t, t}, 250, 5, {SF::WrongType}},
            {4, {t, 9000, t, t, t, t, t, t, t}, 250, 2, {SF::OutOfSpan}},
            {5, {t, t, t, t, t, t, t, t, t}, 1200, -1, {SF::OutOfSpan}},
        };
        for (const Expected& e : cases) {
            SensorCheckJob job(line_.line(), static_cast<std::uint8_t>(e.station), AllPT100(),
                               ChannelMask{}, {});
            QVERIFY(Run(job));
            const SensorCheckJob::Result& r = job.result();
            QCOMPARE(StatusKey(r.status), "ok");
            QCOMPARE(int(r.module.hardwareId.value_or(-1)), ids.at(e.station));
            QCOMPARE(int(Raw(r.module, "station")), e.station);
            QCOMPARE(int(Raw(r.module, "baud")), ModuleBaudCode(kBaud));
            QCOMPARE(int(Raw(r.module, "ch2.offset")), e.station == 1 ? 7 : 0);
            QCOMPARE(int(Raw(r.module, "ch5.type")), e.station == 3 ? 0x10 : 0x00);
            for (int ch = 0; ch < reg::ChannelCount; ++ch) {
                const auto want =
                    static_cast<std::uint16_t>(e.tenths[static_cast<std::size_t>(ch)] < 0
                                                   ? 0xF800
                                                   : e.tenths[static_cast<std::size_t>(ch)]);
                QCOMPARE(r.readings.channels[static_cast<std::size_t>(ch)],
                         std::vector<std::uint16_t>(5, want));
                const ChannelCheck& c = r.check.channels[static_cast<std::size_t>(ch)];
                const bool fails = ch + 1 == e.failing;
                QCOMPARE(c.verdict, fails ? Verdict::Fail : Verdict::Pass);
                QCOMPARE(c.faults, fails ? e.faults : std::vector<SensorFault>{});
            }
            QCOMPARE(r.readings.coldJunction,
                     std::vector<std::uint16_t>(5, static_cast<std::uint16_t>(e.coldJunction)));
            QCOMPARE(r.check.coldJunction.faults,
                     e.failing < 0 ? e.faults : std::vector<SensorFault>{});
            QCOMPARE(r.check.pass(), e.failing == 0);
        }
    }

    void anUnusedChannelIsNotHeldAgainstTheModule() {
        ChannelMask unused{};
        unused[2] = true;
        SensorCheckJob job(line_.line(), 2, AllPT100(), unused, {});
        QVERIFY(Run(job));
        QCOMPARE(StatusKey(job.result().status), "ok");
        QCOMPARE(job.result().check.channels[2].verdict, Verdict::Skipped);
        QVERIFY(job.result().check.pass());
    }

    void theCertificateAndTheReportRowHoldWhatTheModuleSaid() {
        const std::map<int, int> ids = line_.announced(5);
        SensorCheckJob job(line_.line(), 2, AllPT100(), ChannelMask{}, {});
        QVERIFY(Run(job));
        QCOMPARE(StatusKey(job.result().status), "ok");
        const QDateTime at = QDateTime::currentDateTime();
        QTemporaryDir dir;
        const QString pdf = dir.filePath("station-2.pdf");
        QVERIFY(WriteCertificate(CertificateOf(job.result(), at, "1.0"), pdf));
        QCOMPARE(PdfPages(pdf), 1);
        QStringList lines;
        for (const QString& line : PdfLines(pdf)) {
            lines << line.simplified();
        }
        // The module's own settings: the simulator's defaults but for the rate.
        const QStringList fields = {"结果: 不合格", "硬件 ID " + QString::number(ids.at(2)),
                                    "站地址 2",     "波特率 115200",
                                    "停止位 1.0",   "校验 NONE"};
        for (const QString& field : fields) {
            QVERIFY2(lines.contains(field), qPrintable(field + " in\n" + lines.join('\n')));
        }
        const QString steady = "21.5 21.5 21.5 21.5 21.5";
        QVERIFY(lines.contains("CH1 PT100 0 0 " + steady + " 合格"));
        // The reason may wrap in its column.
        QVERIFY2(!LineWith(lines, {"CH3 PT100 0 0 错误 错误 错误 错误 错误 不合格 传感器损坏"})
                      .isEmpty(),
                 qPrintable(lines.join('\n')));
        QVERIFY(lines.contains("冷端 25.0 25.0 25.0 25.0 25.0 合格"));

        CloneRow row;
        row.time = at;
        row.station = 2;
        row.hardwareId = static_cast<std::uint16_t>(ids.at(2));
        row.result = JobStatus::Ok;
        const QString line = QString::fromUtf8(ReportLine(row, &job.result()));
        const QString id = QString::number(ids.at(2));
        const QString channel = "PT100,0,0," + steady + ",pass,";
        QVERIFY2(line.contains(",2," + id + ",ok,,,fail,ch3:open-input,115200,1.0,NONE," + channel +
                               channel + "PT100,0,0,fault fault fault fault fault,fail,"),
                 qPrintable(line));
        QVERIFY(line.endsWith(channel + "25.0 25.0 25.0 25.0 25.0,pass\n"));
    }

    void aStationWithoutModuleIsNoAnswer() {
        SensorCheckJob job(line_.line(), 9, AllPT100(), ChannelMask{}, {});
        QVERIFY(Run(job));
        QCOMPARE(StatusKey(job.result().status), "no-answer");
    }

    void cancelDuringTheRoundsEndsItOnce() {
        SensorCheckJob job(line_.line(), 1, AllPT100(), ChannelMask{}, {});
        QSignalSpy finished(&job, &Job::finished);
        QSignalSpy progress(&job, &Job::progress);
        job.Start();
        // Into the rounds: the settings are read.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return !progress.isEmpty() &&
                       progress.last().at(0).toInt() > ReadProfileJob::Steps();
            },
            30000));
        job.Cancel();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(StatusKey(job.result().status), "cancelled");
        // Nothing of the cancelled exchange reaches the job once the line is quiet.
        QVERIFY(QTest::qWaitFor([&] { return !line_.line().engine().Busy(); }, 5000));
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 1);
        QVERIFY(!job.Running());
    }

private:
    SimModuleLine line_;
};

// The certificate's fonts need a QGuiApplication.
QTEST_MAIN(SensorCheckE2eTest)
#include "tst_sensorcheck_e2e.moc"
