// The outgoing box beside a record file: the participant list in memory
// (add, remove, withdraw), saving and loading it, commit and notify with
// the record's exchange bytes, deleting a record's entries, entries another
// connection holds, and the owner rule.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "exchange/OutgoingBox.h"
#include "store/Bytes.h"
#include "store/Format.h"
#include "store/RecordHeader.h"
#include "store/RecordQuery.h"
#include "store/RecordStore.h"
#include "store/Refresh.h"
#include "tests/support/Files.h"
#include "tests/support/OtherUser.h"
#include "tests/support/Sandbox.h"

namespace velmora {
namespace {

namespace o = format::outbox;
namespace r = format::record;

// A calendar file with one event record (in memory) to share.
class OutgoingBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calendar_ = dir_.File("work.cld");
    ASSERT_TRUE(CreateRecordFile(calendar_, format::FileKind::Calendar).ok());
    RecordStore store(calendar_, "");
    ASSERT_FALSE(store.OpenFailed());
    store.InitRecord(record_, format::InfoOf(format::FileKind::Calendar).recordSize);
    store.InitRecord(other_, format::InfoOf(format::FileKind::Calendar).recordSize);
    ASSERT_TRUE(store.ReadHeader(header_).ok());
  }

  uint64_t id() const { return rec::Id(record_.data()); }
  std::string box() const { return OutboxPathFor(calendar_); }

  static ExchangeEntry Entry(const std::string& name, const std::string& address, uint8_t status = 1) {
    ExchangeEntry entry;
    entry.name = name;
    entry.address = address;
    entry.status = status;
    return entry;
  }

  // Saves entries (name, address, status) as the record's box entries.
  void SaveEntries(uint64_t recordId, const std::vector<ExchangeEntry>& entries) {
    ParticipantList list;
    list.setRecordId(recordId);
    for (const ExchangeEntry& entry : entries) ASSERT_TRUE(list.Add(entry));
    ASSERT_TRUE(list.Save(calendar_).ok());
  }

  // The record's entries as Load gives them.
  std::vector<ExchangeEntry> Loaded(uint64_t recordId) {
    ParticipantList list;
    Result loaded = list.Load(calendar_, recordId);
    EXPECT_TRUE(loaded.ok()) << loaded.Message();
    return list.entries();
  }

  static std::vector<std::string> Names(const std::vector<ExchangeEntry>& entries) {
    std::vector<std::string> names;
    for (const ExchangeEntry& entry : entries) names.push_back(entry.name);
    return names;
  }

  // Every live slot of the box, whatever record it belongs to.
  size_t LiveSlots() {
    RecordStore store(box(), "");
    if (store.OpenFailed()) return 0;
    RecordQuery query;
    query.AddMatchAll();
    EXPECT_TRUE(query.Run(store).ok());
    return query.count();
  }

  testing::TempDir dir_;
  std::string calendar_;
  Bytes record_, other_, header_;
};

// ---- The list in memory -----------------------------------------------------------

TEST_F(OutgoingBoxTest, HoldsThirtyParticipantsAtMost) {
  ParticipantList list;
  list.setRecordId(id());
  for (int i = 0; i < 30; ++i) {
    EXPECT_TRUE(list.Add(Entry("p" + std::to_string(i), "p" + std::to_string(i) + "@x"))) << i;
  }
  EXPECT_FALSE(list.Add(Entry("late", "late@x")));
  EXPECT_EQ(list.count(), 30u);
  // A freed entry makes room again, and the newcomer takes its place.
  ASSERT_TRUE(list.Remove("p3@x", false));
  EXPECT_TRUE(list.Add(Entry("late", "late@x")));
  EXPECT_EQ(list.count(), 30u);
  EXPECT_EQ(list.entries().size(), 30u);
  EXPECT_EQ(list.entries()[3].name, "late");
  EXPECT_EQ(list.entries()[3].recordId, id());
  EXPECT_FALSE(list.Add(Entry("later", "later@x")));

  ASSERT_TRUE(list.Save(calendar_).ok());
  EXPECT_EQ(Loaded(id()).size(), 30u);
}

