// SPDX-License-Identifier: GPL-3.0-or-later
// Not a test: records readings of station 3 to the file named by its argument until it is
// killed, and says "wrote N" on its standard output after each row has been written.
// tst_record_kill kills it.
#include <QCoreApplication>
#include <QThread>
#include <cstdio>

#include "recorder.h"

int main(int argc, char** argv) {
    using namespace kvt::monitor;
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        return 2;
    }
    QString error;
    auto recorder = RunRecorder::CreateSingle(QString::fromLocal8Bit(argv[1]), FileStart::Replace,
                                              FileStart::Replace, error);
    if (!recorder) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    StationReading reading;
    reading.station = 3;
    reading.answered = true;
    reading.time = QDateTime(QDate(2026, 12, 31), QTime(9, 0), Qt::OffsetFromUTC, 8 * 3600);
    for (qint64 n = 1;; ++n) {
        for (int t = 0; t < kChannels; ++t) {
            reading.traces[t] = kvt::Temperature{false, static_cast<std::int16_t>(n % 1000 + t)};
        }
        reading.traces[5] = kvt::Temperature{true, 0};
        if (!recorder->Write(reading)) {
            std::fprintf(stderr, "%s\n", qPrintable(recorder->Error()));
            return 1;
        }
        std::printf("wrote %lld\n", static_cast<long long>(n));
        std::fflush(stdout);
        reading.time = reading.time.addMSecs(1000);
        QThread::msleep(2);
    }
}
