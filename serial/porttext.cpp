// SPDX-License-Identifier: GPL-3.0-or-later
#include "porttext.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace kvt {

namespace {

// Both schemes are kept in lower case because they are compared with text that went through Lower.
const char kRawScheme[] = "tcp";
const char kModbusScheme[] = "modbus-tcp";

// Plain ASCII ranges, unlike the cctype functions, do not depend on the locale and accept a
// negative char as input, so bytes of UTF-8 text simply fail the test.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsAlnum(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Works byte by byte and keeps the length, so a position found in the original text is valid in
// the result too; ParsePortText relies on that. The unsigned char parameter matters, as tolower is
// undefined for negative values.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Gives at least one piece and keeps empty ones: "1..2" becomes "1", "", "2". Callers count on
// this to reject doubled, leading or trailing separators.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        // When no separator is left, end - start is larger than the remaining text and substr cuts
        // it to the end.
        pieces.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            return pieces;
        }
        start = end + 1;
    }
}

bool AllOf(const std::string& text, bool (*accept)(char)) {
    return !text.empty() && std::all_of(text.begin(), text.end(), accept);
}

// Groups of one side of "::" (or of the whole address), each 1~4 hex digits; the last may be a
// dotted IPv4 address when allowed. Returns the number of 16-bit groups, or -1.
int Ipv6Groups(const std::string& side, bool ipv4Allowed) {
    if (side.empty()) {
        // Nothing beside "::" is valid, as on the left of "::1", and adds no groups.
        return 0;
    }
    const std::vector<std::string> groups = Split(side, ':');
    int count = 0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const std::string& group = groups[i];
        if (ipv4Allowed && i + 1 == groups.size() && group.find('.') != std::string::npos) {
            if (!IsIpv4Address(group)) {
                return -1;
            }
            count += 2;
        } else if (group.size() <= 4 && AllOf(group, IsHexDigit)) {
            ++count;
        } else {
            return -1;
        }
    }
    return count;
}

}  // namespace

bool IsIpv4Address(const std::string& text) {
    const std::vector<std::string> parts = Split(text, '.');
    if (parts.size() != 4) {
        return false;
    }
    for (const std::string& part : parts) {
        // Length and digits are tested before std::stoi, which would throw on an empty or
        // non-numeric part. "0" passes, "01" does not.
        if (part.size() > 3 || !AllOf(part, IsDigit) || (part.size() > 1 && part[0] == '0') ||
            std::stoi(part) > 255) {
            return false;
        }
    }
    return true;
}

bool IsIpv6Address(const std::string& text) {
    const std::size_t gap = text.find("::");
    if (gap == std::string::npos) {
        // Without a gap all eight groups must be written out.
        return Ipv6Groups(text, true) == 8;
    }
    // Searching from gap + 1 also finds an overlapping pair, so ":::" is refused as well as a
    // second "::" further on.
    if (text.find("::", gap + 1) != std::string::npos) {
        return false;
    }
    const std::string tail = text.substr(gap + 2);
    const int before = Ipv6Groups(text.substr(0, gap), false);
    const int after = Ipv6Groups(tail, true);
    // At most 7, because "::" must stand for at least one group: "1:2:3:4:5:6:7::" gives 7 + 0 and
    // passes, an eighth group would not.
    return before >= 0 && after >= 0 && before + after <= 7;
}

bool IsHostName(const std::string& text) {
    if (text.empty() || text.size() > 253) {
        return false;
    }
    const std::vector<std::string> labels = Split(text, '.');
    for (const std::string& label : labels) {
        // The empty test comes first since front() and back() need a character. It also refuses a
        // name with a trailing dot, whose last label is empty.
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-' ||
            !std::all_of(label.begin(), label.end(),
                         [](char c) { return IsAlnum(c) || c == '-'; })) {
            return false;
        }
    }
    // "10.0.0.300" is a mistyped address, not a name.
    return !AllOf(labels.back(), IsDigit);
}

