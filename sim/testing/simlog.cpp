// SPDX-License-Identifier: GPL-3.0-or-later
#include "simlog.h"

#include <QRegularExpression>

namespace kvt {

namespace {

QByteArray Bytes(const QString& hex) {
    return QByteArray::fromHex(hex.toLatin1());
}

}  // namespace

bool SimExchange::Reads(std::uint16_t reg) const {
    // A read request has eight bytes: station, function, start register, count and CRC. 01 03 00
    // 10 00 02 and its CRC read from register 0x0010. The casts keep a byte such as 0x80 from
    // being sign-extended.
    return request.size() == 8 && request[1] == 0x03 &&
           ((static_cast<std::uint8_t>(request[2]) << 8) | static_cast<std::uint8_t>(request[3])) ==
               reg;
}

std::optional<std::vector<std::uint16_t>> SimExchange::Registers() const {
    // Five bytes are the least an answer can have: station, function, byte count and CRC. An
    // exception answer carries function 0x83 and so fails the comparison with 0x03.
    if (!fault.isEmpty() || request.size() != 8 || answer.size() < 5 || answer[0] != request[0] ||
        answer[1] != 0x03) {
        return std::nullopt;
    }
    const int count =
        (static_cast<std::uint8_t>(request[4]) << 8) | static_cast<std::uint8_t>(request[5]);
    // The request's count fixes the size: two registers need a byte count of 4 and nine bytes in
    // all. The CRC is not checked.
    if (static_cast<std::uint8_t>(answer[2]) != 2 * count || answer.size() != 5 + 2 * count) {
        return std::nullopt;
    }
    std::vector<std::uint16_t> words;
    for (int i = 0; i < count; ++i) {
        // Registers come high byte first, after three leading bytes: 00 EB becomes 235.
        words.push_back(
            static_cast<std::uint16_t>((static_cast<std::uint8_t>(answer[3 + 2 * i]) << 8) |
                                       static_cast<std::uint8_t>(answer[4 + 2 * i])));
    }
    return words;
}

std::vector<SimExchange> SimExchanges(const QString& log) {
    // "10:41:07.615 RX 01 03 ...", "... AN 01 03 ...  (delay 820 ms)", "... TX 01 03 ..."
    static const QRegularExpression frame(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} (RX|AN|TX) ([0-9A-F ]+?)(?:  \\((.*)\\))?$"),
        QRegularExpression::MultilineOption);
    // Each RX line opens an exchange, and the AN and TX lines after it fill in the latest one.
    // Frames before the first RX, or after that exchange has its answer, are skipped.
    std::vector<SimExchange> exchanges;
    for (auto it = frame.globalMatch(log); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString kind = m.captured(1);
        if (kind == QLatin1String("RX")) {
            exchanges.push_back({Bytes(m.captured(2)), {}, {}});
        } else if (!exchanges.empty() && exchanges.back().answer.isEmpty()) {
            if (kind == QLatin1String("AN")) {
                // Only the note in brackets is kept from an AN line, such as "delay 820 ms"; the
                // answer's bytes are taken from the TX line. Without a note the fault stays empty.
                exchanges.back().fault = m.captured(3);
            } else {
                exchanges.back().answer = Bytes(m.captured(2));
            }
        }
    }
    return exchanges;
}

std::map<int, std::vector<std::uint16_t>> LastAnswers(const QString& log, std::uint16_t reg) {
    std::map<int, std::vector<std::uint16_t>> answers;
    for (const SimExchange& e : SimExchanges(log)) {
        if (e.Reads(reg)) {
            if (std::optional<std::vector<std::uint16_t>> words = e.Registers()) {
                // The log is walked in order, so a later answer replaces an earlier one. A faulty
                // or missing answer leaves the last good words in place.
                answers[e.station()] = std::move(*words);
            }
        }
    }
    return answers;
}

int SimWritesReceived(const QString& log) {
    // The two hex digits match any station, so writes to station 00 count too. TX lines that echo
    // a write do not match.
    static const QRegularExpression write(QStringLiteral(" RX [0-9A-F]{2} 06 "));
    return static_cast<int>(log.count(write));
}

std::map<int, int> SimModuleIds(const QString& log) {
    static const QRegularExpression line(
        QStringLiteral("kvt7418-sim: station (\\d+), \\d+ baud, ID (\\d+)"));
    std::map<int, int> ids;
    for (auto it = line.globalMatch(log); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A line with "station 3, 9600 baud, ID 12" stores 12 under 3. If a station announces
        // itself again, its later ID replaces the first.
        ids[m.captured(1).toInt()] = m.captured(2).toInt();
    }
    return ids;
}

}  // namespace kvt
