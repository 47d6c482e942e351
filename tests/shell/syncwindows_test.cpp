// The "Synchronize" command and its windows with the sync and the search for
// collections answered by the test: the list the search fills, the run's
// request and summary, the question of the mass-delete guard and the forced
// second run, "Cancel", the Reader's refusal and the periodic sync.
#include "shell/SyncWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QAbstractButton>
#include <atomic>
#include <map>
#include <chrono>
#include <mutex>
#include <thread>

#include "RecordFiles.h"
#include "ShellTestSupport.h"
#include "resources/Strings.h"
#include "tests/support/FakeSyncPasswords.h"
#include "tests/support/Files.h"
#include "tests/support/WaitUntil.h"

namespace velmora::testing {
namespace {

// What the installed sync saw and what it answers.
struct FakeSync {
  std::mutex mutex;
  std::vector<SyncRequest> requests;
  std::function<Result(const SyncRequest&, SyncProgress&, SyncSummary&)> answer =
      [](const SyncRequest&, SyncProgress&, SyncSummary&) { return Result::Ok(); };

  SyncRun Run() {
    return [this](const SyncRequest& request, SyncProgress& progress, SyncSummary& summary) {
      {
        std::lock_guard lock(mutex);
        requests.push_back(request);
      }
      return answer(request, progress, summary);
    };
  }
  size_t calls() {
    std::lock_guard lock(mutex);
    return requests.size();
  }
  SyncRequest request(size_t i) {
    std::lock_guard lock(mutex);
    return requests.at(i);
  }
};

class SyncWindowsTest : public ShellTest {
 protected:
  void SetUp() override {
    path_ = File("Works/home.adr");
    MakeRecordFile(path_, {"boss", "", "look"});
    store_ = std::make_unique<RecordStore>(path_, "boss");
    ASSERT_FALSE(store_->OpenFailed());
    window_ = std::make_unique<QWidget>();
    window_->resize(400, 300);
    window_->show();
    keyring_ = std::make_shared<FakeKeyring>();
    controller_ = new SyncController(window_.get(), SyncKind::Contacts,
                                     {[this] { return store_.get(); }, [this] { ++reloads_; }});
    controller_->SetPasswordStore(std::make_unique<FakeSyncPasswords>(keyring_));
    controller_->SetClock([this] { return clock_; });
    SetSyncRun(sync_.Run());
  }
  void TearDown() override {
    SetSyncRun({});
    SetSyncDiscover({});
    window_.reset();  // the controller with it
    store_.reset();
  }

  // The dialog filled in as a person would, then "Synchronize".
  static void FillAndRun(QWidget* dialog, const std::string& server = "https://dav.example.org/") {
    Type(dialog, "server", server);
    Type(dialog, "user", "ann");
    Type(dialog, "password", "s3cret");
    if (auto* collection = Control<QComboBox>(dialog, "collection")) collection->setEditText("/dav/ann/book/");
    Click(dialog, "1");
  }

