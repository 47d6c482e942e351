// The link to the exchange server: the request frame, the port text, the
// answers of a server in the test, names and ports that lead nowhere, the
// time-out and Cancel.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "exchange/ExchangeLink.h"
#include "tests/exchange/LoopbackServer.h"

namespace velmora {
namespace {

using testing::LoopbackServer;
using Clock = std::chrono::steady_clock;

// ---- The request frame -----------------------------------------------------------

TEST(RequestFrame, HoldsTheCommandAndBothTextsZeroPadded) {
  const auto frame = BuildRequestFrame(kRegisterCommand, "me@example.org", "pw");
  EXPECT_EQ(frame[0], 1);
  EXPECT_EQ(frame[1], 0);
  EXPECT_EQ(frame[2], 0);
  EXPECT_EQ(frame[3], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(frame.data() + 4), 14), "me@example.org");
  for (size_t i = 4 + 14; i < 68; ++i) EXPECT_EQ(frame[i], 0) << i;
  EXPECT_EQ(frame[68], 'p');
  EXPECT_EQ(frame[69], 'w');
  for (size_t i = 70; i < 100; ++i) EXPECT_EQ(frame[i], 0) << i;
}

TEST(RequestFrame, CutsLongTextsToTheirFieldsWithoutTerminator) {
  const std::string first(70, 'a');
  const std::string second = std::string(31, 'x') + "YZ";
  const auto frame = BuildRequestFrame(0x04030201u, first, second);
  EXPECT_EQ(frame[0], 1);
  EXPECT_EQ(frame[3], 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(frame.data() + 4), 64), std::string(64, 'a'));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(frame.data() + 68), 32), std::string(31, 'x') + "Y");
}

TEST(RequestFrame, NeverSendsHalfACharacter) {
  // 63 bytes and a two-byte character: only the 63 bytes fit whole.
  const std::string first = std::string(63, 'a') + "\xC3\xA9";
  const auto frame = BuildRequestFrame(kRegisterCommand, first, "");
  EXPECT_EQ(frame[4 + 62], 'a');
  EXPECT_EQ(frame[4 + 63], 0);
}

// ---- The port text ------------------------------------------------------------------

TEST(PortFromText, ReadsLeadingDigitsOnly) {
  struct Case {
    const char* text;
    uint32_t port;
  };
  const Case cases[] = {
      {"8080x", 8080}, {"", 0},        {"x", 0},   {"65536", 0},    {"80", 80},      {"65535", 65535},
      {" 21", 21},     {"+443", 443},  {"-1", 0},  {"0", 0},        {"99999999999999999999", 0},
      {"12 34", 12},   {"007", 7},
  };
  for (const Case& c : cases) EXPECT_EQ(PortFromText(c.text), c.port) << '"' << c.text << '"';
}

// ---- Answers of a server ----------------------------------------------------------

struct ServerCase {
  const char* name;
  LoopbackServer::Behaviour behaviour;
  uint32_t reply;
  int timeoutMs;
  int linkCode;
  uint32_t replyRead;
  int message;
};

class RegisterAnswers : public ::testing::TestWithParam<ServerCase> {};

TEST_P(RegisterAnswers, EndInTheirMessage) {
  const ServerCase& c = GetParam();
  LoopbackServer server(c.behaviour, c.reply);
  ASSERT_NE(server.port(), 0);
  ExchangeLink link;
  link.SetServer("127.0.0.1", server.port());
  const std::string first(70, 'm');
  const RegisterAnswer answer = link.Register(first, "secret", c.timeoutMs);
  EXPECT_EQ(answer.linkCode, c.linkCode);
  if (c.linkCode == 0) {
    EXPECT_EQ(answer.reply, c.replyRead);
  }
  EXPECT_EQ(RegistrationMessage(answer), c.message);
  EXPECT_EQ(answer.Registered(), c.message == 136);
  EXPECT_EQ(answer.AlreadyRegistered(), c.message == 137);

  server.Join();
  // The server got one whole frame and nothing more: command 1, the first
  // 64 bytes of the 70-byte text without terminator, the second text
  // zero-padded.
  const std::vector<uint8_t>& frame = server.received();
  ASSERT_EQ(frame.size(), kRequestFrameSize);
  EXPECT_EQ(frame[0], 1);
  EXPECT_EQ(frame[1] | frame[2] | frame[3], 0);
  EXPECT_EQ(std::string(frame.begin() + 4, frame.begin() + 68), std::string(64, 'm'));
  EXPECT_EQ(std::string(frame.begin() + 68, frame.begin() + 74), "secret");
  for (size_t i = 74; i < 100; ++i) EXPECT_EQ(frame[i], 0) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Server, RegisterAnswers,
    ::testing::Values(ServerCase{"Registered", LoopbackServer::Behaviour::Reply, 0, 5000, 0, 0, 136},
                      ServerCase{"AlreadyRegistered", LoopbackServer::Behaviour::Reply, 1, 5000, 0, 1, 137},
                      ServerCase{"Garbage", LoopbackServer::Behaviour::Reply, 7, 5000, 0, 7, 138},
                      ServerCase{"HighGarbage", LoopbackServer::Behaviour::Reply, 0x01000000u, 5000, 0,
                                 0x01000000u, 138},
                      ServerCase{"ShortReply", LoopbackServer::Behaviour::ShortReply, 0, 5000, kLinkTransferFailed,
                                 0, 138},
                      ServerCase{"Silent", LoopbackServer::Behaviour::Silent, 0, 300, kLinkTransferFailed, 0, 138}),
    [](const ::testing::TestParamInfo<ServerCase>& info) { return std::string(info.param.name); });

