// SPDX-License-Identifier: GPL-3.0-or-later
// What a port entry's text names: a device path, or a serial device server as tcp://HOST:PORT
// (raw TCP, RTU bytes passed through) or modbus-tcp://HOST:PORT (a Modbus TCP gateway). Plain
// C++: the text is data, parsed here and handed to the socket layer as a host and a number,
// never to a shell.
#pragma once

#include <cstdint>
#include <string>

namespace kvt {

enum class PortKind { Device, RawTcp, ModbusTcp };

enum class PortTextStatus {
    Ok,
    BadScheme,  // "xyz://...", or "tcp:" without "//"
    NoHost,     // nothing between "//" and ":PORT"
    BadHost,    // not a host name, a dotted IPv4 address or a bracketed IPv6 address
    NoPort,     // no ":PORT"
    BadPort,    // not a whole number 1~65535
    Trailing,   // anything after the port number (a path, a query, blanks)
};

struct PortTarget {
    PortTextStatus status = PortTextStatus::Ok;
    PortKind kind = PortKind::Device;
    std::string device;  // Device: the path as given
    std::string host;    // TCP: name or address, IPv6 without its brackets
    std::uint16_t port = 0;

    bool tcp() const { return kind != PortKind::Device; }
};

// A text with "://" (or starting with "tcp:" or "modbus-tcp:") is a server address; schemes
// are matched without regard to case. Any other text is a device path and always Ok.
PortTarget ParsePortText(const std::string& text);

// The address of an Ok TCP target, written the one way: "modbus-tcp://[::1]:502".
std::string PortUrl(const PortTarget& target);

// True for a dotted IPv4 address, four numbers 0~255 without leading zeros.
bool IsIpv4Address(const std::string& text);
// True for an IPv6 address (no zone): eight groups of 1~4 hex digits, "::" once for a run of
// zero groups, the last two groups optionally as a dotted IPv4 address.
bool IsIpv6Address(const std::string& text);
// True for a DNS host name: labels of letters, digits and inner hyphens, 1~63 characters each,
// 253 at most in all, the last label not all digits.
bool IsHostName(const std::string& text);

}  // namespace kvt
