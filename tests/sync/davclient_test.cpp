// The CardDAV/CalDAV client against real servers on loopback (Radicale and
// Xandikos, each test with an empty address book and calendar of its own),
// and its address checks and href spelling without any server.
#include "sync/DavClient.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <thread>

#include "tests/support/Files.h"
#include "tests/support/Sandbox.h"
#include "tests/sync/DavServers.h"

extern char** environ;

namespace velmora::sync {
namespace {

using testing::DavServer;
using testing::DavServerKind;

std::string Card(const std::string& uid, const std::string& name) {
  return "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:" + uid + "\r\nFN:" + name + "\r\nN:" + name +
         ";;;;\r\nEND:VCARD\r\n";
}

std::string Event(const std::string& uid, const std::string& summary) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Velmora//Tests//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
         "\r\nDTSTAMP:20260101T120000Z\r\nDTSTART:20260105T090000\r\nDTEND:20260105T100000\r\nSUMMARY:" + summary +
         "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

bool HasHref(const std::vector<DavResource>& list, const std::string& href) {
  return std::any_of(list.begin(), list.end(), [&](const DavResource& r) { return r.href == href; });
}

std::set<std::string> Hrefs(const std::vector<DavResource>& list) {
  std::set<std::string> out;
  for (const DavResource& r : list) out.insert(r.href);
  return out;
}

class DavClientTest : public ::testing::TestWithParam<DavServerKind> {
 protected:
  void SetUp() override {
    server_ = std::make_unique<DavServer>(GetParam());
    VELMORA_REQUIRE_DAV_SERVER(*server_);
    collections_ = server_->NewCollections();
    ASSERT_TRUE(collections_.ok()) << collections_.problem;
  }

  DavOptions Options(const std::string& path = "") const {
    DavOptions options;
    options.baseUrl = server_->url() + path;
    options.user = server_->user();
    options.password = server_->password();
    options.timeoutSeconds = 20;
    return options;
  }

  // A new card in the test's address book; its href and ETag.
  void PutCard(DavClient& client, const std::string& name, std::string& href, std::string& etag) {
    href = book() + name + ".vcf";
    Result put = client.Put(href, Card(name, name), DavKind::Contacts, "", &etag);
    ASSERT_TRUE(put.ok()) << put.Message();
    if (etag.empty()) {
      // Not every server gives the ETag in its answer to a PUT.
      std::vector<DavResource> listed;
      ASSERT_TRUE(client.ListEtags(book(), listed).ok());
      for (const DavResource& r : listed) {
        if (r.href == href) etag = r.etag;
      }
    }
    ASSERT_FALSE(etag.empty());
  }

  const std::string& book() const { return collections_.book; }
  const std::string& calendar() const { return collections_.calendar; }

  testing::TempDir home_;  // the servers' folders live under it
  std::unique_ptr<DavServer> server_;
  DavServer::Collections collections_;
};

std::string ServerName(const ::testing::TestParamInfo<DavServerKind>& info) {
  return testing::DavServerName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Servers, DavClientTest, ::testing::ValuesIn(testing::AllDavServerKinds()), ServerName);

// --- discovery --------------------------------------------------------------

TEST_P(DavClientTest, DiscoverFindsTheAddressBookAndTheCalendarFromTheBaseAddress) {
  DavClient client(Options());
  std::vector<DavCollection> books, calendars;
  Result found = client.Discover(DavKind::Contacts, books);
  ASSERT_TRUE(found.ok()) << found.Message();
  found = client.Discover(DavKind::Events, calendars);
  ASSERT_TRUE(found.ok()) << found.Message();

  auto find = [](const std::vector<DavCollection>& list, const std::string& href) {
    return std::find_if(list.begin(), list.end(), [&](const DavCollection& c) { return c.href == href; });
  };
  auto b = find(books, book());
  ASSERT_NE(b, books.end()) << "address book " << book() << " not among " << books.size();
  EXPECT_EQ(b->kind, DavKind::Contacts);
  EXPECT_NE(b->displayName.find("contacts"), std::string::npos) << b->displayName;
  EXPECT_FALSE(b->syncToken.empty());
  auto c = find(calendars, calendar());
  ASSERT_NE(c, calendars.end()) << "calendar " << calendar() << " not among " << calendars.size();
  EXPECT_EQ(c->kind, DavKind::Events);
  // Each kind finds only its own collections.
  EXPECT_EQ(find(books, calendar()), books.end());
  EXPECT_EQ(find(calendars, book()), calendars.end());
}

TEST_P(DavClientTest, DiscoverFromACollectionsOwnAddressGivesJustIt) {
  DavClient client(Options(book()));
  std::vector<DavCollection> books;
  Result found = client.Discover(DavKind::Contacts, books);
  ASSERT_TRUE(found.ok()) << found.Message();
  ASSERT_EQ(books.size(), 1u);
  EXPECT_EQ(books[0].href, book());
}

TEST_P(DavClientTest, DescribeGivesKindNameAndTokens) {
  DavClient client(Options());
  DavCollection described;
  Result r = client.Describe(calendar(), described);
  ASSERT_TRUE(r.ok()) << r.Message();
  EXPECT_EQ(described.href, calendar());
  EXPECT_EQ(described.kind, DavKind::Events);
  EXPECT_NE(described.displayName.find("events"), std::string::npos);
  EXPECT_FALSE(described.syncToken.empty());
  // Xandikos gives the calendar server's getctag too.
  if (GetParam() == DavServerKind::Xandikos) {
    EXPECT_FALSE(described.ctag.empty());
  }
  // Without the trailing slash it is the same collection.
  DavCollection again;
  r = client.Describe(book().substr(0, book().size() - 1), again);
  ASSERT_TRUE(r.ok()) << r.Message();
  EXPECT_EQ(again.href, book());
  EXPECT_EQ(again.kind, DavKind::Contacts);
}

TEST_P(DavClientTest, DescribeOfAMissingCollectionFailsWith404) {
  DavClient client(Options());
  DavCollection described;
  Result r = client.Describe(server_->principal() + "no-such-collection/", described);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(HttpStatusOf(r), 404) << r.Message();
  EXPECT_NE(r.Message().find("404"), std::string::npos);
  EXPECT_NE(r.Message().find("no-such-collection"), std::string::npos);
}

// --- writing ----------------------------------------------------------------

TEST_P(DavClientTest, PutNewThenPutWithAStaleEtagFailsWith412) {
  DavClient client(Options());
  std::string href, etag;
  ASSERT_NO_FATAL_FAILURE(PutCard(client, "anna", href, etag));

  // A second "new" card under the same href finds the first.
  Result again = client.Put(href, Card("anna", "Anna Again"), DavKind::Contacts, "", nullptr);
  EXPECT_EQ(HttpStatusOf(again), kPreconditionFailed) << again.Message();

  // An update with the current ETag goes through and gives a new one.
  std::string newEtag;
  Result update = client.Put(href, Card("anna", "Anna B"), DavKind::Contacts, etag, &newEtag);
  ASSERT_TRUE(update.ok()) << update.Message();
  std::vector<DavResource> listed;
  ASSERT_TRUE(client.ListEtags(book(), listed).ok());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_NE(listed[0].etag, etag);
  if (!newEtag.empty()) {
    EXPECT_EQ(listed[0].etag, newEtag);
  }

  // The old ETag is stale now.
  Result stale = client.Put(href, Card("anna", "Anna C"), DavKind::Contacts, etag, nullptr);
  ASSERT_FALSE(stale.ok());
  EXPECT_EQ(HttpStatusOf(stale), kPreconditionFailed) << stale.Message();
  EXPECT_NE(stale.Message().find("412"), std::string::npos);
  std::vector<DavResource> got;
  ASSERT_TRUE(client.Multiget(book(), DavKind::Contacts, {href}, got).ok());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].body.find("Anna B"), std::string::npos) << "the stale write changed the card";
}

