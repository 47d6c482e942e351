#include "exchange/delivery/InvitationDelivery.h"

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "keyring/LibsecretStore.h"
#include "exchange/OutgoingBox.h"
#include "store/Bytes.h"
#include "store/Format.h"
#include "store/RecordHeader.h"
#include "store/RecordStore.h"

namespace velmora {
namespace {

namespace r = format::record;
namespace box = format::outbox;

struct Waiting {
  RecordPosition position = 0;
  uint64_t entryId = 0;
};

// The live entries of the box with status 1 or 8, in file order.
Result WaitingEntries(RecordStore& store, std::vector<Waiting>& out) {
  const uint32_t size = store.recordSize();
  return store.ScanSlots([&](RecordPosition first, const uint8_t* slots, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* slot = slots + i * size;
      if (!rec::InUse(slot) || size < box::kRecordSize) continue;
      const uint8_t status = slot[box::kStatus];
      if (status == kStatusWaitForSend || status == kStatusCancelled) {
        out.push_back({first + i * size, rec::Id(slot)});
      }
    }
  });
}

// The ids of the shared records that still have entries in the box.
Result RecordIdsWithEntries(RecordStore& store, std::set<uint64_t>& ids) {
  const uint32_t size = store.recordSize();
  return store.ScanSlots([&](RecordPosition, const uint8_t* slots, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* slot = slots + i * size;
      if (rec::InUse(slot) && size >= box::kRecordSize) ids.insert(GetU64(slot + box::kRecordId));
    }
  });
}

// Where each live record of the calendar lies, by id.
Result RecordPositions(RecordStore& store, std::map<uint64_t, RecordPosition>& where) {
  const uint32_t size = store.recordSize();
  return store.ScanSlots([&](RecordPosition first, const uint8_t* slots, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* slot = slots + i * size;
      if (rec::InUse(slot)) where.emplace(rec::Id(slot), first + i * size);
    }
  });
}

std::string Trimmed(std::string text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

}  // namespace

SmtpInvitationSender::SmtpInvitationSender(MailMergeSettings settings) : settings_(std::move(settings)) {}

std::string SmtpInvitationSender::Problem() const {
  if (settings_.smtpServer.empty()) {
    return "No SMTP server is set: choose one in Cardora's mail merge (Internet mail).";
  }
  if (std::optional<std::string> problem = MailboxProblem(settings_.myEmail)) {
    return "The sender's e-mail address of the mail merge settings is not usable (" + *problem + ").";
  }
  return {};
}

bool SmtpInvitationSender::Send(const std::string& address, const InvitationMessage& message, std::string& reason) {
  if (std::string problem = Problem(); !problem.empty()) {
    reason = problem;
    return false;
  }
  const bool authenticate = settings_.smtpAuth == SmtpAuthentication::On;
  if (authenticate) {
    mail_.AllowPasswordInClear(settings_.sendPasswordInClear);
    mail_.SecuredSMTP(settings_.pop3Host, settings_.userName, settings_.password);
  }
  mail_.SetAlternativePart(message.calendarContentType, message.calendar);
  std::string last;
  const int sent = mail_.RESendMailPlus(settings_.smtpServer, settings_.myEmail, address, "", message.subject,
                                        message.text, "", [&last](const std::string& line) { last = line; }, 0, 0);
  mail_.SetAlternativePart("", "");
  if (authenticate) mail_.SecuredSMTP("", "", "");
  if (sent == kMailSent) return true;
  reason = last.empty() ? "Not sent (mail error " + std::to_string(sent) + ")" : last;
  return false;
}

MailMergeSettings ReadDeliverySettings(const std::string& path) {
  LibsecretStore secrets;
  return ReadMailMergeSettings(path, &secrets);
}