  std::string path_;
  std::unique_ptr<RecordStore> store_;
  std::unique_ptr<QWidget> window_;
  std::shared_ptr<FakeKeyring> keyring_;
  SyncController* controller_ = nullptr;
  FakeSync sync_;
  int reloads_ = 0;
  qint64 clock_ = 1'000'000;
};

TEST(SyncSummaryTextTest, CountsPerDirectionAndTheConflicts) {
  SyncSummary summary;
  summary.toServer = {2, 1, 0};
  summary.fromServer = {0, 3, 4};
  summary.conflicts = 1;
  summary.conflictNotes = {"Ann Smith: the server's version was added as a second contact"};
  const std::string text = SyncSummaryText(summary);
  for (const char* part : {"This file to the server: added 2, changed 1, deleted 0.",
                           "The server to this file: added 0, changed 3, deleted 4.", "Conflicts: 1",
                           "Ann Smith: the server's version was added as a second contact"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
  }
  EXPECT_NE(SyncSummaryText(SyncSummary{}).find("Conflicts: 0"), std::string::npos);
  const std::string failure = SyncFailureText(Result::Fail("403 Forbidden: the collection is read-only"));
  EXPECT_NE(failure.find("403 Forbidden: the collection is read-only"), std::string::npos) << failure;
}

TEST_F(SyncWindowsTest, DiscoveryFillsTheListWithWhatTheServerHas) {
  SyncDiscoverRequest asked;
  bool offWindowThread = false;
  SetSyncDiscover([&](const SyncDiscoverRequest& request, std::vector<SyncCollectionChoice>& out) {
    asked = request;
    offWindowThread = QThread::currentThread() != qApp->thread();
    out = {{"/dav/ann/personal/", "Personal"}, {"/dav/ann/work/", ""}};
    return Result::Ok();
  });
  SyncSettingsDialog dialog(SyncKind::Contacts, SyncSettings{}, "", window_.get());
  Type(&dialog, "server", "https://dav.example.org/");
  Type(&dialog, "user", "ann");
  Type(&dialog, "password", "s3cret");
  Click(&dialog, "findCollections");
  EXPECT_TRUE(MessageTexts().empty()) << MessageTexts().front();
  EXPECT_TRUE(offWindowThread) << "the window stays responsive while the server is asked";
  EXPECT_EQ(asked.url, "https://dav.example.org/");
  EXPECT_EQ(asked.user, "ann");
  EXPECT_EQ(asked.password, "s3cret");
  EXPECT_EQ(asked.kind, SyncKind::Contacts);
  auto* list = Control<QComboBox>(&dialog, "collection");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->itemText(0), QStringLiteral("Personal (/dav/ann/personal/)"));
  EXPECT_EQ(list->itemText(1), QStringLiteral("/dav/ann/work/"));
  EXPECT_EQ(dialog.settings().collection, "/dav/ann/personal/");
  list->setCurrentIndex(1);
  EXPECT_EQ(dialog.settings().collection, "/dav/ann/work/");
}

TEST_F(SyncWindowsTest, AFailedSearchShowsTheServersReason) {
  SetSyncDiscover([](const SyncDiscoverRequest&, std::vector<SyncCollectionChoice>&) {
    return Result::Fail("401 Unauthorized");
  });
  SyncSettingsDialog dialog(SyncKind::Events, SyncSettings{}, "", window_.get());
  Type(&dialog, "server", "https://dav.example.org/");
  Click(&dialog, "findCollections");
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_NE(MessageTexts()[0].find("401 Unauthorized"), std::string::npos) << MessageTexts()[0];
  EXPECT_EQ(Control<QComboBox>(&dialog, "collection")->count(), 0);
}

// Plain HTTP goes only to this computer unless the user agrees; the search
// is not even started without that.
TEST_F(SyncWindowsTest, PlainHttpToAnotherComputerNeedsConsent) {
  int searches = 0;
  bool allowed = false;
  SetSyncDiscover([&](const SyncDiscoverRequest& request, std::vector<SyncCollectionChoice>& out) {
    ++searches;
    allowed = request.allowPlainHttp;
    out = {{"/c/", "C"}};
    return Result::Ok();
  });
  const struct Case {
    const char* address;
    bool tick;
    bool searched;
  } cases[] = {
      {"http://dav.example.org/", false, false},
      {"http://dav.example.org/", true, true},
      {"http://127.0.0.1:5232/", false, true},
      {"https://dav.example.org/", false, true},
  };
  for (const Case& c : cases) {
    SyncSettingsDialog dialog(SyncKind::Contacts, SyncSettings{}, "", window_.get());
    Type(&dialog, "server", c.address);
    auto* consent = Control<QCheckBox>(&dialog, "plainHttp");
    ASSERT_NE(consent, nullptr);
    EXPECT_EQ(consent->isEnabled(), std::string(c.address) == "http://dav.example.org/") << c.address;
    consent->setChecked(c.tick);
    const size_t shownBefore = messages.size();
    const int before = searches;
    Click(&dialog, "findCollections");
    EXPECT_EQ(searches - before, c.searched ? 1 : 0) << c.address;
    EXPECT_EQ(messages.size() - shownBefore, c.searched ? 0u : 1u) << c.address;
    if (c.searched) {
      EXPECT_EQ(allowed, c.tick) << c.address;
    } else {
      EXPECT_EQ(dialog.focusWidget(), consent) << "the keyboard goes to the consent";
    }
  }
}

// Every control of the dialog is reached by its own Alt key.
TEST_F(SyncWindowsTest, EveryAccessKeyOfTheDialogIsItsOwn) {
  SyncSettingsDialog dialog(SyncKind::Contacts, SyncSettings{}, "", window_.get());
  std::map<QChar, QStringList> keys;
  auto note = [&](const QString& text) {
    const int amp = text.indexOf(QLatin1Char('&'));
    if (amp >= 0 && amp + 1 < text.size()) keys[text.at(amp + 1).toLower()].push_back(text);
  };
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    if (label->buddy()) note(label->text());
  }
  for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) note(button->text());
  for (const auto& [key, texts] : keys) {
    EXPECT_EQ(texts.size(), 1u) << "Alt+" << QString(key).toStdString() << " in "
                                << texts.join(QStringLiteral(" | ")).toStdString();
  }
  EXPECT_GE(keys.size(), 10u) << "server, user, password, find, collection, by hand, every, plain HTTP, "
                                 "Synchronize, Save";
}

