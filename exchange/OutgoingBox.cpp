#include "exchange/OutgoingBox.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "exchange/ExchangeFiles.h"
#include "store/Bytes.h"
#include "store/Format.h"
#include "store/RecordHeader.h"
#include "store/RecordQuery.h"
#include "store/Refresh.h"

namespace velmora {

namespace {

namespace o = format::outbox;
namespace r = format::record;
namespace s = format::stamp;

// How long a change waits for an entry another user holds (the delivery
// side holds one only while it sends it) before it gives up.
constexpr auto kLockPatience = std::chrono::seconds(2);
constexpr auto kLockRetryPause = std::chrono::milliseconds(20);

// Keeps the periodic refresh from running while the box is worked on. Every
// unlock of an entry allows it again (see RecordStore::UnlockRecord), so
// Again() clears it after each; the end restores what the caller had (a
// caller holding the shared record's edit lock keeps the refresh paused).
class RefreshPause {
 public:
  RefreshPause() : was_(RefreshAllowed()) { SetRefreshAllowed(false); }
  ~RefreshPause() { SetRefreshAllowed(was_); }
  RefreshPause(const RefreshPause&) = delete;
  RefreshPause& operator=(const RefreshPause&) = delete;
  void Again() { SetRefreshAllowed(false); }

 private:
  bool was_;
};

// Opens the box beside recordFile. With create, a missing box is made;
// without, a missing box leaves out empty and succeeds.
Result OpenBox(const std::string& recordFile, bool create, std::unique_ptr<RecordStore>& out) {
  out.reset();
  const std::string path = OutboxPathFor(recordFile);
  if (!RecordStore::FileExists(path)) {
    if (!create) return Result::Ok();
    if (Result made = CreateRecordFileOnce(path, format::FileKind::Outbox); !made.ok()) return made;
  }
  // The box is made without passwords: the empty password is its Owner's.
  std::unique_ptr<RecordStore> store;
  if (Result opened = OpenExchangeFile(path, std::string(), store); !opened.ok()) return opened;
  if (store->recordSize() != o::kRecordSize) {
    return Result::Fail("This is not an outgoing box:", 0, path);
  }
  out = std::move(store);
  return Result::Ok();
}

// The box entries of one shared record, sorted by partner name ignoring case.
Result QueryEntries(RecordStore& box, uint64_t recordId, RecordQuery& query) {
  query.Reset();
  query.AddInt64Condition(o::kRecordId, kOpEqual, uint32_t(recordId), uint32_t(recordId >> 32), kConnectorAnd);
  query.SetSortKey(o::kName, o::kNameWidth, CompareText);
  if (Result ran = query.Run(box); !ran.ok()) return ran;
  return query.Sort(box, o::kName, o::kNameWidth, CompareText);
}

// Whether the slot at position still holds an entry of recordId.
bool IsEntryOf(RecordStore& box, RecordPosition position, uint64_t recordId, Bytes& entry) {
  return box.ReadRecordIfLive(entry, position).ok() && GetU64(entry.data() + o::kRecordId) == recordId;
}

ExchangeEntry EntryFrom(const Bytes& slot) {
  ExchangeEntry entry;
  entry.status = slot[o::kStatus];
  entry.recordId = GetU64(slot.data() + o::kRecordId);
  entry.name = GetText(slot.data() + o::kName, o::kNameWidth);
  entry.address = GetText(slot.data() + o::kAddress, o::kAddressWidth);
  entry.inUse = true;
  return entry;
}

// One entry held under its edit lock.
struct HeldEntry {
  RecordPosition position = 0;
  std::unique_ptr<EditLock> lock;
  Bytes slot;
};

// Locks every entry of recordId that the query found, waiting a moment for
// entries another user holds. An entry deleted meanwhile is left out. When
// one stays held by somebody else, every lock taken is given back and
// nothing is changed: a change made to part of a record's entries would
// leave a partner without the news (or, in a save, with two entries).
Result LockAll(RecordStore& box, const std::vector<RecordPosition>& positions, uint64_t recordId,
               RefreshPause& pause, std::vector<HeldEntry>& held) {
  held.clear();
  const auto giveUp = std::chrono::steady_clock::now() + kLockPatience;
  for (RecordPosition position : positions) {
    HeldEntry entry;
    entry.position = position;
    for (;;) {
      entry.lock = std::make_unique<EditLock>(box, position);
      if (entry.lock->held()) break;
      const Result why = entry.lock->result();
      entry.lock.reset();
      if (!IsEntryOf(box, position, recordId, entry.slot)) break;  // gone meanwhile
      if (!rec::Locked(entry.slot.data())) {
        // Not another user's lock: a box this user may only read, a damaged
        // one, a failed read or write. Waiting would not help.
        held.clear();
        pause.Again();
        return why;
      }
      if (std::chrono::steady_clock::now() >= giveUp) {
        held.clear();
        pause.Again();
        return Result::Fail("An entry of the outgoing box is being edited by another user; nothing was changed in",
                            0, box.path());
      }
      std::this_thread::sleep_for(kLockRetryPause);
    }
    if (!entry.lock) continue;
    if (!IsEntryOf(box, position, recordId, entry.slot)) {
      // The slot was freed and reused between the query and the lock.
      entry.lock.reset();
      pause.Again();
      continue;
    }
    held.push_back(std::move(entry));
  }
  return Result::Ok();
}

// Gives back every lock, keeping the refresh paused.
void UnlockAll(std::vector<HeldEntry>& held, RefreshPause& pause) {
  held.clear();
  pause.Again();
}

bool HasAddress(const ExchangeEntry& entry, std::string_view address) {
  return entry.inUse && entry.address == address;
}

}  // namespace

const char* ParticipantStatusLabel(uint8_t status) {
  switch (status) {
    case kStatusWaitForSend: return "wait for send";
    case kStatusNoReplyYet: return "no reply yet";
    case kStatusAccepted: return "accepted";
    case kStatusNewData: return "new data";
    case kStatusRejected: return "rejected";
    case kStatusAcceptedToo: return "accepted";
    case kStatusAcceptMessage: return "accept message";
    case kStatusCancelled: return "canceld";
    default: return "?";
  }
}

std::string OutboxPathFor(const std::string& recordFile) { return recordFile + ".tsi"; }

bool IsShared(const uint8_t* record) { return record[r::kExchangeState] != kExchangeNotShared; }

bool IsRecordOwner(const Bytes& fileHeader, const uint8_t* record) {
  if (fileHeader.size() < format::header::kOwnerStamp + s::kIdentitySize) return false;
  const uint8_t* owner = fileHeader.data() + format::header::kOwnerStamp;
  const uint8_t* creator = record + r::kCreator;
  return RawText(owner + s::kName, s::kNameWidth) == RawText(creator + s::kName, s::kNameWidth) &&
         RawText(owner + s::kAddress, s::kAddressWidth) == RawText(creator + s::kAddress, s::kAddressWidth);
}

std::string ExchangeSubject(const uint8_t* record) {
  return GetText(record + r::kExchangeSubject, r::kExchangeSubjectWidth);
}

void SetExchangeSubject(Bytes& record, std::string_view subject) {
  if (record.size() < r::kHeaderSize) return;
  PutText(record.data() + r::kExchangeSubject, r::kExchangeSubjectWidth, subject);
}

// ---- ParticipantList ---------------------------------------------------------

Result ParticipantList::Load(const std::string& recordFile, uint64_t recordId) {
  entries_.clear();
  notLoaded_.clear();
  recordId_ = recordId;
  RefreshPause pause;
  std::unique_ptr<RecordStore> box;
  if (Result opened = OpenBox(recordFile, false, box); !opened.ok()) return opened;
  if (!box) return Result::Ok();
  RecordQuery query;
  if (Result found = QueryEntries(*box, recordId, query); !found.ok()) return found;
  Bytes slot;
  for (RecordPosition position : query.positions()) {
    if (entries_.size() == kMaxParticipants) {
      if (IsEntryOf(*box, position, recordId, slot)) notLoaded_.push_back(rec::Id(slot.data()));
      continue;
    }
    if (box->IsReadOnly()) {
      // Nobody may lock a box this user may only read; it is shown as it
      // is, and every change to it is refused.
      if (IsEntryOf(*box, position, recordId, slot)) entries_.push_back(EntryFrom(slot));
      continue;
    }
    EditLock lock(*box, position);
    if (!lock.held()) {
      // Held by another user: not shown, and left alone when the list is
      // saved again.
      if (IsEntryOf(*box, position, recordId, slot)) notLoaded_.push_back(rec::Id(slot.data()));
      continue;
    }
    if (IsEntryOf(*box, position, recordId, slot)) entries_.push_back(EntryFrom(slot));
    (void)lock.Release();
    pause.Again();
  }
  return Result::Ok();
}

Result ParticipantList::Save(const std::string& recordFile) {
  RefreshPause pause;
  std::unique_ptr<RecordStore> box;
  // Nothing to write and no box: none is made for it.
  if (Result opened = OpenBox(recordFile, AnyInUse(), box); !opened.ok()) return opened;
  if (!box) {
    entries_.clear();
    return Result::Ok();
  }
  RecordQuery query;
  if (Result found = QueryEntries(*box, recordId_, query); !found.ok()) return found;

  // The entries Load did not take were never in the list, so they are not
  // the list's to replace.
  std::vector<RecordPosition> replaced;
  Bytes slot;
  for (RecordPosition position : query.positions()) {
    const bool unseen = IsEntryOf(*box, position, recordId_, slot) &&
                        std::find(notLoaded_.begin(), notLoaded_.end(), rec::Id(slot.data())) != notLoaded_.end();
    if (!unseen) replaced.push_back(position);
  }
  std::vector<HeldEntry> held;
  if (Result locked = LockAll(*box, replaced, recordId_, pause, held); !locked.ok()) return locked;
  for (HeldEntry& entry : held) {
    if (Result gone = box->DeleteRecord(entry.position); !gone.ok()) return gone;
  }
  UnlockAll(held, pause);

  std::vector<ExchangeEntry> written;
  for (const ExchangeEntry& entry : entries_) {
    if (!entry.inUse) continue;
    box->InitRecord(slot, o::kRecordSize);
    slot[o::kStatus] = entry.status;
    PutU64(slot.data() + o::kRecordId, recordId_);
    PutText(slot.data() + o::kName, o::kNameWidth, entry.name);
    PutText(slot.data() + o::kAddress, o::kAddressWidth, entry.address);
    if (Result added = box->AddRecord(slot); !added.ok()) return added;
    ExchangeEntry stored = EntryFrom(slot);
    written.push_back(std::move(stored));
  }
  entries_ = std::move(written);
  return box->Flush();
}

bool ParticipantList::Add(const ExchangeEntry& entry) {
  if (count() >= kMaxParticipants) return false;
  ExchangeEntry added = entry;
  added.inUse = true;
  added.recordId = recordId_;
  // Stored as the box will hold them, so the list shows what is saved.
  added.name.resize(Utf8CutLength(added.name, format::outbox::kNameWidth - 1));
  added.address.resize(Utf8CutLength(added.address, format::outbox::kAddressWidth - 1));
  for (ExchangeEntry& slot : entries_) {
    if (!slot.inUse) {
      slot = std::move(added);
      return true;
    }
  }
  entries_.push_back(std::move(added));
  return true;
}

bool ParticipantList::Remove(std::string_view address, bool cancel) {
  for (ExchangeEntry& entry : entries_) {
    if (!HasAddress(entry, address)) continue;
    if (cancel) {
      entry.status = kStatusCancelled;
    } else {
      entry.inUse = false;
    }
    return true;
  }
  return false;
}

bool ParticipantList::Withdraw(std::string_view address, uint8_t recordMark) {
  for (ExchangeEntry& entry : entries_) {
    if (!HasAddress(entry, address)) continue;
    const bool neverSent = entry.status == kStatusWaitForSend && recordMark == kMarkNew;
    if (neverSent || entry.status == kStatusRejected) {
      entry.inUse = false;
    } else {
      entry.status = kStatusCancelled;
    }
    return true;
  }
  return false;
}

bool ParticipantList::AnyInUse() const {
  return std::any_of(entries_.begin(), entries_.end(), [](const ExchangeEntry& e) { return e.inUse; });
}

size_t ParticipantList::count() const {
  return size_t(std::count_if(entries_.begin(), entries_.end(), [](const ExchangeEntry& e) { return e.inUse; }));
}

// ---- Box operations ------------------------------------------------------------

Result DeleteAllEntries(const std::string& recordFile, uint64_t recordId) {
  RefreshPause pause;
  std::unique_ptr<RecordStore> box;
  if (Result opened = OpenBox(recordFile, false, box); !opened.ok()) return opened;
  if (!box) return Result::Ok();
  RecordQuery query;
  if (Result found = QueryEntries(*box, recordId, query); !found.ok()) return found;
  std::vector<HeldEntry> held;
  if (Result locked = LockAll(*box, query.positions(), recordId, pause, held); !locked.ok()) return locked;
  for (HeldEntry& entry : held) {
    if (Result gone = box->DeleteRecord(entry.position); !gone.ok()) return gone;
  }
  UnlockAll(held, pause);
  return box->Flush();
}

namespace {

// Commit without the exchange flag.
Result CommitState(const std::string& recordFile, ParticipantList& list, Bytes& record, int* answer) {
  uint8_t& state = record[r::kExchangeState];
  if (state == kExchangeNotShared) {
    if (!list.AnyInUse()) return Result::Ok();
    if (Result saved = list.Save(recordFile); !saved.ok()) return saved;
    state = kExchangeWaiting;
    *answer = kCommitQueued;
    return Result::Ok();
  }
  const bool toSend = std::any_of(list.entries().begin(), list.entries().end(), [](const ExchangeEntry& e) {
    return e.inUse && (e.status == kStatusWaitForSend || e.status == kStatusCancelled);
  });
  if (state != kExchangeWaiting && toSend) {
    if (Result saved = list.Save(recordFile); !saved.ok()) return saved;
    state = kExchangeWaiting;
    *answer = kCommitQueued;
    return Result::Ok();
  }
  if (Result saved = list.Save(recordFile); !saved.ok()) return saved;
  if (!list.AnyInUse()) state = kExchangeNotShared;
  return Result::Ok();
}

}  // namespace

Result Commit(const std::string& recordFile, ParticipantList& list, Bytes& record, int* answer) {
  int result = kCommitDone;
  if (answer) *answer = result;
  if (record.size() < r::kHeaderSize) return Result::Fail("Not a whole record to share");
  Bytes changed = record;
  if (Result committed = CommitState(recordFile, list, changed, &result); !committed.ok()) return committed;
  // This system writes every record with the exchange flag 0.
  changed[r::kExchangeFlag] = 0;
  record = std::move(changed);
  if (answer) *answer = result;
  return Result::Ok();
}

Result Notify(const std::string& recordFile, Bytes& record, int mode) {
  if (mode != kNotifyAfterEdit && mode != kNotifyBeforeDelete) {
    return Result::Fail("Unknown kind of notification for the outgoing box of", 0, recordFile);
  }
  if (record.size() < r::kHeaderSize) return Result::Fail("Not a whole record to notify about");
  const uint64_t recordId = rec::Id(record.data());
  RefreshPause pause;
  std::unique_ptr<RecordStore> box;
  if (Result opened = OpenBox(recordFile, false, box); !opened.ok()) return opened;

  size_t kept = 0;
  if (box) {
    RecordQuery query;
    if (Result found = QueryEntries(*box, recordId, query); !found.ok()) return found;
    std::vector<HeldEntry> held;
    if (Result locked = LockAll(*box, query.positions(), recordId, pause, held); !locked.ok()) return locked;
    const bool neverSent = record[r::kExchangeMark] == kMarkNew;
    for (HeldEntry& entry : held) {
      if (mode == kNotifyBeforeDelete && neverSent && entry.slot[o::kStatus] == kStatusWaitForSend) {
        if (Result gone = box->DeleteRecord(entry.position); !gone.ok()) return gone;
        continue;
      }
      entry.slot[o::kStatus] = mode == kNotifyAfterEdit ? kStatusWaitForSend : kStatusCancelled;
      if (Result changed = box->UpdateRecord(entry.slot, entry.position); !changed.ok()) return changed;
      ++kept;
    }
    UnlockAll(held, pause);
    if (Result flushed = box->Flush(); !flushed.ok()) return flushed;
  }

  record[r::kExchangeFlag] = 0;
  if (mode == kNotifyAfterEdit) {
    record[r::kExchangeMark] = kMarkChanged;
    record[r::kExchangeState] = kExchangeWaiting;
  } else {
    record[r::kExchangeState] = kExchangeCancelled;
    record[r::kExchangeMark] = kMarkCancelled;
    if (kept == 0) record[r::kInUse] = 0;
  }
  return Result::Ok();
}

}  // namespace velmora
