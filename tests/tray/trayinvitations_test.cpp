// The tray program's sending of invitations: the waiting entries of the
// watched calendars' outgoing boxes go out on a worker thread, the box
// follows what was sent, and a failure is told once as a desktop
// notification with the mail server's reason.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "TrayTestSupport.h"
#include "exchange/OutgoingBox.h"
#include "store/RecordHeader.h"
#include "tests/support/WaitUntil.h"
#include "tray/TrayInvitations.h"

namespace velmora {
namespace {

using testing::StubNotificationService;
using testing::WaitUntil;

QString Q(const char* text) { return QString::fromUtf8(text); }

// Stands in for the mail server: refuses addresses starting with "refuse".
class RecordingSender : public InvitationSender {
 public:
  std::string OrganizerName() const override { return "Mia Ek"; }
  std::string OrganizerAddress() const override { return "mia@ek.example"; }
  bool Send(const std::string& address, const InvitationMessage& message, std::string& reason) override {
    std::lock_guard<std::mutex> hold(mutex);
    threads.push_back(std::this_thread::get_id());
    if (address.rfind("refuse", 0) == 0) {
      reason = "Not sent: 550 5.1.1 Recipient refused";
      return false;
    }
    sent.push_back(address);
    methods.push_back(message.calendarContentType);
    return true;
  }
  std::mutex mutex;
  std::vector<std::thread::id> threads;
  std::vector<std::string> sent;
  std::vector<std::string> methods;
};

class TrayInvitationsTest : public testing::TrayCalendarFixture {
 protected:
  void SetUp() override {
    if (!service_.problem().empty()) GTEST_SKIP() << service_.problem();
    invitations_ = std::make_unique<TrayInvitations>(service_.bus());
    invitations_->SetSenderFactory([this](const std::atomic<bool>&) {
      ++senders_;
      return std::unique_ptr<InvitationSender>(new ForwardingSender(sender_));
    });
  }

  // A shared event with its partners waiting to be invited.
  uint64_t Share(const std::vector<std::pair<std::string, std::string>>& partners) {
    EventRecord e = Make(QDate(2027, 5, 4), "Trip", testing::At(9, 0));
    e.bytes()[format::record::kExchangeState] = kExchangeWaiting;
    SetExchangeSubject(e.bytes(), "Trip north");
    Add(e);
    ParticipantList list;
    list.setRecordId(e.id());
    for (const auto& [name, address] : partners) {
      EXPECT_TRUE(list.Add({kStatusWaitForSend, e.id(), name, address, true}));
    }
    Result saved = list.Save(path_);
    EXPECT_TRUE(saved.ok()) << saved.Message();
    return e.id();
  }
  std::map<std::string, int> Statuses(uint64_t id) {
    ParticipantList list;
    EXPECT_TRUE(list.Load(path_, id).ok());
    std::map<std::string, int> statuses;
    for (const ExchangeEntry& entry : list.entries()) {
      if (entry.inUse) statuses[entry.address] = entry.status;
    }
    return statuses;
  }
  // One round, waited for; its counts.
  QList<QVariant> Round() {
    QSignalSpy done(invitations_.get(), &TrayInvitations::finished);
    EXPECT_TRUE(invitations_->SendNow());
    EXPECT_TRUE(done.wait(20000));
    return done.isEmpty() ? QList<QVariant>() : done.takeFirst();
  }

  // The sender of a round is made anew each time; the recording lives on.
  class ForwardingSender : public InvitationSender {
   public:
    explicit ForwardingSender(RecordingSender& to) : to_(to) {}
    std::string OrganizerName() const override { return to_.OrganizerName(); }
    std::string OrganizerAddress() const override { return to_.OrganizerAddress(); }
    bool Send(const std::string& a, const InvitationMessage& m, std::string& r) override { return to_.Send(a, m, r); }

   private:
    RecordingSender& to_;
  };