// Returns at the first fault found. Host and port are filled in only at the end, so a target that
// is not Ok has neither, but its kind is already a TCP one and tcp() is true.
PortTarget ParsePortText(const std::string& text) {
    PortTarget target;
    const std::size_t marker = text.find("://");
    const std::string lower = Lower(text);
    const bool schemeLike = lower.rfind(std::string(kRawScheme) + ":", 0) == 0 ||
                            lower.rfind(std::string(kModbusScheme) + ":", 0) == 0;
    if (marker == std::string::npos) {
        if (schemeLike) {
            target.status = PortTextStatus::BadScheme;
            target.kind = PortKind::RawTcp;
        } else {
            target.device = text;
        }
        return target;
    }
    const std::string scheme = lower.substr(0, marker);
    if (scheme == kRawScheme) {
        target.kind = PortKind::RawTcp;
    } else if (scheme == kModbusScheme) {
        target.kind = PortKind::ModbusTcp;
    } else {
        target.kind = PortKind::RawTcp;
        target.status = PortTextStatus::BadScheme;
        return target;
    }

    // Cut from the original text, not the lower-case copy, so the host keeps its spelling.
    const std::string rest = text.substr(marker + 3);
    std::string host;
    std::string afterHost;
    if (!rest.empty() && rest[0] == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos) {
            target.status = PortTextStatus::BadHost;
            return target;
        }
        // For "[::1]:502" close is 4, so host is "::1" and afterHost is ":502".
        host = rest.substr(1, close - 1);
        afterHost = rest.substr(close + 1);
        if (host.empty()) {
            target.status = PortTextStatus::NoHost;
            return target;
        }
        if (!IsIpv6Address(host)) {
            target.status = PortTextStatus::BadHost;
            return target;
        }
    } else {
        const std::size_t colon = rest.find(':');
        if (colon != std::string::npos && rest.find(':', colon + 1) != std::string::npos) {
            // An IPv6 address without its brackets.
            target.status = PortTextStatus::BadHost;
            return target;
        }
        host = rest.substr(0, colon);
        afterHost = colon == std::string::npos ? std::string() : rest.substr(colon);
        if (host.empty()) {
            target.status = PortTextStatus::NoHost;
            return target;
        }
        if (!IsIpv4Address(host) && !IsHostName(host)) {
            target.status = PortTextStatus::BadHost;
            return target;
        }
    }
    // Only the bracket form can leave something other than a colon here: "[::1]502" is BadHost,
    // "[::1]" is NoPort.
    if (afterHost.empty() || afterHost[0] != ':') {
        target.status = afterHost.empty() ? PortTextStatus::NoPort : PortTextStatus::BadHost;
        return target;
    }
    const std::string digits = afterHost.substr(1);
    // Counting the leading digits separates the faults: "" is NoPort, "x" is BadPort, and "502/x"
    // has end 3 and gets as far as Trailing.
    std::size_t end = 0;
    while (end < digits.size() && IsDigit(digits[end])) {
        ++end;
    }
    if (end == 0) {
        target.status = digits.empty() ? PortTextStatus::NoPort : PortTextStatus::BadPort;
        return target;
    }
    // The limit of five digits is tested first and keeps std::stoi within int. The range goes
    // before the trailing text, so "70000/x" is BadPort.
    if (end > 5 || std::stoi(digits.substr(0, end)) == 0 ||
        std::stoi(digits.substr(0, end)) > 65535) {
        target.status = PortTextStatus::BadPort;
        return target;
    }
    if (end != digits.size()) {
        target.status = PortTextStatus::Trailing;
        return target;
    }
    target.host = host;
    // By now digits holds nothing but 1 to 5 digits worth 1 to 65535, so the cast loses nothing.
    target.port = static_cast<std::uint16_t>(std::stoi(digits));
    return target;
}

std::string PortUrl(const PortTarget& target) {
    const std::string scheme = target.kind == PortKind::ModbusTcp ? kModbusScheme : kRawScheme;
    // A colon is enough to tell: neither a host name nor an IPv4 address accepted by ParsePortText
    // contains one.
    const bool ipv6 = target.host.find(':') != std::string::npos;
    return scheme + "://" + (ipv6 ? "[" + target.host + "]" : target.host) + ":" +
           std::to_string(target.port);
}

}  // namespace kvt
