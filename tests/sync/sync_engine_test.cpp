// The two-way sync against real servers on loopback (Radicale and
// Xandikos): both directions, edits, deletes, conflicts, what the record
// does not hold, repeating events with alarms, an interrupted sync, the
// mass-delete guard, locks and the Reader.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "addressbook/model/Contact.h"
#include "calendar/model/EventRecord.h"
#include "store/RecordHeader.h"
#include "sync/CardMapping.h"
#include "sync/DavClient.h"
#include "sync/EventMapping.h"
#include "sync/SyncEngine.h"
#include "sync/SyncState.h"
#include "tests/support/Files.h"
#include "tests/support/Records.h"
#include "tests/support/Sandbox.h"
#include "tests/sync/DavServers.h"

namespace velmora::sync {
namespace {

namespace c = contact;
using testing::DavServer;
using testing::DavServerKind;

std::string Fixture(const std::string& name) {
  return testing::ReadWholeFile(std::string(VELMORA_TEST_DATA) + "/sync/" + name);
}

std::string Card(const std::string& uid, const std::string& first, const std::string& last,
                 const std::string& extra = "") {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nN:" + last + ";" + first + ";;;\r\nFN:" + first + " " +
         last + "\r\n" + extra + "END:VCARD\r\n";
}

class SyncServerTest : public ::testing::TestWithParam<DavServerKind> {
 protected:
  void SetUp() override {
    server_ = std::make_unique<DavServer>(GetParam());
    VELMORA_REQUIRE_DAV_SERVER(*server_);
    collections_ = server_->NewCollections();
    ASSERT_TRUE(collections_.ok()) << collections_.problem;
    book_ = sandbox_.File("book.adr");
    calendar_ = sandbox_.File("events.cld");
    ASSERT_TRUE(CreateRecordFile(book_, format::FileKind::Address).ok());
    ASSERT_TRUE(CreateRecordFile(calendar_, format::FileKind::Calendar).ok());
  }

  DavOptions Dav() const {
    DavOptions dav;
    dav.baseUrl = server_->url();
    dav.user = server_->user();
    dav.password = server_->password();
    return dav;
  }

  SyncOptions Options(bool events = false) const {
    SyncOptions options;
    options.dav = Dav();
    options.collection = events ? collections_.calendar : collections_.book;
    return options;
  }

  // Syncs the file and expects success.
  SyncReport Sync(const std::string& path, SyncOptions options) {
    RecordStore store(path, "");
    EXPECT_TRUE(store.IsOpen());
    SyncReport report;
    const Result r = RunSync(store, options, report);
    EXPECT_TRUE(r.ok()) << r.Message();
    return report;
  }
  SyncReport SyncBook(SyncOptions options) { return Sync(book_, std::move(options)); }
  SyncReport SyncBook() { return SyncBook(Options()); }

  Result TrySync(const std::string& path, const SyncOptions& options, SyncReport& report,
                 const std::string& password = "") {
    RecordStore store(path, password);
    return RunSync(store, options, report);
  }

  uint64_t AddContact(const std::string& first, const std::string& last, const std::string& notes = "") {
    RecordStore store(book_, "");
    Bytes bytes = testing::NewRecord(store);
    Contact contact(bytes);
    contact.SetText(c::kFirstName, first);
    contact.SetText(c::kLastName, last);
    if (!notes.empty()) contact.SetNotes(notes);
    EXPECT_TRUE(store.AddRecord(contact.bytes()).ok());
    return contact.Id();
  }

  // Every live record of a file, by id.
  std::map<uint64_t, Bytes> Records(const std::string& path) {
    RecordStore store(path, "");
    std::map<uint64_t, Bytes> out;
    EXPECT_TRUE(store
                    .ScanSlots([&](RecordPosition, const uint8_t* slots, size_t count) {
                      for (size_t i = 0; i < count; ++i) {
                        const uint8_t* slot = slots + i * store.recordSize();
                        if (rec::InUse(slot)) out[rec::Id(slot)] = Bytes(slot, slot + store.recordSize());
                      }
                    })
                    .ok());
    return out;
  }

  std::vector<Contact> Contacts() {
    std::vector<Contact> out;
    for (auto& [id, bytes] : Records(book_)) out.emplace_back(bytes);
    return out;
  }

  const Contact* Named(const std::vector<Contact>& contacts, const std::string& first) {
    for (const Contact& contact : contacts) {
      if (contact.Text(c::kFirstName) == first) return &contact;
    }
    return nullptr;
  }

  RecordPosition PositionOf(const std::string& path, uint64_t id) {
    RecordStore store(path, "");
    RecordPosition found = 0;
    EXPECT_TRUE(store
                    .ScanSlots([&](RecordPosition first, const uint8_t* slots, size_t count) {
                      for (size_t i = 0; i < count; ++i) {
                        const uint8_t* slot = slots + i * store.recordSize();
                        if (rec::InUse(slot) && rec::Id(slot) == id) found = first + i * store.recordSize();
                      }
                    })
                    .ok());
    return found;
  }

