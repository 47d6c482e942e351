// Real CardDAV/CalDAV servers on loopback for the sync tests: Debian's
// Radicale (with a plain htpasswd file for one test user, so a wrong
// password is refused) and Xandikos (no authentication at all), each
// started by dav_servers.py in this folder on 127.0.0.1 with a free port and
// a storage folder of its own under the test's VELMORA_HOME. Each test asks
// for an empty address book and calendar of its own; the server stops and
// its folder goes when the object goes.
//
//   velmora::testing::DavServer server(DavServerKind::Radicale);
//   VELMORA_REQUIRE_DAV_SERVER(server);   // skips when not installed
//   DavServer::Collections c = server.NewCollections();
//   ... server.url(), server.user(), server.password(), c.book, c.calendar
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velmora::testing {

enum class DavServerKind { Radicale, Xandikos };

// "radicale" or "xandikos" (also good as a gtest parameter name).
const char* DavServerName(DavServerKind kind);
// Every kind, for tests run against each server.
std::vector<DavServerKind> AllDavServerKinds();

class DavServer {
 public:
  // Starts the server and waits (up to a minute) until it answers. With
  // tls (Radicale only) it speaks https with a self-signed certificate for
  // 127.0.0.1 (certificateFile()) that no certificate authority vouches for.
  explicit DavServer(DavServerKind kind, bool tls = false);
  ~DavServer();
  DavServer(const DavServer&) = delete;
  DavServer& operator=(const DavServer&) = delete;

  DavServerKind kind() const { return kind_; }
  // Started and answering.
  bool ready() const { return ready_; }
  // The server's program is not installed on this machine.
  bool missing() const { return missing_; }
  // Why the server is not ready (its own words where it gave them).
  const std::string& problem() const { return problem_; }

  // The server's own certificate (PEM) when it speaks https.
  std::string certificateFile() const { return folder_ + "/cert.pem"; }
  // "http://127.0.0.1:PORT" ("https://..." with tls), no path.
  const std::string& url() const { return url_; }
  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  // Radicale checks the password; Xandikos takes any request.
  bool checksPassword() const { return kind_ == DavServerKind::Radicale; }
  // The user's principal path ("/tester/", "/user/").
  std::string principal() const;

  struct Collections {
    std::string book;      // absolute path of an empty address book, ending in '/'
    std::string calendar;  // absolute path of an empty calendar, ending in '/'
    std::string problem;   // empty when both were made
    bool ok() const { return problem.empty(); }
  };
  // A fresh, empty address book and calendar; name empty: a new name of
  // the harness's own (the running test's name and a counter).
  Collections NewCollections(const std::string& name = "");

  // Stops the server now (a test of a server that goes away mid-run); the
  // address stays, nobody answers there any more.
  void Stop();

 private:
  bool Command(const std::string& line, std::string& answer);
  bool ReadLine(std::string& line, int timeoutMs);

  DavServerKind kind_;
  bool ready_ = false;
  bool missing_ = false;
  std::string problem_;
  std::string url_, user_, password_;
  std::string folder_;
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string pending_;
  int counter_ = 0;
};

}  // namespace velmora::testing

// Skips the running test when the server's program is not installed (with
// the reason), fails it when the server would not start.
#define VELMORA_REQUIRE_DAV_SERVER(server)                                                              \
  do {                                                                                                  \
    if ((server).missing()) GTEST_SKIP() << (server).problem();                                         \
    ASSERT_TRUE((server).ready()) << velmora::testing::DavServerName((server).kind()) << " did not start: " \
                                  << (server).problem();                                                \
  } while (false)