Result DeliverInvitations(const std::string& calendarPath, const std::string& password, InvitationSender& sender,
                          const DeliveryOptions& options, DeliveryCounts& counts) {
  const std::string boxPath = OutboxPathFor(calendarPath);
  if (!RecordStore::FileExists(boxPath)) return Result::Ok();  // nothing was ever shared

  RecordStore calendar(calendarPath, password);
  if (Result opened = calendar.Open(); !opened.ok()) return opened;
  if (calendar.GetAccessLevel() == kAccessNone) {
    return Result::Fail("The password gives no access to the calendar", 0, calendarPath);
  }
  RecordStore outbox(boxPath, password);
  if (Result opened = outbox.Open(); !opened.ok()) return opened;
  // A box is made without passwords: the calendar's password grants nothing
  // there, and the empty one, the Owner's in such a file, is taken instead.
  if (outbox.GetAccessLevel() == kAccessNone && !password.empty()) outbox.SetPassword(std::string());
  if (outbox.GetAccessLevel() == kAccessNone) {
    return Result::Fail("The password gives no access to the outgoing box", 0, boxPath);
  }
  if (outbox.recordSize() < box::kRecordSize) {
    return Result::Fail("The outgoing box is not an outgoing box (its records are too short)", 0, boxPath);
  }
  if (!options.dryRun && (calendar.GetAccessLevel() == kAccessReader || outbox.GetAccessLevel() == kAccessReader)) {
    return Result(kReaderRefused);
  }

  std::vector<Waiting> waiting;
  if (Result scanned = WaitingEntries(outbox, waiting); !scanned.ok()) return scanned;
  std::map<uint64_t, RecordPosition> records;
  if (Result scanned = RecordPositions(calendar, records); !scanned.ok()) return scanned;

  const auto now = [&] { return options.now ? options.now() : std::time(nullptr); };
  const auto tell = [&](const DeliveryLine& line) {
    switch (line.outcome) {
      case DeliveryOutcome::Sent: ++counts.sent; break;
      case DeliveryOutcome::Cancelled: ++counts.cancelled; break;
      case DeliveryOutcome::Failed: ++counts.failed; break;
      case DeliveryOutcome::Skipped: ++counts.skipped; break;
    }
    if (options.report) options.report(line);
  };
  // The shared record an entry names, when it is still in the calendar.
  const auto readShared = [&](uint64_t id, Bytes& record) {
    auto found = records.find(id);
    return found != records.end() && calendar.ReadRecordIfLive(record, found->second).ok() &&
           rec::Id(record.data()) == id;
  };
  const auto titleOf = [](const Bytes& record) {
    std::string title = Trimmed(ExchangeSubject(record.data()));
    return title.empty() ? Trimmed(EventRecord(record).subject()) : title;
  };
  // Records in state 9 one of whose cancellations went out in this run.
  std::set<uint64_t> cancelledRecords;

  for (const Waiting& item : waiting) {
    if (options.stop && options.stop()) break;
    std::optional<EditLock> lock;
    if (!options.dryRun) {
      lock.emplace(outbox, item.position);
      if (!lock->held()) {
        DeliveryLine line;
        line.outcome = DeliveryOutcome::Skipped;
        line.reason = "being edited by another user";
        Bytes peek;
        if (outbox.ReadRecordIfLive(peek, item.position).ok() && rec::Id(peek.data()) == item.entryId) {
          line.cancellation = peek[box::kStatus] == kStatusCancelled;
          line.recordId = GetU64(peek.data() + box::kRecordId);
          line.name = GetText(peek.data() + box::kName, box::kNameWidth);
          line.address = GetText(peek.data() + box::kAddress, box::kAddressWidth);
          if (Bytes record; readShared(line.recordId, record)) line.title = titleOf(record);
        }
        tell(line);
        continue;
      }
    }
    // Read again under the lock: another user may have changed or removed
    // the entry since the scan.
    Bytes entry;
    if (!outbox.ReadRecordIfLive(entry, item.position).ok() || rec::Id(entry.data()) != item.entryId) continue;
    const uint8_t status = entry[box::kStatus];
    if (status != kStatusWaitForSend && status != kStatusCancelled) continue;

    DeliveryLine line;
    line.cancellation = status == kStatusCancelled;
    line.recordId = GetU64(entry.data() + box::kRecordId);
    line.name = GetText(entry.data() + box::kName, box::kNameWidth);
    line.address = GetText(entry.data() + box::kAddress, box::kAddressWidth);

    std::optional<EventRecord> event;
    Bytes record;
    if (readShared(line.recordId, record)) {
      event.emplace(record);
      line.title = titleOf(record);
    }
    if (!event && !line.cancellation) {
      line.outcome = DeliveryOutcome::Failed;
      line.reason = "the event is no longer in the calendar";
      tell(line);
      continue;
    }
    if (std::optional<std::string> problem = MailboxProblem(line.address)) {
      line.outcome = DeliveryOutcome::Failed;
      line.reason = "not an e-mail address (" + *problem + ")";
      tell(line);
      continue;
    }
    const uint8_t mark = event ? record[r::kExchangeMark] : kMarkCancelled;
    const std::time_t stamp = now();
    const InvitationParties parties{sender.OrganizerName(), sender.OrganizerAddress(), line.name, line.address};
    const InvitationMessage message =
        BuildInvitation(line.cancellation ? InvitationMethod::Cancel : InvitationMethod::Request, line.recordId,
                        event, line.title, parties,
                        InvitationSequence(line.cancellation ? kMarkCancelled : mark, stamp), stamp);
    if (options.dryRun) {
      line.outcome = line.cancellation ? DeliveryOutcome::Cancelled : DeliveryOutcome::Sent;
      tell(line);
      continue;
    }
    std::string reason;
    if (!sender.Send(line.address, message, reason)) {
      line.outcome = DeliveryOutcome::Failed;
      line.reason = reason;
      tell(line);
      continue;
    }
    Result changed = Result::Ok();
    if (line.cancellation) {
      changed = outbox.DeleteRecord(item.position);
      if (changed.ok() && event && rec::ExchangeState(record.data()) == kExchangeCancelled) {
        cancelledRecords.insert(line.recordId);
      }
    } else {
      entry[box::kStatus] = kStatusNoReplyYet;
      changed = outbox.UpdateRecord(entry, item.position);
    }
    if (!changed.ok()) {
      // The mail went out but the box could not say so: it would be sent
      // again next time, and the user must know why.
      line.outcome = DeliveryOutcome::Failed;
      line.reason = "sent, but the outgoing box could not be changed: " + changed.Message();
      tell(line);
      continue;
    }
    (void)outbox.Flush();
    line.outcome = line.cancellation ? DeliveryOutcome::Cancelled : DeliveryOutcome::Sent;
    tell(line);
  }

  if (!cancelledRecords.empty()) {
    std::set<uint64_t> stillListed;
    if (Result scanned = RecordIdsWithEntries(outbox, stillListed); !scanned.ok()) return scanned;
    for (uint64_t id : cancelledRecords) {
      if (stillListed.count(id) != 0) continue;
      const RecordPosition position = records[id];
      EditLock lock(calendar, position);
      if (!lock.held()) continue;  // freed on a later delivery, once nobody holds it
      Bytes record;
      if (!calendar.ReadRecordIfLive(record, position).ok() || rec::Id(record.data()) != id ||
          rec::ExchangeState(record.data()) != kExchangeCancelled) {
        continue;
      }
      if (Result freed = calendar.DeleteRecord(position); !freed.ok()) return freed;
      ++counts.freedRecords;
    }
    (void)calendar.Flush();
  }
  return Result::Ok();
}

}  // namespace velmora
