// The "Internet Events" dialog and its command: inviting partners from the
// partner list (and the refusals of the user's own address and of a partner
// already invited), removing them, the owner line of a user who does not own
// the record, committing on OK, and the refusals before the dialog opens. The
// record's edit lock is given back on every path.
#include <QAction>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <algorithm>

#include "../shell/ShellTestSupport.h"
#include "exchange/OutgoingBox.h"
#include "exchange/gui/InternetEventsDialog.h"
#include "resources/Strings.h"
#include "store/Format.h"
#include "store/RecordHeader.h"
#include "tests/support/Records.h"
#include "toolkit/Fonts.h"

namespace velmora::testing {
namespace {

namespace r = format::record;
namespace s = format::stamp;

constexpr const char* kOwnerName = "Ann Owner";
constexpr const char* kOwnerAddress = "ann@example.org";

Partner P(const std::string& name, const std::string& address) { return Partner{name, address}; }

std::vector<Partner> ManyPartners(int count) {
  std::vector<Partner> partners;
  for (int i = 0; i < count; ++i) {
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    partners.push_back(P("Partner " + n, "p" + n + "@example.org"));
  }
  return partners;
}

// Which partners the dialog's drop-down offers, and which one the "person"
// picks (by address), for the life of a test.
class ScriptedInviteMenu {
 public:
  explicit ScriptedInviteMenu(std::vector<Partner> partners) : partners_(std::move(partners)) {
    oldSource_ = InternetEventsDialog::SetPartnerSource([this] { return partners_; });
    oldChooser_ = InternetEventsDialog::SetMenuChooser([this](QMenu& menu) -> QAction* {
      ++shown;
      for (QAction* action : menu.actions()) {
        if (!pick.empty() && action->text().endsWith(QString::fromStdString("\t" + pick))) return action;
      }
      return nullptr;
    });
  }
  ~ScriptedInviteMenu() {
    InternetEventsDialog::SetPartnerSource(std::move(oldSource_));
    InternetEventsDialog::SetMenuChooser(std::move(oldChooser_));
  }
  // Clicks "Invite" and picks the partner with that address.
  void Invite(QWidget* dialog, const std::string& address) {
    pick = address;
    Click(dialog, "invite");
  }

  std::string pick;
  int shown = 0;

 private:
  std::vector<Partner> partners_;
  InternetEventsDialog::PartnerSource oldSource_;
  InternetEventsDialog::MenuChooser oldChooser_;
};

class InternetEventsTest : public ShellTest {
 protected:
  void SetUp() override {
    MakeRecordFile(path, format::FileKind::Calendar);
    store = std::make_unique<RecordStore>(path, "");
    ASSERT_TRUE(store->Open().ok());
    ASSERT_TRUE(store->SetFileIdentity(kOwnerName, kOwnerAddress, "", "").ok());
  }

  // A record of the owner with the exchange bytes given.
  RecordPosition AddRecord(uint8_t state = kExchangeNotShared, uint8_t mark = kMarkNew,
                           const std::string& subject = {}) {
    Bytes record;
    store->InitRecord(record, store->recordSize());
    record[r::kExchangeState] = state;
    record[r::kExchangeMark] = mark;
    SetExchangeSubject(record, subject);
    RecordPosition where = 0;
    EXPECT_TRUE(store->AddRecord(record, &where).ok());
    EXPECT_TRUE(store->Flush().ok());
    return where;
  }

  // The slot as another connection reads it.
  Bytes Slot(RecordPosition position) {
    RecordStore other(path, "");
    Bytes bytes;
    EXPECT_TRUE(other.ReadRecord(bytes, position).ok());
    return bytes;
  }
  uint64_t IdAt(RecordPosition position) { return rec::Id(Slot(position).data()); }

  // The record's entries in the outgoing box, as another reader loads them.
  std::vector<ExchangeEntry> Entries(RecordPosition position) {
    ParticipantList list;
    EXPECT_TRUE(list.Load(path, IdAt(position)).ok());
    std::vector<ExchangeEntry> live;
    for (const ExchangeEntry& entry : list.entries()) {
      if (entry.inUse) live.push_back(entry);
    }
    return live;
  }