TEST_P(DavClientTest, PutsAnEventIntoTheCalendar) {
  DavClient client(Options());
  std::string href = calendar() + "meeting.ics";
  std::string etag;
  Result put = client.Put(href, Event("meeting", "Planning"), DavKind::Events, "", &etag);
  ASSERT_TRUE(put.ok()) << put.Message();
  std::vector<DavResource> got;
  ASSERT_TRUE(client.Multiget(calendar(), DavKind::Events, {href}, got).ok());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].body.find("SUMMARY:Planning"), std::string::npos);
  EXPECT_FALSE(got[0].etag.empty());
}

TEST_P(DavClientTest, HrefsWithCharactersOutsideAPathComeBackInOneSpelling) {
  DavClient client(Options());
  // Written unencoded; the server's listing may encode it its own way.
  std::string written = book() + "an na@x+y.vcf";
  ASSERT_TRUE(client.Put(written, Card("an-na", "Anna"), DavKind::Contacts, "", nullptr).ok());
  std::vector<DavResource> listed;
  ASSERT_TRUE(client.ListEtags(book(), listed).ok());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].href, NormalizeHref(written));
  EXPECT_EQ(listed[0].href, book() + "an%20na@x+y.vcf");
  // The listed href works for the next requests.
  EXPECT_TRUE(client.Delete(listed[0].href, listed[0].etag).ok());
}

TEST_P(DavClientTest, DeleteWithIfMatch) {
  DavClient client(Options());
  std::string href, etag;
  ASSERT_NO_FATAL_FAILURE(PutCard(client, "bert", href, etag));

  Result stale = client.Delete(href, "\"not-the-etag\"");
  EXPECT_EQ(HttpStatusOf(stale), kPreconditionFailed) << stale.Message();
  std::vector<DavResource> listed;
  ASSERT_TRUE(client.ListEtags(book(), listed).ok());
  EXPECT_TRUE(HasHref(listed, href)) << "a delete with a stale ETag removed the card";

  Result deleted = client.Delete(href, etag);
  ASSERT_TRUE(deleted.ok()) << deleted.Message();
  ASSERT_TRUE(client.ListEtags(book(), listed).ok());
  EXPECT_TRUE(listed.empty());

  Result gone = client.Delete(href, "");
  EXPECT_EQ(HttpStatusOf(gone), 404) << gone.Message();
}

// --- reading ----------------------------------------------------------------

TEST_P(DavClientTest, ListEtagsGivesEveryMemberWithItsEtag) {
  DavClient client(Options());
  std::vector<DavResource> listed;
  ASSERT_TRUE(client.ListEtags(book(), listed).ok());
  EXPECT_TRUE(listed.empty()) << "a new address book lists " << listed.size();

  std::map<std::string, std::string> written;
  for (const char* name : {"a", "b", "c"}) {
    std::string href, etag;
    ASSERT_NO_FATAL_FAILURE(PutCard(client, name, href, etag));
    written[href] = etag;
  }
  ASSERT_TRUE(client.ListEtags(book(), listed).ok());
  ASSERT_EQ(listed.size(), 3u);
  for (const DavResource& r : listed) {
    ASSERT_TRUE(written.count(r.href)) << r.href;
    EXPECT_EQ(r.etag, written[r.href]) << r.href;
    // Both servers quote their ETags; the quotes stay as given.
    ASSERT_GE(r.etag.size(), 2u);
    EXPECT_EQ(r.etag.front(), '"') << r.etag;
    EXPECT_EQ(r.etag.back(), '"') << r.etag;
    EXPECT_TRUE(r.body.empty());
  }
}

