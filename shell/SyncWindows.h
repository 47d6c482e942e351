// The command "Synchronize..." of both programs and its windows: the
// "Synchronize" dialog (server, user name, password, the collection found on
// the server, how often to sync, consent to plain HTTP), the progress window
// of a run with its "Cancel", and the summary of what changed on each side.
//
// The sync itself is the two-way sync engine and the search for collections
// the CardDAV/CalDAV client's discovery (tests install their own with
// SetSyncRun, SetSyncDiscover); both run on a worker thread while
// the windows stay responsive. The run opens the record file itself from
// the path and password it is given, so it shares no connection with the
// windows.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/SyncSettings.h"
#include "store/Result.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;

namespace velmora {

class RecordStore;

// The toolbar button of "Synchronize...": its bitmap and the tip shown
// when the mouse rests on it.
inline constexpr int kSyncToolBitmap = 2006;
inline constexpr const char* kSyncToolTip = "Synchronize with the server";

// What a file syncs with: an address book's contacts with an address book
// on the server, a calendar's events with a calendar.
enum class SyncKind { Contacts, Events };

struct SyncRequest {
  std::string recordFile;    // absolute path of the record file
  std::string filePassword;  // the password the file was opened with
  std::string url;           // the server's address
  std::string user;
  std::string password;
  std::string collection;  // the collection's path on the server
  SyncPrefer prefer = SyncPrefer::Neither;
  bool force = false;           // go on although more than the usual share would be deleted
  bool allowPlainHttp = false;  // plain HTTP to a server that is not this computer
  SyncKind kind = SyncKind::Contacts;
};

// What a running sync shows, shared between the run's thread and the
// window: a line saying what it does, done of total, and the cancel flag the
// run asks between steps.
class SyncProgress {
 public:
  void SetStep(std::string text);
  void SetCounts(size_t done, size_t total);
  std::string step() const;
  size_t done() const;
  size_t total() const;

  void Cancel() { cancelled_ = true; }
  bool cancelled() const { return cancelled_; }

 private:
  mutable std::mutex mutex_;
  std::string step_;
  size_t done_ = 0;
  size_t total_ = 0;
  std::atomic<bool> cancelled_{false};
};

struct SyncCounts {
  int added = 0;
  int changed = 0;
  int deleted = 0;
};

struct SyncSummary {
  SyncCounts toServer;    // what this file changed on the server
  SyncCounts fromServer;  // what the server changed in this file
  int conflicts = 0;
  // One line per record changed on both sides: which one and where its
  // second version went.
  std::vector<std::string> conflictNotes;
  // Set when the run stopped before deleting a large share of either side:
  // the question to ask. On Yes the run is repeated with force.
  std::string needsConfirmation;
};

// The summary box's text: added, changed and deleted on each side, the
// conflicts and their notes.
std::string SyncSummaryText(const SyncSummary& summary);
// The text shown when a run failed: the reason (the server's own words when
// the server refused).
std::string SyncFailureText(const Result& failure);

using SyncRun = std::function<Result(const SyncRequest&, SyncProgress&, SyncSummary&)>;
// Installs the sync run (tests answer with their own); an empty one
// restores the two-way sync engine, which opens the record file itself
// from the request's path and password.
void SetSyncRun(SyncRun run);

// A collection found on the server.
struct SyncCollectionChoice {
  std::string href;  // its path on the server
  std::string displayName;
};
struct SyncDiscoverRequest {
  std::string url;
  std::string user;
  std::string password;
  bool allowPlainHttp = false;
  SyncKind kind = SyncKind::Contacts;
  // True once the person gave up waiting; the search should stop.
  std::function<bool()> cancelled;
};
using SyncDiscover = std::function<Result(const SyncDiscoverRequest&, std::vector<SyncCollectionChoice>&)>;
// Installs the search for collections; an empty one restores the
// CardDAV/CalDAV client's own.
void SetSyncDiscover(SyncDiscover discover);

// Runs work on a thread of its own and keeps the window thread's events
// going until it ends; the window stays responsive meanwhile.
void RunOffWindowThread(const std::function<void()>& work);

// The "Synchronize" dialog. "Synchronize" (object name "1") accepts when the
// entries are complete; "Cancel" ("2") rejects.
class SyncSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  SyncSettingsDialog(SyncKind kind, const SyncSettings& settings, const std::string& password,
                     QWidget* owner = nullptr);