TEST_F(SyncWindowsTest, ARunByHandKeepsTheSettingsAndShowsTheSummary) {
  sync_.answer = [](const SyncRequest&, SyncProgress& progress, SyncSummary& summary) {
    progress.SetStep("Sending 3 contacts...");
    progress.SetCounts(1, 3);
    summary.toServer = {3, 0, 0};
    summary.fromServer = {1, 2, 0};
    return Result::Ok();
  };
  {
    DialogScript script;
    script.Expect(QStringLiteral("synchronize"), [](QWidget* d) { FillAndRun(d); });
    controller_->RunByHand();
  }
  ASSERT_EQ(sync_.calls(), 1u);
  const SyncRequest request = sync_.request(0);
  EXPECT_EQ(request.recordFile, path_);
  EXPECT_EQ(request.filePassword, "boss");
  EXPECT_EQ(request.url, "https://dav.example.org/");
  EXPECT_EQ(request.user, "ann");
  EXPECT_EQ(request.password, "s3cret");
  EXPECT_EQ(request.collection, "/dav/ann/book/");
  EXPECT_EQ(request.kind, SyncKind::Contacts);
  EXPECT_FALSE(request.force);
  EXPECT_EQ(reloads_, 1) << "the list shows what the run changed";
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_NE(MessageTexts()[0].find("This file to the server: added 3, changed 0, deleted 0."), std::string::npos)
      << MessageTexts()[0];
  EXPECT_NE(MessageTexts()[0].find("The server to this file: added 1, changed 2, deleted 0."), std::string::npos)
      << MessageTexts()[0];

  // The settings went to "Sync.json", the password to the keyring only.
  SyncSettings kept;
  ASSERT_TRUE(ReadSyncSettings(path_, kept).ok());
  EXPECT_EQ(kept.server, "https://dav.example.org/");
  EXPECT_EQ(kept.user, "ann");
  EXPECT_EQ(kept.collection, "/dav/ann/book/");
  EXPECT_EQ(keyring_->passwords[std::make_pair(std::string("https://dav.example.org/"), std::string("ann"))],
            "s3cret");
  EXPECT_EQ(ReadWholeFile(SyncSettingsPath()).find("s3cret"), std::string::npos);

  // The next time the dialog holds them, the password from the keyring.
  DialogScript again;
  again.Expect(QStringLiteral("synchronize"), [](QWidget* d) {
    EXPECT_EQ(Control<QLineEdit>(d, "server")->text(), QStringLiteral("https://dav.example.org/"));
    EXPECT_EQ(Control<QLineEdit>(d, "user")->text(), QStringLiteral("ann"));
    EXPECT_EQ(Control<QLineEdit>(d, "password")->text(), QStringLiteral("s3cret"));
    EXPECT_EQ(Control<QComboBox>(d, "collection")->currentText(), QStringLiteral("/dav/ann/book/"));
    Click(d, "2");
  });
  controller_->RunByHand();
  EXPECT_EQ(sync_.calls(), 1u) << "Cancel runs nothing";
}

