// Delivery of a calendar's outgoing box: every entry waiting to be sent
// (status 1) goes to its partner as an invitation, every cancelled one
// (status 8) as a cancellation, both by e-mail as iCalendar messages.
//
// A sent invitation moves its entry to status 2 ("no reply yet"); a sent
// cancellation removes its entry, and when a record cancelled by its owner
// (exchange state 9) has no entries left, its slot is freed: the cancelled
// event's last cancellation went out. A failed send leaves the entry
// waiting and says why; an entry another user has locked is skipped and
// counted. Each entry is changed under its edit lock, and its status is
// read again once the lock is held, so an entry another user changed in
// the meantime is never sent on an old reading.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "addressbook/mailmerge/InternetMail.h"
#include "addressbook/mailmerge/MailMergeSettings.h"
#include "exchange/delivery/InvitationMessage.h"
#include "store/Result.h"

namespace velmora {

// Sends one prepared message; the delivery never touches the network
// itself, so tests can stand in for the mail server.
class InvitationSender {
 public:
  virtual ~InvitationSender() = default;
  // The organizer named in every invitation (the sender of the mail).
  virtual std::string OrganizerName() const = 0;
  virtual std::string OrganizerAddress() const = 0;
  // Sends message to address; false with the mail server's reason.
  virtual bool Send(const std::string& address, const InvitationMessage& message, std::string& reason) = 0;
};

// The sender of the mail merge's Internet mail: its SMTP server, login
// (password from the desktop's keyring when the settings file holds none)
// and sender ("My Name" and "My E-mail" of the wizard, which are the
// organizer of the invitations: the file's owner identity is not a mail
// address a partner could answer).
class SmtpInvitationSender : public InvitationSender {
 public:
  explicit SmtpInvitationSender(MailMergeSettings settings);
  // Why these settings cannot send (no SMTP server, no usable sender
  // address); empty when they can.
  std::string Problem() const;
  InternetMail& mail() { return mail_; }

  std::string OrganizerName() const override { return settings_.myName; }
  std::string OrganizerAddress() const override { return settings_.myEmail; }
  bool Send(const std::string& address, const InvitationMessage& message, std::string& reason) override;

 private:
  MailMergeSettings settings_;
  InternetMail mail_;
};

// The mail merge's settings file read with the desktop's keyring.
MailMergeSettings ReadDeliverySettings(const std::string& path = MailMergeSettingsPath());

enum class DeliveryOutcome { Sent, Cancelled, Failed, Skipped };

// What happened to one entry.
struct DeliveryLine {
  DeliveryOutcome outcome = DeliveryOutcome::Failed;
  bool cancellation = false;  // the entry had status 8
  uint64_t recordId = 0;
  std::string title;  // the exchange subject, else the event's subject
  std::string name;
  std::string address;
  std::string reason;  // why it failed or was skipped
};

struct DeliveryCounts {
  size_t sent = 0;
  size_t cancelled = 0;
  size_t failed = 0;
  size_t skipped = 0;
  size_t freedRecords = 0;  // cancelled records whose last cancellation went out
};

struct DeliveryOptions {
  // Reads and tells what would be sent, sending and changing nothing.
  bool dryRun = false;
  // Told after each entry.
  std::function<void(const DeliveryLine&)> report;
  // Asked before each entry; true stops the delivery (the rest waits).
  std::function<bool()> stop;
  // The clock of the DTSTAMP and SEQUENCE.
  std::function<std::time_t()> now;
};

// Delivers the outgoing box of the calendar at calendarPath, opened (the
// calendar and its box) with password. A calendar without a box has
// nothing to send. A failure of the whole (the calendar or the box cannot
// be opened, a Reader) is the result; each entry's failure is told in its
// line and counted.
Result DeliverInvitations(const std::string& calendarPath, const std::string& password, InvitationSender& sender,
                          const DeliveryOptions& options, DeliveryCounts& counts);

}  // namespace velmora
