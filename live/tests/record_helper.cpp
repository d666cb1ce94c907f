// SPDX-License-Identifier: GPL-3.0-or-later
// Not a test: records cycles to the file named by its argument until it is killed, and says
// "wrote N" on its standard output after each row has been written. tst_record_kill kills it.
#include <QCoreApplication>
#include <QThread>
#include <cstdio>

#include "recording.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        return 2;
    }
    QString error;
    auto recorder = kvt::live::CsvRecorder::Create(QString::fromLocal8Bit(argv[1]), error);
    if (!recorder) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    kvt::live::Cycle cycle;
    cycle.time = QDateTime(QDate(2026, 12, 31), QTime(9, 0), Qt::OffsetFromUTC, 8 * 3600);
    for (qint64 n = 1;; ++n) {
        for (int t = 0; t < kvt::live::kChannels; ++t) {
            cycle.cells[t] = {kvt::live::CellState::Value, (n % 1000) / 10.0 + t};
        }
        cycle.cells[5] = {kvt::live::CellState::Fault, 0};
        if (!recorder->Write(cycle)) {
            std::fprintf(stderr, "%s\n", qPrintable(recorder->Error()));
            return 1;
        }
        std::printf("wrote %lld\n", static_cast<long long>(n));
        std::fflush(stdout);
        cycle.time = cycle.time.addMSecs(1000);
        QThread::msleep(2);
    }
}
