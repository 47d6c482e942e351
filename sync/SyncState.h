// What the last sync of a record file with a server collection left: the
// collection, its sync token, and per record its resource (href, ETag),
// the hash of what the record held when it was last synced and the body
// the server last gave (or was given), kept so that what the record cannot
// hold is written back unchanged.
//
// Kept as "<file>.sync" beside the record file, a versioned JSON object,
// written whole through the suite's output routine (a fresh file renamed
// over the old one), no wider readable than the record file.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "store/Result.h"

namespace velmora::sync {

struct SyncEntry {
  std::string href;
  std::string etag;
  std::string uid;   // the resource's UID
  std::string hash;  // of the record's mapped content at the last sync
  std::string body;  // the resource as the server has it
};

struct SyncState {
  static constexpr int kFormatVersion = 1;

  std::string collection;  // the collection's URL
  std::string syncToken;   // empty: list ETags
  std::map<uint64_t, SyncEntry> records;  // by record id

  // The entry whose href is href; nullptr when none.
  const SyncEntry* ByHref(const std::string& href, uint64_t* id = nullptr) const;

  std::string ToJson() const;
  // Reads what ToJson wrote; a newer format or damaged text fails.
  static Result FromJson(const std::string& text, SyncState& out);

  // The state file of a record file.
  static std::string PathFor(const std::string& recordFile);
  // Reads the state file; a missing one gives an empty state.
  static Result Load(const std::string& recordFile, SyncState& out);
  // Writes the state file atomically, no wider readable than the record
  // file.
  Result Save(const std::string& recordFile) const;
};

}  // namespace velmora::sync
