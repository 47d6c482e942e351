// The two-way sync of a record file (an address book or a calendar) with
// one collection of a CardDAV or CalDAV server.
//
// A sync first plans, then applies. Local changes are found by comparing
// each record's mapped hash with the one the state kept; the server's by a
// sync-collection report from the kept token, or an ETag listing. New
// records go up with If-None-Match under a name made from the record id,
// so an upload repeated after an interruption finds its own earlier one;
// changed ones with If-Match, deleted ones are deleted with If-Match. The
// server's new and changed resources come down by multiget and change the
// records under their edit locks; a record another user is editing is left
// for the next sync. A record changed on both sides is a conflict: the
// local record stays, and the server's version is added beside it as a
// second record whose notes say where it came from (unless a side is
// preferred). A plan that would delete more than a share of either side
// stops before any change unless forced. The state is written as the
// changes are applied (at most once a second) and at the end, so a sync
// killed at any point is finished by the next one without duplicates or
// losses: a resource and a record that carry the same content are paired
// rather than copied again.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "store/RecordStore.h"
#include "store/Result.h"
#include "sync/DavClient.h"

namespace velmora::sync {

enum class Prefer { None, Local, Server };

struct SyncOptions {
  DavOptions dav;
  // The collection's path on the server (or a full address); empty: the
  // one collection of the file's kind that discovery finds.
  std::string collection;
  bool dryRun = false;
  Prefer prefer = Prefer::None;
  bool force = false;
  // The share of either side a sync may delete without force.
  double deleteShare = 0.5;
  // Called after each change applied to the server or the file and before
  // the state records it (tests interrupt there, the worst moment).
  std::function<void()> afterChange;
};

struct DirectionCounts {
  size_t added = 0;
  size_t changed = 0;
  size_t deleted = 0;
};

struct SyncReport {
  std::string collection;      // the collection synced (its address)
  DirectionCounts toServer;    // what the server got
  DirectionCounts fromServer;  // what the file got
  size_t conflicts = 0;
  size_t skippedLocked = 0;  // records under another user's edit lock
  // One line per conflict, record left for later and resource that could
  // not be read.
  std::vector<std::string> notes;
  // Set when the sync stopped before any change because it needs force
  // (the mass-delete guard, or a file last synced with another
  // collection): what it would have done, for the question to the user.
  std::string needsForce;
};

// The notes line of a record added for the server's side of a conflict.
std::string ConflictNote(const std::string& href, uint64_t localId);

// Syncs the open store with the collection. A Reader is refused (code 104)
// unless dryRun. With dryRun nothing changes on either side or in the
// state; report tells what would.
Result RunSync(RecordStore& store, const SyncOptions& options, SyncReport& report);

}  // namespace velmora::sync
