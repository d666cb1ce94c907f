// SPDX-License-Identifier: GPL-3.0-or-later
// Points the console's settings store at a folder of the test's own, with only the given
// devices mapped as ports: COM<number> = device. Keeps the machine's serial devices out.
#pragma once

#include <QString>
#include <QTemporaryDir>

namespace kvt {

class PortMapping {
public:
    PortMapping();
    void map(int number, const QString& device);
    QString configHome() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

}  // namespace kvt
