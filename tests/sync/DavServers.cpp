#include "DavServers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>

extern char** environ;

namespace velmora::testing {

namespace {

constexpr const char* kPython = "/usr/bin/python3";

std::string ScriptPath() { return std::string(VELMORA_DAV_SERVERS_SCRIPT); }

// A folder of its own for the server's storage, under the test's program
// folder (never the real home).
std::string MakeFolder(DavServerKind kind) {
  const char* base = getenv("VELMORA_HOME");
  if (!base || !*base) base = getenv("TMPDIR");
  if (!base || !*base) base = "/tmp";
  std::string pattern = std::string(base) + "/dav-" + DavServerName(kind) + "-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) return {};
  return buffer.data();
}

// A collection name from the running test's name: letters and digits only.
std::string TestName() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string raw = info ? std::string(info->test_suite_name()) + "-" + info->name() : "test";
  std::string name;
  for (char c : raw) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
  if (name.size() > 60) name.erase(0, name.size() - 60);
  return name;
}

}  // namespace

const char* DavServerName(DavServerKind kind) {
  return kind == DavServerKind::Radicale ? "radicale" : "xandikos";
}

std::vector<DavServerKind> AllDavServerKinds() { return {DavServerKind::Radicale, DavServerKind::Xandikos}; }

DavServer::DavServer(DavServerKind kind, bool tls) : kind_(kind) {
  if (access(kPython, X_OK) != 0) {
    missing_ = true;
    problem_ = std::string(kPython) + " is not installed (scripts/install-deps.sh installs it)";
    return;
  }
  folder_ = MakeFolder(kind);
  if (folder_.empty()) {
    problem_ = std::string("no folder for the server: ") + std::strerror(errno);
    return;
  }
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) {
    problem_ = "pipe failed";
    return;
  }
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    problem_ = "pipe failed";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::string script = ScriptPath();
  std::string kindName = DavServerName(kind);
  const char* argv[] = {kPython, script.c_str(), "serve", kindName.c_str(), folder_.c_str(), tls ? "tls" : nullptr,
                        nullptr};
  int spawned = posix_spawn(&pid_, kPython, &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  toChild_ = in[1];
  fromChild_ = out[0];
  if (spawned != 0) {
    pid_ = -1;
    problem_ = std::string("could not start ") + kPython + ": " + std::strerror(spawned);
    return;
  }
  std::string line;
  if (!ReadLine(line, 90000)) {
    problem_ = std::string("no answer from ") + script;
    return;
  }
  std::istringstream words(line);
  std::string word;
  words >> word;
  if (word == "ready") {
    words >> url_ >> user_ >> password_;
    ready_ = !url_.empty();
    if (!ready_) problem_ = "bad answer: " + line;
  } else if (word == "missing") {
    missing_ = true;
    problem_ = kindName + " is not installed (scripts/install-deps.sh installs it)";
  } else {
    problem_ = line;
  }
}

DavServer::~DavServer() {
  Stop();
  if (fromChild_ >= 0) close(fromChild_);
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

std::string DavServer::principal() const { return kind_ == DavServerKind::Radicale ? "/" + user_ + "/" : "/user/"; }

bool DavServer::ReadLine(std::string& line, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return true;
    }
    if (fromChild_ < 0) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fromChild_, POLLIN, 0};
    int n = poll(&p, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    char buffer[512];
    ssize_t got = read(fromChild_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    pending_.append(buffer, static_cast<size_t>(got));
  }
}

bool DavServer::Command(const std::string& line, std::string& answer) {
  if (toChild_ < 0) return false;
  std::string text = line + "\n";
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(toChild_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return ReadLine(answer, 60000);
}

DavServer::Collections DavServer::NewCollections(const std::string& name) {
  Collections result;
  if (!ready_) {
    result.problem = "the server is not running";
    return result;
  }
  std::string chosen = name.empty() ? TestName() + "-" + std::to_string(++counter_) : name;
  std::string answer;
  if (!Command("collections " + chosen, answer)) {
    result.problem = "no answer from the harness";
    return result;
  }
  std::istringstream words(answer);
  std::string word;
  words >> word;
  if (word != "ok") {
    result.problem = answer;
    return result;
  }
  words >> result.book >> result.calendar;
  if (result.calendar.empty()) result.problem = "bad answer: " + answer;
  return result;
}

void DavServer::Stop() {
  ready_ = false;
  if (toChild_ >= 0) {
    std::string answer;
    Command("stop", answer);
    close(toChild_);  // end of input: the harness ends
    toChild_ = -1;
  }
  if (pid_ > 0) {
    int status = 0;
    for (int i = 0; i < 300 && waitpid(pid_, &status, WNOHANG) == 0; ++i) usleep(50 * 1000);
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
}

}  // namespace velmora::testing