TEST_F(OutgoingBoxTest, WithdrawFreesWhatWasNeverSentOrRejectedAndCancelsTheRest) {
  struct Case {
    uint8_t status;
    uint8_t mark;
    bool freed;
  };
  const Case cases[] = {
      {kStatusWaitForSend, kMarkNew, true},      {kStatusWaitForSend, kMarkChanged, false},
      {kStatusAccepted, kMarkNew, false},        {kStatusRejected, kMarkNew, true},
      {kStatusRejected, kMarkChanged, true},     {kStatusNoReplyYet, kMarkNew, false},
      {kStatusCancelled, kMarkCancelled, false},
  };
  for (const Case& c : cases) {
    ParticipantList list;
    list.setRecordId(id());
    ASSERT_TRUE(list.Add(Entry("Ann", "ann@x", c.status)));
    ASSERT_TRUE(list.Add(Entry("Ben", "ben@x", c.status)));
    EXPECT_TRUE(list.Withdraw("ann@x", c.mark));
    EXPECT_EQ(list.entries()[0].inUse, !c.freed) << int(c.status) << "/" << int(c.mark);
    if (!c.freed) {
      EXPECT_EQ(list.entries()[0].status, kStatusCancelled);
    }
    EXPECT_TRUE(list.entries()[1].inUse);
    EXPECT_EQ(list.entries()[1].status, c.status);
    EXPECT_FALSE(list.Withdraw("nobody@x", c.mark));
  }
}

TEST_F(OutgoingBoxTest, RemoveFreesOrCancelsTheFirstEntryOfTheAddress) {
  ParticipantList list;
  list.setRecordId(id());
  ASSERT_TRUE(list.Add(Entry("Ann", "ann@x", kStatusAccepted)));
  ASSERT_TRUE(list.Add(Entry("Ben", "ben@x", kStatusAccepted)));
  EXPECT_TRUE(list.Remove("ben@x", true));
  EXPECT_EQ(list.entries()[1].status, kStatusCancelled);
  EXPECT_TRUE(list.entries()[1].inUse);
  EXPECT_TRUE(list.Remove("ann@x", false));
  EXPECT_FALSE(list.entries()[0].inUse);
  // A freed entry is no longer found.
  EXPECT_FALSE(list.Remove("ann@x", false));
  EXPECT_FALSE(list.Remove("ANN@x", false));
  EXPECT_EQ(list.count(), 1u);
  EXPECT_TRUE(list.AnyInUse());
}

TEST_F(OutgoingBoxTest, NamesAndAddressesAreCutToTheirFieldsAtACharacterBoundary) {
  ParticipantList list;
  list.setRecordId(id());
  const std::string name = std::string(48, 'n') + "\xC3\xA9";  // 50 bytes
  ASSERT_TRUE(list.Add(Entry(name, std::string(320, 'a'))));
  EXPECT_EQ(list.entries()[0].name, std::string(48, 'n'));
  EXPECT_EQ(list.entries()[0].address.size(), 299u);
  ASSERT_TRUE(list.Save(calendar_).ok());
  const auto loaded = Loaded(id());
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].name, std::string(48, 'n'));
  EXPECT_EQ(loaded[0].address, std::string(299, 'a'));
}

// ---- Saving and loading ----------------------------------------------------------------

TEST_F(OutgoingBoxTest, ALoadedListIsSortedByNameIgnoringCase) {
  SaveEntries(id(), {Entry("bob", "bob@x", 2), Entry("Alice", "alice@x", 3), Entry("carol", "carol@x"),
                     Entry("ALAN", "alan@x", 8), Entry("Dave", "dave@x", 5)});
  const auto loaded = Loaded(id());
  EXPECT_EQ(Names(loaded), (std::vector<std::string>{"ALAN", "Alice", "bob", "carol", "Dave"}));
  ASSERT_EQ(loaded.size(), 5u);
  EXPECT_EQ(loaded[0].address, "alan@x");
  EXPECT_EQ(loaded[0].status, kStatusCancelled);
  EXPECT_EQ(loaded[1].status, kStatusAccepted);
  EXPECT_EQ(loaded[2].status, kStatusNoReplyYet);
  for (const ExchangeEntry& entry : loaded) {
    EXPECT_TRUE(entry.inUse);
    EXPECT_EQ(entry.recordId, id());
  }
}

