// The calendar's exchange commands: the partner list (1013) and the server
// setup (1028, "Tessel &Server Setup" in the File menu), which only the
// Owner of a file that still has the identity of a new file may run, and
// which afterwards gives the file that identity with the exchange server of
// section "eServer".
#include <QApplication>

#include "../shell/ShellTestSupport.h"  // the dialog script
#include "AlmanorTestSupport.h"
#include "calendar/gui/AlmanorCommands.h"
#include "shell/MainWindowGeometry.h"
#include "shell/SuiteCommands.h"
#include "store/Bytes.h"
#include "store/Format.h"
#include "store/Settings.h"

namespace velmora::testing {
namespace {

namespace h = format::header;

std::string HeaderText(RecordStore& store, uint32_t offset, uint32_t width) {
  Bytes header;
  EXPECT_TRUE(store.ReadHeader(header).ok());
  return header.size() >= offset + width ? std::string(RawText(header.data() + offset, width)) : std::string();
}

bool NoModal() { return QApplication::activeModalWidget() == nullptr; }

class AlmanorExchangeCommandsTest : public AlmanorTest {
 protected:
  void SetExchangeServer(const std::string& server, const std::string& port) {
    ASSERT_TRUE(WriteSettingText(SuiteSettingsPath(), "eServer", "server", server).ok());
    ASSERT_TRUE(WriteSettingText(SuiteSettingsPath(), "eServer", "port", port).ok());
  }
};

TEST(AlmanorExchangeMenu, TheFileMenuOffersTheServerSetup) {
  bool found = false;
  for (const MenuItem& item : AlmanorFileMenu()) {
    if (item.command == kCmdServerSetup) {
      found = true;
      EXPECT_EQ(item.text, "Tessel &Server Setup");
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(AlmanorExchangeCommandsTest, TheSetupGivesTheFileTheExchangeServer) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(store().HasDefaultIdentity());
  SetExchangeServer("exchange.example.org", "4711");
  ASSERT_EQ(HeaderText(store(), h::kServer, h::kServerWidth), "");
  window_->setWindowTitle(QStringLiteral("stale"));
  DialogScript script;
  bool done = false;
  script.Expect("serverSetup", [&done](QWidget* d) {
    Type(d, "name", "Ann Smith");
    Type(d, "email", "ann@example.org");
    Type(d, "password", "pw");
    Type(d, "confirm", "pw");
    Click(d, "1");
    done = true;
  });
  PostCommand(window_, kCmdServerSetup);
  ASSERT_TRUE(WaitUntil([&] { return done && NoModal(); }));
  EXPECT_TRUE(WaitUntil([&] { return HeaderText(store(), h::kServer, h::kServerWidth) == "exchange.example.org"; }));
  EXPECT_EQ(HeaderText(store(), h::kPort, h::kServerWidth), "4711");
  EXPECT_TRUE(store().HasDefaultIdentity());
  EXPECT_EQ(window_->windowTitle(), MainWindowTitle(QStringLiteral("Almanor"), store().path()));
  EXPECT_TRUE(sandbox_.MessageTexts().empty());
}

struct RefusalCase {
  const char* name;
  bool notOwner;
  bool ownIdentity;
};

class AlmanorServerSetupRefusalTest : public AlmanorExchangeCommandsTest,
                                      public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(AlmanorServerSetupRefusalTest, OnlyTheOwnerOfANewIdentityMaySetUp) {
  const RefusalCase c = GetParam();
  ASSERT_TRUE(Start());
  SetExchangeServer("exchange.example.org", "4711");
  if (c.notOwner) {
    Bytes header;
    ASSERT_TRUE(store().ReadHeader(header).ok());
    PutText(header.data() + h::kOwnerPassword, h::kPasswordWidth, "boss");
    PutText(header.data() + h::kReaderPassword, h::kPasswordWidth, "look");
    ASSERT_TRUE(store().WriteHeader(header).ok());
    store().SetPassword("look");
  }
  if (c.ownIdentity) ASSERT_TRUE(store().SetFileIdentity("Ann", "ann@example.org", "", "").ok());
  DialogScript script;  // no dialog may open
  PostCommand(window_, kCmdServerSetup);
  ASSERT_TRUE(WaitUntil([&] { return !sandbox_.messages.empty(); }));
  RunEventsFor(100);
  EXPECT_EQ(sandbox_.MessageTexts(), std::vector<std::string>{"You don't have permission for this action."});
  EXPECT_EQ(HeaderText(store(), h::kServer, h::kServerWidth), "");
}

INSTANTIATE_TEST_SUITE_P(Refusals, AlmanorServerSetupRefusalTest,
                         ::testing::Values(RefusalCase{"Reader", true, false}, RefusalCase{"OwnIdentity", false, true}),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(AlmanorExchangeCommandsTest, ThePartnerListCommandOpensTheList) {
  ASSERT_TRUE(Start());
  DialogScript script;
  bool done = false;
  script.Expect("partnerList", [&done](QWidget* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Cardora"));
    Click(d, "1");
    done = true;
  });
  PostCommand(window_, kCmdPartnerList);
  ASSERT_TRUE(WaitUntil([&] { return done && NoModal(); }));
  EXPECT_TRUE(RecordStore::FileExists(sandbox_.File("Cardora.tb1")));
}

}  // namespace
}  // namespace velmora::testing
