// "Synchronize..." with the program's own sync against a real server: the
// contacts of the file reach the collection and the summary says so; a
// file emptied since then stops at the guard's question, and No leaves the
// server's cards alone.
#include <QComboBox>

#include "../shell/ShellTestSupport.h"
#include "DavServers.h"
#include "addressbook/model/SampleContacts.h"
#include "shell/SyncWindows.h"
#include "store/Format.h"
#include "store/RecordQuery.h"
#include "store/RecordStore.h"
#include "sync/DavClient.h"
#include "tests/support/FakeSyncPasswords.h"
#include "tests/support/Records.h"

namespace velmora::testing {
namespace {

class EngineRunTest : public ShellTest, public ::testing::WithParamInterface<DavServerKind> {
 protected:
  size_t CardsOnServer(const DavServer& server, const std::string& collection) {
    sync::DavOptions options;
    options.baseUrl = server.url() + "/";
    options.user = server.user();
    options.password = server.password();
    sync::DavClient client(options);
    std::vector<sync::DavResource> cards;
    const Result listed = client.ListEtags(collection, cards);
    EXPECT_TRUE(listed.ok()) << listed.Message();
    return cards.size();
  }
};

TEST_P(EngineRunTest, TheFilesContactsReachTheServerAndAnEmptiedFileAsksFirst) {
  DavServer server(GetParam());
  VELMORA_REQUIRE_DAV_SERVER(server);
  const DavServer::Collections made = server.NewCollections();
  ASSERT_TRUE(made.ok()) << made.problem;

  const std::string path = File("Works/team.adr");
  MakeRecordFile(path, format::FileKind::Address);
  auto store = std::make_unique<RecordStore>(path, "");
  ASSERT_TRUE(AddSampleContacts(*store).ok());
  RecordQuery all;
  ASSERT_TRUE(all.AddMatchAll());
  ASSERT_TRUE(all.Run(*store).ok());
  const size_t contacts = all.count();
  ASSERT_GT(contacts, 0u);

  QWidget window;
  window.resize(400, 300);
  window.show();
  int reloads = 0;
  auto* controller = new SyncController(&window, SyncKind::Contacts,
                                        {[&] { return store.get(); }, [&] { ++reloads; }});
  controller->SetPasswordStore(std::make_unique<FakeSyncPasswords>(std::make_shared<FakeKeyring>()));
  SetSyncRun({});  // the program's own sync

  const auto fill = [&](QWidget* dialog) {
    Type(dialog, "server", server.url() + "/");
    Type(dialog, "user", server.user());
    Type(dialog, "password", server.password());
    Control<QComboBox>(dialog, "collection")->setEditText(QString::fromStdString(made.book));
    Click(dialog, "1");
  };
  {
    DialogScript script;
    script.Expect(QStringLiteral("synchronize"), fill);
    controller->RunByHand();
  }
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_NE(MessageTexts()[0].find("This file to the server: added " + std::to_string(contacts) + ","),
            std::string::npos)
      << MessageTexts()[0];
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(CardsOnServer(server, made.book), contacts);

  // Every contact deleted here: the sync would empty the collection, so it
  // asks; No changes nothing on either side.
  for (size_t i = 0; i < contacts; ++i) ASSERT_TRUE(store->DeleteRecord(all.positions()[i]).ok());
  messages.clear();
  answers.push_back(false);
  {
    DialogScript script;
    script.Expect(QStringLiteral("synchronize"), fill);
    controller->RunByHand();
  }
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].kind, MessageKind::Question);
  EXPECT_NE(messages[0].text.find("has no records"), std::string::npos) << messages[0].text;
  EXPECT_NE(messages[0].text.find("Do you want to go ahead?"), std::string::npos) << messages[0].text;
  EXPECT_EQ(CardsOnServer(server, made.book), contacts);
}

INSTANTIATE_TEST_SUITE_P(Servers, EngineRunTest, ::testing::ValuesIn(AllDavServerKinds()),
                         [](const ::testing::TestParamInfo<DavServerKind>& info) {
                           return std::string(DavServerName(info.param));
                         });

}  // namespace
}  // namespace velmora::testing