TEST_P(DavClientTest, SyncCollectionGivesEverythingThenOnlyTheChanges) {
  DavClient client(Options());
  std::map<std::string, std::string> etags;
  for (const char* name : {"keep", "change", "remove"}) {
    std::string href, etag;
    ASSERT_NO_FATAL_FAILURE(PutCard(client, name, href, etag));
    etags[name] = etag;
  }
  DavChanges first;
  Result r = client.SyncCollection(book(), "", first);
  ASSERT_TRUE(r.ok()) << r.Message();
  EXPECT_EQ(Hrefs(first.changed),
            (std::set<std::string>{book() + "keep.vcf", book() + "change.vcf", book() + "remove.vcf"}));
  EXPECT_TRUE(first.removed.empty());
  ASSERT_FALSE(first.newToken.empty());

  ASSERT_TRUE(client.Put(book() + "change.vcf", Card("change", "Changed"), DavKind::Contacts, etags["change"], nullptr)
                  .ok());
  ASSERT_TRUE(client.Delete(book() + "remove.vcf", etags["remove"]).ok());
  std::string added, addedEtag;
  ASSERT_NO_FATAL_FAILURE(PutCard(client, "added", added, addedEtag));

  DavChanges second;
  r = client.SyncCollection(book(), first.newToken, second);
  ASSERT_TRUE(r.ok()) << r.Message();
  EXPECT_EQ(Hrefs(second.changed), (std::set<std::string>{book() + "change.vcf", book() + "added.vcf"}));
  EXPECT_EQ(second.removed, std::vector<std::string>{book() + "remove.vcf"});
  EXPECT_FALSE(second.newToken.empty());
  EXPECT_NE(second.newToken, first.newToken);
  for (const DavResource& c : second.changed) EXPECT_FALSE(c.etag.empty()) << c.href;

  // Nothing changed since: nothing reported.
  DavChanges third;
  ASSERT_TRUE(client.SyncCollection(book(), second.newToken, third).ok());
  EXPECT_TRUE(third.changed.empty());
  EXPECT_TRUE(third.removed.empty());
}

TEST_P(DavClientTest, MultigetInBatchesLeavesOutWhatIsGone) {
  std::vector<std::string> requests;
  DavOptions options = Options();
  options.onRequest = [&](const std::string& method, const std::string& url) { requests.push_back(method + " " + url); };
  DavClient client(options);
  std::vector<std::string> hrefs;
  for (int i = 1; i <= 5; ++i) {
    std::string href, etag;
    ASSERT_NO_FATAL_FAILURE(PutCard(client, "person" + std::to_string(i), href, etag));
    hrefs.push_back(href);
  }
  hrefs.push_back(book() + "never-written.vcf");
  requests.clear();
  std::vector<DavResource> got;
  Result r = client.Multiget(book(), DavKind::Contacts, hrefs, got, 2);
  ASSERT_TRUE(r.ok()) << r.Message();
  // Six hrefs, two per report.
  EXPECT_EQ(requests.size(), 3u);
  for (const std::string& request : requests) EXPECT_EQ(request, "REPORT " + server_->url() + book());
  ASSERT_EQ(got.size(), 5u);
  for (int i = 1; i <= 5; ++i) {
    std::string name = "person" + std::to_string(i);
    auto it = std::find_if(got.begin(), got.end(), [&](const DavResource& g) { return g.href == book() + name + ".vcf"; });
    ASSERT_NE(it, got.end()) << name;
    EXPECT_NE(it->body.find("FN:" + name), std::string::npos) << it->body;
    EXPECT_EQ(it->body.rfind("BEGIN:VCARD\r\n", 0), 0u) << it->body;
    // Line ends as the format has them, whatever XML made of them.
    for (size_t at = it->body.find('\n'); at != std::string::npos; at = it->body.find('\n', at + 1)) {
      ASSERT_TRUE(at > 0 && it->body[at - 1] == '\r') << it->body;
    }
    EXPECT_FALSE(it->etag.empty());
  }
}

TEST_P(DavClientTest, ReportsOnlyWhatWasAsked) {
  DavClient client(Options());
  std::vector<DavResource> got;
  ASSERT_TRUE(client.Multiget(book(), DavKind::Contacts, {}, got).ok());
  EXPECT_TRUE(got.empty());
}

// --- failures ---------------------------------------------------------------

TEST_P(DavClientTest, AWrongPasswordFailsWith401AndTheReason) {
  if (!server_->checksPassword()) GTEST_SKIP() << "this server takes every request without a password";
  DavOptions options = Options();
  options.password = "wrong";
  DavClient client(options);
  std::vector<DavResource> listed;
  Result r = client.ListEtags(book(), listed);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(HttpStatusOf(r), 401) << r.Message();
  EXPECT_NE(r.Message().find("401 Unauthorized"), std::string::npos) << r.Message();
  EXPECT_EQ(r.Message().find("wrong"), std::string::npos) << "the password is in the message";

  std::vector<DavCollection> found;
  r = client.Discover(DavKind::Contacts, found);
  EXPECT_EQ(HttpStatusOf(r), 401) << r.Message();
  EXPECT_TRUE(found.empty());
}

TEST_P(DavClientTest, AServerStoppedMidRunGivesANetworkFailure) {
  DavClient client(Options());
  std::string href, etag;
  ASSERT_NO_FATAL_FAILURE(PutCard(client, "before", href, etag));
  server_->Stop();

  std::vector<DavResource> listed;
  Result r = client.ListEtags(book(), listed);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(HttpStatusOf(r), 0) << r.Message();
  EXPECT_NE(r.Message().find("No answer from the server"), std::string::npos) << r.Message();
  r = client.Put(book() + "after.vcf", Card("after", "After"), DavKind::Contacts, "", nullptr);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(HttpStatusOf(r), 0);
  DavChanges changes;
  EXPECT_FALSE(client.SyncCollection(book(), "", changes).ok());
}

