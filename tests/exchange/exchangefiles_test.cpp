// The outgoing box and the partner list made on first use while other users
// may make them too: nobody's file replaces another's, and a link planted
// where the file belongs is never written through.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "exchange/ExchangeFiles.h"
#include "exchange/OutgoingBox.h"
#include "exchange/PartnerList.h"
#include "store/RecordHeader.h"
#include "store/RecordStore.h"
#include "tests/support/Files.h"
#include "tests/support/ForwardingFiles.h"
#include "tests/support/OtherUser.h"
#include "tests/support/Sandbox.h"

namespace velmora {
namespace {

// Says a file is missing once although it is there: the moment between a
// user's look and the file another user made just then.
class LateLookFileSystem : public testing::ForwardingFileSystem {
 public:
  explicit LateLookFileSystem(std::string path) : path_(std::move(path)) {}
  bool Exists(const std::string& path) override {
    if (path == path_ && !lied_.exchange(true)) return false;
    return ForwardingFileSystem::Exists(path);
  }
  bool lied() const { return lied_.load(); }

 private:
  std::string path_;
  std::atomic<bool> lied_{false};
};

ExchangeEntry Entry(const std::string& name) {
  ExchangeEntry entry;
  entry.name = name;
  entry.address = name + "@x";
  return entry;
}

size_t EntriesOf(const std::string& recordFile, uint64_t recordId) {
  ParticipantList list;
  EXPECT_TRUE(list.Load(recordFile, recordId).ok());
  return list.count();
}

TEST(ExchangeFiles, ABoxAnotherUserMadeMeanwhileIsKept) {
  testing::TempDir dir;
  const std::string calendar = dir.File("work.cld");
  ParticipantList theirs;
  theirs.setRecordId(11);
  ASSERT_TRUE(theirs.Add(Entry("Ann")));
  ASSERT_TRUE(theirs.Save(calendar).ok());

  LateLookFileSystem late(OutboxPathFor(calendar));
  ParticipantList mine;
  mine.setRecordId(22);
  ASSERT_TRUE(mine.Add(Entry("Ben")));
  {
    testing::ScopedFileSystem scoped(&late);
    Result saved = mine.Save(calendar);
    ASSERT_TRUE(saved.ok()) << saved.Message();
  }
  ASSERT_TRUE(late.lied());
  EXPECT_EQ(EntriesOf(calendar, 11), 1u);
  EXPECT_EQ(EntriesOf(calendar, 22), 1u);
}

TEST(ExchangeFiles, APartnerListAnotherUserMadeMeanwhileIsKept) {
  testing::TempDir dir;
  {
    PartnerList theirs;
    ASSERT_TRUE(theirs.Add({"Ann", "ann@x"}).ok());
  }
  LateLookFileSystem late(PartnerListPath());
  {
    testing::ScopedFileSystem scoped(&late);
    PartnerList mine;
    ASSERT_TRUE(mine.openError().ok()) << mine.openError().Message();
    EXPECT_EQ(mine.size(), 1u);
  }
  ASSERT_TRUE(late.lied());
}

TEST(ExchangeFiles, LeavesNothingBesideTheFile) {
  testing::TempDir dir;
  ASSERT_TRUE(CreateRecordFileOnce(dir.File("a.tsi"), format::FileKind::Outbox).ok());
  ASSERT_TRUE(CreateRecordFileOnce(dir.File("a.tsi"), format::FileKind::Outbox).ok());  // there already
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a.tsi"}));
  RecordStore store(dir.File("a.tsi"), "");
  ASSERT_FALSE(store.OpenFailed());
  EXPECT_EQ(store.recordSize(), format::outbox::kRecordSize);
}

TEST(ExchangeFiles, TheNewFileIsAsWideAsTheUsersMaskAllows) {
  testing::TempDir dir;
  testing::ScopedUmask mask(002);
  ASSERT_TRUE(CreateRecordFileOnce(dir.File("a.tsi"), format::FileKind::Outbox).ok());
  // Shared with the group as the record file beside it would be.
  EXPECT_EQ(testing::ModeOf(dir.File("a.tsi")), mode_t(0664));
}

TEST(ExchangeFiles, ALinkPlantedWhereTheBoxBelongsIsNeverWrittenThrough) {
  testing::TempDir dir;
  std::string folder = dir.path();
  const std::string victim = dir.File("victim-file");
  std::string calendar = folder + "/work.cld";
  bool planted = false;
  if (testing::CanActAsOtherUser()) {
    folder = testing::MakeSharedFolder(dir.path());
    calendar = folder + "/work.cld";
    planted = testing::PlantLinkAsOtherUser(victim, OutboxPathFor(calendar));
  } else {
    planted = ::symlink(victim.c_str(), OutboxPathFor(calendar).c_str()) == 0;
  }
  ASSERT_TRUE(planted);
  ParticipantList list;
  list.setRecordId(7);
  ASSERT_TRUE(list.Add(Entry("Ann")));
  EXPECT_FALSE(list.Save(calendar).ok());
  EXPECT_FALSE(std::filesystem::exists(victim));
  EXPECT_TRUE(std::filesystem::is_symlink(OutboxPathFor(calendar)));
}

// Several processes share a record at once, each for a record of its own,
// into a box none of them finds: every entry is in the box afterwards.
TEST(ExchangeFiles, ProcessesMakingTheBoxAtOnceKeepEveryEntry) {
  testing::TempDir dir;
  const std::string calendar = dir.File("work.cld");
  constexpr int kProcesses = 6;
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    std::filesystem::remove(OutboxPathFor(calendar));
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (int child = 0; child < kProcesses; ++child) {
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        ::close(go[1]);
        char byte;
        (void)!::read(go[0], &byte, 1);  // all start together when the pipe closes
        ParticipantList list;
        list.setRecordId(uint64_t(100 + child));
        bool ok = list.Add(Entry("p" + std::to_string(child))) && list.Add(Entry("q" + std::to_string(child)));
        ok = ok && list.Save(calendar).ok();
        ::_exit(ok ? 0 : 1);
      }
      children.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]);
    for (pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
    for (int child = 0; child < kProcesses; ++child) {
      EXPECT_EQ(EntriesOf(calendar, uint64_t(100 + child)), 2u) << "round " << round << " process " << child;
    }
  }
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// Runs body in processes forked at once; true when every one returned
// true.
bool InProcesses(int count, const std::function<bool(int)>& body) {
  int go[2];
  if (::pipe(go) != 0) return false;
  std::vector<pid_t> children;
  for (int child = 0; child < count; ++child) {
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
      ::close(go[1]);
      char byte;
      (void)!::read(go[0], &byte, 1);  // all start together when the pipe closes
      ::_exit(body(child) ? 0 : 1);
    }
    children.push_back(pid);
  }
  ::close(go[0]);
  ::close(go[1]);
  bool all = true;
  for (pid_t pid : children) {
    int status = 0;
    all = ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && all;
  }
  return all;
}

