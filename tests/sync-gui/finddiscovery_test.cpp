// "Find collections" of the Synchronize dialog against real servers: the
// list holds the user's collections of the file's kind, and a wrong password
// is told with the server's reason.
#include <QComboBox>
#include <algorithm>

#include "../shell/ShellTestSupport.h"
#include "DavServers.h"
#include "shell/SyncWindows.h"

namespace velmora::testing {
namespace {

class FindCollectionsTest : public ShellTest, public ::testing::WithParamInterface<DavServerKind> {};

std::vector<std::string> Hrefs(QWidget* dialog) {
  std::vector<std::string> out;
  auto* list = Control<QComboBox>(dialog, "collection");
  if (!list) return out;
  for (int i = 0; i < list->count(); ++i) out.push_back(list->itemData(i).toString().toStdString());
  return out;
}

bool Holds(const std::vector<std::string>& hrefs, const std::string& href) {
  return std::find(hrefs.begin(), hrefs.end(), href) != hrefs.end();
}

TEST_P(FindCollectionsTest, TheListHoldsTheCollectionsOfTheFilesKind) {
  DavServer server(GetParam());
  VELMORA_REQUIRE_DAV_SERVER(server);
  const DavServer::Collections made = server.NewCollections();
  ASSERT_TRUE(made.ok()) << made.problem;
  SetSyncDiscover({});  // the client's own search
  for (const SyncKind kind : {SyncKind::Contacts, SyncKind::Events}) {
    SCOPED_TRACE(kind == SyncKind::Contacts ? "address books" : "calendars");
    SyncSettingsDialog dialog(kind, SyncSettings{}, "");
    Type(&dialog, "server", server.url() + "/");
    Type(&dialog, "user", server.user());
    Type(&dialog, "password", server.password());
    Click(&dialog, "findCollections");
    EXPECT_TRUE(MessageTexts().empty()) << MessageTexts().front();
    const std::vector<std::string> hrefs = Hrefs(&dialog);
    const std::string& wanted = kind == SyncKind::Contacts ? made.book : made.calendar;
    const std::string& other = kind == SyncKind::Contacts ? made.calendar : made.book;
    EXPECT_TRUE(Holds(hrefs, wanted)) << wanted;
    EXPECT_FALSE(Holds(hrefs, other)) << other;
    if (Holds(hrefs, wanted)) {
      auto* list = Control<QComboBox>(&dialog, "collection");
      list->setCurrentIndex(list->findData(QString::fromStdString(wanted)));
      EXPECT_EQ(dialog.settings().collection, wanted);
    }
  }
}

TEST_P(FindCollectionsTest, AWrongPasswordIsToldWithTheServersReason) {
  if (GetParam() != DavServerKind::Radicale) GTEST_SKIP() << DavServerName(GetParam()) << " takes any password";
  DavServer server(GetParam());
  VELMORA_REQUIRE_DAV_SERVER(server);
  ASSERT_TRUE(server.NewCollections().ok());
  SetSyncDiscover({});
  SyncSettingsDialog dialog(SyncKind::Contacts, SyncSettings{}, "");
  Type(&dialog, "server", server.url() + "/");
  Type(&dialog, "user", server.user());
  Type(&dialog, "password", server.password() + "-wrong");
  Click(&dialog, "findCollections");
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_NE(MessageTexts()[0].find("401"), std::string::npos) << MessageTexts()[0];
  EXPECT_TRUE(Hrefs(&dialog).empty());
}

INSTANTIATE_TEST_SUITE_P(Servers, FindCollectionsTest, ::testing::ValuesIn(AllDavServerKinds()),
                         [](const ::testing::TestParamInfo<DavServerKind>& info) {
                           return std::string(DavServerName(info.param));
                         });

}  // namespace
}  // namespace velmora::testing
