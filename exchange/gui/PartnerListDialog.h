// The partner list dialog "Cardora": the people records are exchanged with,
// a name and an e-mail address each, with "new", "edit" and "del", and the
// record dialog "Cardora record" that asks for one partner. Both programs
// open it from their menu command, the Internet Events dialog from its
// "Cardora" button.
#pragma once

#include <QAbstractItemDelegate>
#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <utility>

#include "exchange/PartnerList.h"
#include "store/RecordQuery.h"
#include "toolkit/TesselDialog.h"

class QLineEdit;
class QPushButton;

namespace velmora {

class TesselWndListView;

// Draws a partner row: the name in bold and, 10 pixels lower, the e-mail
// address, both 5 pixels from the left and 1 from the top; "locked..." for
// a row whose record is no longer live (another user deleted it).
class PartnerRowDelegate : public QAbstractItemDelegate {
 public:
  static constexpr int kRowHeight = 24;
  using QAbstractItemDelegate::QAbstractItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
// The two lines a row shows for record (the whole slot): the name and the
// address, or "locked..." and nothing when record is empty (no longer live).
std::pair<QString, QString> PartnerRowLines(const QByteArray& record);
// record: the whole slot, empty when the record is no longer live.
void PaintPartnerRow(QPainter& painter, const QRect& row, const QByteArray& record, bool selected, bool focused);

inline constexpr const char* kPartnerLockedText = "locked...";

// "Cardora record": Name (id 100) and E-mail (id 101), "OK" and "Cancel".
class PartnerRecordDialog : public TesselDialog {
  Q_OBJECT

 public:
  static constexpr int kTemplate = 1015;
  explicit PartnerRecordDialog(const Partner& partner, QWidget* owner = nullptr);

  // What the edits hold.
  Partner partner() const;
  QLineEdit* nameEdit() const { return name_; }
  QLineEdit* addressEdit() const { return address_; }

 private:
  QLineEdit* name_;
  QLineEdit* address_;
};

// "Cardora": the list (id 1000; a double click edits) and the buttons
// "new" (101), "edit" (102), "del" (103), "ok" (1) and "cancel" (2).
class PartnerListDialog : public TesselDialog {
  Q_OBJECT

 public:
  static constexpr int kTemplate = 1014;
  static constexpr int kListId = 1000;
  static constexpr int kCmdNew = 101;
  static constexpr int kCmdEdit = 102;
  static constexpr int kCmdDelete = 103;

  // partners stays open for the life of the dialog; its list file's rows
  // follow other users' changes through the periodic refresh.
  explicit PartnerListDialog(PartnerList& partners, QWidget* owner = nullptr);
  ~PartnerListDialog() override;

  TesselWndListView* list() const { return list_; }
  int rowCount() const;
  // The partner shown at row; nullopt when its record is no longer live.
  std::optional<Partner> PartnerAt(int row);

  void NewPartner();
  void EditPartner();
  void DeletePartner();

  qintptr OnCommand(const Command& command) override;

 private:
  // Runs the query again and shows its rows, keeping the selection on the
  // record at keep when it is still there.
  void Reload(std::optional<RecordPosition> keep = std::nullopt);
  std::optional<RecordPosition> SelectedPosition() const;
  bool MayChange();
  void FocusList();
  // The row whose record holds partner; -1 when none does.
  int RowOf(const Partner& partner);

  PartnerList& partners_;
  RecordQuery query_;
  PartnerRowDelegate delegate_;
  TesselWndListView* list_ = nullptr;
  // The record selected when another user's change reloads the list.
  std::optional<RecordPosition> kept_;
};

// Opens the partner list in the program folder ("Cardora.tb1", created on
// first use), runs the modal "Cardora" dialog over owner and closes the
// list again. A list file that cannot be made or opened shows an empty
// list.
void RunPartnerListDialog(QWidget* owner);

}  // namespace velmora