TEST_F(OutgoingBoxTest, SaveReplacesTheRecordsEntriesAndLeavesOtherRecordsAlone) {
  const uint64_t otherId = rec::Id(other_.data());
  SaveEntries(otherId, {Entry("Zed", "zed@x", 3), Entry("Yan", "yan@x", 2)});
  SaveEntries(id(), {Entry("Ann", "ann@x"), Entry("Ben", "ben@x"), Entry("Cid", "cid@x")});
  EXPECT_EQ(LiveSlots(), 5u);

  ParticipantList list;
  ASSERT_TRUE(list.Load(calendar_, id()).ok());
  ASSERT_TRUE(list.Remove("ben@x", false));
  ASSERT_TRUE(list.Add(Entry("Abe", "abe@x")));
  ASSERT_TRUE(list.Save(calendar_).ok());
  EXPECT_EQ(list.count(), 3u);
  EXPECT_EQ(list.entries().size(), 3u);  // the freed entry left the list

  EXPECT_EQ(Names(Loaded(id())), (std::vector<std::string>{"Abe", "Ann", "Cid"}));
  const auto others = Loaded(otherId);
  EXPECT_EQ(Names(others), (std::vector<std::string>{"Yan", "Zed"}));
  EXPECT_EQ(others[1].status, kStatusAccepted);
  EXPECT_EQ(LiveSlots(), 5u);
}

TEST_F(OutgoingBoxTest, TheBoxIsARecordFileBesideTheRecordFile) {
  EXPECT_EQ(box(), calendar_ + ".tsi");
  EXPECT_FALSE(RecordStore::FileExists(box()));
  EXPECT_TRUE(Loaded(id()).empty());  // loading makes no box
  EXPECT_FALSE(RecordStore::FileExists(box()));
  SaveEntries(id(), {Entry("Ann", "ann@x")});
  RecordStore store(box(), "");
  ASSERT_FALSE(store.OpenFailed());
  EXPECT_EQ(store.recordSize(), o::kRecordSize);
  Bytes header;
  ASSERT_TRUE(store.ReadHeader(header).ok());
  EXPECT_EQ(RawText(header.data() + format::header::kKindName, 30), "SendRecord");
  EXPECT_EQ(RawText(header.data() + format::header::kFamilyName, 30), "SendRecord");
  EXPECT_EQ(GetU32(header.data() + format::header::kKindNumber), 1u);
  // The slot as the box's readers expect it.
  RecordQuery query;
  query.AddMatchAll();
  ASSERT_TRUE(query.Run(store).ok());
  ASSERT_EQ(query.count(), 1u);
  Bytes slot;
  ASSERT_TRUE(store.ReadRecord(slot, query.positions()[0]).ok());
  EXPECT_EQ(slot[o::kStatus], kStatusWaitForSend);
  EXPECT_EQ(GetU64(slot.data() + o::kRecordId), id());
  EXPECT_EQ(RawText(slot.data() + o::kName, o::kNameWidth), "Ann");
  EXPECT_EQ(RawText(slot.data() + o::kAddress, o::kAddressWidth), "ann@x");
  EXPECT_EQ(slot[r::kEditLock], 0);
}

TEST_F(OutgoingBoxTest, LoadTakesThirtyEntriesAtMost) {
  ParticipantList first, second;
  first.setRecordId(id());
  second.setRecordId(id());
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(first.Add(Entry("a" + std::to_string(10 + i), "a@x")));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(second.Add(Entry("b" + std::to_string(10 + i), "b@x")));
  ASSERT_TRUE(first.Save(calendar_).ok());
  // Another list saved for the same record replaces the first one's.
  ASSERT_TRUE(second.Save(calendar_).ok());
  EXPECT_EQ(Loaded(id()).size(), 5u);
  // Thirty-five entries of one record, as another program could leave them:
  // the first thirty by name are loaded.
  ParticipantList third;
  third.setRecordId(id());
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(third.Add(Entry("c" + std::to_string(10 + i), "c@x")));
  {
    RecordStore store(box(), "");
    Bytes slot;
    for (int i = 0; i < 30; ++i) {
      store.InitRecord(slot, o::kRecordSize);
      slot[o::kStatus] = 1;
      PutU64(slot.data() + o::kRecordId, id());
      PutText(slot.data() + o::kName, o::kNameWidth, "c" + std::to_string(10 + i));
      ASSERT_TRUE(store.AddRecord(slot).ok());
    }
  }
  const auto loaded = Loaded(id());
  ASSERT_EQ(loaded.size(), 30u);
  EXPECT_EQ(loaded.front().name, "b10");
  EXPECT_EQ(loaded.back().name, "c34");
  // Saving that list again rewrites the thirty and keeps the five it never
  // held.
  ParticipantList list;
  ASSERT_TRUE(list.Load(calendar_, id()).ok());
  ASSERT_TRUE(list.Remove("b@x", false));
  ASSERT_TRUE(list.Save(calendar_).ok());
  EXPECT_EQ(list.count(), 29u);
  EXPECT_EQ(LiveSlots(), 34u);
}