TEST_F(SyncWindowsTest, TheConflictChoiceAndAnotherUserReachTheRunAndTheKeyring) {
  {
    DialogScript script;
    script.Expect(QStringLiteral("synchronize"), [](QWidget* d) {
      auto* prefer = Control<QComboBox>(d, "prefer");
      ASSERT_NE(prefer, nullptr);
      EXPECT_EQ(prefer->currentIndex(), 0) << "both versions are kept unless chosen otherwise";
      prefer->setCurrentIndex(2);
      FillAndRun(d);
    });
    controller_->RunByHand();
  }
  ASSERT_EQ(sync_.calls(), 1u);
  EXPECT_EQ(sync_.request(0).prefer, SyncPrefer::Server);
  SyncSettings kept;
  ASSERT_TRUE(ReadSyncSettings(path_, kept).ok());
  EXPECT_EQ(kept.prefer, SyncPrefer::Server);

  // The same password shown again, now for another user: it is kept for
  // that user too.
  {
    DialogScript script;
    script.Expect(QStringLiteral("synchronize"), [](QWidget* d) {
      EXPECT_EQ(Control<QComboBox>(d, "prefer")->currentIndex(), 2);
      Type(d, "user", "bob");
      Click(d, "1");
    });
    controller_->RunByHand();
  }
  ASSERT_EQ(sync_.calls(), 2u);
  EXPECT_EQ(sync_.request(1).user, "bob");
  EXPECT_EQ(sync_.request(1).password, "s3cret");
  EXPECT_EQ(keyring_->passwords[std::make_pair(std::string("https://dav.example.org/"), std::string("bob"))],
            "s3cret");
}

TEST_F(SyncWindowsTest, AFailedRunShowsTheServersReason) {
  sync_.answer = [](const SyncRequest&, SyncProgress&, SyncSummary&) {
    return Result::Fail("507 Insufficient Storage");
  };
  {
    DialogScript script;
    script.Expect(QStringLiteral("synchronize"), [](QWidget* d) { FillAndRun(d); });
    controller_->RunByHand();
  }
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_NE(MessageTexts()[0].find("did not finish"), std::string::npos) << MessageTexts()[0];
  EXPECT_NE(MessageTexts()[0].find("507 Insufficient Storage"), std::string::npos) << MessageTexts()[0];
}

// The guard stops a run that would delete too much: the question is asked,
// Yes runs again with force, No leaves it.
TEST_F(SyncWindowsTest, TheGuardsQuestionAndTheForcedSecondRun) {
  const std::string question = "This sync would delete 8 of 10 contacts on the server. Go on?";
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    messages.clear();
    sync_.requests.clear();
    sync_.answer = [&](const SyncRequest& request, SyncProgress&, SyncSummary& summary) {
      if (!request.force) {
        summary.needsConfirmation = question;
        return Result::Ok();
      }
      summary.toServer = {0, 0, 8};
      return Result::Ok();
    };
    answers.push_back(yes);
    DialogScript script;
    script.Expect(QStringLiteral("synchronize"), [](QWidget* d) { FillAndRun(d); });
    controller_->RunByHand();
    ASSERT_EQ(sync_.calls(), yes ? 2u : 1u);
    EXPECT_FALSE(sync_.request(0).force);
    ASSERT_GE(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, MessageKind::Question);
    EXPECT_EQ(messages[0].text, question);
    if (yes) {
      EXPECT_TRUE(sync_.request(1).force);
      EXPECT_EQ(sync_.request(1).collection, sync_.request(0).collection);
      ASSERT_EQ(messages.size(), 2u);
      EXPECT_NE(messages[1].text.find("deleted 8"), std::string::npos) << messages[1].text;
    } else {
      EXPECT_EQ(messages.size(), 1u) << "No ends it without a summary";
    }
  }
}

TEST_F(SyncWindowsTest, CancelSetsTheFlagTheRunAsks) {
  std::atomic<bool> sawCancel{false};
  sync_.answer = [&](const SyncRequest&, SyncProgress& progress, SyncSummary&) {
    progress.SetStep("Receiving contacts...");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!progress.cancelled() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    sawCancel = progress.cancelled();
    return Result::Fail("Cancelled by the user");
  };
  {
    DialogScript script;
    script.Expect(QStringLiteral("synchronize"), [](QWidget* d) { FillAndRun(d); });
    script.Expect(QStringLiteral("syncProgress"), [](QWidget* d) {
      EXPECT_TRUE(WaitUntil([d]() -> bool {
        auto* step = d->findChild<QLabel*>(QStringLiteral("step"));
        return step && step->text() == QStringLiteral("Receiving contacts...");
      })) << "the window shows the run's step";
      Click(d, "cancel");
    });
    controller_->RunByHand();
  }
  EXPECT_TRUE(sawCancel);
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_NE(MessageTexts()[0].find("Cancelled by the user"), std::string::npos) << MessageTexts()[0];
  EXPECT_FALSE(controller_->busy());
}

