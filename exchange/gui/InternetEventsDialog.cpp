#include "exchange/gui/InternetEventsDialog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <utility>

#include "exchange/gui/PartnerListDialog.h"
#include "resources/Strings.h"
#include "shell/MessageBoxes.h"
#include "store/Format.h"
#include "store/RecordHeader.h"
#include "toolkit/Fonts.h"

namespace velmora {

namespace {

namespace h = format::header;
namespace r = format::record;
namespace s = format::stamp;

constexpr int kSubjectCharacters = 30;
const QColor kLineInk(0, 0, 255);
const QColor kSelectedFill(211, 211, 211);

InternetEventsDialog::MenuChooser& MenuChooserSlot() {
  static InternetEventsDialog::MenuChooser chooser;
  return chooser;
}

InternetEventsDialog::PartnerSource& PartnerSourceSlot() {
  static InternetEventsDialog::PartnerSource source;
  return source;
}

std::vector<Partner> StoredPartners() {
  PartnerList partners;
  return partners.All();
}

QString Qs(const std::string& text) { return QString::fromStdString(text); }

QPushButton* Button(const char* text, const char* name, QWidget* parent) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  return button;
}

bool SameAddress(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return FoldCase(uint8_t(x)) == FoldCase(uint8_t(y)); });
}

// The first in-use entry with exactly that address.
const ExchangeEntry* EntryOf(const ParticipantList& list, std::string_view address) {
  for (const ExchangeEntry& entry : list.entries()) {
    if (entry.inUse && entry.address == address) return &entry;
  }
  return nullptr;
}

void ShowFailure(QWidget* owner, const Result& failure) {
  if (failure.code() == kReaderRefused) InformationBox(owner, kMsgNoPermission);
  else InformationBox(owner, failure.Message());
}

}  // namespace

// --- Participant lines ---------------------------------------------------------------

std::string ParticipantLine(std::string_view address, std::string_view name, int status) {
  std::string line;
  line.reserve(address.size() + name.size() + 8);
  line.append(address).append("\n").append(name).append("\n").append(std::to_string(status));
  return line;
}

ParticipantLineParts ParseParticipantLine(std::string_view line) {
  ParticipantLineParts parts;
  const size_t first = line.find('\n');
  parts.address = std::string(line.substr(0, first));
  if (first == std::string_view::npos) return parts;
  const std::string_view rest = line.substr(first + 1);
  const size_t second = rest.find('\n');
  parts.name = std::string(rest.substr(0, second));
  if (second == std::string_view::npos) return parts;
  const std::string_view number = rest.substr(second + 1);
  int status = 0;
  if (std::from_chars(number.data(), number.data() + number.size(), status).ec == std::errc()) parts.status = status;
  return parts;
}

bool LineHasAddress(std::string_view line, std::string_view address) {
  return SameAddress(line.substr(0, line.find('\n')), address);
}

void ParticipantLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  const ParticipantLineParts parts = ParseParticipantLine(index.data(Qt::UserRole).toString().toStdString());
  const QRect row = option.rect;
  painter->save();
  painter->fillRect(row, option.state.testFlag(QStyle::State_Selected) ? kSelectedFill : option.palette.base().color());
  painter->setFont(NormalFont());
  painter->setPen(kLineInk);
  const QRect nameRect(row.left() + 3, row.top(), kNameWidth - 3, row.height());
  painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    painter->fontMetrics().elidedText(Qs(parts.name), Qt::ElideRight, nameRect.width()));
  const QRect statusRect(row.left() + kStatusLeft, row.top(), std::max(0, row.width() - kStatusLeft - 3),
                         row.height());
  painter->drawText(statusRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    QString::fromLatin1(ParticipantStatusLabel(uint8_t(parts.status))));
  if (option.state.testFlag(QStyle::State_HasFocus)) {
    painter->setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter->drawRect(row.adjusted(0, 0, -1, -1));
  }
  painter->restore();
}

QSize ParticipantLineDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return QSize(kStatusLeft + 100, 18);
}

// --- The dialog ------------------------------------------------------------------------

InternetEventsDialog::MenuChooser InternetEventsDialog::SetMenuChooser(MenuChooser chooser) {
  return std::exchange(MenuChooserSlot(), std::move(chooser));
}

InternetEventsDialog::PartnerSource InternetEventsDialog::SetPartnerSource(PartnerSource source) {
  return std::exchange(PartnerSourceSlot(), std::move(source));
}