// ---- Commit ----------------------------------------------------------------------------

struct CommitCase {
  const char* name;
  uint8_t stateBefore;
  std::vector<uint8_t> statuses;  // the box entries before
  bool withdrawAll;               // the dialog removed every participant
  uint8_t stateAfter;
  int answer;
  size_t entriesAfter;
};

class CommitTest : public OutgoingBoxTest, public ::testing::WithParamInterface<CommitCase> {};

TEST_P(CommitTest, MovesTheExchangeState) {
  const CommitCase& c = GetParam();
  ParticipantList list;
  list.setRecordId(id());
  for (size_t i = 0; i < c.statuses.size(); ++i) {
    ASSERT_TRUE(list.Add(Entry("p" + std::to_string(i), "p" + std::to_string(i) + "@x", c.statuses[i])));
  }
  if (c.stateBefore != kExchangeNotShared) {
    ASSERT_TRUE(list.Save(calendar_).ok());
    ASSERT_TRUE(list.Load(calendar_, id()).ok());
  }
  if (c.withdrawAll) {
    for (size_t i = 0; i < c.statuses.size(); ++i) ASSERT_TRUE(list.Withdraw("p" + std::to_string(i) + "@x", kMarkNew));
  }
  record_[r::kExchangeState] = c.stateBefore;
  record_[r::kExchangeFlag] = 3;  // as another program may have left it
  SetExchangeSubject(record_, "Lunch");
  int answer = 0;
  Result committed = Commit(calendar_, list, record_, &answer);
  ASSERT_TRUE(committed.ok()) << committed.Message();
  EXPECT_EQ(answer, c.answer);
  EXPECT_EQ(record_[r::kExchangeState], c.stateAfter);
  EXPECT_EQ(record_[r::kExchangeMark], kMarkNew);
  EXPECT_EQ(record_[r::kExchangeFlag], 0);
  EXPECT_EQ(ExchangeSubject(record_.data()), "Lunch");
  EXPECT_EQ(Loaded(id()).size(), c.entriesAfter);
}

INSTANTIATE_TEST_SUITE_P(
    States, CommitTest,
    ::testing::Values(CommitCase{"NewWithEntries", 0, {1, 1}, false, kExchangeWaiting, kCommitQueued, 2},
                      CommitCase{"NewWithoutEntries", 0, {}, false, kExchangeNotShared, kCommitDone, 0},
                      CommitCase{"NewAllWithdrawn", 0, {1}, true, kExchangeNotShared, kCommitDone, 0},
                      CommitCase{"WaitingNoneLeft", 1, {1, 1}, true, kExchangeNotShared, kCommitDone, 0},
                      CommitCase{"WaitingWithEntries", 1, {1, 3}, false, kExchangeWaiting, kCommitDone, 2},
                      CommitCase{"CancelledWithACancelledEntry", 9, {3, 8}, false, kExchangeWaiting, kCommitQueued, 2},
                      CommitCase{"CancelledWithAWaitingEntry", 9, {1}, false, kExchangeWaiting, kCommitQueued, 1},
                      CommitCase{"CancelledAllAnswered", 9, {3, 5}, false, 9, kCommitDone, 2},
                      CommitCase{"OddStateNoneLeft", 9, {1}, true, kExchangeNotShared, kCommitDone, 0}),
    [](const ::testing::TestParamInfo<CommitCase>& info) { return std::string(info.param.name); });