TEST_F(SyncWindowsTest, AReaderGetsMessage102BeforeAnyWindow) {
  store_ = std::make_unique<RecordStore>(path_, "look");
  ASSERT_EQ(store_->GetAccessLevel(), kAccessReader);
  {
    DialogScript none;  // the dialog, were it shown, is reported and closed
    controller_->RunByHand();
  }
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_EQ(MessageTexts()[0], LoadText(kMsgNoPermission));
  EXPECT_EQ(sync_.calls(), 0u);
  EXPECT_EQ(reloads_, 0);
}

TEST_F(SyncWindowsTest, ADamagedSettingsFileIsToldWhenTheCommandStarts) {
  ASSERT_TRUE(WriteWholeFile(SyncSettingsPath(), "{ broken"));
  DialogScript script;
  script.Expect(QStringLiteral("synchronize"), [](QWidget* d) { Click(d, "2"); });
  controller_->RunByHand();
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_NE(MessageTexts()[0].find("damaged"), std::string::npos) << MessageTexts()[0];
  EXPECT_EQ(ReadWholeFile(SyncSettingsPath()), "{ broken");
}

// The periodic sync: after the file's interval, with the password from the
// keyring, never while a run goes on or a modal window is open.
TEST_F(SyncWindowsTest, ThePeriodicSyncRunsWhenTheIntervalHasPassed) {
  SyncSettings settings;
  settings.server = "https://dav.example.org/";
  settings.user = "ann";
  settings.collection = "/dav/ann/book/";
  settings.intervalMinutes = 5;
  ASSERT_TRUE(WriteSyncSettings(path_, settings).ok());
  keyring_->passwords[{settings.server, settings.user}] = "kept";
  std::atomic<bool> hold{false};
  sync_.answer = [&](const SyncRequest&, SyncProgress& progress, SyncSummary& summary) {
    while (hold && !progress.cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    summary.fromServer = {1, 0, 0};
    return Result::Ok();
  };
  const qint64 minute = 60 * 1000;

  controller_->Tick();  // the interval starts when the file is first seen
  clock_ += 4 * minute;
  controller_->Tick();
  RunEventsFor(100);
  EXPECT_EQ(sync_.calls(), 0u);

  clock_ += minute;
  hold = true;
  controller_->Tick();
  ASSERT_TRUE(WaitUntil([&] { return sync_.calls() == 1; }));
  EXPECT_TRUE(controller_->busy());
  clock_ += 10 * minute;
  controller_->Tick();  // a run is going: no second one
  hold = false;
  ASSERT_TRUE(WaitUntil([&] { return reloads_ == 1; }));
  EXPECT_FALSE(controller_->busy());
  EXPECT_EQ(sync_.calls(), 1u);
  EXPECT_EQ(sync_.request(0).password, "kept");
  EXPECT_EQ(sync_.request(0).recordFile, path_);
  EXPECT_TRUE(MessageTexts().empty()) << "a quiet run says nothing";

  // A modal window open: the tick waits for it.
  clock_ += 5 * minute;
  QDialog modal(window_.get());
  modal.setWindowModality(Qt::ApplicationModal);
  modal.show();
  ASSERT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
  controller_->Tick();
  RunEventsFor(100);
  EXPECT_EQ(sync_.calls(), 1u);
  modal.hide();
  ASSERT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
  controller_->Tick();
  ASSERT_TRUE(WaitUntil([&] { return reloads_ == 2; }));
  EXPECT_EQ(sync_.calls(), 2u);
}

TEST_F(SyncWindowsTest, ThePeriodicSyncLeavesAReadersFileAlone) {
  SyncSettings settings;
  settings.server = "https://dav.example.org/";
  settings.collection = "/dav/book/";
  settings.intervalMinutes = 1;
  ASSERT_TRUE(WriteSyncSettings(path_, settings).ok());
  store_ = std::make_unique<RecordStore>(path_, "look");
  controller_->Tick();
  clock_ += 2 * 60 * 1000;
  controller_->Tick();
  RunEventsFor(100);
  EXPECT_EQ(sync_.calls(), 0u);
  EXPECT_TRUE(MessageTexts().empty());
}

}  // namespace
}  // namespace velmora::testing
