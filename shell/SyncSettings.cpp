#include "shell/SyncSettings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>

#include "keyring/LibsecretStore.h"
#include "store/FileSystem.h"
#include "store/OutputFile.h"
#include "store/Settings.h"

namespace velmora {

namespace {

using json = nlohmann::json;

constexpr const char* kServerKey = "server";
constexpr const char* kUserKey = "user";
constexpr const char* kCollectionKey = "collection";
constexpr const char* kIntervalKey = "interval";
constexpr const char* kPlainHttpKey = "plainHttp";
constexpr const char* kPreferKey = "prefer";

// The words "prefer" is kept in.
constexpr const char* kPreferWords[] = {"both", "local", "server"};

// "Sync.json" can be as long as the user's number of files makes it, but a
// file of megabytes is no file this program wrote.
constexpr off_t kLongestSettingsFile = 4 * 1024 * 1024;

Result Damaged(const std::string& path, const std::string& why) {
  return Result::Fail("The sync settings file is damaged (" + why +
                          "); it was left as it is: correct or remove it:",
                      0, path);
}

// The whole file; nullopt when there is none. A file that is there but
// cannot be read is a failure.
Result ReadText(const std::string& path, std::optional<std::string>& out) {
  out.reset();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return Result::Ok();
    return Result::Fail("Cannot read the sync settings file", errno, path);
  }
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return Result::Fail("Cannot read the sync settings file", error, path);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return Result::Fail("The sync settings file is not a plain file:", 0, path);
  }
  if (info.st_size > kLongestSettingsFile) {
    ::close(fd);
    return Damaged(path, "it is far too long");
  }
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return Result::Fail("Cannot read the sync settings file", error, path);
    }
    if (n == 0) break;
    text.append(buffer, size_t(n));
    if (text.size() > size_t(kLongestSettingsFile)) {
      ::close(fd);
      return Damaged(path, "it is far too long");
    }
  }
  ::close(fd);
  out = std::move(text);
  return Result::Ok();
}

// One file's entry as settings; a failure says what is wrong with it.
Result FromJson(const json& entry, SyncSettings& out, std::string& why) {
  out = SyncSettings{};
  if (!entry.is_object()) {
    why = "an entry is not an object";
    return Result::Fail(why);
  }
  auto text = [&](const char* key, std::string& field) {
    const auto it = entry.find(key);
    if (it == entry.end()) return true;
    if (!it->is_string()) {
      why = std::string("\"") + key + "\" is not a text";
      return false;
    }
    field = it->get<std::string>();
    return true;
  };
  if (!text(kServerKey, out.server) || !text(kUserKey, out.user) || !text(kCollectionKey, out.collection)) {
    return Result::Fail(why);
  }
  if (const auto it = entry.find(kIntervalKey); it != entry.end()) {
    if (!it->is_number_integer() || it->get<long long>() < 0 || it->get<long long>() > kLongestSyncInterval) {
      why = "\"interval\" is not a number of minutes from 0 to " + std::to_string(kLongestSyncInterval);
      return Result::Fail(why);
    }
    out.intervalMinutes = int(it->get<long long>());
  }
  if (const auto it = entry.find(kPlainHttpKey); it != entry.end()) {
    if (!it->is_boolean()) {
      why = "\"plainHttp\" is not true or false";
      return Result::Fail(why);
    }
    out.allowPlainHttp = it->get<bool>();
  }
  if (const auto it = entry.find(kPreferKey); it != entry.end()) {
    bool known = false;
    for (int i = 0; i < 3 && it->is_string(); ++i) {
      if (it->get<std::string>() == kPreferWords[i]) {
        out.prefer = SyncPrefer(i);
        known = true;
      }
    }
    if (!known) {
      why = "\"prefer\" is not \"both\", \"local\" or \"server\"";
      return Result::Fail(why);
    }
  }
  return Result::Ok();
}

json ToJson(const SyncSettings& settings) {
  return json{{kServerKey, settings.server},
              {kUserKey, settings.user},
              {kCollectionKey, settings.collection},
              {kIntervalKey, settings.intervalMinutes},
              {kPlainHttpKey, settings.allowPlainHttp},
              {kPreferKey, kPreferWords[int(settings.prefer)]}};
}

// The whole file as an object; an absent file is an empty object. Every
// entry is checked, so that a damaged one is told, not dropped on the next
// write.
Result ReadAll(const std::string& path, json& out) {
  out = json::object();
  std::optional<std::string> text;
  if (Result read = ReadText(path, text); !read.ok()) return read;
  if (!text) return Result::Ok();
  json parsed = json::parse(*text, nullptr, false);
  if (parsed.is_discarded()) return Damaged(path, "it is not JSON");
  if (!parsed.is_object()) return Damaged(path, "it is not a JSON object");
  for (const auto& [key, entry] : parsed.items()) {
    SyncSettings settings;
    std::string why;
    if (!FromJson(entry, settings, why).ok()) return Damaged(path, "the entry of \"" + key + "\": " + why);
  }
  out = std::move(parsed);
  return Result::Ok();
}

// Holds an exclusive lock on a file of its own beside "Sync.json" while a
// program reads, changes and writes it back, so that two programs saving at
// once do not drop each other's entry.
class WriteLock {
 public:
  explicit WriteLock(const std::string& settingsPath) {
    lockPath_ = settingsPath + ".lock";
    fd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd_ < 0) {
      error_ = errno;
      return;
    }
    struct stat info;
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
      error_ = errno ? errno : EINVAL;
      ::close(fd_);
      fd_ = -1;
      return;
    }
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        error_ = errno;
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~WriteLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

  Result result() const {
    if (fd_ >= 0) return Result::Ok();
    return Result::Fail("Cannot lock the sync settings file", error_, lockPath_);
  }

 private:
  std::string lockPath_;
  int fd_ = -1;
  int error_ = 0;
};