TEST(TlsTest, AServerWhoseCertificateNobodyVouchesForIsRefused) {
  testing::TempDir home;
  DavServer server(DavServerKind::Radicale, true);
  VELMORA_REQUIRE_DAV_SERVER(server);
  ASSERT_EQ(server.url().rfind("https://", 0), 0u) << server.url();
  DavServer::Collections c = server.NewCollections();
  ASSERT_TRUE(c.ok()) << c.problem;
  DavOptions options;
  options.baseUrl = server.url();
  options.user = server.user();
  options.password = server.password();
  DavClient client(options);
  ASSERT_TRUE(client.CheckAddress().ok());
  std::vector<DavCollection> found;
  Result r = client.Discover(DavKind::Contacts, found);
  ASSERT_FALSE(r.ok()) << "a self-signed certificate was taken";
  EXPECT_EQ(HttpStatusOf(r), 0) << r.Message();
  EXPECT_NE(r.Message().find("certificate"), std::string::npos) << r.Message();
  EXPECT_TRUE(found.empty());
}

TEST_P(DavClientTest, ACancelledRequestFailsAndWritesNothing) {
  DavOptions options = Options();
  bool cancel = false;
  options.cancelled = [&] { return cancel; };
  DavClient client(options);
  cancel = true;
  Result r = client.Put(book() + "cancelled.vcf", Card("cancelled", "C"), DavKind::Contacts, "", nullptr);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.Message().find("Cancelled"), std::string::npos) << r.Message();
  cancel = false;
  std::vector<DavResource> listed;
  ASSERT_TRUE(client.ListEtags(book(), listed).ok());
  EXPECT_TRUE(listed.empty());
}

TEST_P(DavClientTest, AnUnknownSyncTokenIsToldApart) {
  DavClient client(Options());
  DavChanges first;
  ASSERT_TRUE(client.SyncCollection(book(), "", first).ok());
  DavChanges changes;
  std::string unknown = first.newToken;
  unknown.back() = unknown.back() == '0' ? '1' : '0';
  Result r = client.SyncCollection(book(), unknown, changes);
  ASSERT_FALSE(r.ok()) << "an unknown token was taken";
  EXPECT_TRUE(IsInvalidSyncToken(r)) << r.Message();
  // The right token still works.
  EXPECT_TRUE(client.SyncCollection(book(), first.newToken, changes).ok());
  // A failure of a first sync is no token problem.
  EXPECT_FALSE(IsInvalidSyncToken(Result::Fail("HTTP/1.1 500 Internal Server Error for REPORT /x/")));
  Result other = Result::Fail("HTTP/1.1 403 Forbidden for REPORT /x/");
  EXPECT_FALSE(IsInvalidSyncToken(other));
}

// --- another client reads what we wrote -------------------------------------

std::string RunOtherClient(const std::string& kind, const std::string& url, const DavServer& server,
                           const std::string& work) {
  std::string script =
      (std::filesystem::path(VELMORA_DAV_SERVERS_SCRIPT).parent_path() / "read_with_other_client.py").string();
  std::string command = "/usr/bin/python3 '" + script + "' " + kind + " '" + url + "' '" + server.user() + "' '" +
                        server.password() + "' '" + work + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "popen failed";
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  int status = pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out = "FAILED: " + out;
  return out;
}

TEST_P(DavClientTest, AnotherClientReadsTheCardAndEventWePut) {
  DavClient client(Options());
  ASSERT_TRUE(client.Put(book() + "cross.vcf", Card("cross-uid-1", "Cross Client"), DavKind::Contacts, "", nullptr)
                  .ok());
  ASSERT_TRUE(
      client.Put(calendar() + "cross.ics", Event("cross-uid-2", "Seen Elsewhere"), DavKind::Events, "", nullptr).ok());

  std::string cards = RunOtherClient("cards", server_->url() + book(), *server_, home_.File("vdirsyncer"));
  EXPECT_NE(cards.find("UID:cross-uid-1"), std::string::npos) << cards;
  EXPECT_NE(cards.find("FN:Cross Client"), std::string::npos) << cards;
  std::string events = RunOtherClient("events", server_->url() + calendar(), *server_, home_.File("caldav"));
  EXPECT_NE(events.find("UID:cross-uid-2"), std::string::npos) << events;
  EXPECT_NE(events.find("SUMMARY:Seen Elsewhere"), std::string::npos) << events;
}

// --- redirects --------------------------------------------------------------

