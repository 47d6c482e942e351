#include "exchange/ExchangeLink.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "store/Bytes.h"

namespace velmora {

namespace {

using Clock = std::chrono::steady_clock;

// A point in time a blocking step may not pass.
class Deadline {
 public:
  explicit Deadline(int timeoutMs) : end_(Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0)) {}
  // Milliseconds left for poll; 0 once the time is up.
  int RemainingMs() const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now()).count();
    if (left <= 0) return 0;
    return left > 0x7FFFFFFF ? 0x7FFFFFFF : int(left);
  }

 private:
  Clock::time_point end_;
};

enum class Wait { Ready, TimedOut, Cancelled, Failed };

// Waits until fd is ready for events, the deadline passes, or the wake pipe
// is written to. A signal that interrupts the wait does not end it.
Wait WaitFor(int fd, short events, int wakeRead, const Deadline& deadline) {
  for (;;) {
    pollfd fds[2] = {{fd, events, 0}, {wakeRead, POLLIN, 0}};
    const nfds_t count = wakeRead >= 0 ? 2 : 1;
    const int left = deadline.RemainingMs();
    const int n = ::poll(fds, count, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Wait::Failed;
    }
    if (count == 2 && (fds[1].revents & POLLIN) != 0) return Wait::Cancelled;
    if (n == 0) return Wait::TimedOut;
    if (fds[0].revents != 0) return Wait::Ready;
  }
}

bool SetTimeouts(int fd, int timeoutMs) {
  timeval tv{};
  const int ms = timeoutMs > 0 ? timeoutMs : 1;
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  return ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0 &&
         ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

bool SetNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

void CopyField(uint8_t* field, size_t width, std::string_view text) {
  // Whole characters only, so that the server never gets half of one; a
  // text of the field's width or more fills it without a terminator.
  const size_t n = Utf8CutLength(text, width);
  if (n > 0) std::memcpy(field, text.data(), n);
}

}  // namespace

std::array<uint8_t, kRequestFrameSize> BuildRequestFrame(uint32_t command, std::string_view first,
                                                         std::string_view second) {
  std::array<uint8_t, kRequestFrameSize> frame{};
  PutU32(frame.data(), command);
  CopyField(frame.data() + 4, kFirstTextWidth, first);
  CopyField(frame.data() + 4 + kFirstTextWidth, kSecondTextWidth, second);
  return frame;
}

uint32_t PortFromText(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                             text[i] == '\v' || text[i] == '\f')) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + uint32_t(text[i] - '0');
    if (value > 65535) return 0;  // no such port; also stops any overflow
  }
  return negative ? 0 : value;
}

int RegistrationMessage(const RegisterAnswer& answer) {
  if (answer.Registered()) return 136;
  if (answer.AlreadyRegistered()) return 137;
  return 138;
}

ExchangeLink::ExchangeLink() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
  }
}

ExchangeLink::~ExchangeLink() {
  Close();
  if (wakeRead_ >= 0) ::close(wakeRead_);
  if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

void ExchangeLink::SetServer(std::string_view host, uint32_t port) {
  host_.assign(host.substr(0, kHostNameWidth));
  port_ = port;
}

void ExchangeLink::Close() {
  if (socket_ >= 0) {
    ::close(socket_);
    socket_ = -1;
  }
}

void ExchangeLink::Cancel() {
  cancelled_.store(true);
  if (wakeWrite_ >= 0) {
    const uint8_t one = 1;
    // A full pipe already wakes every wait; nothing more to do then.
    ssize_t written = ::write(wakeWrite_, &one, 1);
    (void)written;
  }
}

int ExchangeLink::Connect(int timeoutMs) {
  Close();
  if (cancelled_.load()) return kLinkConnectFailed;
  const Deadline deadline(timeoutMs);

  // A host name holding a NUL byte would be resolved as a shorter name.
  if (host_.empty() || host_.find('\0') != std::string::npos) return kLinkUnresolved;
  if (port_ > 65535) return kLinkConnectFailed;  // no such port
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port_);
  if (::getaddrinfo(host_.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
    if (found) ::freeaddrinfo(found);
    return kLinkUnresolved;
  }

  int code = kLinkConnectFailed;
  // The host's addresses in the resolver's order: a name that gives an IPv6
  // address first still reaches a server that listens on IPv4 only.
  for (addrinfo* address = found; address != nullptr; address = address->ai_next) {
    if (cancelled_.load() || deadline.RemainingMs() == 0) {
      code = kLinkConnectFailed;
      break;
    }
    const int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
    if (fd < 0) {
      code = kLinkNoSocket;
      continue;
    }
    if (!SetTimeouts(fd, timeoutMs)) {
      ::close(fd);
      code = kLinkStartFailed;
      break;
    }
    if (!SetNonBlocking(fd)) {
      ::close(fd);
      code = kLinkNoSocket;
      continue;
    }
    int rc = ::connect(fd, address->ai_addr, address->ai_addrlen);
    // Interrupted, a non-blocking connect goes on as if it were in progress.
    if (rc != 0 && errno != EINPROGRESS && errno != EINTR) {
      ::close(fd);
      code = kLinkConnectFailed;
      continue;
    }
    if (rc != 0) {
      const Wait waited = WaitFor(fd, POLLOUT, wakeRead_, deadline);
      int error = 0;
      socklen_t length = sizeof error;
      if (waited != Wait::Ready || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        ::close(fd);
        code = kLinkConnectFailed;
        if (waited == Wait::Cancelled || waited == Wait::TimedOut) break;
        continue;
      }
    }
    socket_ = fd;
    code = 0;
    break;
  }
  ::freeaddrinfo(found);
  return code;
}

RegisterAnswer ExchangeLink::Register(std::string_view first, std::string_view second, int timeoutMs) {
  RegisterAnswer answer;
  const auto frame = BuildRequestFrame(kRegisterCommand, first, second);
  if (socket_ < 0 && Connect(timeoutMs) != 0) {
    answer.linkCode = kLinkConnectFailed;
    return answer;
  }
  answer.linkCode = kLinkTransferFailed;
  if (cancelled_.load()) {
    Close();
    return answer;
  }

  const Deadline sending(timeoutMs);
  size_t sent = 0;
  while (sent < frame.size()) {
    const ssize_t n = ::send(socket_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
        WaitFor(socket_, POLLOUT, wakeRead_, sending) == Wait::Ready) {
      continue;
    }
    Close();
    return answer;
  }

  const Deadline receiving(timeoutMs);
  uint8_t reply[4];
  size_t got = 0;
  while (got < sizeof reply) {
    const ssize_t n = ::recv(socket_, reply + got, sizeof reply - got, 0);
    if (n > 0) {
      got += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
        WaitFor(socket_, POLLIN, wakeRead_, receiving) == Wait::Ready) {
      continue;
    }
    // An error, the time-out, a cancel, or the server closed the
    // connection before the whole reply came.
    Close();
    return answer;
  }
  Close();
  answer.linkCode = 0;
  answer.reply = GetU32(reply);
  return answer;
}

}  // namespace velmora
