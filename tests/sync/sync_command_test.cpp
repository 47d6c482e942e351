// velmora sync as a user runs it: what it prints, the server's reason on a
// failure, and a run killed mid-way that the next run finishes without
// duplicates.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "keyring/LibsecretStore.h"
#include "addressbook/model/Contact.h"
#include "store/RecordHeader.h"
#include "sync/DavClient.h"
#include "tests/support/Files.h"
#include "tests/support/Records.h"
#include "tests/support/Sandbox.h"
#include "tests/mailmerge/PrivateSessionBus.h"
#include "tests/sync/DavServers.h"

namespace velmora::sync {
namespace {

using testing::DavServer;
using testing::DavServerKind;

struct ToolRun {
  int status = -1;
  std::string out, err;
};

// Starts velmora with args, its output in files of the sandbox.
pid_t Start(const std::vector<std::string>& args, const std::string& folder) {
  const pid_t child = fork();
  if (child != 0) return child;
  const int out = open((folder + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = open((folder + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (out < 0 || err < 0) _exit(126);
  dup2(out, 1);
  dup2(err, 2);
  std::vector<char*> argv;
  std::string tool = VELMORA_TOOL;
  argv.push_back(tool.data());
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(tool.c_str(), argv.data());
  _exit(127);
}

ToolRun Finish(pid_t child, const std::string& folder) {
  ToolRun run;
  int status = 0;
  if (waitpid(child, &status, 0) == child) run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  run.out = testing::ReadWholeFile(folder + "/out.txt");
  run.err = testing::ReadWholeFile(folder + "/err.txt");
  return run;
}

class SyncCommandTest : public ::testing::TestWithParam<DavServerKind> {
 protected:
  void SetUp() override {
    server_ = std::make_unique<DavServer>(GetParam());
    VELMORA_REQUIRE_DAV_SERVER(*server_);
    collections_ = server_->NewCollections();
    ASSERT_TRUE(collections_.ok()) << collections_.problem;
    book_ = sandbox_.File("book.adr");
    ASSERT_TRUE(CreateRecordFile(book_, format::FileKind::Address).ok());
    passwordFile_ = sandbox_.File("password");
    ASSERT_TRUE(testing::WriteWholeFile(passwordFile_, server_->password() + "\n"));
  }

  void AddContacts(int count) {
    RecordStore store(book_, "");
    for (int i = 0; i < count; ++i) {
      Contact contact(testing::NewRecord(store));
      contact.SetText(contact::kFirstName, "Person" + std::to_string(i));
      contact.SetText(contact::kLastName, "Example");
      ASSERT_TRUE(store.AddRecord(contact.bytes()).ok());
    }
  }

  std::vector<std::string> Args(const std::string& password = "") {
    std::vector<std::string> args = {"sync", book_, "--url", server_->url(), "--user", server_->user(),
                                     "--collection", collections_.book};
    std::string file = passwordFile_;
    if (!password.empty()) {
      file = sandbox_.File("other-password");
      EXPECT_TRUE(testing::WriteWholeFile(file, password));
    }
    args.push_back("--password-file");
    args.push_back(file);
    return args;
  }

  ToolRun Velmora(const std::vector<std::string>& args) { return Finish(Start(args, sandbox_.path()), sandbox_.path()); }

  size_t OnServer() {
    DavOptions dav;
    dav.baseUrl = server_->url();
    dav.user = server_->user();
    dav.password = server_->password();
    DavClient client(dav);
    std::vector<DavResource> listed;
    EXPECT_TRUE(client.ListEtags(collections_.book, listed).ok());
    size_t n = 0;
    for (const DavResource& r : listed) {
      if (NormalizeHref(r.href) != NormalizeHref(collections_.book)) ++n;
    }
    return n;
  }

  size_t Local() {
    RecordStore store(book_, "");
    size_t n = 0;
    EXPECT_TRUE(store
                    .ScanSlots([&](RecordPosition, const uint8_t* slots, size_t count) {
                      for (size_t i = 0; i < count; ++i) n += rec::InUse(slots + i * store.recordSize()) ? 1 : 0;
                    })
                    .ok());
    return n;
  }

  testing::FolderSandbox sandbox_;
  std::unique_ptr<DavServer> server_;
  DavServer::Collections collections_;
  std::string book_, passwordFile_;
};

TEST_P(SyncCommandTest, PrintsWhatWentEachWay) {
  AddContacts(2);
  const ToolRun run = Velmora(Args());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("To the server: added 2, changed 0, deleted 0\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("From the server: added 0, changed 0, deleted 0\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Conflicts: 0\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Skipped (locked): 0\n"), std::string::npos) << run.out;
  EXPECT_EQ(OnServer(), 2u);
}

TEST_P(SyncCommandTest, FailuresNameTheServersReason) {
  AddContacts(1);
  {
    std::vector<std::string> args = Args();
    args[7] = collections_.book + "nowhere/";
    const ToolRun run = Velmora(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("404"), std::string::npos) << run.err;
  }
  if (server_->checksPassword()) {
    const ToolRun run = Velmora(Args("not-the-password"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("401"), std::string::npos) << run.err;
  }
  {
    std::vector<std::string> args = Args();
    args.push_back("--prefer");
    args.push_back("both");
    const ToolRun run = Velmora(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("--prefer"), std::string::npos) << run.err;
  }
  EXPECT_EQ(OnServer(), 0u);
}

// A run killed once its uploads have begun; the next run finishes the
// work: every contact once on each side.
TEST_P(SyncCommandTest, KilledRunIsFinishedWithoutDuplicates) {
  constexpr int kContacts = 40;
  AddContacts(kContacts);
  const pid_t child = Start(Args(), sandbox_.path());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (OnServer() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(child, SIGKILL);
  const ToolRun killed = Finish(child, sandbox_.path());
  const size_t partly = OnServer();
  EXPECT_EQ(killed.status, -SIGKILL) << "the run was killed, not finished";
  EXPECT_GE(partly, 1u);
  EXPECT_LT(partly, size_t(kContacts));
  RecordProperty("uploaded_before_kill", std::to_string(partly));

  const ToolRun again = Velmora(Args());
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(OnServer(), size_t(kContacts));
  EXPECT_EQ(Local(), size_t(kContacts));
  const ToolRun third = Velmora(Args());
  ASSERT_EQ(third.status, 0) << third.err;
  EXPECT_NE(third.out.find("To the server: added 0, changed 0, deleted 0"), std::string::npos) << third.out;
  EXPECT_NE(third.out.find("From the server: added 0, changed 0, deleted 0"), std::string::npos) << third.out;
}

// Without --password-file the password comes from the desktop's keyring,
// under the account NAME@host:port.
TEST_P(SyncCommandTest, PasswordComesFromTheKeyring) {
  if (!server_->checksPassword()) GTEST_SKIP() << "this server takes any password";
  if (::access(testing::kDbusDaemon, X_OK) != 0) GTEST_SKIP() << "dbus-daemon is not installed";
  if (::access(testing::kGnomeKeyringDaemon, X_OK) != 0) GTEST_SKIP() << "gnome-keyring is not installed";
  testing::PrivateSessionBus bus(sandbox_.File("session"));
  ASSERT_TRUE(bus.running());
  ASSERT_TRUE(bus.StartKeyring());
  testing::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.address());
  LibsecretStore secrets(std::chrono::seconds(10), KeyringUse::Sync);
  for (int i = 0; i < 100 && !secrets.Available(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(secrets.Available());
  AddContacts(1);
  std::vector<std::string> args = Args();
  args.resize(args.size() - 2);  // no --password-file
  {
    const ToolRun run = Velmora(args);
    EXPECT_EQ(run.status, 1) << "nothing in the keyring yet: " << run.out;
    EXPECT_NE(run.err.find("401"), std::string::npos) << run.err;
  }
  const std::string host = server_->url().substr(server_->url().find("://") + 3);
  ASSERT_TRUE(secrets.Store(server_->user() + "@" + host, server_->password()).ok());
  const ToolRun run = Velmora(args);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(OnServer(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Servers, SyncCommandTest, ::testing::ValuesIn(testing::AllDavServerKinds()),
                         [](const ::testing::TestParamInfo<DavServerKind>& info) {
                           return std::string(testing::DavServerName(info.param));
                         });

}  // namespace
}  // namespace velmora::sync
