// The exchange server setup: the "Server Password" dialog that guards it,
// the "Internet Tessel Server Setup" dialog's buttons, checks and saving,
// and the registration on a server of the test's own, which leaves the
// window thread running while the server is silent.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "../shell/ShellTestSupport.h"
#include "LoopbackServer.h"
#include "exchange/ExchangeLink.h"
#include "exchange/gui/ServerSetupDialogs.h"
#include "store/Settings.h"
#include "tests/support/WaitUntil.h"

namespace velmora::testing {
namespace {

constexpr const char* kKeys[] = {"username", "email", "password", "server", "port"};

std::string Stored(const char* key) {
  std::string value;
  (void)ReadSettingText(SuiteSettingsPath(), kTesselServerSection, key, value, 4096);
  return value;
}

void Store(const char* section, const char* key, const std::string& value) {
  Result written = WriteSettingText(SuiteSettingsPath(), section, key, value);
  ASSERT_TRUE(written.ok()) << written.Message();
}

struct Entries {
  std::string name, email, password, confirm, server, port;
};

void Fill(QWidget* d, const Entries& e) {
  Type(d, "name", e.name);
  Type(d, "email", e.email);
  Type(d, "password", e.password);
  Type(d, "confirm", e.confirm);
  Type(d, "server", e.server);
  Type(d, "port", e.port);
}

bool Enabled(QWidget* d, const char* button) {
  auto* b = Control<QPushButton>(d, button);
  return b && b->isEnabled();
}

class ServerSetupTest : public ::testing::Test {
 protected:
  std::vector<std::string> Texts() const { return sandbox_.MessageTexts(); }
  GuiSandbox sandbox_{GuiSandbox::Settings::Quiet};
};

// --- The password dialog ---------------------------------------------------------

TEST_F(ServerSetupTest, WithoutAStoredPasswordTheSetupOpensAtOnce) {
  DialogScript script;
  std::vector<QString> seen;
  script.Expect("serverSetup", [&seen](QWidget* d) {
    seen.push_back(d->objectName());
    Click(d, "2");
  });
  EXPECT_FALSE(RunServerSetup(nullptr));
  EXPECT_EQ(seen, std::vector<QString>{QStringLiteral("serverSetup")});
  EXPECT_TRUE(Texts().empty());
}

TEST_F(ServerSetupTest, TheStoredPasswordMustBeTypedExactly) {
  Store(kTesselServerSection, "username", "Ann Smith");
  Store(kTesselServerSection, "password", "Secret1");
  DialogScript script;
  bool stayedOpen = false;
  script.Expect("serverPassword", [&stayedOpen](QWidget* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Ann Smith")) << "captioned with the user name";
    auto* edit = Control<QLineEdit>(d, "password");
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    Type(d, "password", "secret1");  // letter case counts
    Click(d, "1");
    stayedOpen = d->isVisible();
    Type(d, "password", "Secret1");
    Click(d, "1");
  });
  script.Expect("serverSetup", [](QWidget* d) {
    EXPECT_EQ(Control<QLineEdit>(d, "name")->text(), QStringLiteral("Ann Smith"));
    Click(d, "2");
  });
  EXPECT_FALSE(RunServerSetup(nullptr));
  EXPECT_TRUE(stayedOpen) << "a wrong password keeps the dialog open";
  ASSERT_EQ(sandbox_.messages.size(), size_t(1));
  EXPECT_EQ(sandbox_.messages[0].text, kIncorrectPasswordText);
  EXPECT_EQ(sandbox_.messages[0].kind, MessageKind::Warning);
}

TEST_F(ServerSetupTest, CancelOnThePasswordEndsTheCommand) {
  Store(kTesselServerSection, "password", "pw");
  DialogScript script;
  script.Expect("serverPassword", [](QWidget* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Server Password")) << "no user name stored";
    Click(d, "2");
  });
  EXPECT_FALSE(RunServerSetup(nullptr));
  EXPECT_TRUE(Texts().empty());
}

// --- The setup dialog -------------------------------------------------------------

struct EnablingCase {
  const char* name;
  Entries entries;
  bool ok, registration;
};

class ServerSetupEnablingTest : public ServerSetupTest, public ::testing::WithParamInterface<EnablingCase> {};

TEST_P(ServerSetupEnablingTest, ButtonsFollowEveryChange) {
  const EnablingCase c = GetParam();
  ServerSetupDialog dialog;
  // From a filled dialog, then to the case's entries.
  Fill(&dialog, {"Ann", "ann@example.org", "pw", "pw", "host", "7"});
  EXPECT_TRUE(dialog.okButton()->isEnabled());
  EXPECT_TRUE(dialog.registerButton()->isEnabled());
  Fill(&dialog, c.entries);
  EXPECT_EQ(dialog.okButton()->isEnabled(), c.ok);
  EXPECT_EQ(dialog.registerButton()->isEnabled(), c.registration);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ServerSetupEnablingTest,
    ::testing::Values(EnablingCase{"AllFilled", {"A", "a@b", "x", "y", "h", "1"}, true, true},
                      EnablingCase{"NoName", {"", "a@b", "x", "x", "h", "1"}, false, true},
                      EnablingCase{"NoEmail", {"A", "", "x", "x", "h", "1"}, false, true},
                      EnablingCase{"NoPassword", {"A", "a@b", "", "x", "h", "1"}, false, true},
                      EnablingCase{"NoConfirmation", {"A", "a@b", "x", "", "h", "1"}, false, true},
                      EnablingCase{"NoServer", {"A", "a@b", "x", "x", "", "1"}, true, false},
                      EnablingCase{"NoPort", {"A", "a@b", "x", "x", "h", ""}, true, false},
                      EnablingCase{"Nothing", {}, false, false}),
    [](const ::testing::TestParamInfo<EnablingCase>& info) { return std::string(info.param.name); });

TEST_F(ServerSetupTest, TheEditsHoldWhatTheSettingsKeep) {
  ServerSetupDialog dialog;
  const std::pair<const char*, int> limits[] = {{"name", 49},   {"email", 259}, {"password", 9},
                                                {"confirm", 9}, {"server", 259}, {"port", 259}};
  for (const auto& [name, limit] : limits) {
    auto* edit = Control<QLineEdit>(&dialog, name);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->maxLength(), limit) << name;
    const bool hidden = std::strcmp(name, "password") == 0 || std::strcmp(name, "confirm") == 0;
    EXPECT_EQ(edit->echoMode() == QLineEdit::Password, hidden) << name;
  }
  // A typed password is stored whole, so the password dialog takes it back.
  Type(&dialog, "password", "0123456789");
  EXPECT_EQ(Control<QLineEdit>(&dialog, "password")->text(), QStringLiteral("012345678"));
}

struct CheckCase {
  const char* name;
  Entries entries;
  const char* button;
  const char* message;
};

class ServerSetupCheckTest : public ServerSetupTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(ServerSetupCheckTest, ARefusalKeepsTheDialogOpenAndSavesNothing) {
  const CheckCase c = GetParam();
  DialogScript script;
  bool stayedOpen = false;
  script.Expect("serverSetup", [&](QWidget* d) {
    Fill(d, c.entries);
    Click(d, c.button);
    stayedOpen = d->isVisible();
    Click(d, "2");
  });
  EXPECT_FALSE(RunServerSetup(nullptr));
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(sandbox_.messages.size(), size_t(1));
  EXPECT_EQ(sandbox_.messages[0].text, c.message);
  for (const char* key : kKeys) EXPECT_EQ(Stored(key), "") << key;
}

INSTANTIATE_TEST_SUITE_P(
    Checks, ServerSetupCheckTest,
    ::testing::Values(
        CheckCase{"DifferentPasswords", {"Ann", "ann@example.org", "abc", "abd", "host", "80"}, "1", "Incorrect Password"},
        CheckCase{"DifferentPasswordsOnRegistration", {"Ann", "ann@example.org", "abc", "abd", "host", "80"}, "register",
                  "Incorrect Password"},
        // The passwords are checked before the name, the name before the address.
        CheckCase{"PasswordsFirst", {"", "", "", "", "host", "80"}, "register", "Incorrect Password"},
        CheckCase{"ThenTheName", {"", "", "pw", "pw", "host", "80"}, "register", "Incorrect Name"},
        CheckCase{"ThenTheAddress", {"Ann", "", "pw", "pw", "host", "80"}, "register", "Incorrect E-mail"}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST_F(ServerSetupTest, OkSavesTheFiveKeys) {
  Store(kTesselServerSection, "defaultport", "7010");
  DialogScript script;
  script.Expect("serverSetup", [](QWidget* d) {
    EXPECT_EQ(Control<QLineEdit>(d, "port")->text(), QStringLiteral("7010")) << "the default port without a port";
    Fill(d, {"Ann Smith", "ann@example.org", "Pw9", "Pw9", "tessel.example.org", "7010"});
    Click(d, "1");
  });
  EXPECT_TRUE(RunServerSetup(nullptr));
  EXPECT_EQ(Stored("username"), "Ann Smith");
  EXPECT_EQ(Stored("email"), "ann@example.org");
  EXPECT_EQ(Stored("password"), "Pw9");
  EXPECT_EQ(Stored("server"), "tessel.example.org");
  EXPECT_EQ(Stored("port"), "7010");
  EXPECT_EQ(Stored("defaultport"), "7010");
  EXPECT_TRUE(Texts().empty());
}

TEST_F(ServerSetupTest, TheSettingsFillTheDialogAndTheStoredPortWins) {
  Store(kTesselServerSection, "username", "Bo");
  Store(kTesselServerSection, "email", "bo@example.org");
  Store(kTesselServerSection, "password", "pw");
  Store(kTesselServerSection, "server", "srv");
  Store(kTesselServerSection, "port", "9");
  Store(kTesselServerSection, "defaultport", "10");
  DialogScript script;
  script.Expect("serverPassword", [](QWidget* d) {
    Type(d, "password", "pw");
    Click(d, "1");
  });
  script.Expect("serverSetup", [](QWidget* d) {
    const std::pair<const char*, const char*> shown[] = {{"name", "Bo"},     {"email", "bo@example.org"},
                                                         {"password", "pw"}, {"confirm", "pw"},
                                                         {"server", "srv"},  {"port", "9"}};
    for (const auto& [name, text] : shown) EXPECT_EQ(Control<QLineEdit>(d, name)->text().toStdString(), text) << name;
    EXPECT_TRUE(Enabled(d, "1"));
    Click(d, "1");
  });
  EXPECT_TRUE(RunServerSetup(nullptr));
}

TEST_F(ServerSetupTest, TheFileIdentityIsThatOfANewFileWithTheExchangeServer) {
  Store("eServer", "server", "exchange.example.org");
  Store("eServer", "port", "4711");
  const ServerSetupIdentity identity = ServerSetupFileIdentity();
  EXPECT_EQ(identity.name, "Velmora");
  EXPECT_EQ(identity.address, "VelmoraMail");
  EXPECT_EQ(identity.server, "exchange.example.org");
  EXPECT_EQ(identity.port, "4711");
}

// --- The registration -------------------------------------------------------------

struct ReplyCase {
  const char* name;
  uint32_t reply;
  const char* message;
};

class RegistrationReplyTest : public ServerSetupTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(RegistrationReplyTest, TheReplyChoosesTheMessage) {
  const ReplyCase c = GetParam();
  LoopbackServer server(c.reply);
  ASSERT_NE(server.port(), 0);
  DialogScript script;
  bool stayedOpen = false;
  script.Expect("serverSetup", [&](QWidget* d) {
    // The port as typed: digits, then a letter that ends the number.
    Fill(d, {"Ann", "ann@example.org", "pw", "pw", "127.0.0.1", std::to_string(server.port()) + "x"});
    Click(d, "register");
    stayedOpen = d->isVisible();
    Click(d, "2");
  });
  EXPECT_FALSE(RunServerSetup(nullptr));
  EXPECT_TRUE(stayedOpen) << "the registration leaves the dialog open";
  EXPECT_EQ(Texts(), std::vector<std::string>{c.message});
  // Saved before the registration.
  EXPECT_EQ(Stored("port"), std::to_string(server.port()) + "x");
  const std::vector<LoopbackServer::Frame> frames = server.frames();
  ASSERT_EQ(frames.size(), size_t(1));
  ASSERT_EQ(frames[0].size(), size_t(100));
  EXPECT_EQ(frames[0][0], 1) << "command 1, register";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(frames[0].data() + 4)), "ann@example.org");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(frames[0].data() + 68)), "pw");
}

