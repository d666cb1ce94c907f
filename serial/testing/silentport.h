// SPDX-License-Identifier: GPL-3.0-or-later
// A serial device server that never answers a connection, for tests on loopback (UNIX only).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtGlobal>
#include <vector>

namespace kvt {

// A loopback port that takes no more connections: its queue is full, so a connect hears
// nothing back and runs into its time-out.
struct SilentPort {
    int fd = -1;
    std::vector<int> clients;
    quint16 port = 0;

    SilentPort() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
        ::listen(fd, 0);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        for (int i = 0; i < 4; ++i) {
            const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(client, reinterpret_cast<sockaddr*>(&address), size);
            clients.push_back(client);
        }
    }
    ~SilentPort() {
        for (int client : clients) {
            ::close(client);
        }
        ::close(fd);
    }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
};

}  // namespace kvt
