// The outgoing box of a record file: the invitations of shared records,
// one 908-byte entry per partner, in the record file "<file>.tsi" beside
// the file (created on first use). Every entry is locked before it is read
// or changed; entries another user holds are skipped.
//
// Also the exchange bytes of the common record header (subject, state,
// flag, mark) and the rules that move them: commit after the Internet
// Events dialog, notify after an edit or before a delete.
//
// Standard library and the record store only: the windows of both programs
// and the command-line tool use it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/RecordStore.h"
#include "store/Result.h"

namespace velmora {

namespace format::outbox {
inline constexpr uint32_t kStatus = 549;     // u8
inline constexpr uint32_t kRecordId = 550;   // u64, the shared record's id
inline constexpr uint32_t kName = 558;       // char[50]
inline constexpr uint32_t kNameWidth = 50;
inline constexpr uint32_t kAddress = 608;    // char[300]
inline constexpr uint32_t kAddressWidth = 300;
inline constexpr uint32_t kRecordSize = 908;
}  // namespace format::outbox

// Participant statuses. 2 to 7 are set by delivery only.
inline constexpr uint8_t kStatusWaitForSend = 1;
inline constexpr uint8_t kStatusNoReplyYet = 2;
inline constexpr uint8_t kStatusAccepted = 3;
inline constexpr uint8_t kStatusNewData = 4;
inline constexpr uint8_t kStatusRejected = 5;
inline constexpr uint8_t kStatusAcceptedToo = 6;
inline constexpr uint8_t kStatusAcceptMessage = 7;
inline constexpr uint8_t kStatusCancelled = 8;

// "wait for send", "no reply yet", "accepted", "new data", "rejected",
// "accepted", "accept message", "canceld"; "?" for any other value.
const char* ParticipantStatusLabel(uint8_t status);

// Exchange state of a record: 0 not shared, 1 shared with entries waiting,
// 9 cancelled by the owner (no more edits, cuts or sharing).
inline constexpr uint8_t kExchangeNotShared = 0;
inline constexpr uint8_t kExchangeWaiting = 1;
inline constexpr uint8_t kExchangeCancelled = 9;
// Exchange mark: 1 a new record, 5 changed after the invitations went out,
// 4 cancelled.
inline constexpr uint8_t kMarkNew = 1;
inline constexpr uint8_t kMarkCancelled = 4;
inline constexpr uint8_t kMarkChanged = 5;

inline constexpr size_t kMaxParticipants = 30;

// Commit's answers: 100 when the record now has invitations waiting (the
// dialog then says "Item put on Events panel."), 1 otherwise.
inline constexpr int kCommitQueued = 100;
inline constexpr int kCommitDone = 1;

// Notify's modes.
inline constexpr int kNotifyBeforeDelete = 1;
inline constexpr int kNotifyAfterEdit = 3;

// "<recordFile>.tsi".
std::string OutboxPathFor(const std::string& recordFile);

// Whether the record (a whole slot) takes part in an exchange: its exchange
// state is not 0.
bool IsShared(const uint8_t* record);
// Whether the current user owns the record: the name and address of the
// record's creator stamp equal, byte for byte, those of the file's owner
// identity (the first stamp of the file header, as ReadHeader gives it).
bool IsRecordOwner(const Bytes& fileHeader, const uint8_t* record);

struct ExchangeEntry {
  uint8_t status = kStatusWaitForSend;
  uint64_t recordId = 0;
  std::string name;     // at most 49 bytes
  std::string address;  // at most 299 bytes
  bool inUse = false;
};

// The entries of one record, at most 30, sorted by partner name ignoring
// case.
class ParticipantList {
 public:
  // Reads the entries of recordId from the box beside recordFile (a box
  // that does not exist yet is an empty list). An entry another user holds
  // locked is skipped, and so is every entry after the first thirty.
  Result Load(const std::string& recordFile, uint64_t recordId);
  // Replaces the record's entries in the box by the in-use entries of the
  // list (creating the box when needed); count() becomes the number
  // written, and the entries no longer in use leave the list. Entries that
  // Load skipped stay in the box, as the list never held them. When an entry to replace stays locked by
  // another user for a moment, nothing is changed and the failure says so.
  Result Save(const std::string& recordFile);
  // Fills the first free entry, or appends; false when 30 entries are
  // already held.
  bool Add(const ExchangeEntry& entry);
  // The first in-use entry with that address: freed (cancel false) or given
  // status 8 (cancel true). False when there is none.
  bool Remove(std::string_view address, bool cancel);
  // The Internet Events dialog's Remove: an entry never sent (status 1
  // while the record's mark is 1) or one that was rejected (5) is freed,
  // any other is cancelled (8).
  bool Withdraw(std::string_view address, uint8_t recordMark);

  bool AnyInUse() const;
  size_t count() const;  // entries in use
  uint64_t recordId() const { return recordId_; }
  void setRecordId(uint64_t id) { recordId_ = id; }
  const std::vector<ExchangeEntry>& entries() const { return entries_; }

 private:
  uint64_t recordId_ = 0;
  std::vector<ExchangeEntry> entries_;
  // Box ids of the record's entries that Load did not take (another user
  // held them, or thirty came before them): left in the box by Save.
  std::vector<uint64_t> notLoaded_;
};

// Deletes every entry of recordId from the box beside recordFile (no box:
// nothing to do). All or nothing, as Save.
Result DeleteAllEntries(const std::string& recordFile, uint64_t recordId);

// After the Internet Events dialog's OK, with the subject already stored in
// the record: saves the list and moves the record's exchange state (record
// is the whole slot, changed in place; the caller writes it back).
// *answer is kCommitQueued or kCommitDone. A failed save leaves record as
// it was.
Result Commit(const std::string& recordFile, ParticipantList& list, Bytes& record, int* answer);

// Tells the box that a shared record changed (kNotifyAfterEdit: mark 5,
// state 1, every entry back to status 1) or is about to be deleted
// (kNotifyBeforeDelete: unsent entries dropped, the others cancelled, state
// 9 and mark 4; when every entry was dropped the record's in-use byte
// becomes 0). record is changed in place; the caller writes it back, or,
// when its in-use byte became 0, deletes it (DeleteRecord frees the slot
// for reuse; a written slot with in-use 0 would stay unused until the next
// compaction). Every entry is changed or none: when one stays locked by
// another user for a moment, the failure says so and neither the box nor
// record changed.
Result Notify(const std::string& recordFile, Bytes& record, int mode);

// The exchange subject of a record (at most 29 characters) and a setter
// that cuts at a character boundary.
std::string ExchangeSubject(const uint8_t* record);
void SetExchangeSubject(Bytes& record, std::string_view subject);

}  // namespace velmora
