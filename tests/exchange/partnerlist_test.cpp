// The partner list: its file in the program folder, made on first use; the
// order of names; adding, changing and deleting partners; the rights its
// password gives; and a list file another user has open or changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "exchange/PartnerList.h"
#include "store/Bytes.h"
#include "store/Format.h"
#include "store/RecordStore.h"
#include "tests/support/Files.h"
#include "tests/support/Records.h"
#include "tests/support/Sandbox.h"

namespace velmora {
namespace {

namespace p = format::partner;

std::vector<std::string> Names(PartnerList& list) {
  std::vector<std::string> names;
  for (const Partner& partner : list.All()) names.push_back(partner.name);
  return names;
}

TEST(PartnerList, LivesInTheProgramFolder) {
  testing::TempDir dir;
  EXPECT_EQ(PartnerListPath(), dir.File("Cardora.tb1"));
}

TEST(PartnerList, TheFirstOpeningMakesAnEmptyListFile) {
  testing::TempDir dir;
  const std::string path = PartnerListPath();
  ASSERT_FALSE(std::filesystem::exists(path));
  {
    PartnerList list;
    ASSERT_TRUE(list.openError().ok()) << list.openError().Message();
    EXPECT_EQ(list.size(), 0u);
    ASSERT_NE(list.store(), nullptr);
    EXPECT_EQ(list.store()->recordSize(), p::kRecordSize);
  }
  EXPECT_EQ(std::filesystem::file_size(path), 2625u);
  const Bytes header = testing::HeaderOnDisk(path);
  ASSERT_EQ(header.size(), format::kHeaderSize);
  EXPECT_EQ(RawText(header.data() + format::header::kKindName, 30), "Cardora");
  EXPECT_EQ(RawText(header.data() + format::header::kFamilyName, 30), "Cardora");
  EXPECT_EQ(GetU32(header.data() + format::header::kKindNumber), 1u);
  EXPECT_EQ(GetI32(header.data() + format::header::kOpenCount), 0);  // closed again
}

TEST(PartnerList, NamesDifferingInCaseSortTogether) {
  testing::TempDir dir;
  PartnerList list;
  for (const char* name : {"bob", "Carl", "Alice", "BOB", "alice", "Bea"}) {
    ASSERT_TRUE(list.Add({name, std::string(name) + "@example.org"}).ok());
  }
  EXPECT_EQ(list.size(), 0u);  // the query runs again on Reload
  ASSERT_TRUE(list.Reload().ok());
  // Equal names ignoring case keep the order they were added in.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Alice", "alice", "Bea", "bob", "BOB", "Carl"}));
  const std::optional<Partner> first = list.At(0);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->address, "Alice@example.org");
  EXPECT_FALSE(list.At(6).has_value());
  EXPECT_EQ(list.PositionAt(6), 0u);
}

TEST(PartnerList, UpdateAndDeleteWorkOnAPosition) {
  testing::TempDir dir;
  PartnerList list;
  ASSERT_TRUE(list.Add({"Ann", "ann@x"}).ok());
  ASSERT_TRUE(list.Add({"Ben", "ben@x"}).ok());
  ASSERT_TRUE(list.Reload().ok());
  const RecordPosition ben = list.PositionAt(1);
  {
    EditLock lock(*list.store(), ben);
    ASSERT_TRUE(lock.held());
    ASSERT_TRUE(list.Update(ben, {"Abe", "abe@x"}).ok());
  }
  ASSERT_TRUE(list.Reload().ok());
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Abe", "Ann"}));
  EXPECT_EQ(list.At(0)->address, "abe@x");
  {
    EditLock lock(*list.store(), list.PositionAt(1));
    ASSERT_TRUE(lock.held());
    ASSERT_TRUE(list.Delete(list.PositionAt(1)).ok());
  }
  ASSERT_TRUE(list.Reload().ok());
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Abe"}));
}

TEST(PartnerList, TextsAreCutToTheirFields) {
  testing::TempDir dir;
  PartnerList list;
  ASSERT_TRUE(list.Add({std::string(60, 'n'), std::string(270, 'a')}).ok());
  ASSERT_TRUE(list.Reload().ok());
  const std::optional<Partner> partner = list.At(0);
  ASSERT_TRUE(partner.has_value());
  EXPECT_EQ(partner->name, std::string(49, 'n'));
  EXPECT_EQ(partner->address, std::string(259, 'a'));
}

// ---- Rights -------------------------------------------------------------------------------

TEST(PartnerList, EveryUserMayChangeAListWithoutPasswords) {
  testing::TempDir dir;
  PartnerList list;
  ASSERT_NE(list.store(), nullptr);
  EXPECT_EQ(list.store()->GetAccessLevel(), kAccessOwner);
  EXPECT_TRUE(list.Add({"Ann", "ann@x"}).ok());
}

TEST(PartnerList, TheListsPasswordGivesTheRightsItHasInTheFile) {
  struct Case {
    testing::Passwords passwords;
    int level;
  };
  const Case cases[] = {
      {{"o", "a", "zilt"}, kAccessReader},
      {{"o", "zilt", "r"}, kAccessAssistant},
      {{"zilt", "a", "r"}, kAccessOwner},
      {{"o", "a", "r"}, kAccessNone},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    testing::MakeRecordFile(PartnerListPath(), format::FileKind::Partners, c.passwords);
    PartnerList list;
    ASSERT_TRUE(list.openError().ok()) << list.openError().Message();
    EXPECT_EQ(list.store()->GetAccessLevel(), c.level) << c.passwords.reader;
    Result added = list.Add({"Ann", "ann@x"});
    if (c.level == kAccessReader || c.level == kAccessNone) {
      EXPECT_EQ(added.code(), kReaderRefused) << c.passwords.reader;
      ASSERT_TRUE(list.Reload().ok());
      EXPECT_EQ(list.size(), 0u);
    } else {
      EXPECT_TRUE(added.ok()) << added.Message();
    }
  }
}

// ---- Other users ----------------------------------------------------------------------------

TEST(PartnerList, SeesWhatAnotherUserChangedOnReload) {
  testing::TempDir dir;
  PartnerList mine;
  PartnerList theirs;
  ASSERT_TRUE(mine.openError().ok()) << mine.openError().Message();
  ASSERT_TRUE(theirs.openError().ok()) << theirs.openError().Message();
  ASSERT_TRUE(theirs.Add({"Zoe", "zoe@x"}).ok());
  ASSERT_TRUE(mine.Reload().ok());
  EXPECT_EQ(Names(mine), (std::vector<std::string>{"Zoe"}));
  // Deleted by the other user since the last reload: no partner at the row.
  ASSERT_TRUE(theirs.Reload().ok());
  ASSERT_TRUE(theirs.Delete(theirs.PositionAt(0)).ok());
  EXPECT_EQ(mine.size(), 1u);
  EXPECT_FALSE(mine.At(0).has_value());
  EXPECT_TRUE(mine.All().empty());
}

TEST(PartnerList, AListLeftOpenIsCompactedOnOpening) {
  testing::TempDir dir;
  const std::string path = PartnerListPath();
  testing::MakeRecordFile(path, format::FileKind::Partners, {}, 2);
  // A program that died left the open count up and a lock on a slot.
  Bytes count(4);
  PutI32(count.data(), 1);
  ASSERT_TRUE(testing::PatchFile(path, format::kHeaderOffset + format::header::kOpenCount, count));
  ASSERT_TRUE(testing::PatchFile(path, format::kFirstSlotOffset + format::record::kEditLock, Bytes{1}));
  PartnerList list;
  ASSERT_TRUE(list.openError().ok()) << list.openError().Message();
  ASSERT_EQ(list.size(), 2u);
  EditLock lock(*list.store(), list.PositionAt(0));
  EXPECT_TRUE(lock.held());  // the stale lock was cleared
}

// ---- Failures ------------------------------------------------------------------------------

TEST(PartnerList, AFileThatCannotBeOpenedGivesAnEmptyListAndTheReason) {
  testing::TempDir dir;
  {
    PartnerList list(dir.File("missing-folder/Cardora.tb1"));
    EXPECT_FALSE(list.openError().ok());
    EXPECT_EQ(list.size(), 0u);
    EXPECT_TRUE(list.All().empty());
    EXPECT_FALSE(list.Add({"Ann", "ann@x"}).ok());
    EXPECT_FALSE(list.Reload().ok());
  }
  {
    // A record file of another kind under the list's name.
    testing::MakeRecordFile(dir.File("other.tb1"), format::FileKind::Address);
    PartnerList list(dir.File("other.tb1"));
    EXPECT_FALSE(list.openError().ok());
    EXPECT_NE(list.openError().Message().find("not a partner list"), std::string::npos);
    EXPECT_EQ(list.size(), 0u);
  }
}

TEST(PartnerList, RecordFields) {
  Bytes record(p::kRecordSize, 0);
  WritePartner(record, {"Ann", "ann@example.org"});
  EXPECT_EQ(RawText(record.data() + p::kName, p::kNameWidth), "Ann");
  EXPECT_EQ(RawText(record.data() + p::kAddress, p::kAddressWidth), "ann@example.org");
  const Partner read = ReadPartner(record.data());
  EXPECT_EQ(read.name, "Ann");
  EXPECT_EQ(read.address, "ann@example.org");
  // Bytes that are not UTF-8 come back as Windows-1252.
  record[p::kName] = 0xE9;
  EXPECT_EQ(ReadPartner(record.data()).name, "\xC3\xA9nn");
}

}  // namespace
}  // namespace velmora