  void ChangeContact(uint64_t id, void (*edit)(Contact&)) {
    RecordStore store(book_, "");
    const RecordPosition position = PositionOf(book_, id);
    Bytes bytes;
    ASSERT_TRUE(store.ReadRecord(bytes, position).ok());
    Contact contact(bytes);
    edit(contact);
    ASSERT_TRUE(store.UpdateRecord(contact.bytes(), position).ok());
  }

  void DeleteLocal(const std::string& path, uint64_t id) {
    RecordStore store(path, "");
    ASSERT_TRUE(store.DeleteRecord(PositionOf(path, id)).ok());
  }

  // The resources of a collection with their bodies.
  std::vector<DavResource> OnServer(const std::string& collection, DavKind kind = DavKind::Contacts) {
    DavClient client(Dav());
    std::vector<DavResource> listed;
    EXPECT_TRUE(client.ListEtags(collection, listed).ok());
    std::vector<std::string> hrefs;
    for (const DavResource& r : listed) {
      if (NormalizeHref(r.href) != NormalizeHref(collection)) hrefs.push_back(r.href);
    }
    std::vector<DavResource> out;
    if (!hrefs.empty()) {
      EXPECT_TRUE(client.Multiget(collection, kind, hrefs, out).ok());
    }
    return out;
  }
  std::vector<DavResource> Cards() { return OnServer(collections_.book); }

  std::string PutCard(const std::string& name, const std::string& body, const std::string& ifMatch = "") {
    DavClient client(Dav());
    std::string etag;
    const Result put = client.Put(collections_.book + name, body, DavKind::Contacts, ifMatch, &etag);
    EXPECT_TRUE(put.ok()) << put.Message();
    return collections_.book + name;
  }

  const DavResource* CardOf(const std::vector<DavResource>& cards, const std::string& first) {
    for (const DavResource& r : cards) {
      Contact contact;
      if (ContactFromServerCard(r.body, contact).ok() && contact.Text(c::kFirstName) == first) return &r;
    }
    return nullptr;
  }

  testing::FolderSandbox sandbox_;
  std::unique_ptr<DavServer> server_;
  DavServer::Collections collections_;
  std::string book_, calendar_;
};

TEST_P(SyncServerTest, FirstSyncGoesBothWaysThenNothingIsLeft) {
  AddContact("Ada", "Byron");
  AddContact("Alan", "Turing");
  AddContact("Grace", "Hopper");
  PutCard("web-1.vcf", Card("web-1", "Maja", "Lindqvist"));
  PutCard("web-2.vcf", Card("web-2", "Chidi", "Okafor"));

  const SyncReport first = SyncBook();
  EXPECT_EQ(first.toServer.added, 3u);
  EXPECT_EQ(first.fromServer.added, 2u);
  EXPECT_EQ(first.conflicts, 0u);
  const std::vector<Contact> local = Contacts();
  EXPECT_EQ(local.size(), 5u);
  for (const char* name : {"Ada", "Alan", "Grace", "Maja", "Chidi"}) EXPECT_NE(Named(local, name), nullptr) << name;
  const std::vector<DavResource> cards = Cards();
  EXPECT_EQ(cards.size(), 5u);
  for (const char* name : {"Ada", "Alan", "Grace", "Maja", "Chidi"}) EXPECT_NE(CardOf(cards, name), nullptr) << name;

  const SyncReport second = SyncBook();
  EXPECT_EQ(second.toServer.added + second.toServer.changed + second.toServer.deleted, 0u);
  EXPECT_EQ(second.fromServer.added + second.fromServer.changed + second.fromServer.deleted, 0u);
  EXPECT_EQ(Contacts().size(), 5u);
  EXPECT_EQ(Cards().size(), 5u);
}

TEST_P(SyncServerTest, DryRunChangesNothing) {
  AddContact("Ada", "Byron");
  PutCard("web-1.vcf", Card("web-1", "Maja", "Lindqvist"));
  SyncOptions options = Options();
  options.dryRun = true;
  const SyncReport report = SyncBook(options);
  EXPECT_EQ(report.toServer.added, 1u);
  EXPECT_EQ(report.fromServer.added, 1u);
  EXPECT_EQ(Contacts().size(), 1u);
  EXPECT_EQ(Cards().size(), 1u);
  EXPECT_NE(access(SyncState::PathFor(book_).c_str(), F_OK), 0) << "no state is written";
}

TEST_P(SyncServerTest, EditOnEachSideGoesToTheOther) {
  const uint64_t ada = AddContact("Ada", "Byron");
  PutCard("web-1.vcf", Card("web-1", "Maja", "Lindqvist"));
  (void)SyncBook();

  ChangeContact(ada, [](Contact& k) { k.SetText(c::kJobTitle, "Countess"); });
  std::vector<DavResource> cards = Cards();
  const DavResource* maja = CardOf(cards, "Maja");
  ASSERT_NE(maja, nullptr);
  PutCard("web-1.vcf", Card("web-1", "Maja", "Lindqvist", "TITLE:Engineer\r\n"), maja->etag);

  const SyncReport report = SyncBook();
  EXPECT_EQ(report.toServer.changed, 1u);
  EXPECT_EQ(report.fromServer.changed, 1u);
  EXPECT_EQ(report.conflicts, 0u);
  const std::vector<Contact> local = Contacts();
  ASSERT_EQ(local.size(), 2u);
  ASSERT_NE(Named(local, "Maja"), nullptr);
  EXPECT_EQ(Named(local, "Maja")->Text(c::kJobTitle), "Engineer");
  cards = Cards();
  ASSERT_EQ(cards.size(), 2u);
  Contact adaThere;
  ASSERT_NE(CardOf(cards, "Ada"), nullptr);
  ASSERT_TRUE(ContactFromServerCard(CardOf(cards, "Ada")->body, adaThere).ok());
  EXPECT_EQ(adaThere.Text(c::kJobTitle), "Countess");
}

// A card moved to another href by a client (the same UID) is the same
// record, changed, not a record deleted and another added.
TEST_P(SyncServerTest, CardUnderANewHrefWithItsUidIsTheSameRecord) {
  const std::string old = PutCard("moving.vcf", Card("moving-uid", "Maja", "Lindqvist"));
  (void)SyncBook();
  std::vector<Contact> before = Contacts();
  ASSERT_EQ(before.size(), 1u);
  DavClient client(Dav());
  ASSERT_TRUE(client.Delete(old, "").ok());
  PutCard("moved.vcf", Card("moving-uid", "Maja", "Lindqvist", "TITLE:Engineer\r\n"));
  const SyncReport report = SyncBook();
  EXPECT_EQ(report.fromServer.deleted, 0u);
  EXPECT_EQ(report.fromServer.added, 0u);
  EXPECT_EQ(report.fromServer.changed, 1u);
  const std::vector<Contact> after = Contacts();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].Id(), before[0].Id());
  EXPECT_EQ(after[0].Text(c::kJobTitle), "Engineer");
  SyncState state;
  ASSERT_TRUE(SyncState::Load(book_, state).ok());
  ASSERT_EQ(state.records.size(), 1u);
  EXPECT_EQ(state.records.begin()->second.href, NormalizeHref(collections_.book + "moved.vcf"));
}