// scripted_server.py for the life of the object: answers the paths of
// its rules with a redirect, everything else with 404.
class ScriptedServer {
 public:
  ScriptedServer(const std::string& folder, const std::vector<std::string>& rules) : folder_(folder) {
    std::filesystem::create_directories(folder_);
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::string script =
        (std::filesystem::path(VELMORA_DAV_SERVERS_SCRIPT).parent_path() / "scripted_server.py").string();
    std::vector<std::string> args = {"/usr/bin/python3", script, folder_};
    args.insert(args.end(), rules.begin(), rules.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    stdin_ = fds[1];
    for (int i = 0; i < 400 && pid_ > 0 && !std::filesystem::exists(folder_ + "/port"); ++i) usleep(50 * 1000);
    port_ = testing::ReadWholeFile(folder_ + "/port");
  }
  ~ScriptedServer() {
    if (stdin_ >= 0) close(stdin_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool ready() const { return !port_.empty(); }
  std::string url() const { return "http://127.0.0.1:" + port_; }
  const std::string& port() const { return port_; }
  std::string Requests() const { return testing::ReadWholeFile(folder_ + "/requests"); }

 private:
  std::string folder_;
  std::string port_;
  pid_t pid_ = -1;
  int stdin_ = -1;
};

struct RedirectCase {
  const char* what;
  std::vector<std::string> rules;
  std::string followedTo;  // a request the client must make after the redirect ("{port}" the server's)
  std::string told;        // words of the failure
  size_t maxRequests;
};
void PrintTo(const RedirectCase& c, std::ostream* os) { *os << c.what; }

class WellKnownRedirectTest : public ::testing::TestWithParam<RedirectCase> {
 protected:
  testing::TempDir home_;
};

std::string WithPort(std::string text, const std::string& port) {
  size_t at = text.find("{port}");
  if (at != std::string::npos) text.replace(at, 6, port);
  return text;
}

TEST_P(WellKnownRedirectTest, FollowsOnlyToTheSameHostOrHttps) {
  const RedirectCase& c = GetParam();
  ScriptedServer server(home_.File("redirects"), c.rules);
  ASSERT_TRUE(server.ready());
  std::vector<std::string> requests;
  DavOptions options;
  options.baseUrl = server.url() + "/";
  options.user = "someone";
  options.password = "secret";
  options.timeoutSeconds = 10;
  options.onRequest = [&](const std::string& method, const std::string& url) { requests.push_back(method + " " + url); };
  DavClient client(options);
  std::vector<DavCollection> found;
  Result r = client.Discover(DavKind::Contacts, found);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.Message().find(c.told), std::string::npos) << r.Message();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0], "PROPFIND " + server.url() + "/.well-known/carddav");
  EXPECT_LE(requests.size(), c.maxRequests);
  std::string all;
  for (const std::string& request : requests) all += request + "\n";
  if (!c.followedTo.empty()) {
    EXPECT_NE(all.find("\n" + WithPort(c.followedTo, server.port()) + "\n"), std::string::npos) << all;
  }
  // Nothing ever goes to a host the client was not allowed to reach.
  for (const std::string& request : requests) {
    EXPECT_TRUE(request.find("://127.0.0.1:" + server.port() + "/") != std::string::npos ||
                request.find("https://") != std::string::npos)
        << request;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Redirects, WellKnownRedirectTest,
    ::testing::Values(
        RedirectCase{"to another host over plain http",
                     {"/.well-known/carddav=301:http://192.0.2.1/dav/"}, "", "not followed", 1},
        RedirectCase{"to another host over https",
                     {"/.well-known/carddav=301:https://localhost:{port}/dav/"},
                     "PROPFIND https://localhost:{port}/dav/", "No answer from the server", 2},
        RedirectCase{"to a path of the same server",
                     {"/.well-known/carddav=302:/dav/"}, "PROPFIND http://127.0.0.1:{port}/dav/", "404", 3},
        RedirectCase{"round in a circle",
                     {"/.well-known/carddav=302:/.well-known/carddav"}, "", "Too many redirects", 6}));

TEST(RedirectTest, AnotherAddressIsNotFollowed) {
  testing::TempDir home;
  ScriptedServer server(home.File("redirects"), {"/moved/=301:/elsewhere/"});
  ASSERT_TRUE(server.ready());
  DavOptions options;
  options.baseUrl = server.url();
  DavClient client(options);
  DavCollection described;
  Result r = client.Describe("/moved/", described);
  EXPECT_EQ(HttpStatusOf(r), 301) << r.Message();
  std::string requests = server.Requests();
  EXPECT_EQ(requests.rfind("PROPFIND /moved/ ", 0), 0u) << requests;
  EXPECT_EQ(std::count(requests.begin(), requests.end(), '\n'), 1) << requests;
}

// The client ports of the server's requests, in order.
std::vector<std::string> ClientPorts(const std::string& requests) {
  std::vector<std::string> ports;
  size_t start = 0;
  while (start < requests.size()) {
    size_t end = requests.find('\n', start);
    std::string line = requests.substr(start, end - start);
    ports.push_back(line.substr(line.rfind(' ') + 1));
    start = end == std::string::npos ? requests.size() : end + 1;
  }
  return ports;
}

TEST(ConnectionTest, KeepsTheConnectionBetweenRequests) {
  testing::TempDir home;
  ScriptedServer server(home.File("server"), {});
  ASSERT_TRUE(server.ready());
  DavOptions options;
  options.baseUrl = server.url();
  DavClient client(options);
  DavCollection described;
  for (const char* href : {"/a/", "/b/", "/c/"}) EXPECT_EQ(HttpStatusOf(client.Describe(href, described)), 404);
  std::vector<std::string> ports = ClientPorts(server.Requests());
  ASSERT_EQ(ports.size(), 3u);
  EXPECT_EQ(ports[0], ports[1]);
  EXPECT_EQ(ports[1], ports[2]);
}

TEST(ConnectionTest, ThisMachinesServerIsReachedWithoutTheEnvironmentsProxy) {
  testing::TempDir home;
  ScriptedServer server(home.File("server"), {});
  ScriptedServer proxy(home.File("proxy"), {});
  ASSERT_TRUE(server.ready());
  ASSERT_TRUE(proxy.ready());
  testing::ScopedEnv httpProxy("http_proxy", proxy.url());
  testing::ScopedEnv allProxy("ALL_PROXY", proxy.url());
  testing::ScopedEnv noProxy("NO_PROXY", "");
  DavOptions options;
  options.baseUrl = server.url();
  options.user = "someone";
  options.password = "secret";
  DavClient client(options);
  DavCollection described;
  EXPECT_EQ(HttpStatusOf(client.Describe("/a/", described)), 404);
  EXPECT_EQ(ClientPorts(server.Requests()).size(), 1u);
  EXPECT_EQ(proxy.Requests(), "") << "the password went through the proxy";
}

TEST(ConnectionTest, AnEtagWithALineBreakIsRefusedBeforeARequest) {
  testing::TempDir home;
  ScriptedServer server(home.File("server"), {});
  ASSERT_TRUE(server.ready());
  int requests = 0;
  DavOptions options;
  options.baseUrl = server.url();
  options.onRequest = [&](const std::string&, const std::string&) { ++requests; };
  DavClient client(options);
  for (const std::string& value : {std::string("\"1\"\r\nX-Added: 1"), std::string("\"1\"\n"), std::string("\"1\0\"", 4)}) {
    EXPECT_FALSE(client.Put("/c/a.vcf", "x", DavKind::Contacts, value, nullptr).ok());
    EXPECT_FALSE(client.Delete("/c/a.vcf", value).ok());
  }
  EXPECT_EQ(requests, 0);
  EXPECT_EQ(server.Requests(), "");
}

TEST(ConnectionTest, AServerThatDoesNotAnswerTimesOut) {
  testing::TempDir home;
  ScriptedServer server(home.File("server"), {"/slow/=0:"});
  ASSERT_TRUE(server.ready());
  DavOptions options;
  options.baseUrl = server.url();
  options.timeoutSeconds = 1;
  DavClient client(options);
  DavCollection described;
  auto start = std::chrono::steady_clock::now();
  Result r = client.Describe("/slow/", described);
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(HttpStatusOf(r), 0) << r.Message();
  EXPECT_NE(r.Message().find("No answer from the server"), std::string::npos) << r.Message();
  EXPECT_LT(took, std::chrono::seconds(20));
}

TEST(ConnectionTest, CancellingEndsARequestThatIsWaiting) {
  testing::TempDir home;
  ScriptedServer server(home.File("server"), {"/slow/=0:"});
  ASSERT_TRUE(server.ready());
  std::atomic<bool> cancel{false};
  DavOptions options;
  options.baseUrl = server.url();
  options.timeoutSeconds = 100;
  options.cancelled = [&] { return cancel.load(); };
  DavClient client(options);
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel = true;
  });
  DavCollection described;
  auto start = std::chrono::steady_clock::now();
  Result r = client.Describe("/slow/", described);
  auto took = std::chrono::steady_clock::now() - start;
  canceller.join();
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.Message().find("Cancelled"), std::string::npos) << r.Message();
  EXPECT_LT(took, std::chrono::seconds(20));
  // The request did reach the server: it was ended while waiting, not refused before.
  EXPECT_EQ(ClientPorts(server.Requests()).size(), 1u);
}

