// SPDX-License-Identifier: GPL-3.0-or-later
#include "portname.h"

#include <QRegularExpression>
#include <QSettings>
#include <map>
#include <memory>

#include "portdriver.h"
#include "sio.h"

namespace kvt::cli {

// Turns the port given on the command line into the name its messages use, and a failed open into
// words. A COM number from 1 to 9999, in upper or lower case, is looked up in the console's port
// map; other text, such as a path, an address or COM0, comes back as given with number 0 and an
// empty where. ConsolePortMap reads the settings store anew at each call. The unmapped flag that
// NamePort finds is meant for OpenProblem.
PortName NamePort(const std::string& port) {
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]{0,3})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    PortName name;
    name.text = QString::fromStdString(port);
    const QRegularExpressionMatch m = com.match(name.text);
    if (!m.hasMatch()) {
        return name;
    }
    name.number = m.captured(1).toInt();
    const PortDriver map(
        [] {
            return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                               kConsoleProgram);
        },
        std::map<int, QString>{});
    // The first line of the description is enough: the name has to fit into a one-line message.
    const QString device = map.Describe(name.number).section(QLatin1Char('\n'), 0, 0);
    name.text = QStringLiteral("COM%1").arg(name.number);
    name.unmapped = device.isEmpty();
    if (!name.unmapped) {
        name.text += " (" + device + ")";
    }
    name.where = name.text + ": ";
    return name;
}

PortMap ConsolePortMap() {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kConsoleProgram);
    return PortMap::LoadFrom(settings);
}

const char* OpenProblem(int sioResult, bool unmapped) {
    // unmapped is tested first, so it hides whatever result came with it.
    return unmapped                       ? "not in the console's port map"
           : sioResult == SIO_NODEVICE    ? "no such device"
           : sioResult == SIO_BUSY        ? "held by another program"
           : sioResult == SIO_DENIED      ? "permission denied (join the dialout group)"
           : sioResult == SIO_UNSUPPORTED ? "the rate is not supported"
           : sioResult == SIO_REFUSED     ? "the serial device server refused the connection"
           : sioResult == SIO_UNREACHABLE ? "the serial device server cannot be reached (unknown "
                                            "host, no route or no answer in time)"
           : sioResult == SIO_BADADDRESS  ? "not a server address (tcp://HOST:PORT or "
                                            "modbus-tcp://HOST:PORT)"
                                          : "it does not open";
}

}  // namespace kvt::cli