TEST_P(SyncServerTest, DeleteOnEachSideGoesToTheOther) {
  const uint64_t ada = AddContact("Ada", "Byron");
  AddContact("Alan", "Turing");
  AddContact("Grace", "Hopper");
  const std::string maja = PutCard("web-1.vcf", Card("web-1", "Maja", "Lindqvist"));
  (void)SyncBook();
  ASSERT_EQ(Cards().size(), 4u);

  DeleteLocal(book_, ada);
  DavClient client(Dav());
  ASSERT_TRUE(client.Delete(maja, "").ok());

  const SyncReport report = SyncBook();
  EXPECT_EQ(report.toServer.deleted, 1u);
  EXPECT_EQ(report.fromServer.deleted, 1u);
  const std::vector<Contact> local = Contacts();
  EXPECT_EQ(local.size(), 2u);
  EXPECT_EQ(Named(local, "Maja"), nullptr);
  const std::vector<DavResource> cards = Cards();
  EXPECT_EQ(cards.size(), 2u);
  EXPECT_EQ(CardOf(cards, "Ada"), nullptr);
}

TEST_P(SyncServerTest, ConflictKeepsLocalAndAddsTheServersVersion) {
  const uint64_t ada = AddContact("Ada", "Byron");
  (void)SyncBook();
  std::vector<DavResource> cards = Cards();
  ASSERT_EQ(cards.size(), 1u);
  const std::string href = NormalizeHref(cards[0].href);

  ChangeContact(ada, [](Contact& k) { k.SetText(c::kJobTitle, "Countess"); });
  {
    Contact there;
    ASSERT_TRUE(ContactFromServerCard(cards[0].body, there).ok());
    there.SetText(c::kJobTitle, "Mathematician");
    PutCard(href.substr(href.rfind('/') + 1), CardForServer(there, cards[0].body, "ignored"), cards[0].etag);
  }

  const SyncReport report = SyncBook();
  EXPECT_EQ(report.conflicts, 1u);
  const std::vector<Contact> local = Contacts();
  ASSERT_EQ(local.size(), 2u);
  int countess = 0, mathematician = 0;
  for (const Contact& k : local) {
    if (k.Id() == ada) {
      EXPECT_EQ(k.Text(c::kJobTitle), "Countess") << "the local version stays";
      ++countess;
    } else {
      EXPECT_EQ(k.Text(c::kJobTitle), "Mathematician");
      EXPECT_EQ(k.Notes().rfind(ConflictNote(href, ada), 0), 0u) << k.Notes();
      EXPECT_EQ(ConflictNote(href, ada),
                "From server " + href + ", conflicting with local record " + std::to_string(ada));
      ++mathematician;
    }
  }
  EXPECT_EQ(countess, 1);
  EXPECT_EQ(mathematician, 1);

  // The next sync sends both versions up, without a new conflict.
  const SyncReport next = SyncBook();
  EXPECT_EQ(next.conflicts, 0u);
  EXPECT_EQ(next.toServer.changed, 1u);
  EXPECT_EQ(next.toServer.added, 1u);
  cards = Cards();
  ASSERT_EQ(cards.size(), 2u);
  std::vector<std::string> titles;
  for (const DavResource& r : cards) {
    Contact k;
    ASSERT_TRUE(ContactFromServerCard(r.body, k).ok());
    titles.push_back(k.Text(c::kJobTitle));
  }
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<std::string>{"Countess", "Mathematician"}));
}

