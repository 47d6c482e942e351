#include "sync/SyncState.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "store/FileSystem.h"
#include "store/OutputFile.h"

namespace velmora::sync {

namespace {

constexpr const char* kFormatName = "velmora-sync";

std::string Hex(uint64_t id) {
  char buffer[17];
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(id));
  return buffer;
}

bool FromHex(const std::string& text, uint64_t& id) {
  if (text.empty() || text.size() > 16) return false;
  id = 0;
  for (char c : text) {
    int d = 0;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return false;
    id = id * 16 + uint64_t(d);
  }
  return true;
}

}  // namespace

const SyncEntry* SyncState::ByHref(const std::string& href, uint64_t* id) const {
  for (const auto& [recordId, entry] : records) {
    if (entry.href == href) {
      if (id) *id = recordId;
      return &entry;
    }
  }
  return nullptr;
}

std::string SyncState::ToJson() const {
  nlohmann::ordered_json j;
  j["format"] = kFormatName;
  j["version"] = kFormatVersion;
  j["collection"] = collection;
  j["syncToken"] = syncToken;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& [id, e] : records) {
    list.push_back({{"id", Hex(id)}, {"href", e.href}, {"etag", e.etag}, {"uid", e.uid}, {"hash", e.hash},
                    {"body", e.body}});
  }
  j["records"] = std::move(list);
  // Bodies hold any text a server gave: bytes that are not UTF-8 are kept
  // as replacement characters rather than failing the write.
  return j.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

Result SyncState::FromJson(const std::string& text, SyncState& out) {
  out = SyncState{};
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  const auto damaged = [](const std::string& why) { return Result::Fail("The sync state is damaged: " + why); };
  if (j.is_discarded() || !j.is_object()) return damaged("not a JSON object");
  if (!j.contains("format") || j["format"] != kFormatName) return damaged("not a sync state");
  if (!j.contains("version") || !j["version"].is_number_integer()) return damaged("no version");
  if (j["version"].get<int>() > kFormatVersion) {
    return Result::Fail("The sync state was written by a newer version (format " +
                        std::to_string(j["version"].get<int>()) + ")");
  }
  const auto text_of = [&](const nlohmann::json& o, const char* key, std::string& into) {
    if (!o.contains(key)) return true;
    if (!o[key].is_string()) return false;
    into = o[key].get<std::string>();
    return true;
  };
  if (!text_of(j, "collection", out.collection) || !text_of(j, "syncToken", out.syncToken)) {
    return damaged("a collection or token that is not text");
  }
  if (j.contains("records")) {
    if (!j["records"].is_array()) return damaged("records that are not a list");
    for (const nlohmann::json& r : j["records"]) {
      if (!r.is_object()) return damaged("a record that is not an object");
      std::string idText;
      uint64_t id = 0;
      if (!text_of(r, "id", idText) || !FromHex(idText, id)) return damaged("a record without an id");
      SyncEntry e;
      if (!text_of(r, "href", e.href) || !text_of(r, "etag", e.etag) || !text_of(r, "uid", e.uid) ||
          !text_of(r, "hash", e.hash) || !text_of(r, "body", e.body) || e.href.empty()) {
        return damaged("record " + idText + " has a field that is not text or no href");
      }
      if (!out.records.emplace(id, std::move(e)).second) return damaged("record " + idText + " twice");
    }
  }
  return Result::Ok();
}

std::string SyncState::PathFor(const std::string& recordFile) { return recordFile + ".sync"; }

Result SyncState::Load(const std::string& recordFile, SyncState& out) {
  out = SyncState{};
  const std::string path = PathFor(recordFile);
  PathInfo info;
  if (Result inspected = FileSystem::Default().Inspect(path, info); !inspected.ok()) return inspected;
  if (info.kind == PathKind::Missing) return Result::Ok();
  if (info.kind != PathKind::Regular) return Result::Fail("The sync state is not a regular file", 0, path);
  std::ifstream in(path, std::ios::binary);
  if (!in) return Result::Fail("Cannot read the sync state", errno, path);
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return Result::Fail("Cannot read the sync state", EIO, path);
  Result read = FromJson(text.str(), out);
  if (!read.ok()) return Result::Fail(read.what(), 0, path);
  return Result::Ok();
}

Result SyncState::Save(const std::string& recordFile) const {
  FileSystem& fs = FileSystem::Default();
  return ReplaceFileAtomically(fs, PathFor(recordFile), ToJson(), OutputMode::NoWiderThanFile(fs, recordFile),
                               "Cannot write the sync state");
}

}  // namespace velmora::sync