TEST_F(OutgoingBoxTest, AnUnsharedRecordWithoutParticipantsMakesNoBox) {
  ParticipantList list;
  list.setRecordId(id());
  int answer = 0;
  ASSERT_TRUE(Commit(calendar_, list, record_, &answer).ok());
  EXPECT_EQ(answer, kCommitDone);
  EXPECT_FALSE(RecordStore::FileExists(box()));
  // Nor does saving a list with nobody in it.
  ASSERT_TRUE(list.Add(Entry("Ann", "ann@x")));
  ASSERT_TRUE(list.Remove("ann@x", false));
  ASSERT_TRUE(list.Save(calendar_).ok());
  EXPECT_FALSE(RecordStore::FileExists(box()));
  EXPECT_TRUE(list.entries().empty());
}

TEST_F(OutgoingBoxTest, ACommitWhoseSaveFailsLeavesTheRecordAsItWas) {
  ASSERT_TRUE(std::filesystem::create_directory(box()));  // no box can be made there
  ParticipantList list;
  list.setRecordId(id());
  ASSERT_TRUE(list.Add(Entry("Ann", "ann@x")));
  for (uint8_t state : {kExchangeNotShared, kExchangeWaiting, kExchangeCancelled}) {
    record_[r::kExchangeState] = state;
    record_[r::kExchangeFlag] = 3;
    const Bytes before = record_;
    int answer = 0;
    EXPECT_FALSE(Commit(calendar_, list, record_, &answer).ok()) << int(state);
    EXPECT_EQ(answer, kCommitDone);
    EXPECT_EQ(record_, before) << int(state);
  }
}

// ---- Notify --------------------------------------------------------------------------------

TEST_F(OutgoingBoxTest, NotifyAfterAnEditSendsEveryEntryAgain) {
  SaveEntries(id(), {Entry("Ann", "ann@x", 2), Entry("Ben", "ben@x", 3), Entry("Cid", "cid@x", 8)});
  SaveEntries(rec::Id(other_.data()), {Entry("Zed", "zed@x", 3)});
  record_[r::kExchangeState] = kExchangeCancelled;
  record_[r::kExchangeFlag] = 3;
  ASSERT_TRUE(Notify(calendar_, record_, kNotifyAfterEdit).ok());
  EXPECT_EQ(record_[r::kExchangeFlag], 0);
  EXPECT_EQ(record_[r::kExchangeMark], kMarkChanged);
  EXPECT_EQ(record_[r::kExchangeState], kExchangeWaiting);
  EXPECT_EQ(record_[r::kInUse], 1);
  const auto loaded = Loaded(id());
  ASSERT_EQ(loaded.size(), 3u);
  for (const ExchangeEntry& entry : loaded) EXPECT_EQ(entry.status, kStatusWaitForSend) << entry.name;
  EXPECT_EQ(Loaded(rec::Id(other_.data()))[0].status, kStatusAccepted);
}

TEST_F(OutgoingBoxTest, NotifyBeforeADeleteDropsTheUnsentAndCancelsTheRest) {
  SaveEntries(id(), {Entry("Ann", "ann@x", 1), Entry("Ben", "ben@x", 3), Entry("Cid", "cid@x", 5)});
  record_[r::kExchangeState] = kExchangeWaiting;
  record_[r::kExchangeMark] = kMarkNew;
  ASSERT_TRUE(Notify(calendar_, record_, kNotifyBeforeDelete).ok());
  EXPECT_EQ(record_[r::kExchangeState], kExchangeCancelled);
  EXPECT_EQ(record_[r::kExchangeMark], kMarkCancelled);
  EXPECT_EQ(record_[r::kInUse], 1);
  const auto loaded = Loaded(id());
  EXPECT_EQ(Names(loaded), (std::vector<std::string>{"Ben", "Cid"}));
  for (const ExchangeEntry& entry : loaded) EXPECT_EQ(entry.status, kStatusCancelled) << entry.name;
}