struct PreferCase {
  Prefer prefer;
  const char* localTitle;
  const char* serverTitle;
};

TEST_P(SyncServerTest, PreferredSideResolvesAConflict) {
  for (const PreferCase& test : {PreferCase{Prefer::Local, "Countess", "Countess"},
                                 PreferCase{Prefer::Server, "Mathematician", "Mathematician"}}) {
    SCOPED_TRACE(test.localTitle);
    collections_ = server_->NewCollections();
    ASSERT_TRUE(collections_.ok());
    std::remove(SyncState::PathFor(book_).c_str());
    std::remove(book_.c_str());
    ASSERT_TRUE(CreateRecordFile(book_, format::FileKind::Address).ok());
    const uint64_t ada = AddContact("Ada", "Byron");
    (void)SyncBook();
    std::vector<DavResource> cards = Cards();
    ASSERT_EQ(cards.size(), 1u);
    const std::string href = NormalizeHref(cards[0].href);
    ChangeContact(ada, [](Contact& k) { k.SetText(c::kJobTitle, "Countess"); });
    Contact there;
    ASSERT_TRUE(ContactFromServerCard(cards[0].body, there).ok());
    there.SetText(c::kJobTitle, "Mathematician");
    PutCard(href.substr(href.rfind('/') + 1), CardForServer(there, cards[0].body, "ignored"), cards[0].etag);

    SyncOptions options = Options();
    options.prefer = test.prefer;
    const SyncReport report = SyncBook(options);
    EXPECT_EQ(report.conflicts, 0u);
    const std::vector<Contact> local = Contacts();
    ASSERT_EQ(local.size(), 1u);
    EXPECT_EQ(local[0].Text(c::kJobTitle), test.localTitle);
    cards = Cards();
    ASSERT_EQ(cards.size(), 1u);
    Contact back;
    ASSERT_TRUE(ContactFromServerCard(cards[0].body, back).ok());
    EXPECT_EQ(back.Text(c::kJobTitle), test.serverTitle);
  }
}

TEST_P(SyncServerTest, PhoneCardKeepsWhatTheRecordDoesNotHoldThroughAnEdit) {
  const std::string original = Fixture("iphone-card.vcf");
  ASSERT_FALSE(original.empty());
  PutCard("8D1F3A2E.vcf", original);
  (void)SyncBook();
  std::vector<Contact> local = Contacts();
  ASSERT_EQ(local.size(), 1u);
  ChangeContact(local[0].Id(), [](Contact& k) { k.SetNotes("Call back in May"); });
  const SyncReport report = SyncBook();
  EXPECT_EQ(report.toServer.changed, 1u);
  const std::vector<DavResource> cards = Cards();
  ASSERT_EQ(cards.size(), 1u);
  // Servers may spell parameters and names in other letter cases.
  std::string body = cards[0].body;
  for (char& ch : body) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  for (const char* kept : {"x-socialprofile", "item1.x-ablabel", "x-desk", "photo;encoding=b",
                           "uid:8d1f3a2e-1c4b-4e7a-9f11-0a1b2c3d4e5f", "note:call back in may"}) {
    EXPECT_NE(body.find(kept), std::string::npos) << kept << "\n" << body;
  }
  EXPECT_EQ(body.find("met at the conference"), std::string::npos);
  // The photo whole.
  const std::string photo = Fixture("iphone-card.vcf");
  const size_t at = photo.find("PHOTO;ENCODING=b;TYPE=JPEG:") + 27;
  std::string base64;
  for (size_t i = at; i < photo.size() && photo.compare(i, 5, "\r\nUID") != 0; ++i) {
    if (photo[i] != '\r' && photo[i] != '\n' && photo[i] != ' ') base64 += photo[i];
  }
  std::string unfolded;
  for (size_t i = 0; i < cards[0].body.size(); ++i) {
    if (cards[0].body.compare(i, 3, "\r\n ") == 0) {
      i += 2;
    } else if (cards[0].body.compare(i, 2, "\n ") == 0) {
      i += 1;
    } else {
      unfolded += cards[0].body[i];
    }
  }
  EXPECT_NE(unfolded.find(base64), std::string::npos);
  Contact back;
  ASSERT_TRUE(ContactFromServerCard(cards[0].body, back).ok());
  EXPECT_EQ(back.Notes(), "Call back in May");
  EXPECT_EQ(back.Text(c::kFirstName), "Maja");
}

