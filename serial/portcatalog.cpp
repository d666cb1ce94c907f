// SPDX-License-Identifier: GPL-3.0-or-later
#include "portcatalog.h"

#include <QCoreApplication>

#include "sio.h"

namespace kvt {

// A free function has no tr(), so the translation context is passed by hand; text looked up under
// another context would stay as written here. Success and the driver results not listed give the
// empty string.
QString ServerOpenFailureReason(int sioError) {
    switch (sioError) {
        case SIO_REFUSED:
            return QCoreApplication::translate("kvt::PortCatalog", "串口服务器拒绝连接");
        case SIO_UNREACHABLE:
            return QCoreApplication::translate(
                "kvt::PortCatalog", "无法连接串口服务器 (主机名无法解析、主机不可达或连接超时)");
        case SIO_BADADDRESS:
            return QCoreApplication::translate(
                "kvt::PortCatalog",
                "串口服务器地址无效 (应为 tcp://主机:端口 或 modbus-tcp://主机:端口)");
        default:
            return QString();
    }
}

// PortDriver::Describe shows this text below the malformed entry. The switch has no default, so a
// compiler that checks enum switches can report a new status left without a text.
QString PortTextProblem(PortTextStatus status) {
    switch (status) {
        case PortTextStatus::Ok:
            return QString();
        case PortTextStatus::BadScheme:
            return QCoreApplication::translate("kvt::PortCatalog",
                                               "只支持 tcp:// 和 modbus-tcp://");
        case PortTextStatus::NoHost:
            return QCoreApplication::translate("kvt::PortCatalog", "缺少主机名或 IP 地址");
        case PortTextStatus::BadHost:
            return QCoreApplication::translate("kvt::PortCatalog",
                                               "主机名或 IP 地址无效 (IPv6 地址写在方括号内)");
        case PortTextStatus::NoPort:
            return QCoreApplication::translate("kvt::PortCatalog", "缺少端口号");
        case PortTextStatus::BadPort:
            return QCoreApplication::translate("kvt::PortCatalog", "端口号应为 1~65535");
        case PortTextStatus::Trailing:
            return QCoreApplication::translate("kvt::PortCatalog", "端口号之后不能有其他字符");
    }
    // Reached only by a value that is none of the enumerators above.
    return QString();
}

}  // namespace kvt