InternetEventsDialog::InternetEventsDialog(const Bytes& fileHeader, const Bytes& record, ParticipantList list,
                                           QWidget* owner)
    : QDialog(owner), list_(std::move(list)) {
  setObjectName(QStringLiteral("internetEvents"));
  setWindowTitle(QStringLiteral("Internet Events"));
  if (fileHeader.size() >= h::kSecondStamp + s::kSize) {
    ownAddress_ = GetText(fileHeader.data() + h::kSecondStamp + s::kAddress, s::kAddressWidth);
  }
  const bool wholeRecord = record.size() >= r::kHeaderSize;
  mark_ = wholeRecord ? record[r::kExchangeMark] : 0;
  owner_ = wholeRecord && fileHeader.size() >= h::kSecondStamp && IsRecordOwner(fileHeader, record.data());
  const std::string creatorName =
      wholeRecord ? GetText(record.data() + r::kCreator + s::kName, s::kNameWidth) : std::string();
  const std::string creatorAddress =
      wholeRecord ? GetText(record.data() + r::kCreator + s::kAddress, s::kAddressWidth) : std::string();

  auto* layout = new QVBoxLayout(this);
  auto* subjectRow = new QHBoxLayout();
  auto* subjectLabel = new QLabel(QStringLiteral("&Subject:"), this);
  subject_ = new QLineEdit(this);
  subject_->setObjectName(QStringLiteral("subject"));
  subject_->setMaxLength(kSubjectCharacters);
  subject_->setText(wholeRecord ? Qs(ExchangeSubject(record.data())) : QString());
  subjectLabel->setBuddy(subject_);
  subjectRow->addWidget(subjectLabel);
  subjectRow->addWidget(subject_, 1);
  layout->addLayout(subjectRow);

  auto* middle = new QHBoxLayout();
  participantView_ = new QListWidget(this);
  participantView_->setObjectName(QStringLiteral("participants"));
  participantView_->setItemDelegate(new ParticipantLineDelegate(participantView_));
  participantView_->setSelectionMode(QAbstractItemView::SingleSelection);
  participantView_->setMinimumSize(ParticipantLineDelegate::kStatusLeft + 110, 150);
  // Hidden from a user who does not own the record, the list keeps its room
  // so that the dialog has the same shape for everybody.
  QSizePolicy keepRoom = participantView_->sizePolicy();
  keepRoom.setRetainSizeWhenHidden(true);
  participantView_->setSizePolicy(keepRoom);
  middle->addWidget(participantView_, 1);
  auto* buttons = new QVBoxLayout();
  invite_ = Button("&Invite", "invite", this);
  remove_ = Button("&Remove", "remove", this);
  partners_ = Button("&Cardora", "cardora", this);
  buttons->addWidget(invite_);
  buttons->addWidget(remove_);
  buttons->addWidget(partners_);
  buttons->addStretch();
  middle->addLayout(buttons);
  layout->addLayout(middle, 1);

  ownerLine_ = new QLabel(this);
  ownerLine_->setObjectName(QStringLiteral("ownerLine"));
  ownerLine_->setTextFormat(Qt::PlainText);
  if (owner_) {
    ownerText_ = QStringLiteral("Owner: ") + Qs(creatorName);
  } else {
    ownerText_ = QStringLiteral("Owner:\n\r") + Qs(creatorName) + QStringLiteral("\n\r") + Qs(creatorAddress);
    ownerLine_->setFont(BoldFont());
  }
  // The text keeps its "\n\r" line ends; a label breaks the line at "\n"
  // alone.
  QString shown = ownerText_;
  shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  ownerLine_->setText(shown);
  layout->addWidget(ownerLine_);

  auto* bottom = new QHBoxLayout();
  bottom->addStretch();
  ok_ = Button("OK", "1", this);
  ok_->setDefault(true);
  QPushButton* cancel = Button("Cancel", "2", this);
  bottom->addWidget(ok_);
  bottom->addWidget(cancel);
  layout->addLayout(bottom);

  for (const ExchangeEntry& entry : list_.entries()) {
    if (entry.inUse) AddLine(ParticipantLine(entry.address, entry.name, entry.status));
  }
  if (participantView_->count() > 0) subject_->setEnabled(false);
  ok_->setEnabled(false);
  remove_->setEnabled(false);
  if (!owner_) {
    invite_->setEnabled(false);
    participantView_->hide();
  }

  connect(subject_, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
  connect(participantView_, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  connect(invite_, &QPushButton::clicked, this, &InternetEventsDialog::ShowInviteMenu);
  connect(remove_, &QPushButton::clicked, this, &InternetEventsDialog::RemoveSelected);
  connect(partners_, &QPushButton::clicked, this, &InternetEventsDialog::OpenPartnerList);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  if (subject_->isEnabled()) subject_->setFocus();
  else if (owner_) participantView_->setFocus();
  else partners_->setFocus();
}

std::string InternetEventsDialog::subject() const { return subject_->text().toStdString(); }

std::vector<std::string> InternetEventsDialog::lines() const {
  std::vector<std::string> out;
  for (int row = 0; row < participantView_->count(); ++row) {
    out.push_back(participantView_->item(row)->data(Qt::UserRole).toString().toStdString());
  }
  return out;
}

void InternetEventsDialog::AddLine(const std::string& line) {
  const ParticipantLineParts parts = ParseParticipantLine(line);
  auto* item = new QListWidgetItem(Qs(parts.name), participantView_);
  item->setData(Qt::UserRole, Qs(line));
  item->setToolTip(Qs(parts.address));
}

void InternetEventsDialog::UpdateButtons() {
  const bool hasSubject = !subject_->text().isEmpty();
  ok_->setEnabled(owner_ && participantView_->count() > 0 && hasSubject);
  remove_->setEnabled(owner_ && !participantView_->selectedItems().isEmpty() && hasSubject);
}

bool InternetEventsDialog::Invite(const Partner& partner) {
  if (!owner_ || partner.address.empty() || SameAddress(partner.address, ownAddress_)) {
    Beep();
    return false;
  }
  for (const std::string& line : lines()) {
    if (LineHasAddress(line, partner.address)) {
      Beep();
      return false;
    }
  }
  AddLine(ParticipantLine(partner.address, partner.name, kStatusWaitForSend));
  ExchangeEntry entry;
  entry.status = kStatusWaitForSend;
  entry.recordId = list_.recordId();
  entry.name = partner.name;
  entry.address = partner.address;
  entry.inUse = true;
  // Beyond the most a record can have, the line shows but holds no entry.
  (void)list_.Add(entry);
  UpdateButtons();
  return true;
}

void InternetEventsDialog::RemoveSelected() {
  const QList<QListWidgetItem*> selected = participantView_->selectedItems();
  if (!owner_ || selected.isEmpty()) {
    Beep();
    return;
  }
  QListWidgetItem* item = selected.constFirst();
  const ParticipantLineParts parts = ParseParticipantLine(item->data(Qt::UserRole).toString().toStdString());
  (void)list_.Withdraw(parts.address, mark_);
  if (const ExchangeEntry* left = EntryOf(list_, parts.address)) {
    // Cancelled: the line stays until the cancellation has gone out.
    item->setData(Qt::UserRole, Qs(ParticipantLine(parts.address, parts.name, left->status)));
    participantView_->viewport()->update();
  } else {
    delete participantView_->takeItem(participantView_->row(item));
  }
  UpdateButtons();
}

void InternetEventsDialog::ShowInviteMenu() {
  if (!owner_) return;
  const PartnerSource& source = PartnerSourceSlot();
  const std::vector<Partner> partners = source ? source() : StoredPartners();
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("inviteMenu"));
  menu.setFont(NormalFont());
  for (size_t i = 0; i < partners.size(); ++i) {
    QString text = Qs(partners[i].name);
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* action = menu.addAction(text + QLatin1Char('\t') + Qs(partners[i].address));
    action->setData(qulonglong(i));
  }
  if (partners.empty()) menu.addAction(QStringLiteral("(no partners)"))->setEnabled(false);
  const MenuChooser& chooser = MenuChooserSlot();
  QAction* chosen = chooser ? chooser(menu) : menu.exec(invite_->mapToGlobal(QPoint(0, invite_->height())));
  if (!chosen || !chosen->isEnabled() || !chosen->data().isValid()) return;
  const size_t index = size_t(chosen->data().toULongLong());
  if (index < partners.size()) (void)Invite(partners[index]);
}

void InternetEventsDialog::OpenPartnerList() {
  RunPartnerListDialog(this);
  partners_->setFocus();
}

// --- Command 1027 ------------------------------------------------------------------------

bool RunInternetEvents(QWidget* owner, RecordStore& store, RecordPosition position) {
  const int level = store.GetAccessLevel();
  if (level == kAccessReader || level == kAccessNone) {
    InformationBox(owner, kMsgNoPermission);
    return false;
  }
  EditLock lock(store, position);
  if (!lock.held()) {
    InformationBox(owner, kMsgBeingEdited);
    return false;
  }
  Bytes record;
  if (Result read = store.ReadRecordIfLive(record, position); !read.ok()) {
    // Deleted by another user meanwhile: nothing left to share.
    Beep();
    return false;
  }
  if (rec::ExchangeState(record.data()) == kExchangeCancelled) {
    Beep();
    return false;
  }
  Bytes header;
  if (Result read = store.ReadHeader(header); !read.ok()) {
    (void)lock.Release();
    ShowFailure(owner, read);
    return false;
  }
  ParticipantList list;
  if (Result loaded = list.Load(store.path(), rec::Id(record.data())); !loaded.ok()) {
    (void)lock.Release();
    ShowFailure(owner, loaded);
    return false;
  }
  list.setRecordId(rec::Id(record.data()));
  InternetEventsDialog dialog(header, record, std::move(list), owner);
  if (dialog.exec() != QDialog::Accepted) return false;

  SetExchangeSubject(record, dialog.subject());
  int answer = kCommitDone;
  if (Result committed = Commit(store.path(), dialog.participants(), record, &answer); !committed.ok()) {
    (void)lock.Release();
    ShowFailure(owner, committed);
    return false;
  }
  Result written = store.UpdateRecord(record, position);
  if (written.ok()) written = store.Flush();
  const Result released = lock.Release();
  if (!written.ok()) {
    ShowFailure(owner, written);
    return false;
  }
  if (!released.ok()) ShowFailure(owner, released);
  if (answer == kCommitQueued) InformationBox(owner, kMsgPutOnEventsPanel);
  return true;
}

}  // namespace velmora