TEST_P(SyncServerTest, RepeatingEventWithAlarmsRoundTrips) {
  DavClient client(Dav());
  const std::string web = Fixture("web-event.ics");
  ASSERT_TRUE(client.Put(collections_.calendar + "web-event.ics", web, DavKind::Events, "", nullptr).ok());
  // And one of ours, weekly with an alarm.
  {
    RecordStore store(calendar_, "");
    EventRecord event = NewEventRecord(store);
    ASSERT_TRUE(EventFromServerObject(web, event).ok());
    event.setSubject("Our weekly");
    ASSERT_TRUE(store.AddRecord(event.bytes()).ok());
  }
  const SyncReport first = Sync(calendar_, Options(true));
  EXPECT_EQ(first.toServer.added, 1u);
  EXPECT_EQ(first.fromServer.added, 1u);
  std::map<uint64_t, Bytes> events = Records(calendar_);
  ASSERT_EQ(events.size(), 2u);
  uint64_t pulled = 0;
  for (auto& [id, bytes] : events) {
    EventRecord e(bytes);
    EXPECT_EQ(e.repeat().kind, event::kRepeatWeekly) << e.subject();
    EXPECT_TRUE(e.alarmSet()) << e.subject();
    if (e.subject() == "Team meeting") pulled = id;
  }
  ASSERT_NE(pulled, 0u);
  {
    RecordStore store(calendar_, "");
    const RecordPosition position = PositionOf(calendar_, pulled);
    Bytes bytes;
    ASSERT_TRUE(store.ReadRecord(bytes, position).ok());
    EventRecord e(bytes);
    e.setSubject("Team meeting (room 4)");
    ASSERT_TRUE(store.UpdateRecord(e.bytes(), position).ok());
  }
  const SyncReport second = Sync(calendar_, Options(true));
  EXPECT_EQ(second.toServer.changed, 1u);
  const std::vector<DavResource> objects = OnServer(collections_.calendar, DavKind::Events);
  ASSERT_EQ(objects.size(), 2u);
  bool sawWeb = false, sawOurs = false;
  for (const DavResource& r : objects) {
    EventRecord e;
    ASSERT_TRUE(EventFromServerObject(r.body, e).ok());
    EXPECT_EQ(e.repeat().kind, event::kRepeatWeekly);
    EXPECT_TRUE(e.alarmSet());
    EXPECT_NE(r.body.find("RRULE:"), std::string::npos);
    EXPECT_NE(r.body.find("BEGIN:VALARM"), std::string::npos);
    if (e.subject() == "Team meeting (room 4)") {
      sawWeb = true;
      for (const char* kept : {"ACTION:EMAIL", "X-WEBCAL-COLOR:#3366ff", "ATTENDEE;CN=Chidi",
                               "UID:4f9c2d10-web-client-event@example.com"}) {
        EXPECT_NE(r.body.find(kept), std::string::npos) << kept << "\n" << r.body;
      }
    }
    if (e.subject() == "Our weekly") sawOurs = true;
  }
  EXPECT_TRUE(sawWeb);
  EXPECT_TRUE(sawOurs);
}

// A sync killed at the worst moment (a change made on one side, not yet in
// the state) is finished by the next one without duplicates or losses.
TEST_P(SyncServerTest, KilledSyncResumesWithoutDuplicates) {
  struct Case {
    const char* what;
    int local;
    int remote;
    int killAfter;  // changes
  };
  for (const Case& test : {Case{"first upload", 5, 0, 1}, Case{"third upload", 5, 0, 3},
                           Case{"first download", 0, 5, 1}, Case{"mixed", 3, 3, 4}}) {
    SCOPED_TRACE(test.what);
    collections_ = server_->NewCollections();
    ASSERT_TRUE(collections_.ok());
    std::remove(SyncState::PathFor(book_).c_str());
    std::remove(book_.c_str());
    ASSERT_TRUE(CreateRecordFile(book_, format::FileKind::Address).ok());
    for (int i = 0; i < test.local; ++i) AddContact("Local" + std::to_string(i), "Person");
    for (int i = 0; i < test.remote; ++i) {
      PutCard("web-" + std::to_string(i) + ".vcf", Card("web-" + std::to_string(i), "Remote" + std::to_string(i), "P"));
    }
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      SyncOptions options = Options();
      int changes = 0;
      const int limit = test.killAfter;
      options.afterChange = [&changes, limit] {
        if (++changes == limit) raise(SIGKILL);
      };
      RecordStore store(book_, "");
      SyncReport report;
      (void)RunSync(store, options, report);
      _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the sync was killed mid-way";

    (void)SyncBook();
    const size_t total = size_t(test.local + test.remote);
    const std::vector<Contact> local = Contacts();
    EXPECT_EQ(local.size(), total);
    const std::vector<DavResource> cards = Cards();
    EXPECT_EQ(cards.size(), total);
    for (int i = 0; i < test.local; ++i) {
      EXPECT_NE(Named(local, "Local" + std::to_string(i)), nullptr);
      EXPECT_NE(CardOf(cards, "Local" + std::to_string(i)), nullptr);
    }
    for (int i = 0; i < test.remote; ++i) {
      EXPECT_NE(Named(local, "Remote" + std::to_string(i)), nullptr);
      EXPECT_NE(CardOf(cards, "Remote" + std::to_string(i)), nullptr);
    }
    // And a further sync has nothing to do.
    const SyncReport again = SyncBook();
    EXPECT_EQ(again.toServer.added + again.toServer.changed + again.fromServer.added + again.fromServer.changed, 0u);
  }
}

