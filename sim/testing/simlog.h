// SPDX-License-Identifier: GPL-3.0-or-later
// The exchanges in kvt7418-sim's frame log (--log): each request the simulator received, with
// the answer it sent to it and the fault that answer drew (--fault-mix), as a test's record of
// what went over the line, independent of the code under test.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace kvt {

struct SimExchange {
    QByteArray request;  // as received, with its CRC
    QByteArray answer;   // as sent, with its CRC; empty when nothing was sent
    QString fault;       // the fault the answer drew ("wrong-station 3"); empty for none

    int station() const { return request.isEmpty() ? -1 : static_cast<std::uint8_t>(request[0]); }
    // A read (function 03) of `reg`: the register it starts at.
    bool Reads(std::uint16_t reg) const;
    // The registers of a plain answer to a read, in order: nothing for an answer that drew a
    // fault, names another station or function, or carries another count.
    std::optional<std::vector<std::uint16_t>> Registers() const;
};

std::vector<SimExchange> SimExchanges(const QString& log);

// By station, the registers of the last plain answer to a read starting at `reg`.
std::map<int, std::vector<std::uint16_t>> LastAnswers(const QString& log, std::uint16_t reg);

// How many writes of a register (function 06) the simulator received.
int SimWritesReceived(const QString& log);

// Station -> hardware ID of each module, from the simulator's start-up lines.
std::map<int, int> SimModuleIds(const QString& log);

}  // namespace kvt
