// The partner list dialog "Cardora": the list file made on first use, new,
// edit and delete through the record dialog "Cardora record", the Reader's
// refusals, the edit lock of another connection, and other users' changes
// (a row whose record went shows "locked..." until the refresh drops it).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "../shell/ShellTestSupport.h"
#include "exchange/PartnerList.h"
#include "exchange/gui/PartnerListDialog.h"
#include "store/Bytes.h"
#include "store/Format.h"
#include "store/RecordStore.h"
#include "tests/support/WaitUntil.h"
#include "toolkit/RecordQueryModel.h"
#include "toolkit/RefreshTimer.h"
#include "toolkit/TesselWndList.h"
#include "toolkit/TesselWndListView.h"

namespace velmora::testing {
namespace {

namespace h = format::header;

class PartnerListTest : public ::testing::Test {
 protected:
  std::string ListPath() const { return sandbox_.File(kPartnerListFileName); }

  // The names of the rows, in order ("" for a row no longer live).
  static std::vector<std::string> Names(PartnerListDialog& dialog) {
    std::vector<std::string> names;
    for (int row = 0; row < dialog.rowCount(); ++row) {
      const std::optional<Partner> partner = dialog.PartnerAt(row);
      names.push_back(partner ? partner->name : "");
    }
    return names;
  }
  static int RowNamed(PartnerListDialog& dialog, const std::string& name) {
    for (int row = 0; row < dialog.rowCount(); ++row) {
      const std::optional<Partner> partner = dialog.PartnerAt(row);
      if (partner && partner->name == name) return row;
    }
    return -1;
  }
  // Adds partners through a connection of its own, as another user would.
  void AddOthers(const std::vector<Partner>& partners) {
    PartnerList other(ListPath());
    ASSERT_TRUE(other.openError().ok()) << other.openError().Message();
    for (const Partner& p : partners) {
      Result added = other.Add(p);
      ASSERT_TRUE(added.ok()) << added.Message();
    }
    ASSERT_TRUE(other.store()->Flush().ok());
  }
  // Gives the list file an Owner password, so that the list's own
  // password "zilt" opens it as a Reader.
  void MakeReaderFile() {
    AddOthers({{"Ann", "ann@example.org"}});
    RecordStore store(ListPath(), kPartnerListPassword);
    Bytes header;
    ASSERT_TRUE(store.ReadHeader(header).ok());
    PutText(header.data() + h::kOwnerPassword, h::kPasswordWidth, "boss");
    PutText(header.data() + h::kReaderPassword, h::kPasswordWidth, kPartnerListPassword);
    ASSERT_TRUE(store.WriteHeader(header).ok());
  }
  std::vector<std::string> Texts() const { return sandbox_.MessageTexts(); }