// The host part of an address "scheme://[user@]host[:port]/...".
std::string HostOf(const std::string& address) {
  const size_t scheme = address.find("://");
  if (scheme == std::string::npos) return {};
  std::string rest = address.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const size_t at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
  if (!rest.empty() && rest[0] == '[') {
    const size_t close = rest.find(']');
    return close == std::string::npos ? std::string() : rest.substr(1, close - 1);
  }
  return rest.substr(0, rest.find(':'));
}

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  return Lower(text.substr(0, std::char_traits<char>::length(prefix))) == prefix;
}

// The sync passwords in the secret service the mail merge uses: its
// accounts are "<user>@<server>", the server being everything after the
// last "@". The server is the address's host and port, as "velmora sync"
// looks it up, so a password kept here serves the command too.
class DesktopPasswords : public SyncPasswordStore {
 public:
  bool Available() override { return store_.Available(); }
  Result Store(const std::string& server, const std::string& user, const std::string& password) override {
    const std::string host = SyncPasswordServer(server);
    if (host.empty()) return Result::Fail("No password is kept for an address without a server");
    return store_.Store(user + "@" + host, password);
  }
  ResultOf<std::string> Lookup(const std::string& server, const std::string& user) override {
    const std::string host = SyncPasswordServer(server);
    if (host.empty()) return std::string();
    return store_.Lookup(user + "@" + host);
  }

 private:
  LibsecretStore store_{KeyringUse::Sync};
};

}  // namespace

std::string SyncSettingsPath() { return SuiteSettingsPath(kSyncSettingsName); }

std::string SyncPasswordServer(const std::string& address) {
  const size_t scheme = address.find("://");
  const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  const size_t end = address.find_first_of("/?#", start);
  std::string host = address.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (const size_t at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
  return host;
}

std::string SyncSettingsKey(const std::string& recordFile) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(recordFile, error);
  if (error) absolute = recordFile;
  return absolute.lexically_normal().string();
}

Result ReadSyncSettings(const std::string& recordFile, SyncSettings& out) {
  out = SyncSettings{};
  const std::string path = SyncSettingsPath();
  json all;
  if (Result read = ReadAll(path, all); !read.ok()) return read;
  const auto it = all.find(SyncSettingsKey(recordFile));
  if (it == all.end()) return Result::Ok();
  std::string why;
  // ReadAll checked every entry.
  (void)FromJson(*it, out, why);
  return Result::Ok();
}

Result WriteSyncSettings(const std::string& recordFile, const SyncSettings& settings) {
  if (Result checked = CheckSyncSettings(settings); !checked.ok()) return checked;
  const std::string path = SyncSettingsPath();
  WriteLock lock(path);
  if (Result locked = lock.result(); !locked.ok()) return locked;
  json all;
  if (Result read = ReadAll(path, all); !read.ok()) return read;
  all[SyncSettingsKey(recordFile)] = ToJson(settings);
  std::string text;
  try {
    text = all.dump(2) + "\n";
  } catch (const json::exception&) {
    // JSON carries UTF-8 only; a name in another encoding would come back
    // as another name.
    return Result::Fail("Sync settings can be kept only for a file whose name and values are UTF-8:", 0,
                        recordFile);
  }
  // Settings of the user's own: nobody else needs to read which servers
  // and names they use.
  return ReplaceFileAtomically(FileSystem::Default(), path, text, OutputMode::Private(),
                               "Cannot write the sync settings file");
}

Result CheckSyncSettings(const SyncSettings& settings) {
  if (settings.intervalMinutes < 0 || settings.intervalMinutes > kLongestSyncInterval) {
    return Result::Fail("Sync every 0 to " + std::to_string(kLongestSyncInterval) + " minutes");
  }
  const std::string& server = settings.server;
  if (server.empty()) return Result::Ok();
  if (!StartsWithNoCase(server, "https://") && !StartsWithNoCase(server, "http://")) {
    return Result::Fail("The server's address must begin with https:// or http://");
  }
  for (unsigned char c : server) {
    if (c <= 0x20 || c == 0x7f) return Result::Fail("The server's address holds a space or a control character");
  }
  if (server.find('@') != std::string::npos) {
    return Result::Fail("Give the user name in its own box, not in the server's address");
  }
  if (HostOf(server).empty()) return Result::Fail("The server's address names no server");
  return Result::Ok();
}

bool IsPlainHttpAddress(const std::string& address) { return StartsWithNoCase(address, "http://"); }

bool IsLoopbackAddress(const std::string& address) {
  const std::string host = Lower(HostOf(address));
  if (host == "localhost" || host == "::1") return true;
  // 127.0.0.0/8, written as four decimal numbers.
  if (host.rfind("127.", 0) != 0) return false;
  int parts = 0;
  size_t start = 0;
  while (start <= host.size()) {
    size_t end = host.find('.', start);
    if (end == std::string::npos) end = host.size();
    const std::string part = host.substr(start, end - start);
    if (part.empty() || part.size() > 3) return false;
    for (char c : part) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    if (std::stoi(part) > 255) return false;
    ++parts;
    start = end + 1;
  }
  return parts == 4;
}

std::unique_ptr<SyncPasswordStore> DesktopSyncPasswords() { return std::make_unique<DesktopPasswords>(); }

}  // namespace velmora
