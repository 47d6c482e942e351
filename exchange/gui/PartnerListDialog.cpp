#include "exchange/gui/PartnerListDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>
#include <algorithm>

#include "resources/Strings.h"
#include "shell/MessageBoxes.h"
#include "store/Refresh.h"
#include "toolkit/Fonts.h"
#include "toolkit/PaletteColours.h"
#include "toolkit/RecordQueryModel.h"
#include "toolkit/SoundPlayer.h"
#include "toolkit/TesselWndList.h"
#include "toolkit/TesselWndListView.h"
#include "toolkit/Utf8Limit.h"

namespace velmora {

namespace p = format::partner;

namespace {

// The rows' two lines: the name at the row's top, the address 10 pixels
// lower, both inset 5 pixels from the left and 1 from the top.
constexpr int kInsetX = 5;
constexpr int kInsetY = 1;
constexpr int kAddressDrop = 10;

QPushButton* Button(const QString& text, int id, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::number(id));
  button->setAutoDefault(false);
  return button;
}

void Play(const char* sound) { (void)SoundPlayer::Instance().Play(sound); }

}  // namespace

// --- Rows --------------------------------------------------------------------

std::pair<QString, QString> PartnerRowLines(const QByteArray& record) {
  if (record.size() < int(p::kRecordSize)) return {QString::fromLatin1(kPartnerLockedText), QString()};
  const Partner partner = ReadPartner(reinterpret_cast<const uint8_t*>(record.constData()));
  return {QString::fromStdString(partner.name), QString::fromStdString(partner.address)};
}

void PaintPartnerRow(QPainter& painter, const QRect& row, const QByteArray& record, bool selected, bool focused) {
  painter.save();
  QColor fill = look::Colour(look::kPaper), ink = look::Colour(look::kInk);
  if (selected) {
    fill = look::Colour(focused ? look::kAccent : look::kAccentPale);
    ink = look::Colour(focused ? look::kWhite : look::kInk);
  }
  painter.fillRect(row, fill);
  const auto [name, address] = PartnerRowLines(record);
  const QRect text = row.adjusted(kInsetX, kInsetY, -kInsetX, 0);
  const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
  if (record.size() < int(p::kRecordSize)) {
    // A record another user deleted: its row waits for the next refresh.
    painter.setPen(selected && focused ? ink : QColor(Qt::black));
    painter.setFont(NormalFont());
    painter.drawText(text, flags, name);
    painter.restore();
    return;
  }
  painter.setPen(ink);
  painter.setFont(BoldFont());
  painter.drawText(text, flags, painter.fontMetrics().elidedText(name, Qt::ElideRight, text.width()));
  painter.setFont(NormalFont());
  const QRect second = text.adjusted(0, kAddressDrop, 0, 0);
  painter.drawText(second, flags, painter.fontMetrics().elidedText(address, Qt::ElideRight, second.width()));
  painter.restore();
}

void PartnerRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  PaintPartnerRow(*painter, option.rect, index.data(RecordQueryModel::kRecordRole).toByteArray(),
                  option.state.testFlag(QStyle::State_Selected), option.state.testFlag(QStyle::State_HasFocus));
}

QSize PartnerRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return QSize(200, kRowHeight);
}

// --- "Cardora record" ----------------------------------------------------------

PartnerRecordDialog::PartnerRecordDialog(const Partner& partner, QWidget* owner) : TesselDialog(kTemplate, owner) {
  setObjectName(QStringLiteral("partnerRecord"));
  setWindowTitle(QStringLiteral("Cardora record"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("100"));
  // The edits hold what the record's fields keep, so what is typed is what
  // is stored.
  LimitUtf8Bytes(name_, int(p::kNameWidth) - 1);
  name_->setText(QString::fromStdString(partner.name));
  address_ = new QLineEdit(this);
  address_->setObjectName(QStringLiteral("101"));
  LimitUtf8Bytes(address_, int(p::kAddressWidth) - 1);
  address_->setText(QString::fromStdString(partner.address));
  auto* nameLabel = new QLabel(QStringLiteral("&Name"), this);
  nameLabel->setBuddy(name_);
  auto* addressLabel = new QLabel(QStringLiteral("&E-mail"), this);
  addressLabel->setBuddy(address_);
  form->addRow(nameLabel, name_);
  form->addRow(addressLabel, address_);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("1"));
  ok->setDefault(true);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("2"));
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnCommand(Command{kCmdOk, 0, {}, {}}); });
  connect(buttons, &QDialogButtonBox::rejected, this, [this] { OnCommand(Command{kCmdCancel, 0, {}, {}}); });
  layout->addWidget(buttons);
  setMinimumWidth(320);
  name_->setFocus();
}

