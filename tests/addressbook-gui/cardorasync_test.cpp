// "Synchronize..." in the running address book: the File menu and the
// toolbar offer it, the command opens the dialog and runs the installed
// sync on the open file, and the list shows the contact the run added.
#include <QComboBox>
#include <QTest>

#include "../shell/ShellTestSupport.h"  // the dialog script
#include "CardoraTestSupport.h"
#include "addressbook/gui/CardoraApp.h"
#include "addressbook/gui/CardoraMainWindow.h"
#include "addressbook/gui/CommandRouting.h"
#include "addressbook/gui/WorkPane.h"
#include "addressbook/model/ContactRecord.h"
#include "shell/SuiteCommands.h"
#include "shell/MainWindowGeometry.h"
#include "shell/SyncWindows.h"
#include "tests/support/FakeSyncPasswords.h"
#include "tests/support/WaitUntil.h"
#include "toolkit/Command.h"
#include "toolkit/TesselToolBar.h"
#include "toolkit/TesselWndListView.h"

namespace velmora {
namespace {

using testing::WaitUntil;

class CardoraSyncTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetSyncRun({});
    app_.reset();
    window_ = nullptr;
  }
  bool Start() {
    app_ = std::make_unique<CardoraApp>(QString());
    window_ = app_->CreateMainWindow();
    if (!window_) return false;
    return WaitUntil([this] { return app_->recordFile() != nullptr; });
  }

  testing::Sandbox sandbox_;
  std::unique_ptr<CardoraApp> app_;
  CardoraMainWindow* window_ = nullptr;
};

TEST_F(CardoraSyncTest, TheFileMenuAndTheToolbarOfferIt) {
  ASSERT_TRUE(Start());
  const std::vector<MenuItem> menu = FileMenuItems();
  const auto item = std::find_if(menu.begin(), menu.end(), [](const MenuItem& m) { return m.command == kCmdSynchronize; });
  ASSERT_NE(item, menu.end());
  EXPECT_EQ(item->text, "S&ynchronize...");
  EXPECT_EQ(RouteCommand(kCmdSynchronize, 0, RouteContext{1, false}).target, RouteTarget::MainWindow);
  std::vector<int> buttons;
  for (const ToolButton& b : window_->toolBar()->buttons()) buttons.push_back(b.command);
  ASSERT_GE(buttons.size(), 2u);
  EXPECT_EQ(buttons[buttons.size() - 2], kCmdSynchronize) << "Sync comes last before Help";
  EXPECT_FALSE(window_->toolBar()->ButtonRect(kCmdSynchronize).isEmpty());
  EXPECT_EQ(window_->toolBar()->ButtonTip(kCmdSynchronize), QString::fromLatin1(kSyncToolTip));
  // Every button, "Help" and its arrow too, shows whole in the smallest
  // window.
  window_->resize(kSmallestWindowSize);
  QCoreApplication::processEvents();
  const QRect bar = window_->toolBar()->rect();
  for (const ToolButton& b : window_->toolBar()->buttons()) {
    const QRect r = window_->toolBar()->ButtonRect(b.command);
    EXPECT_TRUE(bar.contains(r)) << b.command << ": the bar is " << bar.width() << " wide, the button ends at "
                                 << r.right();
  }
}

TEST_F(CardoraSyncTest, TheCommandSyncsTheOpenFileAndTheListShowsWhatCameIn) {
  ASSERT_TRUE(Start());
  const int before = window_->workPane()->listView()->rowCount();
  std::string syncedFile;
  SetSyncRun([&](const SyncRequest& request, SyncProgress&, SyncSummary& summary) {
    syncedFile = request.recordFile;
    if (request.kind != SyncKind::Contacts) return Result::Fail("not contacts");
    // The run opens the file itself, as the engine does.
    RecordStore own(request.recordFile, request.filePassword);
    if (own.OpenFailed()) return Result::Fail("cannot open");
    Bytes record;
    InitContactRecord(own, record);
    Contact contact(std::move(record));
    contact.SetText(contact::kFirstName, "Zoe");
    contact.SetText(contact::kLastName, "Server");
    if (Result added = own.AddRecord(contact.bytes()); !added.ok()) return added;
    summary.fromServer.added = 1;
    return own.Flush();
  });
  window_->syncController()->SetPasswordStore(
      std::make_unique<testing::FakeSyncPasswords>(std::make_shared<testing::FakeKeyring>()));
  testing::DialogScript script;
  script.Expect(QStringLiteral("synchronize"), [](QWidget* d) {
    testing::Type(d, "server", "https://dav.example.org/");
    testing::Type(d, "user", "ann");
    testing::Type(d, "password", "pw");
    testing::Control<QComboBox>(d, "collection")->setEditText("/dav/ann/book/");
    testing::Click(d, "1");
  });
  int rowsWhenTold = -1;
  const MessageBoxHandler previous = SetMessageBoxHandler([&](MessageKind, const std::string& text) {
    sandbox_.messages.push_back({MessageKind::Information, text});
    rowsWhenTold = window_->workPane()->listView()->rowCount();
    return true;
  });
  PostCommand(window_, kCmdSynchronize);
  const bool told = WaitUntil([&] { return !sandbox_.messages.empty(); }, 10000);
  SetMessageBoxHandler(previous);
  ASSERT_TRUE(told);
  EXPECT_EQ(syncedFile, app_->recordFile()->path());
  EXPECT_NE(sandbox_.messages[0].text.find("The server to this file: added 1"), std::string::npos)
      << sandbox_.messages[0].text;
  EXPECT_EQ(rowsWhenTold, before + 1) << "the list was reloaded before the summary";
}

}  // namespace
}  // namespace velmora
