// SPDX-License-Identifier: GPL-3.0-or-later
// What a benchmark reads of another process from /proc: the CPU time of its threads and its
// resident memory.
#pragma once

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <map>
#include <optional>

namespace kvt::bench {

// CPU time of each thread of a process (by thread id), in ns. The scheduler's own account
// (schedstat) is exact to the ns, where /proc/PID/stat counts in 10 ms clock ticks: too coarse
// for a process that uses a few ms a second.
inline std::optional<std::map<QString, double>> ThreadCpuNs(qint64 pid) {
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (ids.isEmpty()) {
        return std::nullopt;
    }
    std::map<QString, double> ns;
    for (const QString& id : ids) {
        QFile file(tasks.filePath(id + QStringLiteral("/schedstat")));
        // A thread may end between the listing and the read.
        if (file.open(QIODevice::ReadOnly)) {
            ns[id] = QString::fromLatin1(file.readAll()).section(' ', 0, 0).toDouble();
        }
    }
    return ns;
}

// CPU time spent from `before` to `after`: threads that ended in between (Qt's pooled threads
// expire after 30 s idle) drop out instead of making the sum go back.
inline double CpuNsBetween(const std::map<QString, double>& before,
                           const std::map<QString, double>& after) {
    double total = 0;
    for (const auto& [id, ns] : after) {
        const auto earlier = before.find(id);
        total += ns - (earlier == before.end() ? 0 : earlier->second);
    }
    return total;
}

// Resident memory (VmRSS) in MiB.
inline std::optional<double> RssMiB(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    static const QRegularExpression rss(QStringLiteral("VmRSS:\\s+(\\d+) kB"));
    const QRegularExpressionMatch m = rss.match(QString::fromLatin1(file.readAll()));
    return m.hasMatch() ? std::optional(m.captured(1).toDouble() / 1024) : std::nullopt;
}

}  // namespace kvt::bench