TEST(RegisterAnswers, ASilentServerEndsWithTheTimeOut) {
  LoopbackServer server(LoopbackServer::Behaviour::Silent);
  ExchangeLink link;
  link.SetServer("127.0.0.1", server.port());
  const auto start = Clock::now();
  const RegisterAnswer answer = link.Register("a@b", "c", 300);
  const auto took = Clock::now() - start;
  EXPECT_EQ(answer.linkCode, kLinkTransferFailed);
  EXPECT_GE(took, std::chrono::milliseconds(250));
  EXPECT_LT(took, std::chrono::seconds(5));
}

TEST(RegisterAnswers, AnOpenConnectionIsUsedAndClosedAfterwards) {
  LoopbackServer server(LoopbackServer::Behaviour::Reply, 1);
  ExchangeLink link;
  link.SetServer("localhost", server.port());  // whichever address comes first
  ASSERT_EQ(link.Connect(5000), 0);
  const RegisterAnswer answer = link.Register("a@b", "c", 5000);
  EXPECT_TRUE(answer.AlreadyRegistered());
  server.Join();
  EXPECT_EQ(server.received().size(), kRequestFrameSize);
}

TEST(RegisterAnswers, AServerGoneBeforeTheRequestFailsTheTransfer) {
  // Sending into a connection the server reset must neither raise SIGPIPE
  // (which would end the program) nor count as an answer.
  LoopbackServer server(LoopbackServer::Behaviour::Reset);
  ExchangeLink link;
  link.SetServer("127.0.0.1", server.port());
  ASSERT_EQ(link.Connect(5000), 0);
  server.ResetNow();
  server.Join();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const RegisterAnswer answer = link.Register("a@b", "c", 2000);
  EXPECT_EQ(answer.linkCode, kLinkTransferFailed);
  EXPECT_EQ(RegistrationMessage(answer), 138);
}

TEST(Unreachable, APortBeyondTheLastFailsToConnect) {
  ExchangeLink link;
  link.SetServer("127.0.0.1", 70000);
  EXPECT_EQ(link.Connect(2000), kLinkConnectFailed);
}

// ---- Nowhere to connect to -------------------------------------------------------------

TEST(Unreachable, AnUnknownHostIsUnresolved) {
  ExchangeLink link;
  link.SetServer("no-such-host.invalid", 80);
  EXPECT_EQ(link.Connect(2000), kLinkUnresolved);
  const RegisterAnswer answer = link.Register("a@b", "c", 2000);
  EXPECT_EQ(answer.linkCode, kLinkConnectFailed);
  EXPECT_EQ(RegistrationMessage(answer), 138);
}

TEST(Unreachable, AnEmptyHostIsUnresolved) {
  ExchangeLink link;
  link.SetServer("", 80);
  EXPECT_EQ(link.Connect(2000), kLinkUnresolved);
}

// A port on the loopback that nobody listens on.
uint16_t ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

TEST(Unreachable, AClosedPortFailsToConnect) {
  const uint16_t port = ClosedPort();
  ASSERT_NE(port, 0);
  ExchangeLink link;
  link.SetServer("127.0.0.1", port);
  EXPECT_EQ(link.Connect(2000), kLinkConnectFailed);
  const RegisterAnswer answer = link.Register("a@b", "c", 2000);
  EXPECT_EQ(answer.linkCode, kLinkConnectFailed);
  EXPECT_EQ(RegistrationMessage(answer), 138);
}

TEST(Unreachable, PortZeroFailsToConnect) {
  ExchangeLink link;
  link.SetServer("127.0.0.1", PortFromText(""));
  EXPECT_EQ(link.Register("a@b", "c", 2000).linkCode, kLinkConnectFailed);
}

TEST(Unreachable, AHostNameIsCutTo256Bytes) {
  // 300 characters that resolve to nothing either way; the cut name is what
  // the resolver sees, and a NUL inside a name never shortens it.
  ExchangeLink link;
  link.SetServer(std::string(300, 'h'), 80);
  EXPECT_EQ(link.Connect(2000), kLinkUnresolved);
  link.SetServer(std::string("127.0.0.1\0.invalid", 18), 80);
  EXPECT_EQ(link.Connect(2000), kLinkUnresolved);
}

// ---- Cancel -------------------------------------------------------------------------------

TEST(Cancel, EndsARegistrationWaitingOnASilentServer) {
  LoopbackServer server(LoopbackServer::Behaviour::Silent);
  ExchangeLink link;
  link.SetServer("127.0.0.1", server.port());
  RegisterAnswer answer;
  const auto start = Clock::now();
  std::thread worker([&] { answer = link.Register("a@b", "c", kLinkTimeoutMs); });
  // Cancel once the request is on its way, so the wait is the reply's.
  while (!server.connected() && Clock::now() - start < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  link.Cancel();
  worker.join();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(answer.linkCode, kLinkTransferFailed);
  EXPECT_EQ(RegistrationMessage(answer), 138);
}

TEST(Cancel, BeforehandEndsTheRegistrationAtOnce) {
  LoopbackServer server(LoopbackServer::Behaviour::Reply, 0);
  ExchangeLink link;
  link.SetServer("127.0.0.1", server.port());
  link.Cancel();
  const auto start = Clock::now();
  const RegisterAnswer answer = link.Register("a@b", "c", kLinkTimeoutMs);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(answer.linkCode, kLinkConnectFailed);
  EXPECT_FALSE(answer.Registered());
}

}  // namespace
}  // namespace velmora
