// "Synchronize..." in the running calendar: the File menu and the toolbar
// offer it, the command runs the installed sync on the open calendar with
// the events' kind, and the day list shows the event the run added; a
// Reader's calendar is refused with message 102.
#include <QComboBox>

#include "../shell/ShellTestSupport.h"  // the dialog script
#include "AlmanorTestSupport.h"
#include "calendar/gui/AlmanorCommands.h"
#include "resources/Strings.h"
#include "shell/MainWindowGeometry.h"
#include "shell/SyncWindows.h"
#include "store/Format.h"
#include "tests/support/FakeSyncPasswords.h"
#include "toolkit/Command.h"
#include "toolkit/TesselToolBar.h"

namespace velmora {
namespace {

using testing::AlmanorTest;
using testing::WaitUntil;

class AlmanorSyncTest : public AlmanorTest {
 protected:
  void TearDown() override {
    SetSyncRun({});
    AlmanorTest::TearDown();
  }
};

TEST_F(AlmanorSyncTest, TheFileMenuAndTheToolbarOfferIt) {
  ASSERT_TRUE(Start());
  const std::vector<MenuItem> menu = AlmanorFileMenu();
  const auto item =
      std::find_if(menu.begin(), menu.end(), [](const MenuItem& m) { return m.command == kCmdSynchronize; });
  ASSERT_NE(item, menu.end());
  EXPECT_EQ(item->text, "S&ynchronize...");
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

TEST_F(AlmanorSyncTest, TheCommandSyncsTheCalendarAndTheDayListShowsWhatCameIn) {
  ASSERT_TRUE(Start());
  const int before = pane()->dayList()->rowCount();
  SyncKind kind = SyncKind::Contacts;
  SetSyncRun([&](const SyncRequest& request, SyncProgress&, SyncSummary& summary) {
    kind = request.kind;
    RecordStore own(request.recordFile, request.filePassword);
    if (own.OpenFailed()) return Result::Fail("cannot open");
    EventRecord event = testing::MakeEvent(own, Today(), "Planning from the server");
    if (Result added = own.AddRecord(event.bytes()); !added.ok()) return added;
    summary.fromServer.added = 1;
    return own.Flush();
  });
  window_->syncController()->SetPasswordStore(
      std::make_unique<testing::FakeSyncPasswords>(std::make_shared<testing::FakeKeyring>()));
  testing::DialogScript script;
  script.Expect(QStringLiteral("synchronize"), [](QWidget* d) {
    testing::Type(d, "server", "http://127.0.0.1:5232/");
    testing::Control<QComboBox>(d, "collection")->setEditText("/user/calendar/");
    testing::Click(d, "1");
  });
  int rowsWhenTold = -1;
  const MessageBoxHandler previous = SetMessageBoxHandler([&](MessageKind, const std::string& text) {
    sandbox_.messages.push_back({MessageKind::Information, text});
    rowsWhenTold = pane()->dayList()->rowCount();
    return true;
  });
  PostCommand(window_, kCmdSynchronize);
  const bool told = WaitUntil([&] { return !sandbox_.messages.empty(); }, 10000);
  SetMessageBoxHandler(previous);
  ASSERT_TRUE(told);
  EXPECT_EQ(kind, SyncKind::Events);
  EXPECT_NE(sandbox_.messages[0].text.find("The server to this file: added 1"), std::string::npos)
      << sandbox_.messages[0].text;
  EXPECT_EQ(rowsWhenTold, before + 1) << "the day list was reloaded before the summary";
}

TEST_F(AlmanorSyncTest, AReadersCalendarGetsMessage102) {
  ASSERT_TRUE(Start());
  // The calendar gets an Owner and a Reader password; it is opened again as
  // the Reader.
  {
    Bytes header;
    ASSERT_TRUE(store().ReadHeader(header).ok());
    namespace h = format::header;
    PutText(header.data() + h::kOwnerPassword, h::kPasswordWidth, "boss");
    PutText(header.data() + h::kReaderPassword, h::kPasswordWidth, "look");
    ASSERT_TRUE(store().WriteHeader(header).ok());
  }
  ASSERT_TRUE(app_->OpenRecordFile(DefaultPath(), "look", false));
  ASSERT_EQ(store().GetAccessLevel(), kAccessReader);
  bool ran = false;
  SetSyncRun([&](const SyncRequest&, SyncProgress&, SyncSummary&) {
    ran = true;
    return Result::Ok();
  });
  testing::DialogScript none;
  PostCommand(window_, kCmdSynchronize);
  ASSERT_TRUE(WaitUntil([&] { return !sandbox_.messages.empty(); }));
  EXPECT_EQ(sandbox_.messages[0].text, LoadText(Program::Almanor, kMsgNoPermission));
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace velmora