TEST_F(OutgoingBoxTest, NotifyBeforeADeleteCancelsWaitingEntriesOfAChangedRecord) {
  // Mark 5: the invitations went out before; the waiting ones carry news.
  SaveEntries(id(), {Entry("Ann", "ann@x", 1)});
  record_[r::kExchangeState] = kExchangeWaiting;
  record_[r::kExchangeMark] = kMarkChanged;
  ASSERT_TRUE(Notify(calendar_, record_, kNotifyBeforeDelete).ok());
  const auto loaded = Loaded(id());
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].status, kStatusCancelled);
  EXPECT_EQ(record_[r::kInUse], 1);
}

TEST_F(OutgoingBoxTest, ARecordWhoseInvitationsNeverWentOutIsDroppedWhole) {
  SaveEntries(id(), {Entry("Ann", "ann@x", 1), Entry("Ben", "ben@x", 1)});
  SaveEntries(rec::Id(other_.data()), {Entry("Zed", "zed@x", 1)});
  record_[r::kExchangeState] = kExchangeWaiting;
  ASSERT_TRUE(Notify(calendar_, record_, kNotifyBeforeDelete).ok());
  EXPECT_EQ(record_[r::kInUse], 0);
  EXPECT_EQ(record_[r::kExchangeState], kExchangeCancelled);
  EXPECT_EQ(record_[r::kExchangeMark], kMarkCancelled);
  EXPECT_TRUE(Loaded(id()).empty());
  EXPECT_EQ(Loaded(rec::Id(other_.data())).size(), 1u);
}

TEST_F(OutgoingBoxTest, NotifyRefusesAnUnknownMode) {
  const Bytes before = record_;
  EXPECT_FALSE(Notify(calendar_, record_, 2).ok());
  EXPECT_EQ(record_, before);
}

// ---- Deleting all -------------------------------------------------------------------------

TEST_F(OutgoingBoxTest, DeleteAllEntriesTakesOnlyTheRecordsEntries) {
  EXPECT_TRUE(DeleteAllEntries(calendar_, id()).ok());  // no box yet
  EXPECT_FALSE(RecordStore::FileExists(box()));
  SaveEntries(id(), {Entry("Ann", "ann@x", 1), Entry("Ben", "ben@x", 3)});
  SaveEntries(rec::Id(other_.data()), {Entry("Zed", "zed@x", 3)});
  ASSERT_TRUE(DeleteAllEntries(calendar_, id()).ok());
  EXPECT_TRUE(Loaded(id()).empty());
  EXPECT_EQ(Names(Loaded(rec::Id(other_.data()))), (std::vector<std::string>{"Zed"}));
  EXPECT_EQ(LiveSlots(), 1u);
}

// ---- Entries another connection holds --------------------------------------------------

class HeldEntryTest : public OutgoingBoxTest {
 protected:
  void SetUp() override {
    OutgoingBoxTest::SetUp();
    SaveEntries(id(), {Entry("Ann", "ann@x", 2), Entry("Ben", "ben@x", 1)});
    holder_ = std::make_unique<RecordStore>(box(), "");
    ASSERT_FALSE(holder_->OpenFailed());
    RecordQuery query;
    query.AddTextCondition(o::kName, o::kNameWidth, kOpEqual, "Ann", kConnectorAnd);
    ASSERT_TRUE(query.Run(*holder_).ok());
    ASSERT_EQ(query.count(), 1u);
    annPosition_ = query.positions()[0];
    lock_ = std::make_unique<EditLock>(*holder_, annPosition_);
    ASSERT_TRUE(lock_->held());
  }
  void TearDown() override {
    lock_.reset();
    holder_.reset();
    SetRefreshAllowed(true);
  }
  void Unlock() {
    lock_.reset();
    SetRefreshAllowed(true);
  }

  std::unique_ptr<RecordStore> holder_;
  std::unique_ptr<EditLock> lock_;
  RecordPosition annPosition_ = 0;
};

TEST_F(HeldEntryTest, LoadSkipsIt) { EXPECT_EQ(Names(Loaded(id())), (std::vector<std::string>{"Ben"})); }

