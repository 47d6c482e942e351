// The "Internet Events" dialog: the owner of a record gives it a short
// exchange subject and invites partners from the partner list; every
// invitation becomes an entry of the outgoing box beside the record file.
// Both programs open it through RunInternetEvents (command 1027) on the
// selected event or contact.
#pragma once

#include <QDialog>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "exchange/OutgoingBox.h"
#include "exchange/PartnerList.h"
#include "store/Bytes.h"
#include "store/RecordStore.h"

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

namespace velmora {

// One line of the participant list: "%s\n%s\n%d" (address, name, status).
std::string ParticipantLine(std::string_view address, std::string_view name, int status);
struct ParticipantLineParts {
  std::string address;
  std::string name;
  int status = 0;
};
ParticipantLineParts ParseParticipantLine(std::string_view line);
// Whether the line is the partner with that address: the line's address
// (its text up to the first line break) equals address, A..Z case ignored.
// Only a whole address matches: a@b.c is not ba@b.c.
bool LineHasAddress(std::string_view line, std::string_view address);

// Draws a participant line in blue: the name in the left column (up to 153
// pixels), the status label from 155 pixels, on light grey when selected.
class ParticipantLineDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  static constexpr int kNameWidth = 153;
  static constexpr int kStatusLeft = 155;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class InternetEventsDialog : public QDialog {
  Q_OBJECT

 public:
  // record: the whole slot of the shared record; fileHeader: the record
  // file's header as ReadHeader gives it; list: the record's entries,
  // loaded from the outgoing box.
  InternetEventsDialog(const Bytes& fileHeader, const Bytes& record, ParticipantList list,
                       QWidget* owner = nullptr);

  // The subject as typed.
  std::string subject() const;
  ParticipantList& participants() { return list_; }
  bool owner() const { return owner_; }
  // The lines of the participant list, in shown order.
  std::vector<std::string> lines() const;
  // The owner line as built ("Owner: %s", or name and address on lines of
  // their own).
  const QString& ownerText() const { return ownerText_; }

  // Invites partner: refused with a beep when the address is the user's own
  // or a line with it is already there; otherwise a line with status 1 and
  // (while fewer than 30 are held) an entry. True when a line was added.
  bool Invite(const Partner& partner);
  // Withdraws the selected line's partner (see ParticipantList::Withdraw):
  // an entry dropped takes its line with it, a cancelled one stays as
  // "canceld" so that the cancellation can be committed.
  void RemoveSelected();
  // Drops down the partner list at "Invite" and invites the chosen one.
  void ShowInviteMenu();

  // Tests choose from the drop-down menu instead of a person: the chooser
  // gets the filled menu and returns the chosen action (or null).
  using MenuChooser = std::function<QAction*(QMenu& menu)>;
  static MenuChooser SetMenuChooser(MenuChooser chooser);
  // The partners the drop-down offers; by default the partner list in the
  // program folder.
  using PartnerSource = std::function<std::vector<Partner>()>;
  static PartnerSource SetPartnerSource(PartnerSource source);

 private:
  void AddLine(const std::string& line);
  void UpdateButtons();
  void OpenPartnerList();

  ParticipantList list_;
  std::string ownAddress_;
  uint8_t mark_ = 0;
  bool owner_ = false;
  QString ownerText_;
  QLineEdit* subject_ = nullptr;
  QListWidget* participantView_ = nullptr;
  QPushButton* invite_ = nullptr;
  QPushButton* remove_ = nullptr;
  QPushButton* partners_ = nullptr;
  QPushButton* ok_ = nullptr;
  QLabel* ownerLine_ = nullptr;
};

// Command 1027 on the record at position: a Reader gets message 102; the
// record's edit lock (message 106 when another user holds it); a record
// cancelled by its owner (exchange state 9) is refused with a beep; then
// the dialog. On OK the subject is stored, the entries committed (message
// 110 when invitations now wait to be sent) and the record written back.
// The record is unlocked on every path. True when the record was written.
bool RunInternetEvents(QWidget* owner, RecordStore& store, RecordPosition position);

}  // namespace velmora