// The server goes away after the first upload: the sync ends with the
// network's reason (no status), the file keeps every record, and the state
// holds the upload that went through.
TEST_P(SyncServerTest, AServerThatGoesAwayMidSyncEndsItWithTheReason) {
  for (int i = 0; i < 4; ++i) AddContact("Local" + std::to_string(i), "Person");
  SyncOptions options = Options();
  options.dav.timeoutSeconds = 5;
  int changes = 0;
  options.afterChange = [&] {
    if (++changes == 1) server_->Stop();
  };
  SyncReport report;
  const Result failed = TrySync(book_, options, report);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(HttpStatusOf(failed), 0) << failed.Message();
  EXPECT_FALSE(failed.Message().empty());
  EXPECT_EQ(Contacts().size(), 4u);
  SyncState state;
  ASSERT_TRUE(SyncState::Load(book_, state).ok());
  EXPECT_EQ(state.records.size(), 1u) << "the upload before the server went away is kept";
}

TEST_P(SyncServerTest, MassDeleteStopsBeforeAnyChangeUnlessForced) {
  std::vector<uint64_t> ids;
  for (const char* name : {"A", "B", "C", "D"}) ids.push_back(AddContact(name, "Person"));
  (void)SyncBook();
  ASSERT_EQ(Cards().size(), 4u);
  // Three of four deleted here; one changed, which must not go up either.
  for (int i = 0; i < 3; ++i) DeleteLocal(book_, ids[size_t(i)]);
  ChangeContact(ids[3], [](Contact& k) { k.SetNotes("changed"); });
  SyncReport report;
  Result refused = TrySync(book_, Options(), report);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.what().find("--force"), std::string::npos) << refused.what();
  EXPECT_NE(refused.what().find("3 of 4"), std::string::npos) << refused.what();
  std::vector<DavResource> cards = Cards();
  EXPECT_EQ(cards.size(), 4u);
  for (const DavResource& r : cards) EXPECT_EQ(r.body.find("changed"), std::string::npos);

  SyncOptions forced = Options();
  forced.force = true;
  const SyncReport done = SyncBook(forced);
  EXPECT_EQ(done.toServer.deleted, 3u);
  EXPECT_EQ(Cards().size(), 1u);
}

TEST_P(SyncServerTest, EmptiedCollectionStopsBeforeDeletingTheFile) {
  AddContact("A", "Person");
  AddContact("B", "Person");
  (void)SyncBook();
  DavClient client(Dav());
  for (const DavResource& r : Cards()) ASSERT_TRUE(client.Delete(r.href, "").ok());
  SyncReport report;
  Result refused = TrySync(book_, Options(), report);
  ASSERT_FALSE(refused.ok()) << report.fromServer.deleted << " " << report.fromServer.added << " "
                             << report.toServer.added << " " << report.toServer.changed;
  EXPECT_NE(refused.what().find("is empty"), std::string::npos) << refused.what();
  EXPECT_EQ(Contacts().size(), 2u);
}

TEST_P(SyncServerTest, RecordUnderAnotherUsersLockIsSyncedNextTime) {
  AddContact("Ada", "Byron");
  (void)SyncBook();
  std::vector<DavResource> cards = Cards();
  ASSERT_EQ(cards.size(), 1u);
  Contact there;
  ASSERT_TRUE(ContactFromServerCard(cards[0].body, there).ok());
  there.SetText(c::kJobTitle, "Countess");
  const std::string href = NormalizeHref(cards[0].href);
  PutCard(href.substr(href.rfind('/') + 1), CardForServer(there, cards[0].body, "ignored"), cards[0].etag);

  const uint64_t id = Contacts()[0].Id();
  {
    RecordStore other(book_, "");
    EditLock lock(other, PositionOf(book_, id));
    ASSERT_TRUE(lock.held());
    const SyncReport report = SyncBook();
    EXPECT_EQ(report.skippedLocked, 1u);
    EXPECT_EQ(report.fromServer.changed, 0u);
    EXPECT_EQ(Contacts()[0].Text(c::kJobTitle), "");
  }
  const SyncReport later = SyncBook();
  EXPECT_EQ(later.fromServer.changed, 1u);
  EXPECT_EQ(Contacts()[0].Text(c::kJobTitle), "Countess");
}

TEST_P(SyncServerTest, LocalChangeUnderAnotherUsersLockGoesUpNextTime) {
  const uint64_t ada = AddContact("Ada", "Byron");
  (void)SyncBook();
  ChangeContact(ada, [](Contact& k) { k.SetText(c::kJobTitle, "Countess"); });
  {
    RecordStore other(book_, "");
    EditLock lock(other, PositionOf(book_, ada));
    ASSERT_TRUE(lock.held());
    const SyncReport report = SyncBook();
    EXPECT_EQ(report.skippedLocked, 1u);
    EXPECT_EQ(report.toServer.changed, 0u) << "what was not done is not counted";
    ASSERT_EQ(report.notes.size(), 1u);
    EXPECT_NE(report.notes[0].find(std::to_string(ada)), std::string::npos) << report.notes[0];
    const std::vector<DavResource> cards = Cards();
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].body.find("Countess"), std::string::npos);
  }
  const SyncReport later = SyncBook();
  EXPECT_EQ(later.toServer.changed, 1u);
  const std::vector<DavResource> cards = Cards();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_NE(cards[0].body.find("Countess"), std::string::npos);
}

