// velmora sync: two-way sync of an address book or a calendar with a
// CardDAV or CalDAV collection.
#include <cerrno>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "keyring/LibsecretStore.h"
#include "resources/Strings.h"
#include "sync/SyncEngine.h"
#include "tools/Commands.h"
#include "tools/Interruption.h"
#include "tools/TerminalText.h"
#include "tools/ToolSupport.h"

namespace velmora::tool {

namespace {

// The first line of the file, without its line end.
ResultOf<std::string> ReadPasswordFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Result::Fail("Cannot read the password file", errno, path);
  std::string line;
  std::getline(in, line);
  if (in.bad()) return Result::Fail("Cannot read the password file", EIO, path);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string HostOf(const std::string& url) {
  size_t start = url.find("://");
  start = start == std::string::npos ? 0 : start + 3;
  size_t end = url.find_first_of("/?#", start);
  std::string host = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (const size_t at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
  return host;
}

void PrintCounts(const char* direction, const sync::DirectionCounts& counts) {
  std::cout << direction << ": added " << counts.added << ", changed " << counts.changed << ", deleted "
            << counts.deleted << '\n';
}

}  // namespace

int RunSync(const Arguments& args) {
  const std::string& path = args.positional()[0];
  sync::SyncOptions options;
  const std::optional<std::string> url = args.Value("--url");
  if (!url || url->empty()) return Fail("sync needs the server's address: --url URL");
  options.dav.baseUrl = *url;
  options.dav.user = args.ValueOr("--user", "");
  options.dav.allowPlainHttp = args.Has("--insecure-http");
  options.collection = args.ValueOr("--collection", "");
  options.dryRun = args.Has("--dry-run");
  options.force = args.Has("--force");
  if (std::optional<std::string> prefer = args.Value("--prefer")) {
    if (*prefer == "local") {
      options.prefer = sync::Prefer::Local;
    } else if (*prefer == "server") {
      options.prefer = sync::Prefer::Server;
    } else {
      return Fail("--prefer takes local or server, not \"" + TerminalSafe(*prefer) + "\"");
    }
  }
  if (std::optional<std::string> file = args.Value("--password-file")) {
    ResultOf<std::string> password = ReadPasswordFile(*file);
    if (!password.ok()) return Fail(password.Message());
    options.dav.password = password.value();
  } else if (!options.dav.user.empty()) {
    // The desktop's keyring, as the mail merge keeps its password there.
    LibsecretStore secrets(KeyringUse::Sync);
    if (secrets.Available()) {
      ResultOf<std::string> stored = secrets.Lookup(options.dav.user + "@" + HostOf(*url));
      if (stored.ok()) options.dav.password = stored.value();
    }
  }
  options.dav.cancelled = [] { return Interrupted(); };

  ResultOf<OpenedStore> opened = OpenWithPassword(path, args.ValueOr("--password", ""));
  if (!opened.ok()) return Fail(opened.Message());
  if (opened->kind != format::FileKind::Address && opened->kind != format::FileKind::Calendar) {
    return Fail("Only an address book or a calendar can be synced with a server: \"" + TerminalSafe(path) +
                "\"");
  }
  if (!options.dryRun && opened->accessLevel == kAccessReader) return Fail(LoadText(kMsgNoPermission));
  sync::SyncReport report;
  const Result synced = sync::RunSync(*opened->store, options, report);
  if (synced.code() == kReaderRefused) return Fail(LoadText(kMsgNoPermission));
  for (const std::string& note : report.notes) std::cerr << TerminalSafe(note) << '\n';
  if (!synced.ok()) return Fail(synced.Message());
  if (options.dryRun) std::cout << "Dry run: nothing was changed.\n";
  std::cout << "Collection: " << TerminalSafe(report.collection) << '\n';
  PrintCounts("To the server", report.toServer);
  PrintCounts("From the server", report.fromServer);
  std::cout << "Conflicts: " << report.conflicts << '\n';
  std::cout << "Skipped (locked): " << report.skippedLocked << '\n';
  std::cout.flush();
  return std::cout ? kExitOk : kExitFailure;
}

}  // namespace velmora::tool