INSTANTIATE_TEST_SUITE_P(Replies, RegistrationReplyTest,
                         ::testing::Values(ReplyCase{"Registered", 0, "Registration on server was successful."},
                                           ReplyCase{"AlreadyRegistered", 1,
                                                     "User with this e-mail address already exist."},
                                           ReplyCase{"AnyOtherReply", 7, "Unable to connect to server"}),
                         [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST_F(ServerSetupTest, AnEmptyPortCannotConnect) {
  RunRegistration(nullptr, "127.0.0.1", PortFromText(""), "ann@example.org", "pw");
  EXPECT_EQ(Texts(), std::vector<std::string>{"Unable to connect to server"});
}

TEST_F(ServerSetupTest, AnUnknownHostCannotConnect) {
  RunRegistration(nullptr, "no-such-host.invalid", 80, "ann@example.org", "pw");
  EXPECT_EQ(Texts(), std::vector<std::string>{"Unable to connect to server"});
}

TEST_F(ServerSetupTest, TheWindowThreadRunsWhileTheServerIsSilentAndCancelEndsTheWait) {
  LoopbackServer server(0, true);
  ASSERT_NE(server.port(), 0);
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
  ticker.start(10);
  DialogScript script;
  int ticksWhileWaiting = -1;
  bool waitCursor = false;
  script.Expect("registrationWait", [&](QWidget* d) {
    waitCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    const int before = ticks;
    // The server holds the request; the window thread goes on meanwhile.
    RunEventsFor(300);
    ticksWhileWaiting = ticks - before;
    Click(d, "2");
  });
  QElapsedTimer elapsed;
  elapsed.start();
  RunRegistration(nullptr, "127.0.0.1", server.port(), "ann@example.org", "pw");
  EXPECT_LT(elapsed.elapsed(), 20000) << "Cancel does not wait for the time-outs";
  EXPECT_GT(ticksWhileWaiting, 5) << "the window thread kept running";
  EXPECT_TRUE(waitCursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the cursor comes back";
  EXPECT_EQ(Texts(), std::vector<std::string>{"Unable to connect to server"});
  EXPECT_TRUE(WaitUntil([&] { return server.abandoned() == 1; })) << "the connection was closed";
}

}  // namespace
}  // namespace velmora::testing
