// TrayInvitations: while the tray program runs, the invitations waiting in
// the outgoing boxes of the watched calendars go out by e-mail every few
// minutes (and once at the start), on a worker thread so that the icon and
// the reminders never wait on a mail server. An invitation that could not
// be sent stays waiting for the next round and is told as a desktop
// notification with the mail server's reason, once until it goes out.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "exchange/delivery/InvitationDelivery.h"

namespace velmora {

class DesktopNotification;

class TrayInvitations : public QObject {
  Q_OBJECT

 public:
  static constexpr int kSendMinutes = 5;
  static constexpr const char* kCategory = "x-velmora.invitation";

  // Makes the sender of one round, on the worker thread. The default sends
  // through the mail merge's SMTP settings.
  using SenderFactory = std::function<std::unique_ptr<InvitationSender>(const std::atomic<bool>& stop)>;
  // The calendars of one round; the default is the tray's watched ones.
  using CalendarList = std::function<std::vector<std::string>()>;

  explicit TrayInvitations(const QDBusConnection& notificationBus, QObject* parent = nullptr);
  // Stops a round on its way (the message being sent is given up) and
  // waits for the worker.
  ~TrayInvitations() override;

  void SetSenderFactory(SenderFactory factory);
  void SetCalendars(CalendarList calendars);

  // Starts the timer and a first round at once.
  void Start();
  // Starts a round on the worker thread unless one is running; false when
  // one was running already.
  bool SendNow();
  bool running() const { return running_; }

  // What each calendar's failures last told, until its invitations go out.
  const std::map<std::string, std::string>& toldProblems() const { return told_; }

 signals:
  // After every round, on the window thread, with what was done.
  void finished(int sent, int cancelled, int failed, int skipped);

 private:
  struct CalendarRound {
    std::string path;
    DeliveryCounts counts;
    std::string problem;  // the whole delivery's failure, or each failed entry's reason
  };
  void Finish(std::vector<CalendarRound> rounds);
  void Join();

  DesktopNotification* notifications_;
  QTimer timer_;
  SenderFactory factory_;
  CalendarList calendars_;
  std::thread worker_;
  std::atomic<bool> stop_{false};
  bool running_ = false;
  std::map<std::string, std::string> told_;
};

}  // namespace velmora
