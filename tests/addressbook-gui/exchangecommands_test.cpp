// The address book's exchange commands: the partner list (1013) and the
// server setup (1028), which only the Owner of a file that still has the
// identity of a new file may run, and which afterwards gives the file that
// identity with the exchange server of section "eServer".
#include <QApplication>
#include <QTest>

#include "CardoraTestSupport.h"
#include "../shell/ShellTestSupport.h"  // the dialog script
#include "addressbook/gui/CardoraApp.h"
#include "addressbook/gui/CardoraMainWindow.h"
#include "shell/MainWindowGeometry.h"
#include "shell/SuiteCommands.h"
#include "store/Bytes.h"
#include "store/Format.h"
#include "store/Settings.h"

namespace velmora {
namespace {

namespace h = format::header;
using testing::Sandbox;
using testing::WaitUntil;

std::string HeaderText(RecordStore& store, uint32_t offset, uint32_t width) {
  Bytes header;
  EXPECT_TRUE(store.ReadHeader(header).ok());
  return header.size() >= offset + width ? std::string(RawText(header.data() + offset, width)) : std::string();
}

class CardoraExchangeCommandsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    app_.reset();
    window_ = nullptr;
  }
  bool Start() {
    app_ = std::make_unique<CardoraApp>(QString());
    window_ = app_->CreateMainWindow();
    if (!window_) return false;
    return WaitUntil([this] { return app_->recordFile() != nullptr; });
  }
  RecordStore& store() { return *app_->recordFile(); }
  void SetExchangeServer(const std::string& server, const std::string& port) {
    ASSERT_TRUE(WriteSettingText(SuiteSettingsPath(), "eServer", "server", server).ok());
    ASSERT_TRUE(WriteSettingText(SuiteSettingsPath(), "eServer", "port", port).ok());
  }
  static bool NoModal() { return QApplication::activeModalWidget() == nullptr; }

  Sandbox sandbox_;
  std::unique_ptr<CardoraApp> app_;
  CardoraMainWindow* window_ = nullptr;
};

TEST_F(CardoraExchangeCommandsTest, TheSetupGivesTheFileTheExchangeServer) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(store().HasDefaultIdentity());
  SetExchangeServer("exchange.example.org", "4711");
  ASSERT_EQ(HeaderText(store(), h::kServer, h::kServerWidth), "");
  window_->setWindowTitle(QStringLiteral("stale"));
  testing::DialogScript script;
  bool done = false;
  script.Expect("serverSetup", [&done](QWidget* d) {
    testing::Type(d, "name", "Ann Smith");
    testing::Type(d, "email", "ann@example.org");
    testing::Type(d, "password", "pw");
    testing::Type(d, "confirm", "pw");
    testing::Click(d, "1");
    done = true;
  });
  PostCommand(window_, kCmdServerSetup);
  ASSERT_TRUE(WaitUntil([&] { return done && NoModal(); }));
  EXPECT_TRUE(WaitUntil([&] { return HeaderText(store(), h::kServer, h::kServerWidth) == "exchange.example.org"; }));
  EXPECT_EQ(HeaderText(store(), h::kPort, h::kServerWidth), "4711");
  EXPECT_TRUE(store().HasDefaultIdentity()) << "the identity stays that of a new file";
  EXPECT_EQ(window_->windowTitle(), MainWindowTitle(QStringLiteral("Cardora"), store().path()));
  EXPECT_TRUE(sandbox_.MessageTexts().empty());
}

TEST_F(CardoraExchangeCommandsTest, CancelLeavesTheFileAsItWas) {
  ASSERT_TRUE(Start());
  SetExchangeServer("exchange.example.org", "4711");
  testing::DialogScript script;
  bool done = false;
  script.Expect("serverSetup", [&done](QWidget* d) {
    testing::Click(d, "2");
    done = true;
  });
  PostCommand(window_, kCmdServerSetup);
  ASSERT_TRUE(WaitUntil([&] { return done && NoModal(); }));
  testing::RunEventsFor(100);
  EXPECT_EQ(HeaderText(store(), h::kServer, h::kServerWidth), "");
}

struct RefusalCase {
  const char* name;
  bool notOwner;
  bool ownIdentity;
};

class CardoraServerSetupRefusalTest : public CardoraExchangeCommandsTest,
                                      public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CardoraServerSetupRefusalTest, OnlyTheOwnerOfANewIdentityMaySetUp) {
  const RefusalCase c = GetParam();
  ASSERT_TRUE(Start());
  if (c.notOwner) {
    Bytes header;
    ASSERT_TRUE(store().ReadHeader(header).ok());
    PutText(header.data() + h::kOwnerPassword, h::kPasswordWidth, "boss");
    PutText(header.data() + h::kAssistantPassword, h::kPasswordWidth, "help");
    ASSERT_TRUE(store().WriteHeader(header).ok());
    store().SetPassword("help");
  }
  if (c.ownIdentity) ASSERT_TRUE(store().SetFileIdentity("Ann", "ann@example.org", "", "").ok());
  // No dialog may open (the script fails on one).
  testing::DialogScript script;
  PostCommand(window_, kCmdServerSetup);
  ASSERT_TRUE(WaitUntil([&] { return !sandbox_.messages.empty(); }));
  testing::RunEventsFor(100);
  EXPECT_EQ(sandbox_.MessageTexts(), std::vector<std::string>{"Program can't do this. You don't have permission."});
}

INSTANTIATE_TEST_SUITE_P(Refusals, CardoraServerSetupRefusalTest,
                         ::testing::Values(RefusalCase{"Assistant", true, false},
                                           RefusalCase{"OwnIdentity", false, true}),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(CardoraExchangeCommandsTest, ThePartnerListCommandOpensTheList) {
  ASSERT_TRUE(Start());
  testing::DialogScript script;
  bool done = false;
  script.Expect("partnerList", [&done](QWidget* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Cardora"));
    testing::Click(d, "1");
    done = true;
  });
  PostCommand(window_, kCmdPartnerList);
  ASSERT_TRUE(WaitUntil([&] { return done && NoModal(); }));
  EXPECT_TRUE(RecordStore::FileExists(sandbox_.File("Cardora.tb1")));
}

}  // namespace
}  // namespace velmora