// --- answers the real servers do not give -----------------------------------

class CannedAnswerTest : public ::testing::Test {
 protected:
  // A scripted server answering path with status and the XML text.
  void Serve(const std::string& path, int status, const std::string& xml) {
    std::filesystem::create_directories(home_.File("server"));
    ASSERT_TRUE(testing::WriteWholeFile(home_.File("server/answer.xml"), xml));
    server_ = std::make_unique<ScriptedServer>(home_.File("server"),
                                               std::vector<std::string>{path + "=" + std::to_string(status) + ":@answer.xml"});
    ASSERT_TRUE(server_->ready());
    DavOptions options;
    options.baseUrl = server_->url();
    options.timeoutSeconds = 10;
    options.onRequest = [this](const std::string& method, const std::string&) { requests_.push_back(method); };
    client_ = std::make_unique<DavClient>(options);
  }

  testing::TempDir home_;
  std::unique_ptr<ScriptedServer> server_;
  std::unique_ptr<DavClient> client_;
  std::vector<std::string> requests_;
};

TEST(CannedDiscoveryTest, CalendarsWithoutEventsAreLeftOut) {
  testing::TempDir home;
  std::string folder = home.File("server");
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(testing::WriteWholeFile(folder + "/root.xml", R"(<?xml version="1.0"?>
<multistatus xmlns="DAV:"><response><href>/</href><propstat><prop>
 <current-user-principal><href>/principals/me/</href></current-user-principal>
</prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>)"));
  ASSERT_TRUE(testing::WriteWholeFile(folder + "/principal.xml", R"(<?xml version="1.0"?>
<multistatus xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"><response><href>/principals/me/</href>
 <propstat><prop><C:calendar-home-set><href>/calendars/me/</href></C:calendar-home-set></prop>
 <status>HTTP/1.1 200 OK</status></propstat></response></multistatus>)"));
  ASSERT_TRUE(testing::WriteWholeFile(folder + "/home.xml", R"(<?xml version="1.0"?>
<multistatus xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav" xmlns:R="urn:ietf:params:xml:ns:carddav">
 <response><href>/calendars/me/</href><propstat><prop><resourcetype><collection/></resourcetype></prop>
  <status>HTTP/1.1 200 OK</status></propstat></response>
 <response><href>work/</href><propstat><prop><resourcetype><collection/><C:calendar/></resourcetype>
  <displayname>Work</displayname><sync-token>t-work</sync-token>
  <C:supported-calendar-component-set><C:comp name="VEVENT"/><C:comp name="VTODO"/></C:supported-calendar-component-set>
  </prop><status>HTTP/1.1 200 OK</status></propstat></response>
 <response><href>/calendars/me/tasks/</href><propstat><prop><resourcetype><collection/><C:calendar/></resourcetype>
  <C:supported-calendar-component-set><C:comp name="VTODO"/></C:supported-calendar-component-set>
  </prop><status>HTTP/1.1 200 OK</status></propstat></response>
 <response><href>/calendars/me/plain/</href><propstat><prop><resourcetype><collection/><C:calendar/></resourcetype>
  </prop><status>HTTP/1.1 200 OK</status></propstat>
  <propstat><prop><C:supported-calendar-component-set/></prop><status>HTTP/1.1 404 Not Found</status></propstat></response>
 <response><href>/calendars/me/book/</href><propstat><prop><resourcetype><collection/><R:addressbook/></resourcetype>
  </prop><status>HTTP/1.1 200 OK</status></propstat></response>
</multistatus>)"));
  ScriptedServer server(folder, {"/=207:@root.xml", "/principals/me/=207:@principal.xml",
                                 "/calendars/me/=207:@home.xml"});
  ASSERT_TRUE(server.ready());
  DavOptions options;
  options.baseUrl = server.url();
  DavClient client(options);
  std::vector<DavCollection> found;
  Result r = client.Discover(DavKind::Events, found);
  ASSERT_TRUE(r.ok()) << r.Message();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].href, "/calendars/me/work/");
  EXPECT_EQ(found[0].displayName, "Work");
  EXPECT_EQ(found[0].syncToken, "t-work");
  EXPECT_EQ(found[0].kind, DavKind::Events);
  EXPECT_EQ(found[1].href, "/calendars/me/plain/");
}

TEST_F(CannedAnswerTest, ListEtagsReadsAnyPrefixAndSpellingOfHrefs) {
  ASSERT_NO_FATAL_FAILURE(Serve("/c/", 207, R"(<?xml version="1.0" encoding="utf-8"?>
<x:multistatus xmlns:x="DAV:">
 <x:response><x:href>/c/</x:href><x:propstat><x:prop><x:resourcetype><x:collection/></x:resourcetype>
  </x:prop><x:status>HTTP/1.1 200 OK</x:status></x:propstat></x:response>
 <x:response><x:href>http://server.example/c/a%40b.vcf</x:href><x:propstat><x:prop><x:getetag>"1"</x:getetag>
  </x:prop><x:status>HTTP/1.1 200 OK</x:status></x:propstat></x:response>
 <x:response><x:href> x y.vcf </x:href><x:propstat><x:prop><x:getetag>W/"2"</x:getetag>
  </x:prop><x:status>HTTP/1.1 200 OK</x:status></x:propstat></x:response>
 <x:response><x:href>/c/sub/</x:href><x:propstat><x:prop><x:resourcetype><x:collection/></x:resourcetype>
  <x:getetag>"3"</x:getetag></x:prop><x:status>HTTP/1.1 200 OK</x:status></x:propstat></x:response>
 <x:response><x:href>/c/gone.vcf</x:href><x:propstat><x:prop><x:getetag/></x:prop>
  <x:status>HTTP/1.1 404 Not Found</x:status></x:propstat></x:response>
</x:multistatus>)"));
  std::vector<DavResource> listed;
  Result r = client_->ListEtags("/c/", listed);
  ASSERT_TRUE(r.ok()) << r.Message();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].href, "/c/a@b.vcf");
  EXPECT_EQ(listed[0].etag, "\"1\"");
  EXPECT_EQ(listed[1].href, "/c/x%20y.vcf");
  EXPECT_EQ(listed[1].etag, "W/\"2\"");
}

