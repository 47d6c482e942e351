// `invite`: sends the calendar's waiting invitations and cancellations of
// its outgoing box as iCalendar e-mail, through the mail merge's SMTP
// settings, and tells each entry's fate.
#include <iostream>
#include <string>

#include "exchange/delivery/InvitationDelivery.h"
#include "resources/Strings.h"
#include "tools/Commands.h"
#include "tools/Interruption.h"
#include "tools/TerminalText.h"
#include "tools/ToolSupport.h"

namespace velmora::tool {

namespace {

std::string Who(const DeliveryLine& line) {
  std::string who = line.name.empty() ? std::string() : line.name + " ";
  return TerminalSafe(who + "<" + line.address + ">");
}

std::string Title(const DeliveryLine& line) {
  const std::string title = line.title.empty() ? "event " + std::to_string(line.recordId) : "\"" + line.title + "\"";
  return TerminalSafe(title);
}

std::string LineText(const DeliveryLine& line, bool dryRun) {
  const std::string what = Title(line) + " to " + Who(line);
  switch (line.outcome) {
    case DeliveryOutcome::Sent:
      return (dryRun ? "Would send: " : "Sent: ") + what;
    case DeliveryOutcome::Cancelled:
      return (dryRun ? "Would cancel: " : "Cancelled: ") + what;
    case DeliveryOutcome::Failed:
      return std::string(line.cancellation ? "Cancellation failed: " : "Failed: ") + what + ": " +
             TerminalSafe(line.reason);
    case DeliveryOutcome::Skipped:
      return "Skipped: " + what + " (" + TerminalSafe(line.reason) + ")";
  }
  return {};
}

}  // namespace

int RunInvite(const Arguments& args) {
  const std::string& path = args.positional()[0];
  const std::string password = args.ValueOr("--password", "");
  const bool dryRun = args.Has("--dry-run");
  {
    ResultOf<OpenedStore> opened = OpenWithPassword(path, password);
    if (!opened.ok()) return Fail(opened.Message());
    if (opened->kind != format::FileKind::Calendar) return Fail("Not a calendar file: \"" + path + "\"");
    if (!dryRun && opened->accessLevel == kAccessReader) return Fail(LoadText(kMsgNoPermission));
  }
  SmtpInvitationSender sender(ReadDeliverySettings(args.ValueOr("--settings", MailMergeSettingsPath())));
  if (!dryRun) {
    if (std::string problem = sender.Problem(); !problem.empty()) return Fail(problem);
  }
  sender.mail().SetStopCheck([] { return Interrupted(); });

  DeliveryOptions options;
  options.dryRun = dryRun;
  options.stop = [] { return Interrupted(); };
  options.report = [dryRun](const DeliveryLine& line) { std::cout << LineText(line, dryRun) << std::endl; };
  DeliveryCounts counts;
  Result delivered = DeliverInvitations(path, password, sender, options, counts);
  if (delivered.code() == kReaderRefused) return Fail(LoadText(kMsgNoPermission));
  if (!delivered.ok()) return Fail(delivered.Message());
  std::cout << (dryRun ? "Would send " : "Sent ") << counts.sent << (dryRun ? ", Would cancel " : ", Cancelled ")
            << counts.cancelled << ", Failed " << counts.failed << ", Skipped " << counts.skipped << std::endl;
  if (Interrupted()) return Fail("Interrupted; the entries not sent yet are still waiting.");
  if (counts.failed > 0) {
    return Fail(std::to_string(counts.failed) + " of " +
                std::to_string(counts.sent + counts.cancelled + counts.failed) + " invitations could not be sent.");
  }
  return kExitOk;
}

}  // namespace velmora::tool
