// What a user chose for the server sync of each record file: the server's
// address, the user name, the collection and how often to sync. Kept in
// "Sync.json" in the program folder, one object keyed by the record file's
// absolute path, so that every file of the user has its own server. The
// password never goes into a file: it is kept in the desktop's secret
// service under the server's address and the user name.
#pragma once

#include <memory>
#include <string>

#include "store/Result.h"

namespace velmora {

inline constexpr const char* kSyncSettingsName = "Sync.json";

// Who wins a record changed on both sides since the last sync; Neither
// keeps both (the server's version is added beside the local one).
enum class SyncPrefer { Neither, Local, Server };

struct SyncSettings {
  std::string server;      // the server's address ("https://dav.example.org/")
  std::string user;        // empty: the server asks for no login
  std::string collection;  // the collection's path on the server; empty: none chosen yet
  int intervalMinutes = 0; // 0: synced by hand only
  // The user agreed to plain HTTP to a server that is not this computer
  // (the password then travels readable by anyone on the way).
  bool allowPlainHttp = false;
  SyncPrefer prefer = SyncPrefer::Neither;

  bool operator==(const SyncSettings&) const = default;
};

// The longest interval the window offers: a week.
inline constexpr int kLongestSyncInterval = 7 * 24 * 60;

// SuiteSettingsPath("Sync.json").
std::string SyncSettingsPath();
// The key of recordFile in "Sync.json": its absolute path, with "." and
// ".." taken out.
std::string SyncSettingsKey(const std::string& recordFile);

// The settings of recordFile. No "Sync.json" or no entry for the file: the
// defaults (and success). A "Sync.json" that cannot be read or is not what
// this program writes is a failure naming it; out then holds the defaults.
Result ReadSyncSettings(const std::string& recordFile, SyncSettings& out);
// Replaces the entry of recordFile and keeps every other one. A "Sync.json"
// that is there but damaged is left as it is and the write fails, naming it:
// rewriting it would drop the other files' settings.
Result WriteSyncSettings(const std::string& recordFile, const SyncSettings& settings);
// What is wrong with the settings for a sync (the server's address, the
// interval), or success.
Result CheckSyncSettings(const SyncSettings& settings);

// Whether address is a plain "http://" address.
bool IsPlainHttpAddress(const std::string& address);
// Whether the host of address is this computer ("localhost", 127.0.0.0/8,
// "::1").
bool IsLoopbackAddress(const std::string& address);

// The keyring of sync passwords: one password per server address and user
// name. Tests give one of their own.
class SyncPasswordStore {
 public:
  virtual ~SyncPasswordStore() = default;
  // Whether a secret service answers now.
  virtual bool Available() = 0;
  virtual Result Store(const std::string& server, const std::string& user, const std::string& password) = 0;
  // The stored password; empty when none is stored.
  virtual ResultOf<std::string> Lookup(const std::string& server, const std::string& user) = 0;
};

// The server a password is kept under: the address's host and port
// ("dav.example.org:8443"), without scheme, user or path.
std::string SyncPasswordServer(const std::string& address);

// The desktop's secret service (the one the mail merge keeps its password
// in), with the attributes "server" (SyncPasswordServer of the address) and
// "user".
std::unique_ptr<SyncPasswordStore> DesktopSyncPasswords();

}  // namespace velmora
