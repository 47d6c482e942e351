// A stand-in for the exchange server on 127.0.0.1, on a thread of its own:
// it takes connections one after the other, reads the 100-byte request
// frame of each and answers it with a 4-byte reply, or stays silent until
// the client goes away or the server is stopped.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::testing {

class LoopbackServer {
 public:
  using Frame = std::vector<uint8_t>;

  // silent: read the frame and never answer.
  explicit LoopbackServer(uint32_t reply, bool silent = false) : reply_(reply), silent_(silent) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    (void)::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listen_, 8) != 0) {
      return;
    }
    socklen_t length = sizeof address;
    (void)::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    if (::pipe2(stop_, O_CLOEXEC) != 0) return;
    thread_ = std::thread([this] { Serve(); });
  }

  ~LoopbackServer() {
    if (thread_.joinable()) {
      const char byte = 1;
      (void)!::write(stop_[1], &byte, 1);
      thread_.join();
    }
    for (int fd : {listen_, stop_[0], stop_[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  uint16_t port() const { return port_; }
  std::vector<Frame> frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
  }
  // Connections whose client went away before an answer came.
  int abandoned() const { return abandoned_.load(); }

 private:
  // Waits for fd to be readable; false when the server is stopped.
  bool Wait(int fd) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    while (true) {
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents) return false;
      if (fds[0].revents) return true;
    }
  }

  void Serve() {
    while (Wait(listen_)) {
      const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      Frame frame;
      uint8_t buffer[100];
      bool open = true;
      while (open && frame.size() < sizeof buffer) {
        if (!Wait(client)) {
          ::close(client);
          return;
        }
        const ssize_t got = ::recv(client, buffer, sizeof buffer - frame.size(), 0);
        if (got <= 0) open = false;
        else frame.insert(frame.end(), buffer, buffer + got);
      }
      {
        std::lock_guard lock(mutex_);
        frames_.push_back(frame);
      }
      if (open && !silent_) {
        const uint8_t reply[4] = {uint8_t(reply_), uint8_t(reply_ >> 8), uint8_t(reply_ >> 16), uint8_t(reply_ >> 24)};
        (void)::send(client, reply, sizeof reply, MSG_NOSIGNAL);
      } else if (open) {
        // Silent: hold the connection until the client gives up.
        while (Wait(client)) {
          if (::recv(client, buffer, sizeof buffer, 0) <= 0) {
            ++abandoned_;
            break;
          }
        }
      }
      ::close(client);
    }
  }

  uint32_t reply_;
  bool silent_;
  int listen_ = -1;
  int stop_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<Frame> frames_;
  std::atomic<int> abandoned_{0};
};

}  // namespace velmora::testing
