#include "shell/SyncWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "resources/Strings.h"
#include "shell/MessageBoxes.h"
#include "store/RecordStore.h"
#include "sync/DavClient.h"
#include "sync/SyncEngine.h"

namespace velmora {

namespace {

constexpr const char* kNoServer = "Type the server's address, for example https://dav.example.org/.";
constexpr const char* kNoCollection = "Choose the collection to synchronize with (\"Find collections\" lists them).";
constexpr const char* kPlainHttpRefused =
    "The server's address begins with http://: the password and the records would travel unencrypted.\r\n"
    "Use an https:// address, or tick \"Allow plain HTTP to this server\".";
constexpr const char* kNoKeyring =
    "The desktop runs no keyring, so the password is not kept: it is used for this sync only, and the "
    "periodic sync does not run.";

constexpr int kPollMilliseconds = 50;
constexpr int kMinuteMilliseconds = 60 * 1000;

std::mutex& SeamMutex() {
  static std::mutex mutex;
  return mutex;
}
// The two-way sync of the record file with the collection: the file is
// opened afresh on the run's own thread, so the run shares no connection
// with the windows. Each request of the client shows as the step, and the
// progress window's Cancel ends the request that is waiting.
Result EngineRun(const SyncRequest& request, SyncProgress& progress, SyncSummary& summary) {
  RecordStore store(request.recordFile, request.filePassword);
  if (!store.IsOpen()) return store.OpenError();
  sync::SyncOptions options;
  options.dav.baseUrl = request.url;
  options.dav.user = request.user;
  options.dav.password = request.password;
  options.dav.allowPlainHttp = request.allowPlainHttp;
  options.dav.cancelled = [&progress] { return progress.cancelled(); };
  options.dav.onRequest = [&progress](const std::string& method, const std::string&) {
    progress.SetStep(method == "PUT" || method == "DELETE" ? "Sending changes to the server..."
                                                           : "Reading the server's collection...");
  };
  options.collection = request.collection;
  options.force = request.force;
  options.prefer = request.prefer == SyncPrefer::Local    ? sync::Prefer::Local
                   : request.prefer == SyncPrefer::Server ? sync::Prefer::Server
                                                          : sync::Prefer::None;
  sync::SyncReport report;
  const Result done = sync::RunSync(store, options, report);
  summary.toServer = {int(report.toServer.added), int(report.toServer.changed), int(report.toServer.deleted)};
  summary.fromServer = {int(report.fromServer.added), int(report.fromServer.changed),
                        int(report.fromServer.deleted)};
  summary.conflicts = int(report.conflicts);
  summary.conflictNotes = report.notes;
  if (!done.ok() && !report.needsForce.empty()) {
    summary.needsConfirmation = report.needsForce + ". Nothing was changed.\r\n\r\nDo you want to go ahead?";
    return Result::Ok();
  }
  return done;
}

SyncRun& InstalledRun() {
  static SyncRun run = &EngineRun;
  return run;
}
// The search of the CardDAV/CalDAV client: the collections of the kind
// under the user's home on the server.
Result DavDiscover(const SyncDiscoverRequest& request, std::vector<SyncCollectionChoice>& out) {
  sync::DavOptions options;
  options.baseUrl = request.url;
  options.user = request.user;
  options.password = request.password;
  options.allowPlainHttp = request.allowPlainHttp;
  options.cancelled = request.cancelled;
  sync::DavClient client(std::move(options));
  if (Result usable = client.CheckAddress(); !usable.ok()) return usable;
  std::vector<sync::DavCollection> found;
  const sync::DavKind kind = request.kind == SyncKind::Contacts ? sync::DavKind::Contacts : sync::DavKind::Events;
  if (Result discovered = client.Discover(kind, found); !discovered.ok()) return discovered;
  out.clear();
  for (const sync::DavCollection& collection : found) {
    if (collection.kind == kind) out.push_back({collection.href, collection.displayName});
  }
  return Result::Ok();
}

SyncDiscover& InstalledDiscover() {
  static SyncDiscover discover = &DavDiscover;
  return discover;
}
SyncRun CurrentRun() {
  std::lock_guard lock(SeamMutex());
  return InstalledRun();
}
SyncDiscover CurrentDiscover() {
  std::lock_guard lock(SeamMutex());
  return InstalledDiscover();
}

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.trimmed().toStdString(); }

std::string Counts(const SyncCounts& counts) {
  return "added " + std::to_string(counts.added) + ", changed " + std::to_string(counts.changed) + ", deleted " +
         std::to_string(counts.deleted);
}

const char* CollectionWord(SyncKind kind) { return kind == SyncKind::Contacts ? "address books" : "calendars"; }

qint64 Now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// --- Shared state of a run ---------------------------------------------------

void SyncProgress::SetStep(std::string text) {
  std::lock_guard lock(mutex_);
  step_ = std::move(text);
}

void SyncProgress::SetCounts(size_t done, size_t total) {
  std::lock_guard lock(mutex_);
  done_ = done;
  total_ = total;
}

std::string SyncProgress::step() const {
  std::lock_guard lock(mutex_);
  return step_;
}

size_t SyncProgress::done() const {
  std::lock_guard lock(mutex_);
  return done_;
}

size_t SyncProgress::total() const {
  std::lock_guard lock(mutex_);
  return total_;
}

std::string SyncSummaryText(const SyncSummary& summary) {
  std::string text = "Synchronized with the server.\r\n\r\n";
  text += "This file to the server: " + Counts(summary.toServer) + ".\r\n";
  text += "The server to this file: " + Counts(summary.fromServer) + ".\r\n";
  text += "Conflicts: " + std::to_string(summary.conflicts);
  if (summary.conflicts > 0) {
    text += " (the server's version was added beside this file's)";
  }
  for (const std::string& note : summary.conflictNotes) text += "\r\n" + note;
  return text;
}

std::string SyncFailureText(const Result& failure) {
  return "The sync did not finish: " + failure.Message();
}

void SetSyncRun(SyncRun run) {
  std::lock_guard lock(SeamMutex());
  InstalledRun() = run ? std::move(run) : SyncRun(&EngineRun);
}


void SetSyncDiscover(SyncDiscover discover) {
  std::lock_guard lock(SeamMutex());
  InstalledDiscover() = discover ? std::move(discover) : SyncDiscover(&DavDiscover);
}

void RunOffWindowThread(const std::function<void()>& work) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    work();
    done = true;
  });
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done) loop.quit();
  });
  poll.start();
  if (!done) loop.exec();
  worker.join();
}

