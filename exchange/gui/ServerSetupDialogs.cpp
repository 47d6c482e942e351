#include "exchange/gui/ServerSetupDialogs.h"

#include <QApplication>
#include <QCursor>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "resources/Strings.h"
#include "shell/MessageBoxes.h"
#include "store/Format.h"
#include "store/Settings.h"
#include "toolkit/Utf8Limit.h"

namespace velmora {

namespace {

// Values are read whole: a key written by hand may be longer than the
// dialog would store, and must still compare as written.
constexpr size_t kReadCapacity = 4096;
// How often the window thread looks at the registration's thread.
constexpr int kPollMilliseconds = 20;

std::string Setting(const char* key) {
  std::string value;
  (void)ReadSettingText(SuiteSettingsPath(), kTesselServerSection, key, value, kReadCapacity);
  return value;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QLineEdit* edit) { return edit->text().toStdString(); }

QLineEdit* Edit(const char* name, int limit, bool hidden, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  // The edits take what the settings keep, so what is typed is what is
  // stored (and what a later password check compares with).
  LimitUtf8Bytes(edit, limit);
  if (hidden) edit->setEchoMode(QLineEdit::Password);
  return edit;
}

void TellTesselCenter(QWidget* owner, const char* text) { WarningBox(owner, kTesselCenterCaption, text); }

}  // namespace

// --- "Server Password" ---------------------------------------------------------

ServerPasswordDialog::ServerPasswordDialog(const std::string& userName, std::string storedPassword, QWidget* owner)
    : TesselDialog(kTemplate, owner), stored_(std::move(storedPassword)) {
  setObjectName(QStringLiteral("serverPassword"));
  setWindowTitle(userName.empty() ? QStringLiteral("Server Password") : Q(userName));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(QStringLiteral("Server &Password"), this);
  // A password written into the settings by hand may be longer than the
  // setup stores; it can still be typed.
  edit_ = Edit("password", std::max(kServerPasswordLimit, int(stored_.size())), true, this);
  label->setBuddy(edit_);
  layout->addWidget(label);
  layout->addWidget(edit_);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("1"));
  ok->setDefault(true);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("2"));
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnCommand(Command{kCmdOk, 0, {}, {}}); });
  connect(buttons, &QDialogButtonBox::rejected, this, [this] { OnCommand(Command{kCmdCancel, 0, {}, {}}); });
  layout->addWidget(buttons);
  setMinimumWidth(260);
  edit_->setFocus();
}

qintptr ServerPasswordDialog::OnCommand(const Command& command) {
  if (command.id == kCmdOk) {
    // Exact, letter case included.
    if (S(edit_) == stored_) {
      EndDialog(1);
    } else {
      TellTesselCenter(this, kIncorrectPasswordText);
      edit_->selectAll();
      edit_->setFocus();
    }
    return 1;
  }
  return TesselDialog::OnCommand(command);
}

// --- "Internet Tessel Server Setup" ---------------------------------------------

ServerSetupDialog::ServerSetupDialog(QWidget* owner) : TesselDialog(kTemplate, owner) {
  setObjectName(QStringLiteral("serverSetup"));
  setWindowTitle(QStringLiteral("Internet Tessel Server Setup"));
  name_ = Edit("name", kServerUserNameLimit, false, this);
  email_ = Edit("email", kServerEmailLimit, false, this);
  password_ = Edit("password", kServerPasswordLimit, true, this);
  confirm_ = Edit("confirm", kServerPasswordLimit, true, this);
  server_ = Edit("server", kServerAddressLimit, false, this);
  port_ = Edit("port", kServerAddressLimit, false, this);

  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  const std::pair<const char*, QLineEdit*> rows[] = {
      {"&Name", name_},
      {"&E-mail", email_},
      {"Server &Password", password_},
      {"&Confirm Server Password", confirm_},
      {"Server Name or &IP", server_},
      {"P&ort", port_},
  };
  int row = 0;
  for (const auto& [text, edit] : rows) {
    auto* label = new QLabel(QString::fromUtf8(text), this);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    ++row;
  }
  grid->setColumnMinimumWidth(1, 220);
  layout->addLayout(grid);

  auto* buttons = new QHBoxLayout;
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("1"));
  ok_->setDefault(true);
  register_ = new QPushButton(QStringLiteral("&Registration on server "), this);
  register_->setObjectName(QStringLiteral("register"));
  register_->setAutoDefault(false);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("2"));
  cancel->setAutoDefault(false);
  buttons->addWidget(register_);
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, [this] { OnCommand(Command{kCmdOk, 0, {}, {}}); });
  connect(register_, &QPushButton::clicked, this, [this] { Register(); });
  connect(cancel, &QPushButton::clicked, this, [this] { OnCommand(Command{kCmdCancel, 0, {}, {}}); });

  name_->setText(Q(Setting("username")));
  email_->setText(Q(Setting("email")));
  const QString password = Q(Setting("password"));
  password_->setText(password);
  confirm_->setText(password);
  server_->setText(Q(Setting("server")));
  std::string port = Setting("port");
  if (port.empty()) port = Setting("defaultport");
  port_->setText(Q(port));
  for (QLineEdit* edit : {name_, email_, password_, confirm_, server_, port_}) {
    edit->setCursorPosition(0);
    connect(edit, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
  }
  UpdateButtons();
  name_->setFocus();
}

