// `share` and `register`: what the Internet Events dialog and the setup
// dialog's "Registration on server " do, without a window.
#include <charconv>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "addressbook/mailmerge/InternetMail.h"
#include "exchange/ExchangeLink.h"
#include "exchange/OutgoingBox.h"
#include "importexport/RecordJson.h"
#include "resources/Strings.h"
#include "store/Bytes.h"
#include "store/Format.h"
#include "store/RecordHeader.h"
#include "store/Settings.h"
#include "tools/Commands.h"
#include "tools/TerminalText.h"
#include "tools/ToolSupport.h"

namespace velmora::tool {

namespace {

namespace h = format::header;
namespace st = format::stamp;
namespace r = format::record;

// "You cannot change this event because you are not the owner of this event."
constexpr int kMsgNotOwner = 112;

std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

bool ParseNumber(const std::string& word, uint64_t& value) {
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  return !word.empty() && error == std::errc() && end == word.data() + word.size();
}

// "Name <address>" or a bare address.
ResultOf<ExchangeEntry> InvitedPartner(const std::string& word, uint64_t recordId) {
  ExchangeEntry entry;
  entry.recordId = recordId;
  entry.status = kStatusWaitForSend;
  entry.inUse = true;
  const size_t open = word.rfind('<');
  if (open != std::string::npos && !word.empty() && word.back() == '>') {
    entry.name = Trimmed(std::string_view(word).substr(0, open));
    entry.address = Trimmed(std::string_view(word).substr(open + 1, word.size() - open - 2));
  } else {
    entry.address = Trimmed(word);
  }
  const std::string key = "--invite " + QuotedForMessage(word) + ": ";
  if (entry.name.size() >= format::outbox::kNameWidth) {
    return Result::Fail(key + "the name is " + std::to_string(entry.name.size()) + " bytes; at most " +
                        std::to_string(format::outbox::kNameWidth - 1));
  }
  if (entry.address.size() >= format::outbox::kAddressWidth) {
    return Result::Fail(key + "the e-mail address is " + std::to_string(entry.address.size()) + " bytes; at most " +
                        std::to_string(format::outbox::kAddressWidth - 1));
  }
  if (std::optional<std::string> problem = MailboxProblem(entry.address)) {
    return Result::Fail(key + "not an e-mail address (" + *problem + ")");
  }
  return entry;
}

// The line the dialog's participant list holds for an entry: address, name
// and status, each on a line of its own.
std::string ListLine(const ExchangeEntry& entry) {
  return entry.address + "\n" + entry.name + "\n" + std::to_string(entry.status);
}

}  // namespace

int RunShare(const Arguments& args) {
  const std::string& path = args.positional()[0];
  RecordPosition position = 0;
  if (!ParseNumber(args.positional()[1], position)) {
    return Fail("POSITION must be a record position as `velmora list` prints it, not " +
                QuotedForMessage(args.positional()[1]) + ".");
  }
  std::optional<uint64_t> expectedId;
  if (std::optional<std::string> idWord = args.Value("--id")) {
    uint64_t id = 0;
    if (!ParseNumber(*idWord, id)) return Fail("--id must be a record id as `velmora list` prints it.");
    expectedId = id;
  }
  const std::optional<std::string> subjectOption = args.Value("--subject");
  if (subjectOption && subjectOption->size() >= r::kExchangeSubjectWidth) {
    return Fail("--subject: a text of at most " + std::to_string(r::kExchangeSubjectWidth - 1) +
                " bytes (UTF-8), not " + std::to_string(subjectOption->size()) + " bytes");
  }

  ResultOf<OpenedStore> opening = OpenWithPassword(path, args.ValueOr("--password", ""));
  if (!opening.ok()) return Fail(opening.Message());
  OpenedStore opened = std::move(opening).value();
  if (opened.kind != format::FileKind::Calendar && opened.kind != format::FileKind::Address) {
    return Fail("Records of address books and calendars are shared; this file holds neither.");
  }
  if (opened.accessLevel == kAccessReader) return Fail(LoadText(kMsgNoPermission));
  RecordStore& store = *opened.store;
  uint64_t size = 0;
  if (Result sized = store.FileSize(size); !sized.ok()) return Fail(sized.Message());
  if (position < store.firstSlot() || (position - store.firstSlot()) % store.recordSize() != 0 ||
      position + store.recordSize() > size) {
    return Fail("There is no record at position " + std::to_string(position) + " of " + TerminalSafe(path) + ".");
  }

  // Everything from here on runs under the record's edit lock, as the
  // dialog holds it while it is open.
  EditLock lock(store, position);
  if (!lock.held()) {
    if (lock.result().code() == kReaderRefused) return Fail(LoadText(kMsgNoPermission));
    return Fail(LoadText(kMsgBeingEdited));
  }
  Bytes record;
  if (!store.ReadRecordIfLive(record, position).ok()) {
    return Fail("There is no record at position " + std::to_string(position) + " of " + TerminalSafe(path) + ".");
  }
  const uint64_t recordId = rec::Id(record.data());
  if (expectedId && recordId != *expectedId) {
    return Fail("The record at position " + std::to_string(position) + " is not the record with id " +
                std::to_string(*expectedId) + " (it holds id " + std::to_string(recordId) +
                "); nothing was changed.");
  }
  if (rec::Confidential(record.data()) && opened.accessLevel != kAccessOwner) {
    return Fail("There is no record at position " + std::to_string(position) + " of " + TerminalSafe(path) + ".");
  }
  if (rec::ExchangeState(record.data()) == kExchangeCancelled) {
    return Fail("The record was cancelled by its owner and cannot be shared again; nothing was changed.");
  }
  Bytes header;
  if (Result read = store.ReadHeader(header); !read.ok()) return Fail(read.Message());
  const bool owner = IsRecordOwner(header, record.data());
  const std::vector<std::string> invites = args.Values("--invite");
  const std::vector<std::string> removals = args.Values("--remove");
  // Only the record's owner invites and removes partners.
  if (!owner) return Fail(LoadText(kMsgNotOwner));

  ParticipantList list;
  if (Result loaded = list.Load(path, recordId); !loaded.ok()) return Fail(loaded.Message());
  list.setRecordId(recordId);
  std::string subject = ExchangeSubject(record.data());
  if (subjectOption && *subjectOption != subject) {
    // The dialog's subject can be typed only while nobody is invited.
    if (list.AnyInUse()) {
      return Fail("The subject cannot be changed while partners are invited; nothing was changed.");
    }
    subject = *subjectOption;
  }

  const uint8_t mark = record[r::kExchangeMark];
  for (const std::string& address : removals) {
    if (!list.Withdraw(address, mark)) {
      return Fail("--remove " + QuotedForMessage(address) + ": no partner with that address is invited; "
                  "nothing was changed.");
    }
  }
  const std::string ownAddress = GetText(header.data() + h::kSecondStamp + st::kAddress, st::kAddressWidth);
  for (const std::string& word : invites) {
    ResultOf<ExchangeEntry> partner = InvitedPartner(word, recordId);
    if (!partner.ok()) return Fail(partner.Message() + "; nothing was changed.");
    const ExchangeEntry& entry = partner.value();
    if (entry.address == ownAddress) {
      return Fail("--invite " + QuotedForMessage(word) + ": that is your own address; nothing was changed.");
    }
    const std::string line = ListLine(entry);
    for (const ExchangeEntry& present : list.entries()) {
      if (present.inUse && !present.address.empty() && line.find(present.address) != std::string::npos) {
        return Fail("--invite " + QuotedForMessage(word) + ": " + QuotedForMessage(present.address) +
                    " is invited already; nothing was changed.");
      }
    }
    if (!list.Add(entry)) {
      return Fail("--invite " + QuotedForMessage(word) + ": at most " + std::to_string(kMaxParticipants) +
                  " partners can be invited to one record; nothing was changed.");
    }
  }
  if (Trimmed(subject).empty()) {
    return Fail("The record needs an exchange subject (--subject) before it can be shared; nothing was changed.");
  }
  if (!list.AnyInUse() && rec::ExchangeState(record.data()) == kExchangeNotShared) {
    return Fail("Nobody is invited (--invite); nothing was changed.");
  }

  SetExchangeSubject(record, subject);
  int answer = kCommitDone;
  if (Result committed = Commit(path, list, record, &answer); !committed.ok()) return Fail(committed.Message());
  if (Result written = store.UpdateRecord(record, position); !written.ok()) {
    if (written.code() == kReaderRefused) return Fail(LoadText(kMsgNoPermission));
    return Fail("The invitations are in the outgoing box, but the record could not be written: " +
                written.Message());
  }
  if (Result released = lock.Release(); !released.ok()) return Fail(released.Message());
  if (Result flushed = store.Flush(); !flushed.ok()) return Fail(flushed.Message());
  if (answer == kCommitQueued) std::cout << LoadText(kMsgPutOnEventsPanel) << '\n';
  std::cout << "Partners: " << list.count() << '\n';
  return kExitOk;
}

int RunRegister(const Arguments&) {
  const std::string ini = SuiteSettingsPath();
  std::string email;
  std::string password;
  std::string server;
  std::string port;
  (void)ReadSettingText(ini, "Tessel Server", "email", email, 261);
  (void)ReadSettingText(ini, "Tessel Server", "password", password, 11);
  (void)ReadSettingText(ini, "Tessel Server", "server", server, 261);
  if (!ReadSettingText(ini, "Tessel Server", "port", port, 261) || port.empty()) {
    (void)ReadSettingText(ini, "Tessel Server", "defaultport", port, 261);
  }
  if (email.empty()) {
    return Fail("No e-mail address to register: set \"email\" in section \"Tessel Server\" of " + TerminalSafe(ini) +
                " (Tessel Server Setup).");
  }
  if (server.empty()) {
    return Fail("No exchange server: set \"server\" and \"port\" in section \"Tessel Server\" of " +
                TerminalSafe(ini) + " (Tessel Server Setup).");
  }
  ExchangeLink link;
  link.SetServer(server, PortFromText(port));
  const RegisterAnswer answer = link.Register(email, password);
  link.Close();
  const int message = RegistrationMessage(answer);
  if (message == kMsgRegistered) {
    std::cout << LoadText(message) << '\n';
    return kExitOk;
  }
  return Fail(LoadText(message));
}

}  // namespace velmora::tool