// --- The "Synchronize" dialog -------------------------------------------------

SyncSettingsDialog::SyncSettingsDialog(SyncKind kind, const SyncSettings& settings, const std::string& password,
                                       QWidget* owner)
    : QDialog(owner), kind_(kind), findCancelled_(std::make_shared<std::atomic<bool>>(false)) {
  setObjectName(QStringLiteral("synchronize"));
  setWindowTitle(QStringLiteral("Synchronize"));
  auto* layout = new QVBoxLayout(this);

  auto* intro = new QLabel(kind == SyncKind::Contacts
                               ? QStringLiteral("Keep this address book and an address book on a CardDAV server "
                                                "alike: changes on either side reach the other.")
                               : QStringLiteral("Keep this calendar and a calendar on a CalDAV server alike: "
                                                "changes on either side reach the other."),
                           this);
  intro->setWordWrap(true);
  layout->addWidget(intro);

  auto* form = new QFormLayout();
  layout->addLayout(form);
  server_ = new QLineEdit(Q(settings.server), this);
  server_->setObjectName(QStringLiteral("server"));
  server_->setPlaceholderText(QStringLiteral("https://dav.example.org/"));
  form->addRow(QStringLiteral("&Server address:"), server_);
  user_ = new QLineEdit(Q(settings.user), this);
  user_->setObjectName(QStringLiteral("user"));
  form->addRow(QStringLiteral("&User name:"), user_);
  password_ = new QLineEdit(Q(password), this);
  password_->setObjectName(QStringLiteral("password"));
  password_->setEchoMode(QLineEdit::Password);
  form->addRow(QStringLiteral("&Password:"), password_);

  find_ = new QPushButton(QStringLiteral("&Find collections"), this);
  find_->setObjectName(QStringLiteral("findCollections"));
  find_->setAutoDefault(false);
  form->addRow(QString(), find_);
  collection_ = new QComboBox(this);
  collection_->setObjectName(QStringLiteral("collection"));
  collection_->setEditable(true);
  collection_->setInsertPolicy(QComboBox::NoInsert);
  collection_->setMinimumContentsLength(32);
  if (!settings.collection.empty()) {
    collection_->addItem(Q(settings.collection), Q(settings.collection));
    collection_->setCurrentIndex(0);
  }
  form->addRow(QStringLiteral("&Collection:"), collection_);

  byHand_ = new QRadioButton(QStringLiteral("Sync by &hand only"), this);
  byHand_->setObjectName(QStringLiteral("byHand"));
  every_ = new QRadioButton(QStringLiteral("Sync &every"), this);
  every_->setObjectName(QStringLiteral("every"));
  minutes_ = new QSpinBox(this);
  minutes_->setObjectName(QStringLiteral("minutes"));
  minutes_->setRange(1, kLongestSyncInterval);
  minutes_->setValue(settings.intervalMinutes > 0 ? settings.intervalMinutes : 30);
  auto* everyRow = new QHBoxLayout();
  everyRow->addWidget(every_);
  everyRow->addWidget(minutes_);
  everyRow->addWidget(new QLabel(QStringLiteral("minutes"), this));
  everyRow->addStretch();
  layout->addWidget(byHand_);
  layout->addLayout(everyRow);
  (settings.intervalMinutes > 0 ? every_ : byHand_)->setChecked(true);
  minutes_->setEnabled(every_->isChecked());
  connect(every_, &QRadioButton::toggled, minutes_, &QSpinBox::setEnabled);

  auto* preferRow = new QFormLayout();
  prefer_ = new QComboBox(this);
  prefer_->setObjectName(QStringLiteral("prefer"));
  prefer_->addItem(QStringLiteral("Keep both (the server's is added beside this file's)"),
                   int(SyncPrefer::Neither));
  prefer_->addItem(QStringLiteral("Keep this file's"), int(SyncPrefer::Local));
  prefer_->addItem(QStringLiteral("Keep the server's"), int(SyncPrefer::Server));
  prefer_->setCurrentIndex(std::max(0, prefer_->findData(int(settings.prefer))));
  preferRow->addRow(QStringLiteral("&When both sides changed a record:"), prefer_);
  layout->addLayout(preferRow);

  plainHttp_ = new QCheckBox(QStringLiteral("&Allow plain HTTP to this server (the password travels unencrypted)"),
                             this);
  plainHttp_->setObjectName(QStringLiteral("plainHttp"));
  plainHttp_->setChecked(settings.allowPlainHttp);
  layout->addWidget(plainHttp_);
  connect(server_, &QLineEdit::textChanged, this, [this] { UpdatePlainHttp(); });
  UpdatePlainHttp();

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* run = buttons->addButton(QStringLiteral("S&ynchronize"), QDialogButtonBox::AcceptRole);
  run->setObjectName(QStringLiteral("1"));
  run->setDefault(true);
  QPushButton* save = buttons->addButton(QStringLiteral("Sa&ve"), QDialogButtonBox::ActionRole);
  save->setObjectName(QStringLiteral("save"));
  save->setToolTip(QStringLiteral("Keep these settings without synchronizing now"));
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("2"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(save, &QPushButton::clicked, this, [this] {
    saveOnly_ = true;
    accept();
  });
  connect(find_, &QPushButton::clicked, this, &SyncSettingsDialog::FindCollections);
  layout->addWidget(buttons);
  setMinimumWidth(460);
  (settings.server.empty() ? server_ : password_)->setFocus();
}

void SyncSettingsDialog::UpdatePlainHttp() {
  const std::string address = S(server_->text());
  plainHttp_->setEnabled(IsPlainHttpAddress(address) && !IsLoopbackAddress(address));
}

SyncSettings SyncSettingsDialog::settings() const {
  SyncSettings out;
  out.server = S(server_->text());
  out.user = S(user_->text());
  const int index = collection_->currentIndex();
  const QString shown = collection_->currentText();
  out.collection = index >= 0 && collection_->itemText(index) == shown ? S(collection_->itemData(index).toString())
                                                                       : S(shown);
  out.intervalMinutes = every_->isChecked() ? minutes_->value() : 0;
  out.allowPlainHttp = plainHttp_->isEnabled() && plainHttp_->isChecked();
  out.prefer = SyncPrefer(prefer_->currentData().toInt());
  return out;
}

std::string SyncSettingsDialog::password() const { return password_->text().toStdString(); }

SyncDiscoverRequest SyncSettingsDialog::DiscoverRequest() const {
  const SyncSettings entered = settings();
  SyncDiscoverRequest request;
  request.url = entered.server;
  request.user = entered.user;
  request.password = password();
  request.allowPlainHttp = entered.allowPlainHttp;
  request.kind = kind_;
  std::shared_ptr<std::atomic<bool>> cancelled = findCancelled_;
  request.cancelled = [cancelled] { return bool(*cancelled); };
  return request;
}

// The address is complete and may be used; else says why not, with the
// keyboard on what has to change (the address, or the consent to plain
// HTTP).
static bool AddressUsable(QWidget* dialog, QLineEdit* server, QCheckBox* consent, const SyncSettings& entered) {
  std::string problem;
  QWidget* focus = server;
  if (entered.server.empty()) {
    problem = kNoServer;
  } else if (Result checked = CheckSyncSettings(entered); !checked.ok()) {
    problem = checked.Message();
  } else if (IsPlainHttpAddress(entered.server) && !IsLoopbackAddress(entered.server) && !entered.allowPlainHttp) {
    problem = kPlainHttpRefused;
    focus = consent;
  }
  if (problem.empty()) return true;
  InformationBox(dialog, problem);
  focus->setFocus();
  return false;
}

void SyncSettingsDialog::FindCollections() {
  if (!AddressUsable(this, server_, plainHttp_, settings())) return;
  const SyncDiscover discover = CurrentDiscover();
  const SyncDiscoverRequest request = DiscoverRequest();
  std::vector<SyncCollectionChoice> found;
  Result result = Result::Ok();
  // Only "Cancel" stays usable while the server is asked.
  const QList<QWidget*> controls = findChildren<QWidget*>();
  std::vector<QWidget*> disabled;
  for (QWidget* control : controls) {
    if (control->objectName() == QLatin1String("2") || !control->isEnabled()) continue;
    if (qobject_cast<QLineEdit*>(control) || qobject_cast<QPushButton*>(control) ||
        qobject_cast<QComboBox*>(control) || qobject_cast<QRadioButton*>(control) ||
        qobject_cast<QSpinBox*>(control) || qobject_cast<QCheckBox*>(control)) {
      control->setEnabled(false);
      disabled.push_back(control);
    }
  }
  find_->setText(QStringLiteral("Finding..."));
  QApplication::setOverrideCursor(Qt::BusyCursor);
  RunOffWindowThread([&] { result = discover(request, found); });
  QApplication::restoreOverrideCursor();
  find_->setText(QStringLiteral("&Find collections"));
  for (QWidget* control : disabled) control->setEnabled(true);
  minutes_->setEnabled(every_->isChecked());
  UpdatePlainHttp();
  if (*findCancelled_) return;
  if (!result.ok()) {
    InformationBox(this, "No collections were found: " + result.Message());
    find_->setFocus();
    return;
  }
  if (found.empty()) {
    InformationBox(this, std::string("The server has no ") + CollectionWord(kind_) + " for this user.");
    find_->setFocus();
    return;
  }
  const std::string kept = settings().collection;
  collection_->clear();
  int current = 0;
  for (const SyncCollectionChoice& choice : found) {
    const std::string shown =
        choice.displayName.empty() ? choice.href : choice.displayName + " (" + choice.href + ")";
    collection_->addItem(Q(shown), Q(choice.href));
    if (choice.href == kept) current = collection_->count() - 1;
  }
  collection_->setCurrentIndex(current);
  collection_->setFocus();
}

void SyncSettingsDialog::accept() {
  const SyncSettings entered = settings();
  if (!AddressUsable(this, server_, plainHttp_, entered)) {
    saveOnly_ = false;
    return;
  }
  if (entered.collection.empty()) {
    InformationBox(this, kNoCollection);
    collection_->setFocus();
    saveOnly_ = false;
    return;
  }
  QDialog::accept();
}

void SyncSettingsDialog::reject() {
  *findCancelled_ = true;
  QDialog::reject();
}

// --- The progress window ------------------------------------------------------

SyncProgressWindow::SyncProgressWindow(SyncProgress& progress, QWidget* owner) : QDialog(owner), progress_(progress) {
  setObjectName(QStringLiteral("syncProgress"));
  setWindowTitle(QStringLiteral("Synchronize"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  step_ = new QLabel(QStringLiteral("Connecting to the server..."), this);
  step_->setObjectName(QStringLiteral("step"));
  step_->setMinimumWidth(340);
  layout->addWidget(step_);
  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("bar"));
  bar_->setRange(0, 0);
  bar_->setTextVisible(false);
  layout->addWidget(bar_);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("cancel"));
  connect(cancel_, &QPushButton::clicked, this, &SyncProgressWindow::reject);
  auto* row = new QHBoxLayout();
  row->addStretch();
  row->addWidget(cancel_);
  layout->addLayout(row);
  cancel_->setFocus();
}

void SyncProgressWindow::Refresh() {
  if (progress_.cancelled()) return;
  const std::string step = progress_.step();
  if (!step.empty()) step_->setText(Q(step));
  const size_t total = progress_.total();
  if (total == 0) {
    bar_->setRange(0, 0);  // a moving bar: how much is left is not known yet
  } else {
    bar_->setRange(0, 1000);
    bar_->setValue(int(std::min(progress_.done(), total) * 1000 / total));
  }
}

void SyncProgressWindow::reject() {
  // The run stops at its next step; the window closes when it has.
  if (progress_.cancelled()) return;
  progress_.Cancel();
  cancel_->setEnabled(false);
  step_->setText(QStringLiteral("Cancelling..."));
}

void SyncProgressWindow::Follow(const std::function<bool()>& finished) {
  QTimer poll(this);
  poll.setInterval(kPollMilliseconds);
  connect(&poll, &QTimer::timeout, this, [this, &finished] {
    Refresh();
    if (finished()) done(QDialog::Accepted);
  });
  poll.start();
  Refresh();
  exec();
}

// --- A run on a worker thread -------------------------------------------------

SyncJob::~SyncJob() {
  if (thread_.joinable()) {
    progress_->Cancel();
    thread_.join();
  }
}

void SyncJob::Start(SyncRun run, SyncRequest request) {
  request_ = std::move(request);
  finished_ = false;
  thread_ = std::thread([this, run = std::move(run)] {
    SyncSummary summary;
    Result result = run(request_, *progress_, summary);
    summary_ = std::move(summary);
    result_ = std::move(result);
    finished_ = true;
  });
}

Result SyncJob::Take(SyncSummary& summary) {
  if (thread_.joinable()) thread_.join();
  summary = summary_;
  return result_;
}

// --- The command and the periodic sync ---------------------------------------

SyncController::SyncController(QWidget* window, SyncKind kind, Hooks hooks)
    : QObject(window), window_(window), kind_(kind), hooks_(std::move(hooks)), timer_(new QTimer(this)), now_(&Now) {
  timer_->setInterval(kMinuteMilliseconds);
  connect(timer_, &QTimer::timeout, this, &SyncController::Tick);
  timer_->start();
}

SyncController::~SyncController() = default;

void SyncController::SetTickMilliseconds(int milliseconds) { timer_->setInterval(milliseconds); }

void SyncController::SetPasswordStore(std::unique_ptr<SyncPasswordStore> store) { passwords_ = std::move(store); }

SyncRequest SyncController::RequestFor(RecordStore& store, const SyncSettings& settings,
                                       const std::string& password) const {
  SyncRequest request;
  request.recordFile = SyncSettingsKey(store.path());
  request.filePassword = store.password();
  request.url = settings.server;
  request.user = settings.user;
  request.password = password;
  request.collection = settings.collection;
  request.allowPlainHttp = settings.allowPlainHttp;
  request.prefer = settings.prefer;
  request.kind = kind_;
  return request;
}

std::string SyncController::StoredPassword(const SyncSettings& settings) {
  if (!passwords_) passwords_ = DesktopSyncPasswords();
  if (settings.server.empty() || settings.user.empty()) return {};
  std::string password;
  SyncPasswordStore* store = passwords_.get();
  RunOffWindowThread([&] {
    if (!store->Available()) return;
    ResultOf<std::string> found = store->Lookup(settings.server, settings.user);
    if (found.ok()) password = found.value();
  });
  return password;
}

void SyncController::RunByHand() {
  if (busy_) {
    Beep();
    return;
  }
  RecordStore* store = hooks_.store ? hooks_.store() : nullptr;
  if (!store || !window_) {
    Beep();
    return;
  }
  // Every sync may bring the server's changes into the file.
  const int level = store->GetAccessLevel();
  if (level != kAccessOwner && level != kAccessAssistant) {
    InformationBox(window_, kMsgNoPermission);
    return;
  }
  busy_ = true;
  struct NotBusy {
    bool& busy;
    ~NotBusy() { busy = false; }
  } notBusy{busy_};

  const std::string path = store->path();
  SyncSettings settings;
  if (Result read = ReadSyncSettings(path, settings); !read.ok()) InformationBox(window_, read.Message());
  const std::string stored = StoredPassword(settings);

  SyncSettingsDialog dialog(kind_, settings, stored, window_);
  if (dialog.exec() != QDialog::Accepted || !window_) return;
  const SyncSettings before = settings;
  settings = dialog.settings();
  const std::string password = dialog.password();
  if (Result written = WriteSyncSettings(path, settings); !written.ok()) InformationBox(window_, written.Message());
  // A new password, or the one shown for another server or user, goes to
  // the keyring under this server and user.
  const bool newAccount = settings.server != before.server || settings.user != before.user;
  if (!settings.user.empty() && !password.empty() && (password != stored || newAccount)) {
    SyncPasswordStore* keyring = passwords_.get();
    bool available = false;
    Result kept = Result::Ok();
    RunOffWindowThread([&] {
      available = keyring->Available();
      if (available) kept = keyring->Store(settings.server, settings.user, password);
    });
    if (!available) {
      InformationBox(window_, kNoKeyring);
    } else if (!kept.ok()) {
      InformationBox(window_, "The password could not be kept in the keyring: " + kept.Message());
    }
  }
  if (dialog.saveOnly()) return;
  // The file may have been closed or replaced while the dialog was open.
  store = hooks_.store ? hooks_.store() : nullptr;
  if (!store || store->path() != path) return;
  RunWithWindow(RequestFor(*store, settings, password));
}

void SyncController::RunWithWindow(SyncRequest request) {
  const SyncRun run = CurrentRun();
  const std::string key = request.recordFile;
  for (;;) {
    SyncSummary summary;
    Result result = Result::Ok();
    {
      SyncJob job;
      job.Start(run, request);
      SyncProgressWindow progress(job.progress(), window_);
      progress.Follow([&job] { return job.finished(); });
      result = job.Take(summary);
    }
    std::erase_if(lastRun_, [&](const auto& entry) { return entry.first == key; });
    lastRun_.emplace_back(key, now_());
    if (hooks_.reload) hooks_.reload();
    if (!window_) return;
    if (!result.ok()) {
      InformationBox(window_, SyncFailureText(result));
      return;
    }
    if (!summary.needsConfirmation.empty() && !request.force) {
      if (!QuestionBox(window_, summary.needsConfirmation)) return;
      request.force = true;
      continue;
    }
    InformationBox(window_, SyncSummaryText(summary));
    return;
  }
}

void SyncController::Tick() {
  if (busy_ || !window_ || QApplication::activeModalWidget()) return;
  RecordStore* store = hooks_.store ? hooks_.store() : nullptr;
  if (!store) return;
  SyncSettings settings;
  if (!ReadSyncSettings(store->path(), settings).ok()) return;
  if (settings.intervalMinutes <= 0 || settings.server.empty() || settings.collection.empty()) return;
  // A file that cannot take changes is not synced behind the user's back;
  // the command says why when asked.
  const int level = store->GetAccessLevel();
  if (level != kAccessOwner && level != kAccessAssistant) return;
  const std::string key = SyncSettingsKey(store->path());
  const qint64 now = now_();
  auto last = std::find_if(lastRun_.begin(), lastRun_.end(), [&](const auto& entry) { return entry.first == key; });
  if (last == lastRun_.end()) {
    // The interval counts from when the file was first seen open.
    lastRun_.emplace_back(key, now);
    return;
  }
  if (now - last->second < qint64(settings.intervalMinutes) * kMinuteMilliseconds) return;
  last->second = now;

  if (!passwords_) passwords_ = DesktopSyncPasswords();
  SyncPasswordStore* keyring = passwords_.get();
  const SyncRun run = CurrentRun();
  // The password is looked up on the run's thread: the keyring may be slow
  // to answer.
  SyncRun withPassword = [run, keyring](const SyncRequest& given, SyncProgress& progress, SyncSummary& summary) {
    SyncRequest request = given;
    if (!request.user.empty()) {
      if (!keyring->Available()) return Result::Fail("The desktop runs no keyring to take the password from");
      ResultOf<std::string> found = keyring->Lookup(request.url, request.user);
      if (!found.ok()) return found.result();
      if (found.value().empty()) return Result::Fail("No password is kept for this server and user");
      request.password = found.value();
    }
    return run(request, progress, summary);
  };
  busy_ = true;
  periodic_ = std::make_unique<SyncJob>();
  periodic_->Start(withPassword, RequestFor(*store, settings, std::string()));
  if (!periodicPoll_) {
    periodicPoll_ = new QTimer(this);
    periodicPoll_->setInterval(kPollMilliseconds);
    connect(periodicPoll_, &QTimer::timeout, this, [this] {
      if (periodic_ && periodic_->finished()) FinishPeriodic();
    });
  }
  periodicPoll_->start();
}

void SyncController::FinishPeriodic() {
  periodicPoll_->stop();
  SyncSummary summary;
  std::unique_ptr<SyncJob> job = std::move(periodic_);
  Result result = job->Take(summary);
  job.reset();
  if (hooks_.reload) hooks_.reload();
  if (!window_) {
    busy_ = false;
    return;
  }
  if (!result.ok()) {
    busy_ = false;
    // The same failure every few minutes is told once.
    const std::string text = SyncFailureText(result);
    if (text == reportedFailure_) return;
    reportedFailure_ = text;
    InformationBox(window_, text);
    return;
  }
  reportedFailure_.clear();
  if (!summary.needsConfirmation.empty()) {
    // Stays busy: the question and a forced run belong to this run.
    RecordStore* store = hooks_.store ? hooks_.store() : nullptr;
    if (QuestionBox(window_, summary.needsConfirmation) && store) {
      SyncSettings settings;
      if (ReadSyncSettings(store->path(), settings).ok()) {
        SyncRequest request = RequestFor(*store, settings, StoredPassword(settings));
        request.force = true;
        RunWithWindow(request);
      }
    }
    busy_ = false;
    return;
  }
  busy_ = false;
  // A quiet run says nothing; conflicts are worth a look.
  if (summary.conflicts > 0) InformationBox(window_, SyncSummaryText(summary));
}

}  // namespace velmora