void ServerSetupDialog::UpdateButtons() {
  ok_->setEnabled(!name_->text().isEmpty() && !email_->text().isEmpty() && !password_->text().isEmpty() &&
                  !confirm_->text().isEmpty());
  register_->setEnabled(!server_->text().isEmpty() && !port_->text().isEmpty());
}

bool ServerSetupDialog::Save() {
  if (password_->text().isEmpty() || password_->text() != confirm_->text()) {
    TellTesselCenter(this, kIncorrectPasswordText);
    password_->setFocus();
    return false;
  }
  if (name_->text().isEmpty()) {
    TellTesselCenter(this, kIncorrectNameText);
    name_->setFocus();
    return false;
  }
  if (email_->text().isEmpty()) {
    TellTesselCenter(this, kIncorrectEmailText);
    email_->setFocus();
    return false;
  }
  const std::vector<SettingValue> values = {
      {"username", S(name_)}, {"email", S(email_)}, {"password", S(password_)},
      {"server", S(server_)}, {"port", S(port_)},
  };
  if (Result written = WriteSettingTexts(SuiteSettingsPath(), kTesselServerSection, values); !written.ok()) {
    InformationBox(this, written.Message());
    return false;
  }
  return true;
}

void ServerSetupDialog::Register() {
  if (!register_->isEnabled() || !Save()) return;
  RunRegistration(this, S(server_), PortFromText(S(port_)), S(email_), S(password_));
}

qintptr ServerSetupDialog::OnCommand(const Command& command) {
  if (command.id == kCmdOk) {
    if (ok_->isEnabled() && Save()) EndDialog(1);
    return 1;
  }
  return TesselDialog::OnCommand(command);
}

// --- The registration -------------------------------------------------------------

RegistrationWaitWindow::RegistrationWaitWindow(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("registrationWait"));
  setWindowTitle(QString::fromLatin1(kSuiteName));
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  auto* line = new QLabel(QStringLiteral("Registering on the server..."), this);
  line->setObjectName(QStringLiteral("line"));
  layout->addWidget(line);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("2"));
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(cancel_);
  layout->addLayout(row);
  connect(cancel_, &QPushButton::clicked, this, &RegistrationWaitWindow::reject);
  setMinimumWidth(280);
}

void RegistrationWaitWindow::reject() {
  if (cancelled_) return;
  cancelled_ = true;
  cancel_->setEnabled(false);
  emit cancelRequestedSignal();
}

RegisterAnswer RegisterOnServer(QWidget* owner, const std::string& host, uint32_t port, std::string_view first,
                                std::string_view second, int timeoutMs) {
  ExchangeLink link;
  link.SetServer(host, port);
  RegisterAnswer answer;
  std::atomic<bool> done{false};
  const std::string firstText(first), secondText(second);

  RegistrationWaitWindow wait(owner);
  QObject::connect(&wait, &RegistrationWaitWindow::cancelRequestedSignal, &wait, [&link] { link.Cancel(); });
  QTimer poll;
  poll.setInterval(kPollMilliseconds);
  QObject::connect(&poll, &QTimer::timeout, &wait, [&wait, &done] {
    if (done.load()) wait.accept();
  });
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  std::thread worker([&] {
    answer = link.Register(firstText, secondText, timeoutMs);
    done.store(true);
  });
  poll.start();
  // The window thread runs the wait window's loop, so every window keeps
  // painting while the server is silent.
  (void)wait.exec();
  poll.stop();
  // The window ends once the thread is done; should it have been closed
  // otherwise, the link is cut short so that the join is quick.
  if (!done.load()) link.Cancel();
  worker.join();
  QApplication::restoreOverrideCursor();
  return answer;
}

void RunRegistration(QWidget* owner, const std::string& host, uint32_t port, std::string_view first,
                     std::string_view second) {
  const RegisterAnswer answer = RegisterOnServer(owner, host, port, first, second);
  InformationBox(owner, RegistrationMessage(answer));
}

// --- The command -------------------------------------------------------------------

bool RunServerSetup(QWidget* owner) {
  const std::string stored = Setting("password");
  if (!stored.empty()) {
    ServerPasswordDialog password(Setting("username"), stored, owner);
    if (password.RunModal() != 1) return false;
  }
  ServerSetupDialog setup(owner);
  return setup.RunModal() == 1;
}

ServerSetupIdentity ServerSetupFileIdentity() {
  namespace h = format::header;
  ServerSetupIdentity identity{format::kDefaultOwnerName, format::kDefaultOwnerAddress, {}, {}};
  const std::string suite = SuiteSettingsPath();
  (void)ReadSettingText(suite, "eServer", "server", identity.server, h::kServerWidth);
  (void)ReadSettingText(suite, "eServer", "port", identity.port, h::kServerWidth);
  return identity;
}

}  // namespace velmora
