// ExchangeLink: the client side of the exchange server. One TCP connection
// per request: connect, send one 100-byte request frame, read one 4-byte
// reply, close. Registration is the only request the programs send.
//
// Standard library and POSIX sockets only, so the command-line tool and the
// windows share it. Every blocking step is bounded by the link's time-out
// and can be cut short from another thread with Cancel().
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// Result codes of Connect and Register (0 is success).
inline constexpr int kLinkUnresolved = 12;      // the host name cannot be resolved
inline constexpr int kLinkStartFailed = 13;     // a time-out option cannot be set
inline constexpr int kLinkNoSocket = 14;        // no socket can be created
inline constexpr int kLinkConnectFailed = 15;   // the connection fails
inline constexpr int kLinkTransferFailed = 16;  // sending or receiving failed (also a short reply)

inline constexpr uint32_t kRegisterCommand = 1;
inline constexpr size_t kRequestFrameSize = 100;
inline constexpr size_t kFirstTextWidth = 64;   // at frame offset 4
inline constexpr size_t kSecondTextWidth = 32;  // at frame offset 68
inline constexpr size_t kHostNameWidth = 256;

// Reply values of a registration.
inline constexpr uint32_t kReplyRegistered = 0;
inline constexpr uint32_t kReplyAlreadyRegistered = 1;

inline constexpr int kLinkTimeoutMs = 60000;

// The request frame: command (u32 little-endian), the first text cut to 64
// bytes and the second cut to 32, each zero-padded (no terminator when the
// text fills its field).
std::array<uint8_t, kRequestFrameSize> BuildRequestFrame(uint32_t command, std::string_view first,
                                                         std::string_view second);

// A port typed as text, read by decimal to-integer rules: leading digits
// make the number, the first non-digit ends it, no digits give 0. Values
// beyond 65535 give 0 (no such port).
uint32_t PortFromText(std::string_view text);

// What a registration came back with: a link code (0 when a reply of four
// bytes was read) and the reply value.
struct RegisterAnswer {
  int linkCode = kLinkTransferFailed;
  uint32_t reply = 0;
  bool Registered() const { return linkCode == 0 && reply == kReplyRegistered; }
  bool AlreadyRegistered() const { return linkCode == 0 && reply == kReplyAlreadyRegistered; }
};

// The message number a registration ends with: 136 registered, 137 the
// e-mail address is already registered, 138 anything else ("Unable to
// connect to server").
int RegistrationMessage(const RegisterAnswer& answer);

class ExchangeLink {
 public:
  ExchangeLink();
  ~ExchangeLink();  // closes a socket still open
  ExchangeLink(const ExchangeLink&) = delete;
  ExchangeLink& operator=(const ExchangeLink&) = delete;

  // Stores the host name (cut to 256 bytes) and the port.
  void SetServer(std::string_view host, uint32_t port);
  // Resolves the host, creates a stream socket with send and receive
  // time-outs of timeoutMs, connects to the host's first address; 0 or a
  // result code. On failure the socket is closed.
  int Connect(int timeoutMs);
  // Sends the registration frame (connecting first with timeoutMs when no
  // socket is open: any failed connection answers 15), reads the 4-byte
  // reply and closes. A failed send or receive, or fewer than 4 bytes
  // before the peer closes, answers 16.
  RegisterAnswer Register(std::string_view first, std::string_view second, int timeoutMs = kLinkTimeoutMs);
  void Close();
  // Ends a Connect or Register running on another thread as soon as
  // possible (it answers 15 or 16). Safe to call from any thread. The link
  // stays cancelled: a Connect or Register that starts afterwards (also one
  // that was just about to start when Cancel came) ends at once.
  void Cancel();

 private:
  std::string host_;
  uint32_t port_ = 0;
  int socket_ = -1;
  int wakeRead_ = -1, wakeWrite_ = -1;  // a pipe that Cancel writes to
  std::atomic<bool> cancelled_{false};
};

}  // namespace velmora