Partner PartnerRecordDialog::partner() const {
  return Partner{name_->text().toStdString(), address_->text().toStdString()};
}

// --- "Cardora" -------------------------------------------------------------------

PartnerListDialog::PartnerListDialog(PartnerList& partners, QWidget* owner)
    : TesselDialog(kTemplate, owner), partners_(partners) {
  setObjectName(QStringLiteral("partnerList"));
  setWindowTitle(QStringLiteral("Cardora"));
  auto* layout = new QHBoxLayout(this);
  list_ = new TesselWndListView(this);
  list_->SetControlId(kListId);
  list_->SetNotifyTarget(this);
  list_->Create(this);
  list_->setObjectName(QString::number(kListId));
  list_->setFocusPolicy(Qt::StrongFocus);
  list_->SetRowDelegate(&delegate_);
  list_->SetRowHeight(PartnerRowDelegate::kRowHeight);
  list_->setMinimumSize(260, PartnerRowDelegate::kRowHeight * 9);
  layout->addWidget(list_, 1);

  auto* column = new QVBoxLayout;
  QPushButton* add = Button(QStringLiteral("&new"), kCmdNew, this);
  QPushButton* edit = Button(QStringLiteral("&edit"), kCmdEdit, this);
  QPushButton* del = Button(QStringLiteral("&del"), kCmdDelete, this);
  QPushButton* ok = Button(QStringLiteral("ok"), kCmdOk, this);
  // Enter closes the dialog; Escape in the list only clears its selection,
  // so "cancel" has a key of its own.
  ok->setDefault(true);
  QPushButton* cancel = Button(QStringLiteral("&cancel"), kCmdCancel, this);
  for (QPushButton* b : {add, edit, del}) column->addWidget(b);
  column->addStretch();
  column->addWidget(ok);
  column->addWidget(cancel);
  layout->addLayout(column);
  for (QPushButton* b : {add, edit, del, ok, cancel}) {
    const int id = b->objectName().toInt();
    connect(b, &QPushButton::clicked, this, [this, id] { OnCommand(Command{id, 0, {}, {}}); });
  }

  // The query over the whole list, by name ignoring case; the list view
  // runs it again when another user changes the file.
  if (RecordStore* store = partners_.store(); store && store->IsOpen()) {
    (void)query_.Prepare();
    query_.AddMatchAll();
    query_.SetSortKey(p::kName, p::kNameWidth, CompareText);
    Reload();
  }
  FocusList();
}

PartnerListDialog::~PartnerListDialog() {
  if (list_) list_->SetSource(nullptr, nullptr);
}

int PartnerListDialog::rowCount() const { return list_->rowCount(); }

std::optional<Partner> PartnerListDialog::PartnerAt(int row) {
  RecordStore* store = partners_.store();
  if (!store || row < 0 || row >= rowCount()) return std::nullopt;
  Bytes record;
  if (!store->ReadRecordIfLive(record, list_->PositionOf(row)).ok()) return std::nullopt;
  return ReadPartner(record.data());
}

void PartnerListDialog::Reload(std::optional<RecordPosition> keep) {
  RecordStore* store = partners_.store();
  if (!store || !store->IsOpen()) return;
  const uint64_t counter = store->GetChangeCounter();
  if (Result run = query_.Run(*store); !run.ok()) {
    InformationBox(this, run.Message());
    return;
  }
  if (Result sorted = query_.Sort(*store, p::kName, p::kNameWidth, CompareText); !sorted.ok()) {
    InformationBox(this, sorted.Message());
    return;
  }
  query_.SetChangeCounterSeen(counter);
  const int top = list_->list() ? list_->list()->topRow() : 0;
  list_->SetSource(store, &query_);
  list_->list()->SetTopRow(top);
  if (!keep) return;
  for (int row = 0; row < list_->rowCount(); ++row) {
    if (list_->PositionOf(row) == *keep) {
      list_->SelectRow(row);
      return;
    }
  }
}

std::optional<RecordPosition> PartnerListDialog::SelectedPosition() const {
  const int row = list_->SelectedRow();
  if (row < 0 || row >= list_->rowCount()) return std::nullopt;
  return list_->PositionOf(row);
}

int PartnerListDialog::RowOf(const Partner& partner) {
  for (int row = 0; row < rowCount(); ++row) {
    const std::optional<Partner> shown = PartnerAt(row);
    if (shown && shown->name == partner.name && shown->address == partner.address) return row;
  }
  return -1;
}

bool PartnerListDialog::MayChange() {
  RecordStore* store = partners_.store();
  if (store && store->IsOpen() && store->GetAccessLevel() == kAccessReader) {
    InformationBox(this, kMsgNoPermission);
    return false;
  }
  return true;
}

