#include "tray/TrayInvitations.h"

#include <QMetaObject>
#include <QPointer>
#include <utility>

#include "exchange/OutgoingBox.h"
#include "shell/DesktopNotification.h"
#include "tray/TrayCalendars.h"

namespace velmora {

namespace {

// The mail merge's sender, told to give up a message once the tray ends.
class StoppableSmtpSender : public SmtpInvitationSender {
 public:
  explicit StoppableSmtpSender(const std::atomic<bool>& stop) : SmtpInvitationSender(ReadDeliverySettings()) {
    mail().SetStopCheck([&stop] { return stop.load(); });
  }
};

}  // namespace

TrayInvitations::TrayInvitations(const QDBusConnection& notificationBus, QObject* parent)
    : QObject(parent), notifications_(new DesktopNotification(notificationBus, this)) {
  factory_ = [](const std::atomic<bool>& stop) { return std::make_unique<StoppableSmtpSender>(stop); };
  calendars_ = [] { return WatchedCalendars(); };
  timer_.setInterval(kSendMinutes * 60 * 1000);
  connect(&timer_, &QTimer::timeout, this, [this] { SendNow(); });
}

TrayInvitations::~TrayInvitations() {
  stop_ = true;
  Join();
}

void TrayInvitations::SetSenderFactory(SenderFactory factory) { factory_ = std::move(factory); }
void TrayInvitations::SetCalendars(CalendarList calendars) { calendars_ = std::move(calendars); }

void TrayInvitations::Start() {
  timer_.start();
  SendNow();
}

void TrayInvitations::Join() {
  if (worker_.joinable()) worker_.join();
}

bool TrayInvitations::SendNow() {
  if (running_) return false;
  Join();  // the last round's thread has ended; its result is in
  running_ = true;
  // The list of calendars is read here: the settings are read on the
  // window thread, as everywhere in the program.
  std::vector<std::string> calendars = calendars_();
  QPointer<TrayInvitations> self(this);
  worker_ = std::thread([this, self, calendars = std::move(calendars)] {
    std::vector<CalendarRound> rounds;
    std::unique_ptr<InvitationSender> sender;
    for (const std::string& path : calendars) {
      if (stop_) break;
      // A calendar without an outgoing box has nothing to send: the mail
      // settings are not even read for it.
      if (!RecordStore::FileExists(OutboxPathFor(path))) continue;
      if (!sender) sender = factory_(stop_);
      if (!sender) break;
      CalendarRound round;
      round.path = path;
      DeliveryOptions options;
      options.stop = [this] { return stop_.load(); };
      options.report = [&round](const DeliveryLine& line) {
        if (line.outcome != DeliveryOutcome::Failed) return;
        if (!round.problem.empty()) round.problem += '\n';
        round.problem += (line.name.empty() ? line.address : line.name) + ": " + line.reason;
      };
      // The tray opens calendars as their owner without a password, as for
      // the alarms; a calendar with passwords sends from Almanor only.
      Result delivered = DeliverInvitations(path, "", *sender, options, round.counts);
      if (!delivered.ok()) round.problem = delivered.Message();
      rounds.push_back(std::move(round));
    }
    // Back to the window thread, unless the object is going away.
    QMetaObject::invokeMethod(
        this,
        [self, rounds = std::move(rounds)]() mutable {
          if (self) self->Finish(std::move(rounds));
        },
        Qt::QueuedConnection);
  });
  return true;
}

void TrayInvitations::Finish(std::vector<CalendarRound> rounds) {
  running_ = false;
  int sent = 0, cancelled = 0, failed = 0, skipped = 0;
  for (const CalendarRound& round : rounds) {
    sent += int(round.counts.sent);
    cancelled += int(round.counts.cancelled);
    failed += int(round.counts.failed);
    skipped += int(round.counts.skipped);
    if (round.problem.empty()) {
      told_.erase(round.path);
      continue;
    }
    // The same failure is told once, not every few minutes.
    auto told = told_.find(round.path);
    if (told != told_.end() && told->second == round.problem) continue;
    told_[round.path] = round.problem;
    DesktopNotification::Message message;
    message.appName = QStringLiteral("Velmora");
    message.icon = QStringLiteral("org.velmora.Almanor");
    message.summary = QStringLiteral("Invitations not sent");
    message.body = QString::fromStdString("The invitations of " + round.path +
                                          " wait to be sent again:\n" + round.problem);
    message.category = QString::fromLatin1(kCategory);
    notifications_->show(message);
  }
  emit finished(sent, cancelled, failed, skipped);
}

}  // namespace velmora