  GuiSandbox sandbox_{GuiSandbox::Settings::Quiet};
};

TEST_F(PartnerListTest, TheFirstOpeningMakesAnEmptyListFile) {
  ASSERT_FALSE(RecordStore::FileExists(ListPath()));
  DialogScript script;
  int rows = -1;
  script.Expect("partnerList", [&rows](QWidget* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Cardora"));
    rows = static_cast<PartnerListDialog*>(d)->rowCount();
    Click(d, "1");
  });
  RunPartnerListDialog(nullptr);
  EXPECT_EQ(rows, 0);
  ASSERT_TRUE(RecordStore::FileExists(ListPath()));
  uint64_t size = 0;
  RecordStore store(ListPath(), kPartnerListPassword);
  ASSERT_TRUE(store.FileSize(size).ok());
  EXPECT_EQ(size, 2625u);
  EXPECT_TRUE(Texts().empty());
}

TEST_F(PartnerListTest, AListFileThatCannotBeOpenedIsToldAndShownEmpty) {
  // A folder where the list file belongs.
  std::filesystem::create_directory(ListPath());
  DialogScript script;
  int rows = -1;
  script.Expect("partnerList", [&rows](QWidget* d) {
    rows = static_cast<PartnerListDialog*>(d)->rowCount();
    Click(d, "2");
  });
  RunPartnerListDialog(nullptr);
  EXPECT_EQ(rows, 0);
  ASSERT_EQ(sandbox_.messages.size(), size_t(1));
  EXPECT_NE(sandbox_.messages[0].text.find(kPartnerListFileName), std::string::npos) << sandbox_.messages[0].text;
}

TEST_F(PartnerListTest, NewPartnersAreListedByNameIgnoringCase) {
  PartnerList partners(ListPath());
  PartnerListDialog dialog(partners);
  for (const char* name : {"bob", "Anna", "ANNA", "Bea"}) {
    DialogScript script;
    script.Expect("partnerRecord", [name](QWidget* d) {
      EXPECT_EQ(d->windowTitle(), QStringLiteral("Cardora record"));
      EXPECT_TRUE(Control<QLineEdit>(d, "100")->text().isEmpty());
      Type(d, "100", name);
      Type(d, "101", std::string(name) + "@example.org");
      Click(d, "1");
    });
    SendCommand(&dialog, PartnerListDialog::kCmdNew);
  }
  const std::vector<std::string> names = Names(dialog);
  ASSERT_EQ(names.size(), size_t(4));
  // Names that differ only in case sort next to each other.
  EXPECT_EQ(names[2], "Bea");
  EXPECT_EQ(names[3], "bob");
  EXPECT_TRUE((names[0] == "Anna" && names[1] == "ANNA") || (names[0] == "ANNA" && names[1] == "Anna"));
  const std::optional<Partner> bea = dialog.PartnerAt(2);
  ASSERT_TRUE(bea);
  EXPECT_EQ(bea->address, "Bea@example.org");
  EXPECT_EQ(dialog.list()->SelectedRow(), 2) << "the new partner is selected";
}

TEST_F(PartnerListTest, CancelAddsNothing) {
  PartnerList partners(ListPath());
  PartnerListDialog dialog(partners);
  DialogScript script;
  script.Expect("partnerRecord", [](QWidget* d) {
    Type(d, "100", "Nobody");
    Click(d, "2");
  });
  SendCommand(&dialog, PartnerListDialog::kCmdNew);
  EXPECT_EQ(dialog.rowCount(), 0);
}

TEST_F(PartnerListTest, TheRecordDialogHoldsWhatTheRecordKeeps) {
  PartnerRecordDialog dialog(Partner{"Ann", "ann@example.org"});
  EXPECT_EQ(dialog.nameEdit()->maxLength(), 49);
  EXPECT_EQ(dialog.addressEdit()->maxLength(), 259);
  EXPECT_EQ(dialog.nameEdit()->text(), QStringLiteral("Ann"));
  EXPECT_EQ(dialog.addressEdit()->text(), QStringLiteral("ann@example.org"));
}

TEST_F(PartnerListTest, EditChangesTheSelectedPartnerAndADoubleClickEditsToo) {
  AddOthers({{"Ann", "ann@example.org"}, {"Bob", "bob@example.org"}});
  PartnerList partners(ListPath());
  PartnerListDialog dialog(partners);
  ASSERT_EQ(dialog.rowCount(), 2);
  dialog.list()->SelectRow(RowNamed(dialog, "Bob"));
  {
    DialogScript script;
    script.Expect("partnerRecord", [](QWidget* d) {
      EXPECT_EQ(Control<QLineEdit>(d, "100")->text(), QStringLiteral("Bob"));
      EXPECT_EQ(Control<QLineEdit>(d, "101")->text(), QStringLiteral("bob@example.org"));
      Type(d, "100", "Robert");
      Type(d, "101", "robert@example.org");
      Click(d, "1");
    });
    SendCommand(&dialog, PartnerListDialog::kCmdEdit);
  }
  EXPECT_EQ(Names(dialog), (std::vector<std::string>{"Ann", "Robert"}));
  const int robert = RowNamed(dialog, "Robert");
  EXPECT_EQ(dialog.PartnerAt(robert)->address, "robert@example.org");
  EXPECT_EQ(dialog.list()->SelectedRow(), robert);

  // A double click on Ann's row opens her for editing; Cancel keeps her.
  dialog.resize(400, 300);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  TesselWndList* rows = dialog.list()->list();
  {
    DialogScript script;
    bool opened = false;
    script.Expect("partnerRecord", [&opened](QWidget* d) {
      opened = Control<QLineEdit>(d, "100")->text() == QStringLiteral("Ann");
      Click(d, "2");
    });
    // A person's double click: the first press selects the row.
    const QPoint ann = rows->RowRect(RowNamed(dialog, "Ann")).center();
    QTest::mouseClick(rows, Qt::LeftButton, {}, ann);
    QTest::mouseDClick(rows, Qt::LeftButton, {}, ann);
    EXPECT_TRUE(WaitUntil([&opened] { return opened; }));
  }
  EXPECT_EQ(Names(dialog), (std::vector<std::string>{"Ann", "Robert"}));
  EXPECT_TRUE(Texts().empty());
}

TEST_F(PartnerListTest, TheKeyboardGoesBackToTheListAfterEachCommand) {
  AddOthers({{"Ann", "ann@example.org"}});
  PartnerList partners(ListPath());
  PartnerListDialog dialog(partners);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  struct Step {
    int command;
    const char* dialog;  // the record dialog, cancelled; none for a question
  };
  const Step steps[] = {{PartnerListDialog::kCmdNew, "partnerRecord"},
                        {PartnerListDialog::kCmdEdit, "partnerRecord"},
                        {PartnerListDialog::kCmdDelete, nullptr}};
  for (const Step& step : steps) {
    dialog.list()->SelectRow(0);
    auto* button = Control<QPushButton>(&dialog, std::to_string(step.command).c_str());
    ASSERT_NE(button, nullptr);
    button->setFocus();
    ASSERT_EQ(dialog.focusWidget(), button);
    DialogScript script;
    if (step.dialog) script.Expect(step.dialog, [](QWidget* d) { Click(d, "2"); });
    button->click();
    EXPECT_EQ(dialog.focusWidget(), dialog.list()->list()) << step.command;
  }
  EXPECT_EQ(Names(dialog), std::vector<std::string>{"Ann"});
}

TEST_F(PartnerListTest, DeleteAsksFirst) {
  AddOthers({{"Ann", "ann@example.org"}, {"Bob", "bob@example.org"}});
  PartnerList partners(ListPath());
  PartnerListDialog dialog(partners);
  for (const bool yes : {false, true}) {
    dialog.list()->SelectRow(RowNamed(dialog, "Ann"));
    sandbox_.answers.push_back(yes);
    SendCommand(&dialog, PartnerListDialog::kCmdDelete);
    EXPECT_EQ(Names(dialog), yes ? std::vector<std::string>{"Bob"} : (std::vector<std::string>{"Ann", "Bob"}));
    // No keeps Ann selected; after Yes the row that took her place is.
    EXPECT_EQ(dialog.list()->SelectedRow(), 0) << yes;
  }
  EXPECT_EQ(Texts(), std::vector<std::string>(2, "Do you want to delete this Cardora record ?"));
  // The slot is free again and no lock is left on it.
  PartnerList again(ListPath());
  EXPECT_EQ(again.size(), size_t(1));
}

TEST_F(PartnerListTest, EditAndDeleteWithoutASelectionBeep) {
  AddOthers({{"Ann", "ann@example.org"}});
  PartnerList partners(ListPath());
  PartnerListDialog dialog(partners);
  dialog.list()->SelectRow(-1);
  for (int command : {PartnerListDialog::kCmdEdit, PartnerListDialog::kCmdDelete}) {
    SendCommand(&dialog, command);
  }
  EXPECT_EQ(sandbox_.beeps, 2);
  EXPECT_TRUE(Texts().empty());
}

TEST_F(PartnerListTest, AReaderSeesTheListButMayNotChangeIt) {
  MakeReaderFile();
  PartnerList partners(ListPath());
  ASSERT_EQ(partners.store()->GetAccessLevel(), kAccessReader);
  PartnerListDialog dialog(partners);
  ASSERT_EQ(Names(dialog), std::vector<std::string>{"Ann"});
  dialog.list()->SelectRow(0);
  // No record dialog opens (the script would fail on one).
  DialogScript script;
  for (int command : {PartnerListDialog::kCmdEdit, PartnerListDialog::kCmdDelete, PartnerListDialog::kCmdNew}) {
    SendCommand(&dialog, command);
  }
  EXPECT_EQ(Texts(), std::vector<std::string>(3, "Program can't do this. You don't have permission."));
  EXPECT_EQ(Names(dialog), std::vector<std::string>{"Ann"});
}

TEST_F(PartnerListTest, ARecordAnotherConnectionHoldsIsNotChanged) {
  AddOthers({{"Ann", "ann@example.org"}});
  PartnerList partners(ListPath());
  PartnerListDialog dialog(partners);
  dialog.list()->SelectRow(0);
  RecordStore other(ListPath(), kPartnerListPassword);
  const RecordPosition at = dialog.list()->PositionOf(0);
  ASSERT_TRUE(other.LockRecord(at).ok());
  sandbox_.answers.push_back(true);
  DialogScript script;
  for (int command : {PartnerListDialog::kCmdEdit, PartnerListDialog::kCmdDelete}) SendCommand(&dialog, command);
  EXPECT_EQ(Texts(), std::vector<std::string>(
                         2, "Program can't edit this entry. It is being edited by another user. Try again."));
  EXPECT_EQ(Names(dialog), std::vector<std::string>{"Ann"});
  EXPECT_TRUE(other.UnlockRecord(at).ok());
}

TEST_F(PartnerListTest, OtherUsersChangesAppearAndADeletedRowShowsLocked) {
  sandbox_.SetSuite("NetworkRefresh", "1");
  AddOthers({{"Ann", "ann@example.org"}, {"Bob", "bob@example.org"}});
  PartnerList partners(ListPath());
  PartnerListDialog dialog(partners);
  RestartRefreshTimer();
  ASSERT_EQ(dialog.rowCount(), 2);

  // Another user deletes Bob: until the refresh his row shows "locked...".
  {
    PartnerList other(ListPath());
    ASSERT_TRUE(other.Delete(dialog.list()->PositionOf(1)).ok());
  }
  const QModelIndex row = dialog.list()->model()->index(1, 0);
  const QByteArray record = row.data(RecordQueryModel::kRecordRole).toByteArray();
  EXPECT_TRUE(record.isEmpty());
  EXPECT_EQ(PartnerRowLines(record).first, QStringLiteral("locked..."));
  EXPECT_FALSE(dialog.PartnerAt(1));
  const QByteArray live = dialog.list()->model()->index(0, 0).data(RecordQueryModel::kRecordRole).toByteArray();
  EXPECT_EQ(PartnerRowLines(live), std::make_pair(QStringLiteral("Ann"), QStringLiteral("ann@example.org")));

  // The refresh drops the row, and brings a partner another user adds.
  AddOthers({{"Cleo", "cleo@example.org"}});
  EXPECT_TRUE(WaitUntil([&] { return Names(dialog) == std::vector<std::string>{"Ann", "Cleo"}; }, 8000))
      << dialog.rowCount();
}

}  // namespace
}  // namespace velmora::testing