// Users working on their own shared records at once open, check and close
// the one box over and over; none of them is turned away.
TEST(ExchangeFiles, UsersWorkingOnTheBoxAtOnceAreNotTurnedAway) {
  testing::TempDir dir;
  const std::string calendar = dir.File("work.cld");
  ParticipantList first;
  first.setRecordId(1);
  ASSERT_TRUE(first.Add(Entry("Zed")));
  ASSERT_TRUE(first.Save(calendar).ok());
  constexpr int kRounds = 12;
  EXPECT_TRUE(InProcesses(4, [&](int child) {
    const uint64_t recordId = uint64_t(200 + child);
    Bytes record(format::InfoOf(format::FileKind::Calendar).recordSize, 0);
    rec::SetId(record.data(), recordId);
    for (int round = 0; round < kRounds; ++round) {
      ParticipantList list;
      if (Result loaded = list.Load(calendar, recordId); !loaded.ok()) {
        std::fprintf(stderr, "load: %s\n", loaded.Message().c_str());
        return false;
      }
      if (round % 3 == 2) {
        if (Result notified = Notify(calendar, record, kNotifyAfterEdit); !notified.ok()) {
          std::fprintf(stderr, "notify: %s\n", notified.Message().c_str());
          return false;
        }
        continue;
      }
      if (!list.Add(Entry("p" + std::to_string(round)))) return false;
      if (Result saved = list.Save(calendar); !saved.ok()) {
        std::fprintf(stderr, "save: %s\n", saved.Message().c_str());
        return false;
      }
    }
    return true;
  }));
  for (int child = 0; child < 4; ++child) EXPECT_EQ(EntriesOf(calendar, uint64_t(200 + child)), 8u) << child;
  EXPECT_EQ(EntriesOf(calendar, 1), 1u);
}

TEST(ExchangeFiles, UsersOpeningThePartnerListAtOnceAreNotTurnedAway) {
  testing::TempDir dir;
  constexpr int kRounds = 10;
  EXPECT_TRUE(InProcesses(4, [&](int child) {
    for (int round = 0; round < kRounds; ++round) {
      PartnerList list;
      const std::string name = "p" + std::to_string(child) + "-" + std::to_string(round);
      if (Result added = list.Add({name, name + "@x"}); !added.ok()) {
        std::fprintf(stderr, "add: %s\n", added.Message().c_str());
        return false;
      }
    }
    return true;
  }));
  PartnerList list;
  EXPECT_EQ(list.size(), 40u);
}

}  // namespace
}  // namespace velmora