  // Puts entries for the record into the box, as an earlier commit and the
  // delivery side would have left them.
  void SeedEntries(RecordPosition position, const std::vector<std::pair<Partner, uint8_t>>& partners) {
    ParticipantList list;
    const uint64_t id = IdAt(position);
    ASSERT_TRUE(list.Load(path, id).ok());
    list.setRecordId(id);
    for (const auto& [partner, status] : partners) {
      ExchangeEntry entry;
      entry.status = status;
      entry.recordId = id;
      entry.name = partner.name;
      entry.address = partner.address;
      entry.inUse = true;
      ASSERT_TRUE(list.Add(entry));
    }
    ASSERT_TRUE(list.Save(path).ok());
  }

  bool Run(RecordPosition position) { return RunInternetEvents(nullptr, *store, position); }

  static InternetEventsDialog* Dialog(QWidget* widget) {
    auto* dialog = qobject_cast<InternetEventsDialog*>(widget);
    EXPECT_NE(dialog, nullptr);
    return dialog;
  }

  std::string path = File("work.cld");
  std::unique_ptr<RecordStore> store;
};

std::vector<std::string> Addresses(const std::vector<ExchangeEntry>& entries) {
  std::vector<std::string> out;
  for (const ExchangeEntry& entry : entries) out.push_back(entry.address);
  std::sort(out.begin(), out.end());
  return out;
}

// --- Lines ------------------------------------------------------------------------------

TEST(ParticipantLines, HoldAddressNameAndStatusOnLinesOfTheirOwn) {
  EXPECT_EQ(ParticipantLine("cy@example.org", "Cy Partner", 1), "cy@example.org\nCy Partner\n1");
  const ParticipantLineParts parts = ParseParticipantLine("cy@example.org\nCy Partner\n8");
  EXPECT_EQ(parts.address, "cy@example.org");
  EXPECT_EQ(parts.name, "Cy Partner");
  EXPECT_EQ(parts.status, 8);
}

TEST(ParticipantLines, MatchOnlyTheWholeAddressIgnoringLetterCase) {
  struct Case {
    const char* line;
    const char* address;
    bool same;
  };
  const Case cases[] = {
      {"a@b.c\nA\n1", "a@b.c", true},
      {"a@b.c\nA\n1", "A@B.C", true},
      {"a@b.c\nA\n1", "ba@b.c", false},    // the old address is inside the new one
      {"ba@b.c\nBa\n1", "a@b.c", false},   // the new address is inside the old one
      {"a@b.c\nA\n1", "a@b.cd", false},
      {"x@y.z\na@b.c\n1", "a@b.c", false}, // a name that looks like the address
      {"a@b.c\nA\n1", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LineHasAddress(c.line, c.address), c.same) << c.line << " / " << c.address;
}

// --- Inviting ----------------------------------------------------------------------------

TEST_F(InternetEventsTest, TwoInvitedPartnersBecomeTwoWaitingEntriesAndTheRecordIsShared) {
  const RecordPosition position = AddRecord();
  ScriptedInviteMenu menu({P("Cy Partner", "cy@example.org"), P("Dee Partner", "dee@example.org")});
  bool lockedWhileOpen = false;
  DialogScript script;
  script.Expect("internetEvents", [&](QWidget* w) {
    InternetEventsDialog* dialog = Dialog(w);
    lockedWhileOpen = rec::Locked(Slot(position).data());
    EXPECT_FALSE(Control<QPushButton>(w, "1")->isEnabled());  // OK starts disabled
    Type(w, "subject", "Lunch on Friday");
    menu.Invite(w, "cy@example.org");
    menu.Invite(w, "dee@example.org");
    EXPECT_EQ(dialog->lines(), (std::vector<std::string>{"cy@example.org\nCy Partner\n1",
                                                         "dee@example.org\nDee Partner\n1"}));
    EXPECT_TRUE(Control<QPushButton>(w, "1")->isEnabled());
    Click(w, "1");
  });
  EXPECT_TRUE(Run(position));
  EXPECT_EQ(menu.shown, 2);
  EXPECT_TRUE(lockedWhileOpen);
  const std::vector<ExchangeEntry> entries = Entries(position);
  ASSERT_EQ(entries.size(), 2u);
  for (const ExchangeEntry& entry : entries) EXPECT_EQ(entry.status, kStatusWaitForSend);
  EXPECT_EQ(Addresses(entries), (std::vector<std::string>{"cy@example.org", "dee@example.org"}));
  const Bytes record = Slot(position);
  EXPECT_EQ(record[r::kExchangeState], kExchangeWaiting);
  EXPECT_EQ(ExchangeSubject(record.data()), "Lunch on Friday");
  EXPECT_FALSE(rec::Locked(record.data()));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{LoadText(kMsgPutOnEventsPanel)});
  EXPECT_EQ(MessageTexts()[0], "Item put on Events panel.");
}

TEST_F(InternetEventsTest, TheUsersOwnAddressAndAPartnerAlreadyInvitedAreRefusedWithABeep) {
  const RecordPosition position = AddRecord();
  struct Case {
    Partner partner;
    bool added;
  };
  const std::vector<Case> cases = {
      {P("Cy Partner", "cy@example.org"), true},
      {P("Me", kOwnerAddress), false},              // the user's own address
      {P("Me again", "ANN@Example.org"), false},    // ... in other letter case
      {P("Cy twice", "cy@example.org"), false},     // already in the list
      {P("Cy shouting", "CY@EXAMPLE.ORG"), false},  // ... in other letter case
      {P("Acy", "acy@example.org"), true},          // holds an invited address, is another
      {P("Y", "y@example.org"), true},              // lies inside an invited address
  };
  DialogScript script;
  script.Expect("internetEvents", [&](QWidget* w) {
    InternetEventsDialog* dialog = Dialog(w);
    int expectedBeeps = 0;
    size_t expectedLines = 0;
    for (const Case& c : cases) {
      EXPECT_EQ(dialog->Invite(c.partner), c.added) << c.partner.address;
      if (c.added) ++expectedLines;
      else ++expectedBeeps;
      EXPECT_EQ(beeps, expectedBeeps) << c.partner.address;
      EXPECT_EQ(dialog->lines().size(), expectedLines) << c.partner.address;
    }
    EXPECT_EQ(dialog->participants().count(), 3u);
    Type(w, "subject", "Plans");
    Click(w, "1");
  });
  EXPECT_TRUE(Run(position));
  EXPECT_EQ(Addresses(Entries(position)),
            (std::vector<std::string>{"acy@example.org", "cy@example.org", "y@example.org"}));
}

TEST_F(InternetEventsTest, AThirtyFirstPartnerGetsALineButNoEntry) {
  const RecordPosition position = AddRecord();
  const std::vector<Partner> partners = ManyPartners(31);
  DialogScript script;
  script.Expect("internetEvents", [&](QWidget* w) {
    InternetEventsDialog* dialog = Dialog(w);
    for (const Partner& partner : partners) EXPECT_TRUE(dialog->Invite(partner));
    EXPECT_EQ(dialog->lines().size(), 31u);
    EXPECT_EQ(dialog->participants().count(), kMaxParticipants);
    Type(w, "subject", "Big meeting");
    Click(w, "1");
  });
  EXPECT_TRUE(Run(position));
  EXPECT_EQ(beeps, 0);
  EXPECT_EQ(Entries(position).size(), 30u);
}

TEST_F(InternetEventsTest, CardoraOpensThePartnerListAndInviteOffersThePartnerAddedThere) {
  const RecordPosition position = AddRecord();
  // The drop-down reads the partner list in the program folder.
  std::vector<std::string> offered;
  const InternetEventsDialog::MenuChooser previous =
      InternetEventsDialog::SetMenuChooser([&](QMenu& menu) -> QAction* {
        QAction* chosen = nullptr;
        for (QAction* action : menu.actions()) {
          offered.push_back(action->text().toStdString());
          if (action->text().endsWith(QStringLiteral("\teve@example.org"))) chosen = action;
        }
        return chosen;
      });
  DialogScript script;
  script.Expect("internetEvents", [&](QWidget* w) {
    Click(w, "cardora");  // runs the partner list over the dialog
    Type(w, "subject", "Review");
    Click(w, "invite");
    EXPECT_EQ(Dialog(w)->lines(), std::vector<std::string>{"eve@example.org\nEve Partner\n1"});
    Click(w, "1");
  });
  script.Expect("partnerList", [](QWidget* w) {
    Click(w, "101");  // "new"
    Click(w, "1");
  });
  script.Expect("partnerRecord", [](QWidget* w) {
    Type(w, "100", "Eve Partner");
    Type(w, "101", "eve@example.org");
    Click(w, "1");
  });
  EXPECT_TRUE(Run(position));
  InternetEventsDialog::SetMenuChooser(previous);
  EXPECT_EQ(offered, std::vector<std::string>{"Eve Partner\teve@example.org"});
  EXPECT_EQ(Addresses(Entries(position)), std::vector<std::string>{"eve@example.org"});
}

TEST_F(InternetEventsTest, CancelChangesNothingAndUnlocks) {
  const RecordPosition position = AddRecord();
  const uint64_t counter = store->GetChangeCounter();
  DialogScript script;
  script.Expect("internetEvents", [&](QWidget* w) {
    Dialog(w)->Invite(P("Cy Partner", "cy@example.org"));
    Type(w, "subject", "Lunch");
    Click(w, "2");
  });
  EXPECT_FALSE(Run(position));
  EXPECT_TRUE(Entries(position).empty());
  const Bytes record = Slot(position);
  EXPECT_EQ(record[r::kExchangeState], kExchangeNotShared);
  EXPECT_EQ(ExchangeSubject(record.data()), "");
  EXPECT_FALSE(rec::Locked(record.data()));
  EXPECT_EQ(store->GetChangeCounter(), counter);
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(InternetEventsTest, TheSubjectTakesThirtyCharactersAndIsStoredCutAtACharacterBoundary) {
  struct Case {
    std::string typed;
    std::string shown;
    std::string stored;
  };
  const std::string e = "\xc3\xa9";  // é, two bytes
  std::string fifteen;
  for (int i = 0; i < 15; ++i) fifteen += e;
  const std::vector<Case> cases = {
      {"Lunch", "Lunch", "Lunch"},
      {std::string(31, 'a'), std::string(30, 'a'), std::string(29, 'a')},
      {fifteen, fifteen, fifteen.substr(0, 28)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const RecordPosition position = AddRecord();
    DialogScript script;
    script.Expect("internetEvents", [&](QWidget* w) {
      Type(w, "subject", c.typed);
      EXPECT_EQ(Control<QLineEdit>(w, "subject")->text().toStdString(), c.shown);
      Dialog(w)->Invite(P("Cy Partner", "cy@example.org"));
      Click(w, "1");
    });
    EXPECT_TRUE(Run(position));
    EXPECT_EQ(ExchangeSubject(Slot(position).data()), c.stored);
  }
}

// --- Enabling -------------------------------------------------------------------------------

TEST_F(InternetEventsTest, OkAndRemoveNeedASubjectAndTheSubjectIsFixedOnceThereAreParticipants) {
  const RecordPosition position = AddRecord(kExchangeWaiting, kMarkChanged, "Lunch");
  SeedEntries(position, {{P("Cy Partner", "cy@example.org"), kStatusNoReplyYet}});
  DialogScript script;
  script.Expect("internetEvents", [&](QWidget* w) {
    auto* ok = Control<QPushButton>(w, "1");
    auto* remove = Control<QPushButton>(w, "remove");
    auto* subject = Control<QLineEdit>(w, "subject");
    auto* list = Control<QListWidget>(w, "participants");
    EXPECT_EQ(subject->text(), "Lunch");
    EXPECT_FALSE(subject->isEnabled());
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(remove->isEnabled());
    list->setCurrentRow(0);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(remove->isEnabled());
    subject->setText("");
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(remove->isEnabled());
    Click(w, "2");
  });
  EXPECT_FALSE(Run(position));
  EXPECT_EQ(Entries(position).size(), 1u);
}

// --- Removing -----------------------------------------------------------------------------

TEST_F(InternetEventsTest, RemovingAPartnerInvitedAMomentAgoLeavesNoEntry) {
  // Committed once, never sent: mark 1 and status 1.
  const RecordPosition position = AddRecord(kExchangeWaiting, kMarkNew, "Lunch");
  SeedEntries(position, {{P("Cy Partner", "cy@example.org"), kStatusWaitForSend},
                         {P("Dee Partner", "dee@example.org"), kStatusWaitForSend}});
  DialogScript script;
  script.Expect("internetEvents", [&](QWidget* w) {
    InternetEventsDialog* dialog = Dialog(w);
    auto* list = Control<QListWidget>(w, "participants");
    ASSERT_EQ(list->count(), 2);
    list->setCurrentRow(0);
    Click(w, "remove");
    EXPECT_EQ(dialog->lines(), std::vector<std::string>{"dee@example.org\nDee Partner\n1"});
    EXPECT_EQ(dialog->participants().count(), 1u);
    Click(w, "1");
  });
  EXPECT_TRUE(Run(position));
  EXPECT_EQ(Addresses(Entries(position)), std::vector<std::string>{"dee@example.org"});
  EXPECT_FALSE(rec::Locked(Slot(position).data()));
}

TEST_F(InternetEventsTest, RemovingAPartnerWhoAcceptedCancelsTheInvitation) {
  const RecordPosition position = AddRecord(kExchangeWaiting, kMarkChanged, "Lunch");
  SeedEntries(position, {{P("Cy Partner", "cy@example.org"), kStatusAccepted}});
  DialogScript script;
  script.Expect("internetEvents", [&](QWidget* w) {
    InternetEventsDialog* dialog = Dialog(w);
    auto* list = Control<QListWidget>(w, "participants");
    list->setCurrentRow(0);
    Click(w, "remove");
    // The line stays, now "canceld", so that the cancellation can go out.
    EXPECT_EQ(dialog->lines(), std::vector<std::string>{"cy@example.org\nCy Partner\n8"});
    EXPECT_STREQ(ParticipantStatusLabel(8), "canceld");
    EXPECT_TRUE(Control<QPushButton>(w, "1")->isEnabled());
    Click(w, "1");
  });
  EXPECT_TRUE(Run(position));
  const std::vector<ExchangeEntry> entries = Entries(position);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].status, kStatusCancelled);
  EXPECT_EQ(Slot(position)[r::kExchangeState], kExchangeWaiting);
}

TEST_F(InternetEventsTest, RemovingTheOnlyPartnerWhoAcceptedStillLetsTheCancellationBeCommitted) {
  // A record whose state is neither 0 nor 1 goes back to waiting when a
  // cancellation is committed.
  const RecordPosition position = AddRecord(2, kMarkChanged, "Lunch");
  SeedEntries(position, {{P("Cy Partner", "cy@example.org"), kStatusAccepted}});
  DialogScript script;
  script.Expect("internetEvents", [&](QWidget* w) {
    Control<QListWidget>(w, "participants")->setCurrentRow(0);
    Click(w, "remove");
    Click(w, "1");
  });
  EXPECT_TRUE(Run(position));
  ASSERT_EQ(Entries(position).size(), 1u);
  EXPECT_EQ(Entries(position)[0].status, kStatusCancelled);
  EXPECT_EQ(Slot(position)[r::kExchangeState], kExchangeWaiting);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{LoadText(kMsgPutOnEventsPanel)});
}

// --- The owner line -----------------------------------------------------------------------

TEST_F(InternetEventsTest, AUserWhoDoesNotOwnTheRecordSeesTheOwnerAndCannotInviteOrRemove) {
  const RecordPosition position = AddRecord(kExchangeWaiting, kMarkChanged, "Lunch");
  SeedEntries(position, {{P("Cy Partner", "cy@example.org"), kStatusAccepted}});
  {
    // Another user made the record.
    Bytes record = Slot(position);
    PutText(record.data() + r::kCreator + s::kName, s::kNameWidth, "Bob Other");
    PutText(record.data() + r::kCreator + s::kAddress, s::kAddressWidth, "bob@example.org");
    ASSERT_TRUE(store->UpdateRecord(record, position).ok());
  }
  DialogScript script;
  script.Expect("internetEvents", [&](QWidget* w) {
    InternetEventsDialog* dialog = Dialog(w);
    EXPECT_FALSE(dialog->owner());
    EXPECT_EQ(dialog->ownerText().toStdString(), "Owner:\n\rBob Other\n\rbob@example.org");
    auto* ownerLine = Control<QLabel>(w, "ownerLine");
    EXPECT_EQ(ownerLine->text().toStdString(), "Owner:\nBob Other\nbob@example.org");
    EXPECT_TRUE(ownerLine->font().bold());
    EXPECT_FALSE(Control<QPushButton>(w, "invite")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(w, "remove")->isEnabled());
    EXPECT_TRUE(Control<QListWidget>(w, "participants")->isHidden());
    EXPECT_FALSE(Control<QPushButton>(w, "1")->isEnabled());
    EXPECT_FALSE(dialog->Invite(P("Dee Partner", "dee@example.org")));
    EXPECT_EQ(beeps, 1);
    Click(w, "2");
  });
  EXPECT_FALSE(Run(position));
  EXPECT_EQ(Entries(position).size(), 1u);
  EXPECT_FALSE(rec::Locked(Slot(position).data()));
}

TEST_F(InternetEventsTest, TheOwnerSeesHerNameOnOneLine) {
  const RecordPosition position = AddRecord();
  DialogScript script;
  script.Expect("internetEvents", [&](QWidget* w) {
    InternetEventsDialog* dialog = Dialog(w);
    EXPECT_TRUE(dialog->owner());
    EXPECT_EQ(dialog->ownerText().toStdString(), std::string("Owner: ") + kOwnerName);
    EXPECT_FALSE(Control<QLabel>(w, "ownerLine")->font().bold());
    EXPECT_TRUE(Control<QPushButton>(w, "invite")->isEnabled());
    EXPECT_FALSE(Control<QListWidget>(w, "participants")->isHidden());
    Click(w, "2");
  });
  EXPECT_FALSE(Run(position));
}

// --- Refusals before the dialog -------------------------------------------------------------

TEST_F(InternetEventsTest, ARecordItsOwnerCancelledIsRefusedWithABeepAndNothingOpens) {
  const RecordPosition position = AddRecord(kExchangeCancelled, kMarkCancelled, "Lunch");
  DialogScript script;  // expects no dialog: one that opens is reported
  EXPECT_FALSE(Run(position));
  EXPECT_EQ(beeps, 1);
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_FALSE(rec::Locked(Slot(position).data()));
}

TEST_F(InternetEventsTest, AReaderGets102) {
  const RecordPosition position = AddRecord();
  SetPasswords(*store, {"own", "help", "read"});
  store = std::make_unique<RecordStore>(path, "read");
  ASSERT_TRUE(store->Open().ok());
  ASSERT_EQ(store->GetAccessLevel(), kAccessReader);
  DialogScript script;
  EXPECT_FALSE(Run(position));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{LoadText(kMsgNoPermission)});
  EXPECT_FALSE(rec::Locked(Slot(position).data()));
}

