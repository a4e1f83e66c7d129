#pragma once

#include <arpa/inet.h>
#include <cstdint>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "platform/serial/network/address.h"
#include "platform/serial/network/connect.h"

// The server side of a connection, on 127.0.0.1: listens on a port of its own choosing and
// takes one connection.
class FakeServer {
public:
    explicit FakeServer(int backlog = 4) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            listen(listener_, backlog) == 0 &&
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ~FakeServer() {
        hangUp();
        ::close(listener_);
    }
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    NetworkAddress address(NetworkAddress::Protocol protocol) const {
        return {protocol, "127.0.0.1", std::to_string(port_)};
    }
    bool accept() {
        pollfd waiting{listener_, POLLIN, 0};
        if (poll(&waiting, 1, 5000) != 1) {
            return false;
        }
        client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        return client_ >= 0;
    }
    void send(const std::string& bytes) {
        ASSERT_EQ(::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // What arrives until count bytes came or nothing more comes for quietMs.
    std::string receive(std::size_t count, int quietMs = 2000) {
        std::string bytes;
        char buffer[65536];
        while (bytes.size() < count) {
            pollfd readable{client_, POLLIN, 0};
            if (poll(&readable, 1, quietMs) != 1) {
                break;
            }
            ssize_t n = ::recv(client_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return bytes;
    }
    void hangUp() {
        if (client_ >= 0) {
            ::close(client_);
            client_ = -1;
        }
    }
    uint16_t port() const { return port_; }
    // True once the client has closed the connection taken last, within milliseconds.
    bool closedByClient(int milliseconds) {
        pollfd readable{client_, POLLIN, 0};
        char byte = 0;
        return poll(&readable, 1, milliseconds) == 1 && ::recv(client_, &byte, 1, 0) == 0;
    }

private:
    int listener_ = -1;
    int client_ = -1;
    uint16_t port_ = 0;
};

// A listener whose queue is full takes no new connection: the connects beyond it wait for an
// answer until their bound. Holds the connections that fill it.
class FullQueue {
public:
    explicit FullQueue(FakeServer& server) : server_(server) {
        for (int i = 0; i < 3; ++i) {
            NetworkConnection filler =
                connectWithin(server.address(NetworkAddress::Protocol::rawTcp), 300);
            if (filler.fd < 0) {
                full_ = filler.failure == NetworkConnection::Failure::timedOut;
                break;
            }
            fillers_.push_back(filler.fd);
        }
    }
    ~FullQueue() {
        for (int fd : fillers_) {
            ::close(fd);
        }
    }
    FullQueue(const FullQueue&) = delete;
    FullQueue& operator=(const FullQueue&) = delete;

    bool full() const { return full_; }
    // Takes the fillers off the queue: a connect still trying gets through on its next try.
    void empty() {
        for (std::size_t i = 0; i < fillers_.size(); ++i) {
            server_.hangUp();
            ASSERT_TRUE(server_.accept());
        }
        server_.hangUp();
    }

private:
    FakeServer& server_;
    std::vector<int> fillers_;
    bool full_ = false;
};
