// An exchange server in the test: listens on 127.0.0.1 at a port the system
// picks, takes one connection, reads the 100-byte request and answers as
// the test asks (a 4-byte reply, a reply cut short, or nothing at all).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace velmora::testing {

class LoopbackServer {
 public:
  enum class Behaviour { Reply, ShortReply, Silent, Reset };

  LoopbackServer(Behaviour behaviour, uint32_t reply = 0) : behaviour_(behaviour), reply_(reply) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 4) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }

  ~LoopbackServer() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  uint16_t port() const { return port_; }
  // Waits for the server to finish with its connection (or to be stopped).
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  // The bytes the request brought (read up to 100, then up to a moment
  // more to see whether anything follows).
  const std::vector<uint8_t>& received() const { return received_; }
  bool connected() const { return connected_.load(); }
  // Resets the connection of a Reset server.
  void ResetNow() { resetNow_.store(true); }

 private:
  // Waits for fd until the test ends the server; false when it did.
  bool WaitReadable(int fd) {
    while (!stop_.load()) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) return true;
    }
    return false;
  }

  void Serve() {
    if (!WaitReadable(listener_)) return;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    connected_.store(true);
    if (behaviour_ == Behaviour::Reset) {
      // Gone before the request comes: the connection is reset when the
      // test says so.
      while (!resetNow_.load() && !stop_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      // First an orderly end of its side, then the reset: the client's
      // next send finds a broken pipe.
      (void)::shutdown(client, SHUT_WR);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      linger hard{1, 0};
      (void)::setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      ::close(client);
      return;
    }
    uint8_t buffer[256];
    while (received_.size() < 100 && WaitReadable(client)) {
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      received_.insert(received_.end(), buffer, buffer + n);
    }
    uint8_t reply[4];
    for (int i = 0; i < 4; ++i) reply[i] = uint8_t(reply_ >> (8 * i));
    switch (behaviour_) {
      case Behaviour::Reply: (void)::send(client, reply, 4, MSG_NOSIGNAL); break;
      case Behaviour::ShortReply: (void)::send(client, reply, 2, MSG_NOSIGNAL); break;
      case Behaviour::Reset: break;
      case Behaviour::Silent:
        // Holds the connection open and says nothing until the test ends.
        while (WaitReadable(client)) {
          if (::recv(client, buffer, sizeof buffer, 0) <= 0) break;
        }
        break;
    }
    ::close(client);
  }

  Behaviour behaviour_;
  uint32_t reply_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> connected_{false};
  std::atomic<bool> resetNow_{false};
  std::vector<uint8_t> received_;
};

}  // namespace velmora::testing