TEST_F(HeldEntryTest, SaveAfterALoadLeavesTheSkippedEntryInTheBox) {
  ParticipantList list;
  ASSERT_TRUE(list.Load(calendar_, id()).ok());
  ASSERT_TRUE(list.Add(Entry("Cid", "cid@x")));
  ASSERT_TRUE(list.Save(calendar_).ok());
  Unlock();
  const auto loaded = Loaded(id());
  EXPECT_EQ(Names(loaded), (std::vector<std::string>{"Ann", "Ben", "Cid"}));
  EXPECT_EQ(loaded[0].status, kStatusNoReplyYet);
}

TEST_F(HeldEntryTest, ChangesWaitForItAMoment) {
  std::thread releaser([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    lock_.reset();
  });
  record_[r::kExchangeState] = kExchangeWaiting;
  Result notified = Notify(calendar_, record_, kNotifyAfterEdit);
  releaser.join();
  ASSERT_TRUE(notified.ok()) << notified.Message();
  Unlock();
  for (const ExchangeEntry& entry : Loaded(id())) EXPECT_EQ(entry.status, kStatusWaitForSend) << entry.name;
}

TEST_F(HeldEntryTest, ChangesThatCannotTakeEveryEntryChangeNothing) {
  record_[r::kExchangeState] = kExchangeWaiting;
  const Bytes before = record_;
  struct Step {
    const char* name;
    std::function<Result()> run;
  };
  ParticipantList fresh;
  fresh.setRecordId(id());
  ASSERT_TRUE(fresh.Add(Entry("Cid", "cid@x")));
  const Step steps[] = {
      {"notify after edit", [&] { return Notify(calendar_, record_, kNotifyAfterEdit); }},
      {"notify before delete", [&] { return Notify(calendar_, record_, kNotifyBeforeDelete); }},
      {"delete all", [&] { return DeleteAllEntries(calendar_, id()); }},
      {"save", [&] { return fresh.Save(calendar_); }},
  };
  for (const Step& step : steps) {
    Result outcome = step.run();
    EXPECT_FALSE(outcome.ok()) << step.name;
    EXPECT_NE(outcome.Message().find("being edited by another user"), std::string::npos) << outcome.Message();
    EXPECT_EQ(record_, before) << step.name;
  }
  Unlock();
  const auto loaded = Loaded(id());
  EXPECT_EQ(Names(loaded), (std::vector<std::string>{"Ann", "Ben"}));
  EXPECT_EQ(loaded[0].status, kStatusNoReplyYet);
  EXPECT_EQ(loaded[1].status, kStatusWaitForSend);
}

// ---- A box this user may only read -----------------------------------------------------