TEST_P(SyncServerTest, ReaderCannotSyncChangesIn) {
  {
    RecordStore store(book_, "");
    testing::SetPasswords(store, {"own", "", "read"});
  }
  PutCard("web-1.vcf", Card("web-1", "Maja", "Lindqvist"));
  SyncReport report;
  const Result refused = TrySync(book_, Options(), report, "read");
  EXPECT_EQ(refused.code(), kReaderRefused);
  EXPECT_EQ(Records(book_).size(), 0u);
  SyncOptions dry = Options();
  dry.dryRun = true;
  EXPECT_TRUE(TrySync(book_, dry, report, "read").ok());
  EXPECT_EQ(report.fromServer.added, 1u);
}

// Without --collection: the one address book of the user, or, when there
// are several (Xandikos makes one of its own), a refusal naming them all.
TEST_P(SyncServerTest, CollectionIsFoundOrTheChoiceIsNamed) {
  AddContact("Ada", "Byron");
  DavClient client(Dav());
  std::vector<DavCollection> books;
  ASSERT_TRUE(client.Discover(DavKind::Contacts, books).ok());
  ASSERT_GE(books.size(), 1u);
  SyncOptions options = Options();
  options.collection.clear();
  SyncReport report;
  const Result r = TrySync(book_, options, report);
  if (books.size() == 1) {
    ASSERT_TRUE(r.ok()) << r.Message();
    EXPECT_EQ(report.toServer.added, 1u);
    EXPECT_NE(report.collection.find(NormalizeHref(collections_.book)), std::string::npos) << report.collection;
    EXPECT_EQ(Cards().size(), 1u);
  } else {
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.what().find("--collection"), std::string::npos) << r.what();
    for (const DavCollection& c : books) EXPECT_NE(r.what().find(c.href), std::string::npos) << r.what();
    EXPECT_TRUE(Cards().empty());
  }
}

TEST_P(SyncServerTest, AnotherCollectionIsRefusedUnlessForced) {
  AddContact("Ada", "Byron");
  (void)SyncBook();
  const DavServer::Collections first = collections_;
  collections_ = server_->NewCollections();
  ASSERT_TRUE(collections_.ok());
  SyncReport report;
  const Result refused = TrySync(book_, Options(), report);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.what().find("--force"), std::string::npos) << refused.what();
  EXPECT_TRUE(Cards().empty());
  SyncOptions forced = Options();
  forced.force = true;
  const SyncReport done = SyncBook(forced);
  EXPECT_EQ(done.toServer.added, 1u);
  EXPECT_EQ(Cards().size(), 1u);
  EXPECT_EQ(Contacts().size(), 1u);
}

TEST_P(SyncServerTest, MissingCollectionIsTold) {
  SyncOptions options = Options();
  options.collection = collections_.book + "missing/";
  AddContact("Ada", "Byron");
  SyncReport report;
  const Result failed = TrySync(book_, options, report);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(HttpStatusOf(failed), 404) << failed.Message();
  EXPECT_NE(access(SyncState::PathFor(book_).c_str(), F_OK), 0) << "no state is written";
}

// A file synced before by token starts with the sync report: the
// collection's description, which a server may pay for with a pass over
// every member, is not asked again; a collection deleted since is still told.
TEST_P(SyncServerTest, ASyncByTokenStartsWithTheReportAndAGoneCollectionIsTold) {
  AddContact("Ada", "Byron");
  EXPECT_EQ(SyncBook().toServer.added, 1u);
  SyncState state;
  ASSERT_TRUE(SyncState::Load(book_, state).ok());
  if (state.syncToken.empty()) GTEST_SKIP() << "this server gives no sync token";

  std::vector<std::string> methods;
  SyncOptions options = Options();
  options.dav.onRequest = [&](const std::string& method, const std::string&) { methods.push_back(method); };
  (void)SyncBook(options);
  ASSERT_FALSE(methods.empty());
  EXPECT_EQ(methods.front(), "REPORT");
  EXPECT_EQ(std::count(methods.begin(), methods.end(), "PROPFIND"), 0);

  DavClient client(Dav());
  ASSERT_TRUE(client.Delete(collections_.book, "").ok());
  SyncReport report;
  const Result failed = TrySync(book_, Options(), report);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(HttpStatusOf(failed), 404) << failed.Message();
}

TEST_P(SyncServerTest, WrongPasswordIsTold) {
  if (!server_->checksPassword()) GTEST_SKIP() << "this server takes any password";
  SyncOptions options = Options();
  options.dav.password = "wrong";
  AddContact("Ada", "Byron");
  SyncReport report;
  const Result failed = TrySync(book_, options, report);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(HttpStatusOf(failed), 401) << failed.Message();
  EXPECT_TRUE(Cards().empty());
}

// What another program's client (vdirsyncer, python3-caldav) reads of what
// the sync put on the server.
std::string ReadWithOtherClient(const std::string& kind, const std::string& url, const DavServer& server,
                                const std::string& work) {
  const std::string script =
      (std::filesystem::path(VELMORA_DAV_SERVERS_SCRIPT).parent_path() / "read_with_other_client.py").string();
  const std::string command = "/usr/bin/python3 '" + script + "' " + kind + " '" + url + "' '" + server.user() +
                              "' '" + server.password() + "' '" + work + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "popen failed";
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out = "FAILED: " + out;
  return out;
}