  StubNotificationService service_;
  RecordingSender sender_;
  std::atomic<int> senders_{0};
  std::unique_ptr<TrayInvitations> invitations_;
};

TEST_F(TrayInvitationsTest, WaitingInvitationsGoOutOnAWorkerAndAFailureIsToldOnce) {
  const uint64_t id = Share({{"Ann Berg", "ann@example.org"}, {"Petter Dahl", "refuse@example.org"}});
  const QList<QVariant> counts = Round();
  ASSERT_EQ(counts.size(), 4);
  EXPECT_EQ(counts[0].toInt(), 1);  // sent
  EXPECT_EQ(counts[2].toInt(), 1);  // failed
  EXPECT_EQ(sender_.sent, std::vector<std::string>{"ann@example.org"});
  EXPECT_EQ(sender_.methods, std::vector<std::string>{"text/calendar; charset=UTF-8; method=REQUEST"});
  ASSERT_EQ(sender_.threads.size(), 2u);
  for (const std::thread::id& thread : sender_.threads) EXPECT_NE(thread, std::this_thread::get_id());
  std::map<std::string, int> statuses = Statuses(id);
  EXPECT_EQ(statuses["ann@example.org"], kStatusNoReplyYet);
  EXPECT_EQ(statuses["refuse@example.org"], kStatusWaitForSend);

  ASSERT_TRUE(WaitUntil([&] { return service_.NotifyCount() >= 1; }, 10000));
  ASSERT_TRUE(WaitUntil([&] { return !service_.Notified(41).empty(); }, 10000));
  std::map<QString, QString> told = service_.Notified(41);
  EXPECT_EQ(told[Q("summary")], Q("Invitations not sent"));
  EXPECT_TRUE(told[Q("body")].contains(Q("Petter Dahl: Not sent: 550 5.1.1 Recipient refused")))
      << told[Q("body")].toStdString();
  EXPECT_TRUE(told[Q("body")].contains(QString::fromStdString(path_))) << told[Q("body")].toStdString();

  // The refused one is tried again next round, and the same failure is not
  // told again.
  const QList<QVariant> again = Round();
  ASSERT_EQ(again.size(), 4);
  EXPECT_EQ(again[0].toInt(), 0);
  EXPECT_EQ(again[2].toInt(), 1);
  EXPECT_EQ(sender_.threads.size(), 3u);
  EXPECT_FALSE(WaitUntil([&] { return service_.NotifyCount() >= 2; }, 1000));
  EXPECT_EQ(invitations_->toldProblems().size(), 1u);
}

TEST_F(TrayInvitationsTest, ACalendarWithoutAnOutgoingBoxReadsNoMailSettings) {
  const QList<QVariant> counts = Round();
  ASSERT_EQ(counts.size(), 4);
  for (const QVariant& count : counts) EXPECT_EQ(count.toInt(), 0);
  EXPECT_EQ(senders_.load(), 0);
  EXPECT_EQ(service_.NotifyCount(), 0);
}

// The tray sends at its start and then every few minutes.
TEST_F(TrayInvitationsTest, StartSendsAtOnce) {
  Share({{"Ann Berg", "ann@example.org"}});
  QSignalSpy done(invitations_.get(), &TrayInvitations::finished);
  invitations_->Start();
  ASSERT_TRUE(done.wait(20000));
  EXPECT_EQ(done.takeFirst().at(0).toInt(), 1);
  EXPECT_EQ(sender_.sent, std::vector<std::string>{"ann@example.org"});
  EXPECT_GE(TrayInvitations::kSendMinutes, 1);
  EXPECT_LE(TrayInvitations::kSendMinutes, 15);
}

TEST_F(TrayInvitationsTest, ARoundAlreadyRunningIsNotStartedTwice) {
  Share({{"Ann Berg", "ann@example.org"}});
  QSignalSpy done(invitations_.get(), &TrayInvitations::finished);
  ASSERT_TRUE(invitations_->SendNow());
  EXPECT_FALSE(invitations_->SendNow());
  ASSERT_TRUE(done.wait(20000));
  EXPECT_EQ(done.size(), 1);
  EXPECT_EQ(sender_.sent.size(), 1u);
}

}  // namespace
}  // namespace velmora