TEST_F(InternetEventsTest, ARecordAnotherConnectionEditsGets106AndStaysItsLock) {
  const RecordPosition position = AddRecord();
  RecordStore other(path, "");
  ASSERT_TRUE(other.Open().ok());
  DialogScript script;
  {
    EditLock lock(other, position);
    ASSERT_TRUE(lock.held());
    EXPECT_FALSE(Run(position));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{LoadText(kMsgBeingEdited)});
    // The other connection's lock is not taken away.
    EXPECT_TRUE(rec::Locked(Slot(position).data()));
  }
  EXPECT_FALSE(rec::Locked(Slot(position).data()));
  // Once let go, the dialog opens.
  script.Expect("internetEvents", [](QWidget* w) { Click(w, "2"); });
  EXPECT_FALSE(Run(position));
}

// --- Drawing ---------------------------------------------------------------------------------

// A row as the delegate paints it, and as it should look: the name in blue
// at the left, the status label from 155 pixels, light grey when selected.
class ParticipantLineDrawing : public ShellTest {};

TEST_F(ParticipantLineDrawing, NameAndStatusLabelInBlue) {
  QListWidget view;
  view.resize(320, 60);
  ParticipantLineDelegate delegate;
  struct Case {
    int status;
    bool selected;
  };
  for (const Case c : {Case{1, false}, Case{8, false}, Case{3, true}, Case{42, false}}) {
    QListWidgetItem item;
    item.setData(Qt::UserRole, QString::fromStdString(ParticipantLine("cy@example.org", "Cy Partner", c.status)));
    view.addItem(new QListWidgetItem(item));
    const QModelIndex index = view.model()->index(view.count() - 1, 0);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 300, 18);
    option.palette.setColor(QPalette::Base, Qt::white);
    if (c.selected) option.state |= QStyle::State_Selected;

    QImage drawn(300, 18, QImage::Format_RGB32), expected(300, 18, QImage::Format_RGB32);
    {
      QPainter painter(&drawn);
      delegate.paint(&painter, option, index);
    }
    {
      QPainter painter(&expected);
      painter.fillRect(option.rect, c.selected ? QColor(211, 211, 211) : QColor(Qt::white));
      painter.setFont(NormalFont());
      painter.setPen(QColor(0, 0, 255));
      painter.drawText(QRect(3, 0, 150, 18), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       QStringLiteral("Cy Partner"));
      painter.drawText(QRect(155, 0, 142, 18), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       QString::fromLatin1(ParticipantStatusLabel(uint8_t(c.status))));
    }
    EXPECT_TRUE(drawn == expected) << "status " << c.status;
  }
  EXPECT_STREQ(ParticipantStatusLabel(8), "canceld");
  EXPECT_STREQ(ParticipantStatusLabel(42), "?");
}

}  // namespace
}  // namespace velmora::testing
