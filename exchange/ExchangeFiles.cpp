#include "exchange/ExchangeFiles.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "store/Compact.h"
#include "store/RecordStore.h"

namespace velmora {

namespace {

// A name beside path that nobody can guess or has taken.
std::string FreshNameBeside(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  char suffix[17];
  std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(NewRecordId()));
  return folder + "." + name + ".new." + suffix;
}

// Puts from at to unless to exists; true when from was put there. errno
// tells why not (EEXIST: something is at to).
bool PlaceIfMissing(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) == 0) return true;
  if (errno == EEXIST) return false;
  // A file system without hard links: a rename that never replaces.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  // Neither: the last look and a plain rename, which at least never writes
  // through a link at to.
  if (::access(to.c_str(), F_OK) == 0 || errno != ENOENT) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

Result CreateRecordFileOnce(const std::string& path, format::FileKind kind) {
  const std::string fresh = FreshNameBeside(path);
  if (Result made = CreateRecordFile(fresh, kind); !made.ok()) {
    (void)::unlink(fresh.c_str());
    return made;
  }
  const bool placed = PlaceIfMissing(fresh, path);
  const int why = errno;
  // After a link the fresh name is a second name of the file; after a
  // rename it is gone already.
  (void)::unlink(fresh.c_str());
  if (placed || why == EEXIST) return Result::Ok();
  return Result::Fail("Cannot create", why, path);
}

Result OpenExchangeFile(const std::string& path, const std::string& password, std::unique_ptr<RecordStore>& out,
                        int waitMs) {
  out.reset();
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    // The check only tidies up after a program that died; when it cannot
    // run (others have the file open, this user may only read it, it is
    // damaged) the file is opened as it is, and the connection refuses
    // what it must.
    (void)CheckAndCompact(path, 0);
    auto store = std::make_unique<RecordStore>(path, password);
    if (!store->OpenFailed()) {
      out = std::move(store);
      return Result::Ok();
    }
    Result step = store->OpenError();
    if (std::chrono::steady_clock::now() >= giveUp) return step;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace velmora