TEST_F(OutgoingBoxTest, ABoxThisUserMayOnlyReadIsShownAndRefusesChanges) {
  if (!testing::CanActAsOtherUser()) GTEST_SKIP() << "needs a second user (runs as root)";
  // The record file and its box lie in a folder every user may enter; the
  // box is this user's, and readable by others only.
  const std::string folder = testing::MakeSharedFolder(dir_.path());
  const std::string calendar = folder + "/shared.cld";
  ParticipantList mine;
  mine.setRecordId(id());
  ASSERT_TRUE(mine.Add(Entry("Ann", "ann@x", kStatusAccepted)));
  ASSERT_TRUE(mine.Save(calendar).ok());
  ASSERT_EQ(::chmod(OutboxPathFor(calendar).c_str(), 0644), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  const uint64_t recordId = id();
  Bytes record = record_;
  EXPECT_TRUE(testing::AsOtherUser([&] {
    ParticipantList list;
    if (!list.Load(calendar, recordId).ok() || list.count() != 1) return false;
    if (!list.Add(Entry("Ben", "ben@x"))) return false;
    const auto start = std::chrono::steady_clock::now();
    Result saved = list.Save(calendar);
    Result notified = Notify(calendar, record, kNotifyAfterEdit);
    Result deleted = DeleteAllEntries(calendar, recordId);
    const bool quick = std::chrono::steady_clock::now() - start < std::chrono::seconds(1);
    return saved.code() == kReaderRefused && notified.code() == kReaderRefused &&
           deleted.code() == kReaderRefused && quick;
  }));
  const auto loaded = Loaded(id());
  ASSERT_EQ(loaded.size(), 0u);  // the test's own calendar has no box
  ParticipantList after;
  ASSERT_TRUE(after.Load(calendar, id()).ok());
  ASSERT_EQ(after.count(), 1u);
  EXPECT_EQ(after.entries()[0].status, kStatusAccepted);
}

// ---- The refresh flag -----------------------------------------------------------------------

TEST_F(OutgoingBoxTest, BoxWorkLeavesTheRefreshFlagAsTheCallerHadIt) {
  SaveEntries(id(), {Entry("Ann", "ann@x", 3)});
  for (bool allowed : {true, false}) {
    SetRefreshAllowed(allowed);
    ParticipantList list;
    ASSERT_TRUE(list.Load(calendar_, id()).ok());
    EXPECT_EQ(RefreshAllowed(), allowed);
    ASSERT_TRUE(list.Save(calendar_).ok());
    EXPECT_EQ(RefreshAllowed(), allowed);
    ASSERT_TRUE(Notify(calendar_, record_, kNotifyAfterEdit).ok());
    EXPECT_EQ(RefreshAllowed(), allowed);
    int answer = 0;
    ASSERT_TRUE(Commit(calendar_, list, record_, &answer).ok());
    EXPECT_EQ(RefreshAllowed(), allowed);
  }
  ASSERT_TRUE(DeleteAllEntries(calendar_, id()).ok());
  EXPECT_FALSE(RefreshAllowed());
  SetRefreshAllowed(true);
}

// ---- The record's exchange bytes and its owner -----------------------------------------

TEST_F(OutgoingBoxTest, TheFileOwnerOwnsTheRecordsItsIdentityCreated) {
  EXPECT_TRUE(IsRecordOwner(header_, record_.data()));
  struct Case {
    const char* name;
    uint32_t offset;
    uint8_t value;
    bool owner;
  };
  namespace s = format::stamp;
  const Case cases[] = {
      {"flag", r::kCreator + s::kFlag, 7, true},
      {"bytes after the name's end", r::kCreator + s::kName + 29, 'x', true},
      {"third text", r::kCreator + s::kThird, 'x', true},
      {"second stamp", r::kSecondStamp + s::kName, 'x', true},
      {"name", r::kCreator + s::kName, 'v', false},
      {"address", r::kCreator + s::kAddress + 3, 'X', false},
  };
  for (const Case& c : cases) {
    Bytes changed = record_;
    changed[c.offset] = c.value;
    EXPECT_EQ(IsRecordOwner(header_, changed.data()), c.owner) << c.name;
  }
  Bytes otherHeader = header_;
  PutText(otherHeader.data() + format::header::kOwnerStamp + s::kName, s::kNameWidth, "velmora");
  EXPECT_FALSE(IsRecordOwner(otherHeader, record_.data()));  // byte for byte, case counts
  EXPECT_FALSE(IsRecordOwner(Bytes(10), record_.data()));
}

TEST_F(OutgoingBoxTest, ExchangeBytes) {
  EXPECT_FALSE(IsShared(record_.data()));
  for (uint8_t state : {uint8_t(1), uint8_t(9), uint8_t(2)}) {
    record_[r::kExchangeState] = state;
    EXPECT_TRUE(IsShared(record_.data())) << int(state);
  }
  SetExchangeSubject(record_, std::string(28, 's') + "\xC3\xA9" + "tail");
  EXPECT_EQ(ExchangeSubject(record_.data()), std::string(28, 's'));
  EXPECT_EQ(record_[r::kExchangeSubject + 29], 0);
  SetExchangeSubject(record_, "Team lunch");
  EXPECT_EQ(ExchangeSubject(record_.data()), "Team lunch");
  EXPECT_EQ(record_[r::kExchangeState], 2);  // the subject stays in its field
}

TEST(ParticipantStatusLabel, NamesEveryStatus) {
  const char* labels[] = {"?",        "wait for send", "no reply yet",   "accepted", "new data",
                          "rejected", "accepted",      "accept message", "canceld",  "?"};
  for (int status = 0; status < 10; ++status) EXPECT_STREQ(ParticipantStatusLabel(uint8_t(status)), labels[status]);
  EXPECT_STREQ(ParticipantStatusLabel(255), "?");
}

}  // namespace
}  // namespace velmora