TEST_F(CannedAnswerTest, AnAnswerWithEntitiesOfItsOwnIsRefused) {
  ASSERT_NO_FATAL_FAILURE(Serve("/c/", 207, R"(<?xml version="1.0"?>
<!DOCTYPE m [
 <!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">
 <!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
 <!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">
 <!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">
]>
<multistatus xmlns="DAV:"><response><href>/c/a.vcf</href><propstat><prop><getetag>&d;</getetag></prop>
<status>HTTP/1.1 200 OK</status></propstat></response></multistatus>)"));
  std::vector<DavResource> listed;
  Result r = client_->ListEtags("/c/", listed);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.Message().find("no multistatus"), std::string::npos) << r.Message();
  EXPECT_TRUE(listed.empty());
}

TEST_F(CannedAnswerTest, MultigetKeepsOnlyWhatWasAskedAndFound) {
  ASSERT_NO_FATAL_FAILURE(Serve("/c/", 207, R"(<?xml version="1.0" encoding="utf-8"?>
<multistatus xmlns="DAV:" xmlns:card="urn:ietf:params:xml:ns:carddav">
 <response><href>/c/a.vcf</href><propstat><prop><getetag>"a1"</getetag>
  <card:address-data><![CDATA[BEGIN:VCARD
VERSION:4.0
FN:A & B
END:VCARD
]]></card:address-data></prop><status>HTTP/1.1 200 OK</status></propstat></response>
 <response><href>/c/missing.vcf</href><status>HTTP/1.1 404 Not Found</status></response>
 <response><href>/c/not-asked.vcf</href><propstat><prop><getetag>"n"</getetag>
  <card:address-data>BEGIN:VCARD&#13;
END:VCARD&#13;
</card:address-data></prop><status>HTTP/1.1 200 OK</status></propstat></response>
</multistatus>)"));
  std::vector<DavResource> got;
  Result r = client_->Multiget("/c/", DavKind::Contacts, {"/c/a.vcf", "/c/missing.vcf"}, got);
  ASSERT_TRUE(r.ok()) << r.Message();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].href, "/c/a.vcf");
  EXPECT_EQ(got[0].etag, "\"a1\"");
  EXPECT_EQ(got[0].body, "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A & B\r\nEND:VCARD\r\n");
}

