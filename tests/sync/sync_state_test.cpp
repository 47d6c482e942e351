// The sync state file: what is written reads back, a damaged or newer file
// is refused, and the file is written through the output routine.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "sync/SyncState.h"
#include "tests/support/Files.h"
#include "tests/support/Sandbox.h"

namespace velmora::sync {
namespace {

SyncState Sample() {
  SyncState s;
  s.collection = "https://dav.example/user/book/";
  s.syncToken = "http://radicale.org/ns/sync/abc";
  s.records[0x11] = {"/user/book/a.vcf", "\"e1\"", "uid-a", "00ff", "BEGIN:VCARD\r\nFN:\xC3\xA5sa\r\nEND:VCARD\r\n"};
  s.records[0xfedcba9876543210ull] = {"/user/book/velmora-fedcba9876543210.vcf", "", "", "", ""};
  return s;
}

void ExpectSame(const SyncState& a, const SyncState& b) {
  EXPECT_EQ(a.collection, b.collection);
  EXPECT_EQ(a.syncToken, b.syncToken);
  ASSERT_EQ(a.records.size(), b.records.size());
  for (const auto& [id, e] : a.records) {
    ASSERT_TRUE(b.records.count(id)) << id;
    const SyncEntry& f = b.records.at(id);
    EXPECT_EQ(e.href, f.href);
    EXPECT_EQ(e.etag, f.etag);
    EXPECT_EQ(e.uid, f.uid);
    EXPECT_EQ(e.hash, f.hash);
    EXPECT_EQ(e.body, f.body);
  }
}

TEST(SyncState, JsonRoundTrips) {
  SyncState back;
  ASSERT_TRUE(SyncState::FromJson(Sample().ToJson(), back).ok());
  ExpectSame(Sample(), back);
  uint64_t id = 0;
  ASSERT_NE(back.ByHref("/user/book/a.vcf", &id), nullptr);
  EXPECT_EQ(id, 0x11u);
  EXPECT_EQ(back.ByHref("/user/book/none.vcf"), nullptr);
}

TEST(SyncState, DamagedOrNewerTextIsRefused) {
  struct Case {
    const char* what;
    std::string text;
    const char* says;
  };
  const Case cases[] = {
      {"not json", "{\"format\":", "damaged"},
      {"other file", R"({"format":"something","version":1})", "damaged"},
      {"newer", R"({"format":"velmora-sync","version":99})", "newer"},
      {"record id", R"({"format":"velmora-sync","version":1,"records":[{"id":"xyz","href":"/a"}]})", "damaged"},
      {"no href", R"({"format":"velmora-sync","version":1,"records":[{"id":"1"}]})", "damaged"},
      {"twice",
       R"({"format":"velmora-sync","version":1,"records":[{"id":"1","href":"/a"},{"id":"1","href":"/b"}]})",
       "twice"},
      {"etag number", R"({"format":"velmora-sync","version":1,"records":[{"id":"1","href":"/a","etag":5}]})",
       "damaged"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    SyncState out;
    const Result r = SyncState::FromJson(test.text, out);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.what().find(test.says), std::string::npos) << r.what();
  }
}

TEST(SyncState, SavedBesideTheFileNoWiderThanIt) {
  testing::TempDir dir;
  const std::string book = dir.File("book.adr");
  ASSERT_TRUE(testing::WriteWholeFile(book, std::string("x")));
  ASSERT_EQ(chmod(book.c_str(), 0600), 0);
  SyncState missing;
  ASSERT_TRUE(SyncState::Load(book, missing).ok()) << "no state yet is an empty state";
  EXPECT_TRUE(missing.records.empty());
  ASSERT_TRUE(Sample().Save(book).ok());
  EXPECT_EQ(SyncState::PathFor(book), book + ".sync");
  struct stat st {};
  ASSERT_EQ(stat((book + ".sync").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  SyncState back;
  ASSERT_TRUE(SyncState::Load(book, back).ok());
  ExpectSame(Sample(), back);
  // A damaged state is told with its path, not taken as empty.
  ASSERT_TRUE(testing::WriteWholeFile(book + ".sync", std::string("garbage")));
  const Result damaged = SyncState::Load(book, back);
  EXPECT_FALSE(damaged.ok());
  EXPECT_EQ(damaged.path(), book + ".sync");
}

TEST(SyncState, LinkAtTheStateIsReplacedNotFollowed) {
  testing::TempDir dir;
  const std::string book = dir.File("book.adr");
  const std::string victim = dir.File("victim");
  ASSERT_TRUE(testing::WriteWholeFile(book, std::string("x")));
  ASSERT_TRUE(testing::WriteWholeFile(victim, std::string("keep")));
  ASSERT_EQ(symlink(victim.c_str(), (book + ".sync").c_str()), 0);
  ASSERT_TRUE(Sample().Save(book).ok());
  EXPECT_EQ(testing::ReadWholeFile(victim), "keep");
  struct stat st {};
  ASSERT_EQ(lstat((book + ".sync").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

}  // namespace
}  // namespace velmora::sync