TEST_P(SyncServerTest, AnotherClientReadsWhatTheSyncPut) {
  const uint64_t ada = AddContact("Ada", "Byron", "Notes, with; punctuation");
  uint64_t weekly = 0;
  {
    RecordStore store(calendar_, "");
    EventRecord event = NewEventRecord(store);
    ASSERT_TRUE(EventFromServerObject(Fixture("web-event.ics"), event).ok());
    event.setSubject("Our weekly");
    weekly = event.id();
    ASSERT_TRUE(store.AddRecord(event.bytes()).ok());
  }
  EXPECT_EQ(SyncBook().toServer.added, 1u);
  EXPECT_EQ(Sync(calendar_, Options(true)).toServer.added, 1u);

  const std::string cards =
      ReadWithOtherClient("cards", server_->url() + collections_.book, *server_, sandbox_.File("vdirsyncer"));
  EXPECT_NE(cards.find("UID:" + RecordUid(ada)), std::string::npos) << cards;
  EXPECT_NE(cards.find("FN:Ada Byron"), std::string::npos) << cards;
  EXPECT_NE(cards.find("NOTE:Notes\\, with\\; punctuation"), std::string::npos) << cards;
  const std::string events =
      ReadWithOtherClient("events", server_->url() + collections_.calendar, *server_, sandbox_.File("caldav"));
  EXPECT_NE(events.find("UID:" + RecordUid(weekly)), std::string::npos) << events;
  EXPECT_NE(events.find("SUMMARY:Our weekly"), std::string::npos) << events;
  EXPECT_NE(events.find("RRULE:FREQ=WEEKLY"), std::string::npos) << events;
  EXPECT_NE(events.find("BEGIN:VALARM"), std::string::npos) << events;
}

// What another program's client writes on the server, the sync reads: a
// card vdirsyncer uploads and an event python3-caldav saves.
std::string WriteWithOtherClient(const std::string& kind, const std::string& url, const DavServer& server,
                                 const std::string& work, const std::string& body) {
  std::filesystem::create_directories(work);
  const std::string file = work + "/object";
  {
    std::ofstream out(file, std::ios::binary);
    out << body;
  }
  const std::string script =
      (std::filesystem::path(VELMORA_DAV_SERVERS_SCRIPT).parent_path() / "write_with_other_client.py").string();
  const std::string command = "/usr/bin/python3 '" + script + "' " + kind + " '" + url + "' '" + server.user() +
                              "' '" + server.password() + "' '" + work + "' '" + file + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "popen failed";
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "FAILED: " + out;
  return "";
}

TEST_P(SyncServerTest, WhatAnotherClientWroteComesIntoTheFile) {
  const std::string card =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:grace-from-vdirsyncer\r\nFN:Grace Hopper\r\nN:Hopper;Grace;;;\r\n"
      "EMAIL;TYPE=INTERNET,HOME:grace@example.org\r\nTEL;TYPE=CELL:+1 555 0199\r\nORG:Navy\r\n"
      "X-PHONETIC-FIRST-NAME:Grace\r\nEND:VCARD\r\n";
  const std::string wroteCard =
      WriteWithOtherClient("cards", server_->url() + collections_.book, *server_, sandbox_.File("vdirsyncer"), card);
  ASSERT_EQ(wroteCard, "");
  const std::string event =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Another client//EN\r\nBEGIN:VEVENT\r\n"
      "UID:standup-from-caldav@example.org\r\nDTSTAMP:20261201T090000Z\r\nDTSTART:20261214T093000\r\n"
      "DTEND:20261214T094500\r\nSUMMARY:Stand-up\r\nRRULE:FREQ=DAILY;COUNT=5\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  const std::string wroteEvent =
      WriteWithOtherClient("events", server_->url() + collections_.calendar, *server_, sandbox_.File("caldav"), event);
  ASSERT_EQ(wroteEvent, "");

  EXPECT_EQ(SyncBook().fromServer.added, 1u);
  const std::vector<Contact> contacts = Contacts();
  ASSERT_EQ(contacts.size(), 1u);
  EXPECT_EQ(contacts[0].Text(c::kFirstName), "Grace");
  EXPECT_EQ(contacts[0].Text(c::kLastName), "Hopper");
  EXPECT_EQ(contacts[0].Text(c::kCompany), "Navy");
  EXPECT_EQ(contacts[0].Text(c::kHomeEmail), "grace@example.org");

  EXPECT_EQ(Sync(calendar_, Options(true)).fromServer.added, 1u);
  const std::map<uint64_t, Bytes> events = Records(calendar_);
  ASSERT_EQ(events.size(), 1u);
  const EventRecord standup(events.begin()->second);
  EXPECT_EQ(standup.subject(), "Stand-up");
  EXPECT_EQ(standup.repeat().kind, event::kRepeatDaily);

  // Nothing changed since: the next sync finds nothing to do either way.
  const SyncReport again = SyncBook();
  EXPECT_EQ(again.fromServer.added + again.fromServer.changed + again.toServer.added + again.toServer.changed, 0u);
}

INSTANTIATE_TEST_SUITE_P(Servers, SyncServerTest, ::testing::ValuesIn(testing::AllDavServerKinds()),
                         [](const ::testing::TestParamInfo<DavServerKind>& info) {
                           return std::string(testing::DavServerName(info.param));
                         });

}  // namespace
}  // namespace velmora::sync