void PartnerListDialog::FocusList() { list_->setFocus(Qt::OtherFocusReason); }

void PartnerListDialog::NewPartner() {
  // A Reader is told before typing a partner the file would refuse.
  if (!MayChange()) return;
  PartnerRecordDialog dialog(Partner{}, this);
  if (dialog.RunModal() != 1) return;
  const Partner partner = dialog.partner();
  Result added = partners_.Add(partner);
  if (added.ok()) added = partners_.store()->Flush();
  if (!added.ok()) {
    InformationBox(this, added.code() == kReaderRefused ? LoadText(kMsgNoPermission) : added.Message());
    Reload();
    return;
  }
  Play("add.wav");
  Reload();
  if (const int row = RowOf(partner); row >= 0) list_->SelectRow(row);
}

void PartnerListDialog::EditPartner() {
  if (!MayChange()) return;
  const std::optional<RecordPosition> at = SelectedPosition();
  RecordStore* store = partners_.store();
  if (!at || !store) {
    Beep();
    return;
  }
  EditLock lock(*store, *at);
  if (!lock.held()) {
    InformationBox(this, kMsgBeingEdited);
    return;
  }
  Bytes record;
  if (Result read = store->ReadRecordIfLive(record, *at); !read.ok()) {
    // Deleted by another user meanwhile: the row goes at the reload.
    InformationBox(this, read.Message());
    (void)lock.Release();
    Reload();
    return;
  }
  PartnerRecordDialog dialog(ReadPartner(record.data()), this);
  if (dialog.RunModal() == 1) {
    Result written = partners_.Update(*at, dialog.partner());
    if (written.ok()) written = store->Flush();
    if (written.ok()) {
      Play("add.wav");
    } else {
      InformationBox(this, written.Message());
    }
  }
  if (Result released = lock.Release(); !released.ok()) InformationBox(this, released.Message());
  Reload(*at);
}

void PartnerListDialog::DeletePartner() {
  if (!MayChange()) return;
  const std::optional<RecordPosition> at = SelectedPosition();
  RecordStore* store = partners_.store();
  if (!at || !store) {
    Beep();
    return;
  }
  EditLock lock(*store, *at);
  if (!lock.held()) {
    InformationBox(this, kMsgBeingEdited);
    return;
  }
  Bytes record;
  if (Result read = store->ReadRecordIfLive(record, *at); !read.ok()) {
    InformationBox(this, read.Message());
    (void)lock.Release();
    Reload();
    return;
  }
  const int row = list_->SelectedRow();
  bool gone = false;
  if (QuestionBox(this, kMsgDeletePartner)) {
    Result deleted = partners_.Delete(*at);
    if (deleted.ok()) deleted = store->Flush();
    if (deleted.ok()) {
      gone = true;
      Play("delete.wav");
    } else {
      InformationBox(this, deleted.Message());
    }
  }
  // A deleted record's lock ended with it; the release then does nothing.
  if (Result released = lock.Release(); !released.ok()) InformationBox(this, released.Message());
  if (!gone) {
    Reload(*at);
    return;
  }
  // The row that took the deleted one's place is selected, so that the
  // keys go on from there.
  Reload();
  if (list_->rowCount() > 0) list_->SelectRow(std::min(row, list_->rowCount() - 1));
}

qintptr PartnerListDialog::OnCommand(const Command& command) {
  switch (command.id) {
    case kCmdNew: NewPartner(); break;
    case kCmdEdit: EditPartner(); break;
    case kCmdDelete: DeletePartner(); break;
    case MakeCommandId(kListId, kNotifyDoubleClick):
      if (command.param >= 0) EditPartner();
      break;
    case MakeCommandId(kListId, kNotifyRefresh):
      // Another user's change reloads the rows: the selection stays on the
      // same record.
      if (command.param == 1 || command.param == 3) {
        kept_ = SelectedPosition();
      } else if (kept_) {
        for (int row = 0; row < list_->rowCount(); ++row) {
          if (list_->PositionOf(row) == *kept_) list_->SelectRow(row);
        }
        kept_.reset();
      }
      return 1;
    default: return TesselDialog::OnCommand(command);
  }
  FocusList();
  return 1;
}

// --- Entry point -------------------------------------------------------------------

void RunPartnerListDialog(QWidget* owner) {
  PartnerList partners;
  // The dialog opens in any case; a list that cannot be read is told and
  // stays empty.
  if (!partners.openError().ok()) InformationBox(owner, partners.openError().Message());
  PartnerListDialog dialog(partners, owner);
  dialog.RunModal();
}

}  // namespace velmora