TEST_F(CannedAnswerTest, ATruncatedSyncReportIsAskedAgainFromItsToken) {
  ASSERT_NO_FATAL_FAILURE(Serve("/c/", 207, R"(<?xml version="1.0" encoding="utf-8"?>
<multistatus xmlns="DAV:">
 <response><href>/c/</href><status>HTTP/1.1 507 Insufficient Storage</status></response>
 <response><href>/c/a.vcf</href><propstat><prop><getetag>"a1"</getetag></prop>
  <status>HTTP/1.1 200 OK</status></propstat></response>
 <response><href>/c/b.vcf</href><status>HTTP/1.1 404 Not Found</status></response>
 <sync-token>token-2</sync-token>
</multistatus>)"));
  DavChanges changes;
  Result r = client_->SyncCollection("/c/", "token-1", changes);
  ASSERT_TRUE(r.ok()) << r.Message();
  // Asked with token-1, then again with token-2 (the same answer ends it).
  EXPECT_EQ(requests_, (std::vector<std::string>{"REPORT", "REPORT"}));
  ASSERT_EQ(changes.changed.size(), 1u);
  EXPECT_EQ(changes.changed[0].href, "/c/a.vcf");
  EXPECT_EQ(changes.removed, std::vector<std::string>{"/c/b.vcf"});
  EXPECT_EQ(changes.newToken, "token-2");
}

TEST_F(CannedAnswerTest, ASyncReportWithoutANewTokenFails) {
  ASSERT_NO_FATAL_FAILURE(Serve("/c/", 207, R"(<?xml version="1.0"?><multistatus xmlns="DAV:"/>)"));
  DavChanges changes;
  Result r = client_->SyncCollection("/c/", "", changes);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.Message().find("no new sync token"), std::string::npos) << r.Message();
}

// --- without a server -------------------------------------------------------

struct AddressCase {
  const char* url;
  bool allowPlainHttp;
  bool allowed;
};
void PrintTo(const AddressCase& c, std::ostream* os) {
  *os << '"' << c.url << '"' << (c.allowPlainHttp ? " with plain http allowed" : "");
}

class CheckAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(CheckAddressTest, RefusesPlainHttpToAnotherHostWithoutARequest) {
  const AddressCase& c = GetParam();
  int requests = 0;
  DavOptions options;
  options.baseUrl = c.url;
  options.user = "someone";
  options.password = "secret";
  options.allowPlainHttp = c.allowPlainHttp;
  options.timeoutSeconds = 2;
  options.onRequest = [&](const std::string&, const std::string&) { ++requests; };
  DavClient client(options);
  Result r = client.CheckAddress();
  EXPECT_EQ(r.ok(), c.allowed) << c.url << ": " << r.Message();
  if (!c.allowed) {
    // Every call refuses before anything goes out.
    std::vector<DavCollection> found;
    EXPECT_FALSE(client.Discover(DavKind::Contacts, found).ok());
    std::vector<DavResource> listed;
    EXPECT_FALSE(client.ListEtags("/c/", listed).ok());
    EXPECT_FALSE(client.Put("/c/a.vcf", "x", DavKind::Contacts, "", nullptr).ok());
    EXPECT_FALSE(client.Delete("/c/a.vcf", "").ok());
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(r.Message().find("secret"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, CheckAddressTest,
    ::testing::Values(AddressCase{"http://example.com/dav/", false, false},
                      AddressCase{"HTTP://Example.COM", false, false},
                      AddressCase{"http://192.0.2.10:5232/", false, false},
                      AddressCase{"http://127.0.0.1.example.com/", false, false},
                      AddressCase{"http://127.0.0.1@example.com/", false, false},
                      AddressCase{"http://someone:secret@example.com/", false, false},
                      AddressCase{"http://128.0.0.1/", false, false},
                      AddressCase{"http://[::2]/", false, false},
                      AddressCase{"ftp://127.0.0.1/", false, false},
                      AddressCase{"file:///etc/passwd", false, false},
                      AddressCase{"127.0.0.1:5232", false, false},
                      AddressCase{"", false, false},
                      AddressCase{"http://example.com/dav/", true, true},
                      AddressCase{"https://example.com/dav/", false, true},
                      AddressCase{"http://127.0.0.1:5232/", false, true},
                      AddressCase{"http://127.1.2.3/", false, true},
                      AddressCase{"http://localhost:8080", false, true},
                      AddressCase{"http://[::1]:8080/", false, true}));

struct HrefCase {
  const char* in;
  const char* out;
};
void PrintTo(const HrefCase& c, std::ostream* os) { *os << '"' << c.in << '"'; }

class NormalizeHrefTest : public ::testing::TestWithParam<HrefCase> {};

TEST_P(NormalizeHrefTest, GivesOneSpelling) { EXPECT_EQ(NormalizeHref(GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(
    Hrefs, NormalizeHrefTest,
    ::testing::Values(HrefCase{"/a/b.vcf", "/a/b.vcf"}, HrefCase{"/a/b%40c.vcf", "/a/b@c.vcf"},
                      HrefCase{"/a/b@c.vcf", "/a/b@c.vcf"}, HrefCase{"/a/b c.vcf", "/a/b%20c.vcf"},
                      HrefCase{"/a/b%20c.vcf", "/a/b%20c.vcf"}, HrefCase{"/a/b%2fc.vcf", "/a/b%2Fc.vcf"},
                      HrefCase{"/a/%c3%a9.vcf", "/a/%C3%A9.vcf"}, HrefCase{"/a/\xc3\xa9.vcf", "/a/%C3%A9.vcf"},
                      HrefCase{"/a/100%25.vcf", "/a/100%25.vcf"}, HrefCase{"/a/100%.vcf", "/a/100%25.vcf"},
                      HrefCase{"http://host:80/a/b%40c.vcf", "/a/b@c.vcf"}, HrefCase{"a/b.vcf", "/a/b.vcf"},
                      HrefCase{"/a/b\"<>.vcf", "/a/b%22%3C%3E.vcf"}));

TEST(HttpStatusOfTest, ReadsTheStatusOfAFailure) {
  EXPECT_EQ(HttpStatusOf(Result::Fail("HTTP/1.1 412 Precondition Failed for PUT http://h/x")), 412);
  EXPECT_EQ(HttpStatusOf(Result::Fail("HTTP/2 404 Not Found for GET http://h/x")), 404);
  EXPECT_EQ(HttpStatusOf(Result::Fail("No answer from the server for PUT http://h/x: refused")), 0);
  EXPECT_EQ(HttpStatusOf(Result::Ok()), 0);
}

}  // namespace
}  // namespace velmora::sync