  SyncSettings settings() const;
  std::string password() const;
  // Ended by "Save": the settings are kept, nothing is synced now.
  bool saveOnly() const { return saveOnly_; }

  // "Find collections": asks the server (off the window thread) and fills
  // the list; a failure is shown with the server's reason.
  void FindCollections();

 protected:
  void accept() override;
  void reject() override;

 private:
  void UpdatePlainHttp();
  SyncDiscoverRequest DiscoverRequest() const;

  SyncKind kind_;
  QLineEdit* server_;
  QLineEdit* user_;
  QLineEdit* password_;
  QPushButton* find_;
  QComboBox* collection_;
  QRadioButton* byHand_;
  QRadioButton* every_;
  QSpinBox* minutes_;
  QCheckBox* plainHttp_;
  QComboBox* prefer_;
  std::shared_ptr<std::atomic<bool>> findCancelled_;
  bool saveOnly_ = false;
};

// The progress window of a run: the step, a bar and "Cancel" (object name
// "cancel"), which sets the cancel flag and waits for the run to stop.
class SyncProgressWindow : public QDialog {
  Q_OBJECT

 public:
  SyncProgressWindow(SyncProgress& progress, QWidget* owner = nullptr);

  // Shows the run's progress until finished() turns true, then closes.
  void Follow(const std::function<bool()>& finished);

 protected:
  void reject() override;

 private:
  void Refresh();

  SyncProgress& progress_;
  QLabel* step_;
  QProgressBar* bar_;
  QPushButton* cancel_;
};

// A run on a worker thread: started, then polled from the window thread.
class SyncJob {
 public:
  SyncJob() = default;
  ~SyncJob();  // cancels a run that is still going and waits for it
  SyncJob(const SyncJob&) = delete;
  SyncJob& operator=(const SyncJob&) = delete;

  void Start(SyncRun run, SyncRequest request);
  bool running() const { return thread_.joinable() && !finished_; }
  bool finished() const { return finished_; }
  // After finished(): joins the thread and gives the outcome.
  Result Take(SyncSummary& summary);
  SyncProgress& progress() { return *progress_; }

 private:
  std::unique_ptr<SyncProgress> progress_ = std::make_unique<SyncProgress>();
  SyncRequest request_;
  SyncSummary summary_;
  Result result_;
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

// The command and the periodic sync of one main window. The main window
// owns it, sends it the command and reloads its list when told.
class SyncController : public QObject {
  Q_OBJECT

 public:
  struct Hooks {
    std::function<RecordStore*()> store;  // the open record file, or null
    std::function<void()> reload;         // the list shows what the run changed
  };
  SyncController(QWidget* window, SyncKind kind, Hooks hooks);
  ~SyncController() override;

  // "Synchronize...": message 102 for a Reader, the dialog, the run with
  // its progress window and the summary.
  void RunByHand();
  // The periodic sync: runs when the open file's interval has passed since
  // its last run, unless a run is going or a modal window is open.
  void Tick();
  bool busy() const { return busy_; }

  // How often Tick runs (a minute; tests make it shorter).
  void SetTickMilliseconds(int milliseconds);
  // The password store (the desktop's secret service unless a test gives
  // one).
  void SetPasswordStore(std::unique_ptr<SyncPasswordStore> store);
  // The clock the intervals are measured on, in milliseconds (the steady
  // clock unless a test gives one).
  void SetClock(std::function<qint64()> now) { now_ = std::move(now); }

 private:
  SyncRequest RequestFor(RecordStore& store, const SyncSettings& settings, const std::string& password) const;
  // Runs with the progress window; asks and runs again with force when the
  // guard stopped it. Shows the summary or the failure.
  void RunWithWindow(SyncRequest request);
  void FinishPeriodic();
  std::string StoredPassword(const SyncSettings& settings);

  QPointer<QWidget> window_;
  SyncKind kind_;
  Hooks hooks_;
  QTimer* timer_;
  std::unique_ptr<SyncPasswordStore> passwords_;
  std::unique_ptr<SyncJob> periodic_;
  QTimer* periodicPoll_ = nullptr;
  bool busy_ = false;
  // When each file (by its key) was last synced, in milliseconds of the
  // steady clock.
  std::vector<std::pair<std::string, qint64>> lastRun_;
  std::function<qint64()> now_;
  std::string reportedFailure_;
};

}  // namespace velmora
