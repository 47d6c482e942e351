#include "sync/SyncEngine.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "addressbook/model/Contact.h"
#include "addressbook/model/ContactCommands.h"
#include "calendar/model/EventRecord.h"
#include "store/RecordHeader.h"
#include "sync/CardMapping.h"
#include "sync/EventMapping.h"
#include "sync/SyncState.h"

namespace velmora::sync {

namespace {

// How often a running sync writes its state at most.
constexpr auto kStateWriteInterval = std::chrono::seconds(1);

// What differs between contacts and events: how a record becomes a
// resource and back.
struct Mapper {
  DavKind kind = DavKind::Contacts;

  const char* extension() const { return kind == DavKind::Contacts ? ".vcf" : ".ics"; }

  std::string Hash(const Bytes& record) const {
    if (kind == DavKind::Contacts) return ContactHash(Contact(record));
    return EventHash(EventRecord(record));
  }

  // Fills record (header already set, body zero) from a body.
  Result FromBody(const std::string& body, Bytes& record, std::string* uid) const {
    if (kind == DavKind::Contacts) {
      Contact contact(record);
      if (Result r = ContactFromServerCard(body, contact, uid); !r.ok()) return r;
      record = contact.bytes();
      return Result::Ok();
    }
    EventRecord event(record);
    if (Result r = EventFromServerObject(body, event, uid); !r.ok()) return r;
    record = event.bytes();
    return Result::Ok();
  }

  std::string ToBody(const Bytes& record, const std::string& original, const std::string& uid) const {
    if (kind == DavKind::Contacts) return CardForServer(Contact(record), original, uid);
    return ObjectForServer(EventRecord(record), original, uid);
  }

  // What the record keeps of itself when the server's version replaces it:
  // what a card or an event object does not carry.
  void KeepLocalOnly(const Bytes& current, Bytes& replaced) const {
    const auto copy = [&](uint32_t offset, uint32_t width) {
      if (current.size() >= offset + width && replaced.size() >= offset + width) {
        std::memcpy(replaced.data() + offset, current.data() + offset, width);
      }
    };
    if (kind == DavKind::Contacts) {
      copy(contact::kAttachmentKind, 1);
      copy(contact::kAttachment.offset, contact::kAttachment.width);
      copy(contact::kNoMailMerge, 4);
      copy(format::record::kConfidential, 1);
    } else {
      copy(event::kToneFile, event::kPathWidth);
      copy(event::kStartAction, 1);
      copy(event::kStartTarget, event::kPathWidth);
    }
  }

  std::string Notes(const Bytes& record) const {
    if (kind == DavKind::Contacts) return Contact(record).Notes();
    return EventRecord(record).notes();
  }
  void SetNotes(Bytes& record, const std::string& notes) const {
    if (kind == DavKind::Contacts) {
      Contact contact(record);
      contact.SetNotes(notes);
      record = contact.bytes();
    } else {
      EventRecord event(record);
      event.setNotes(notes);
      record = event.bytes();
    }
  }
};

struct LocalRecord {
  RecordPosition position = 0;
  Bytes bytes;
  std::string hash;
};

struct Remote {
  std::string etag;
  std::string body;
  bool fetched = false;
};

std::string OriginOf(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  const size_t slash = url.find('/', scheme + 3);
  return slash == std::string::npos ? url : url.substr(0, slash);
}

class Engine {
 public:
  Engine(RecordStore& store, const SyncOptions& options, SyncReport& report)
      : store_(store), options_(options), report_(report), client_(options.dav) {}

  Result Run() {
    if (store_.recordSize() == contact::kRecordSize) {
      mapper_.kind = DavKind::Contacts;
    } else if (store_.recordSize() == event::kRecordSize) {
      mapper_.kind = DavKind::Events;
    } else {
      return Result::Fail("Only an address book or a calendar can be synced with a server:", 0, store_.path());
    }
    if (!options_.dryRun && store_.GetAccessLevel() == kAccessReader) return Result(kReaderRefused);
    if (!options_.dryRun) {
      if (const Result& damage = store_.Damage(); !damage.ok()) return damage;
    }
    if (Result r = client_.CheckAddress(); !r.ok()) return r;
    if (Result r = SyncState::Load(store_.path(), state_); !r.ok()) return r;
    if (Result r = FindCollection(); !r.ok()) return r;
    if (Result r = ReadLocal(); !r.ok()) return r;
    if (Result r = ReadRemote(); !r.ok()) return r;
    if (Result r = Plan(); !r.ok()) return r;
    if (Result r = Guard(); !r.ok()) return r;
    if (options_.dryRun) return Result::Ok();
    return Apply();
  }

 private:
  // --- finding the collection -------------------------------------------

  Result FindCollection() {
    // A file synced with this very collection before, by sync token: the
    // sync report tells whether the collection is still there, so its
    // description (for which a server may pass over every member to make
    // its tokens) is not asked.
    if (!options_.collection.empty() && !state_.syncToken.empty()) {
      std::string href = NormalizeHref(options_.collection);
      if (!href.empty() && href.back() != '/') href += '/';
      if (!href.empty() && OriginOf(options_.dav.baseUrl) + href == state_.collection) {
        collection_ = DavCollection{};
        collection_.href = href;
        collection_.kind = mapper_.kind;
        report_.collection = state_.collection;
        return Result::Ok();
      }
    }
    DavCollection found;
    if (!options_.collection.empty()) {
      if (Result r = client_.Describe(options_.collection, found); !r.ok()) return r;
    } else {
      std::vector<DavCollection> all;
      if (Result r = client_.Discover(mapper_.kind, all); !r.ok()) return r;
      if (all.empty()) {
        return Result::Fail(std::string("The server has no ") +
                            (mapper_.kind == DavKind::Contacts ? "address book" : "calendar") + " at " +
                            options_.dav.baseUrl);
      }
      if (all.size() > 1) {
        std::string names;
        for (const DavCollection& c : all) names += (names.empty() ? "" : ", ") + c.href;
        return Result::Fail("The server has " + std::to_string(all.size()) +
                            " collections of this kind; name one with --collection: " + names);
      }
      found = all.front();
    }
    if (found.kind != mapper_.kind) {
      return Result::Fail(std::string("The collection ") + found.href + " holds " +
                          (found.kind == DavKind::Contacts ? "contacts" : "events") + ", and the file " +
                          (mapper_.kind == DavKind::Contacts ? "contacts" : "events"));
    }
    collection_ = found;
    collection_.href = NormalizeHref(found.href);
    if (collection_.href.empty() || collection_.href.back() != '/') collection_.href += '/';
    report_.collection = OriginOf(options_.dav.baseUrl) + collection_.href;
    if (!state_.collection.empty() && state_.collection != report_.collection) {
      if (!options_.force) {
        report_.needsForce = "The file was synced with " + state_.collection + ", not with " + report_.collection +
                             " (its records are matched by content, not copied twice)";
        return Result::Fail("The file was synced with " + state_.collection + ", not with " + report_.collection +
                            "; nothing was changed. Run again with --force to sync it with this collection "
                            "(its records are matched by content, not copied twice).");
      }
      // A new collection: nothing of the old one's state applies.
      state_ = SyncState{};
    }
    return Result::Ok();
  }

  // --- reading both sides ------------------------------------------------

  Result ReadLocal() {
    Result scanned = store_.ScanSlots([&](RecordPosition first, const uint8_t* slots, size_t count) {
      for (size_t i = 0; i < count; ++i) {
        const uint8_t* slot = slots + i * store_.recordSize();
        if (!rec::InUse(slot)) continue;
        LocalRecord local;
        local.position = first + i * store_.recordSize();
        local.bytes.assign(slot, slot + store_.recordSize());
        local.hash = mapper_.Hash(local.bytes);
        local_[rec::Id(slot)] = std::move(local);
      }
    });
    return scanned;
  }

  Result ReadRemote() {
    const std::string href = collection_.href;
    bool full = true;
    DavChanges changes;
    if (!state_.syncToken.empty()) {
      Result r = client_.SyncCollection(href, state_.syncToken, changes);
      if (r.ok()) {
        // A server that answers "nothing changed" with the very token it
        // was given may not have seen deletions (Xandikos, after the last
        // member is deleted): the listing of ETags is asked then, one cheap
        // request, so an emptied collection is never taken as unchanged.
        full = changes.changed.empty() && changes.removed.empty() && changes.newToken == state_.syncToken;
      } else if (!IsInvalidSyncToken(r)) {
        return r;
      }
    }
    std::set<std::string> listed;
    if (full) {
      changes = DavChanges{};
      if (!collection_.syncToken.empty() && state_.syncToken.empty()) {
        if (Result r = client_.SyncCollection(href, "", changes); !r.ok()) return r;
      } else {
        std::vector<DavResource> all;
        if (Result r = client_.ListEtags(href, all); !r.ok()) return r;
        changes.changed = std::move(all);
        changes.newToken = collection_.syncToken;
      }
    }
    newToken_ = changes.newToken;
    for (const DavResource& resource : changes.changed) {
      const std::string h = NormalizeHref(resource.href);
      if (h == href || h + "/" == href) continue;  // the collection itself
      listed.insert(h);
      const SyncEntry* entry = state_.ByHref(h);
      if (entry && entry->etag == resource.etag && !resource.etag.empty()) continue;
      remote_[h] = Remote{resource.etag, {}, false};
    }
    for (const std::string& removed : changes.removed) removed_.insert(NormalizeHref(removed));
    if (full) {
      for (const auto& [id, entry] : state_.records) {
        if (!listed.count(entry.href)) removed_.insert(entry.href);
      }
    }
    for (const std::string& h : removed_) remote_.erase(h);
    // The bodies of what is new or changed.
    std::vector<std::string> hrefs;
    for (const auto& [h, r] : remote_) hrefs.push_back(h);
    if (!hrefs.empty()) {
      std::vector<DavResource> bodies;
      if (Result r = client_.Multiget(href, mapper_.kind, hrefs, bodies); !r.ok()) return r;
      for (const DavResource& resource : bodies) {
        auto it = remote_.find(NormalizeHref(resource.href));
        if (it == remote_.end()) continue;
        it->second.body = resource.body;
        if (!resource.etag.empty()) it->second.etag = resource.etag;
        it->second.fetched = true;
      }
      // Gone between the listing and the multiget: deleted on the server.
      for (auto it = remote_.begin(); it != remote_.end();) {
        if (!it->second.fetched) {
          removed_.insert(it->first);
          it = remote_.erase(it);
        } else {
          ++it;
        }
      }
    }
    remoteCount_ = 0;
    for (const auto& [id, entry] : state_.records) {
      if (!removed_.count(entry.href)) ++remoteCount_;
    }
    for (const auto& [h, r] : remote_) {
      if (!state_.ByHref(h)) ++remoteCount_;
    }
    return Result::Ok();
  }

  // A resource that left one href and came back under another with the
  // same UID (a client that moved or re-created it) is the same record:
  // its entry follows it, and it counts as changed, not as a delete and an
  // add.
  void FollowMovedResources() {
    std::map<std::string, uint64_t> goneByUid;
    for (const auto& [id, entry] : state_.records) {
      if (!entry.uid.empty() && removed_.count(entry.href)) goneByUid[entry.uid] = id;
    }
    if (goneByUid.empty()) return;
    for (const auto& [h, remote] : remote_) {
      if (state_.ByHref(h)) continue;
      Bytes scratch(store_.recordSize(), 0);
      std::string uid;
      if (!mapper_.FromBody(remote.body, scratch, &uid).ok() || uid.empty()) continue;
      const auto gone = goneByUid.find(uid);
      if (gone == goneByUid.end()) continue;
      SyncEntry& entry = state_.records[gone->second];
      removed_.erase(entry.href);
      entry.href = h;
      entry.etag.clear();
      goneByUid.erase(gone);
    }
  }

  // The hash of a server body as a record; empty when it cannot be read.
  std::string RemoteHash(const std::string& body) {
    Bytes record(store_.recordSize(), 0);
    if (!mapper_.FromBody(body, record, nullptr).ok()) return {};
    return mapper_.Hash(record);
  }

  // --- planning ----------------------------------------------------------

  enum class Action {
    PushNew,        // PUT If-None-Match at the record's own href
    PushChange,     // PUT If-Match
    PushDelete,     // DELETE If-Match
    PullNew,        // add a record
    PullChange,     // replace the record
    PullDelete,     // delete the record
    Pair,           // same content on both sides: only the state learns it
    Conflict,       // local stays, the server's version added beside it
    Forget,         // gone on both sides: the state forgets it
  };

  struct Step {
    Action action;
    uint64_t id = 0;     // the record (0: a new one)
    std::string href;    // the resource
  };

  Result Plan() {
    FollowMovedResources();
    std::set<uint64_t> inState;
    for (const auto& [id, entry] : state_.records) {
      inState.insert(id);
      const auto local = local_.find(id);
      const bool removed = removed_.count(entry.href) > 0;
      const auto remote = remote_.find(entry.href);
      const bool remoteChanged = remote != remote_.end();
      if (local == local_.end()) {
        if (removed) {
          steps_.push_back({Action::Forget, id, entry.href});
        } else if (remoteChanged) {
          // Deleted here, changed there: the server's newer version is kept.
          steps_.push_back({Action::PullNew, id, entry.href});
        } else {
          steps_.push_back({Action::PushDelete, id, entry.href});
        }
        continue;
      }
      const bool localChanged = local->second.hash != entry.hash;
      if (removed) {
        if (localChanged) {
          // Changed here, deleted there: the local version goes up again.
          steps_.push_back({Action::PushNew, id, {}});
        } else {
          steps_.push_back({Action::PullDelete, id, entry.href});
        }
        continue;
      }
      if (remoteChanged && localChanged) {
        if (RemoteHash(remote->second.body) == local->second.hash) {
          steps_.push_back({Action::Pair, id, entry.href});
        } else if (options_.prefer == Prefer::Local) {
          steps_.push_back({Action::PushChange, id, entry.href});
        } else if (options_.prefer == Prefer::Server) {
          steps_.push_back({Action::PullChange, id, entry.href});
        } else {
          steps_.push_back({Action::Conflict, id, entry.href});
        }
      } else if (remoteChanged) {
        steps_.push_back({Action::PullChange, id, entry.href});
      } else if (localChanged) {
        steps_.push_back({Action::PushChange, id, entry.href});
      }
    }
    // Records the state does not know, and resources it does not know: a
    // resource named after a record, or carrying the same content as one,
    // is that record (its upload or download was interrupted).
    std::map<std::string, std::vector<uint64_t>> unknownByHash;
    std::set<uint64_t> unknown;
    for (const auto& [id, local] : local_) {
      if (inState.count(id)) continue;
      unknown.insert(id);
      unknownByHash[local.hash].push_back(id);
    }
    for (const auto& [h, remote] : remote_) {
      if (state_.ByHref(h)) continue;
      const uint64_t named = RecordIdFromHref(h);
      if (named != 0 && unknown.count(named)) {
        unknown.erase(named);
        auto& list = unknownByHash[local_[named].hash];
        std::erase(list, named);
        const bool same = RemoteHash(remote.body) == local_[named].hash;
        steps_.push_back({same ? Action::Pair : Action::PushChange, named, h});
        adopted_[named] = h;
        continue;
      }
      const std::string hash = RemoteHash(remote.body);
      auto match = unknownByHash.find(hash);
      if (!hash.empty() && match != unknownByHash.end() && !match->second.empty()) {
        const uint64_t id = match->second.front();
        match->second.erase(match->second.begin());
        unknown.erase(id);
        steps_.push_back({Action::Pair, id, h});
        adopted_[id] = h;
        continue;
      }
      steps_.push_back({Action::PullNew, 0, h});
    }
    for (uint64_t id : unknown) steps_.push_back({Action::PushNew, id, {}});
    // Count what the plan does.
    for (const Step& s : steps_) {
      switch (s.action) {
        case Action::PushNew: ++report_.toServer.added; break;
        case Action::PushChange: ++(adopted_.count(s.id) ? report_.toServer.added : report_.toServer.changed); break;
        case Action::PushDelete: ++report_.toServer.deleted; break;
        case Action::PullNew: ++report_.fromServer.added; break;
        case Action::PullChange: ++report_.fromServer.changed; break;
        case Action::PullDelete: ++report_.fromServer.deleted; break;
        case Action::Conflict: ++report_.conflicts; break;
        case Action::Pair:
        case Action::Forget: break;
      }
    }
    return Result::Ok();
  }

  // Takes back the count of a planned step that was not done.
  void Uncount(const Step& s) {
    const auto down = [](size_t& n) {
      if (n > 0) --n;
    };
    switch (s.action) {
      case Action::PushNew: down(report_.toServer.added); break;
      case Action::PushChange: down(adopted_.count(s.id) ? report_.toServer.added : report_.toServer.changed); break;
      case Action::PushDelete: down(report_.toServer.deleted); break;
      case Action::PullNew: down(report_.fromServer.added); break;
      case Action::PullChange: down(report_.fromServer.changed); break;
      case Action::PullDelete: down(report_.fromServer.deleted); break;
      case Action::Conflict: down(report_.conflicts); break;
      case Action::Pair:
      case Action::Forget: break;
    }
  }

  // The mass-delete guard.
  Result Guard() {
    if (options_.force) return Result::Ok();
    const size_t known = state_.records.size();
    if (known == 0) return Result::Ok();
    const auto refuse = [&](const std::string& what) {
      report_.needsForce = what;
      return Result::Fail(what + "; nothing was changed. Run again with --force to go ahead.");
    };
    if (local_.empty()) {
      return refuse("The file " + store_.path() + " has no records, but " + std::to_string(known) +
                    " were synced with " + report_.collection + " before: the sync would delete them all there");
    }
    if (remoteCount_ == 0) {
      return refuse("The collection " + report_.collection + " is empty, but " + std::to_string(known) +
                    " records were synced with it before: the sync would delete them all from the file");
    }
    const double limit = options_.deleteShare * double(known);
    const auto share = [&](size_t n) { return std::to_string(n) + " of " + std::to_string(known); };
    if (double(report_.toServer.deleted) > limit) {
      return refuse("The sync would delete " + share(report_.toServer.deleted) + " records on the server (more than " +
                    std::to_string(int(options_.deleteShare * 100)) + "%)");
    }
    if (double(report_.fromServer.deleted) > limit) {
      return refuse("The sync would delete " + share(report_.fromServer.deleted) +
                    " records from the file (more than " + std::to_string(int(options_.deleteShare * 100)) + "%)");
    }
    return Result::Ok();
  }

  // --- applying ----------------------------------------------------------

  Result Apply() {
    for (const Step& step : steps_) {
      skipped_ = false;
      Result done = ApplyStep(step);
      if (!done.ok()) {
        // What went through before the failure is kept for the next sync.
        if (stateUnwritten_) (void)state_.Save(store_.path());
        return done;
      }
      if (skipped_) Uncount(step);
    }
    // Only a sync that finished keeps the new token: an interrupted one
    // starts again from the old token and finds what it did by content, and
    // one that left something for later keeps the old token so that the
    // server lists it again.
    if (!leftSomething_) state_.syncToken = newToken_;
    state_.collection = report_.collection;
    if (Result saved = state_.Save(store_.path()); !saved.ok()) return saved;
    (void)store_.Flush();
    return Result::Ok();
  }

  // After each change applied on either side. The state is written when
  // its last write is older than kStateWriteInterval, and at the end: a
  // state written after every change would make a large first sync write
  // the whole state once per record, quadratic in the file's size. A sync
  // interrupted between two writes is finished by the next one, which pairs
  // what went through by its name (made from the record id) and content.
  Result Saved() {
    if (options_.afterChange) options_.afterChange();
    state_.collection = report_.collection;
    const auto now = std::chrono::steady_clock::now();
    if (stateWritten_ && now - lastStateWrite_ < kStateWriteInterval) {
      stateUnwritten_ = true;
      return Result::Ok();
    }
    stateWritten_ = true;
    lastStateWrite_ = now;
    stateUnwritten_ = false;
    return state_.Save(store_.path());
  }

  std::string NewHref(uint64_t id) const { return collection_.href + RecordUid(id) + mapper_.extension(); }

  // The local record under its edit lock, read fresh; nullopt (and a note)
  // when another user holds the lock.
  ContactChange ReadLocked(uint64_t id) {
    const LocalRecord& local = local_.at(id);
    ContactChange read = ReadContact(store_, local.position);
    return read;
  }

  void LeftForLater(uint64_t id, const std::string& why) {
    leftSomething_ = true;
    skipped_ = true;
    ++report_.skippedLocked;
    report_.notes.push_back("Record " + std::to_string(id) + " " + why + "; it is synced next time.");
  }

  bool StillThere(uint64_t id, const ContactChange& read) {
    return read.step == ContactStep::Done && read.before.size() >= format::kMinRecordSize &&
           rec::Id(read.before.data()) == id;
  }

  Result Put(uint64_t id, const Bytes& record, const std::string& href, const std::string& ifMatch,
             SyncEntry entry) {
    const std::string uid = entry.uid.empty() ? RecordUid(id) : entry.uid;
    const std::string body = mapper_.ToBody(record, entry.body, uid);
    std::string etag;
    Result put = client_.Put(href, body, mapper_.kind, ifMatch, &etag);
    if (!put.ok()) {
      if (HttpStatusOf(put) == kPreconditionFailed) {
        // Changed on the server meanwhile: the next sync sees both changes.
        leftSomething_ = true;
        skipped_ = true;
        report_.notes.push_back("Record " + std::to_string(id) + ": " + href +
                                " changed on the server during the sync; it is compared again next time.");
        return Result::Ok();
      }
      return put;
    }
    if (etag.empty()) {
      // The server did not say: read it back.
      std::vector<DavResource> back;
      if (Result r = client_.Multiget(collection_.href, mapper_.kind, {href}, back); r.ok() && !back.empty()) {
        etag = back.front().etag;
      }
    }
    entry.href = NormalizeHref(href);
    entry.etag = etag;
    entry.uid = uid;
    entry.hash = mapper_.Hash(record);
    entry.body = body;
    state_.records[id] = std::move(entry);
    return Saved();
  }

  Result ApplyStep(const Step& step) {
    switch (step.action) {
      case Action::Forget:
        state_.records.erase(step.id);
        return Saved();
      case Action::Pair: {
        const Remote& remote = remote_.at(step.href);
        SyncEntry entry;
        entry.href = step.href;
        entry.etag = remote.etag;
        entry.body = remote.body;
        Bytes scratch(store_.recordSize(), 0);
        (void)mapper_.FromBody(remote.body, scratch, &entry.uid);
        entry.hash = local_.at(step.id).hash;
        state_.records[step.id] = std::move(entry);
        return Saved();
      }
      case Action::PushNew:
      case Action::PushChange: {
        ContactChange read = ReadLocked(step.id);
        if (read.step == ContactStep::Locked) {
          LeftForLater(step.id, "is being edited by another user");
          return Result::Ok();
        }
        if (!StillThere(step.id, read)) {
          // Deleted meanwhile, or not this user's to read: next time.
          skipped_ = true;
          return Result::Ok();
        }
        if (step.action == Action::PushNew) {
          state_.records.erase(step.id);
          const std::string href = NewHref(step.id);
          Result put = Put(step.id, read.before, href, "", SyncEntry{});
          return put;
        }
        SyncEntry entry;
        std::string ifMatch;
        if (auto it = state_.records.find(step.id); it != state_.records.end() && !adopted_.count(step.id)) {
          entry = it->second;
        }
        if (auto it = remote_.find(step.href); it != remote_.end()) {
          // The server's version is the one replaced (a preferred local
          // side, or our own interrupted upload).
          entry.body = it->second.body;
          ifMatch = it->second.etag;
          entry.uid.clear();
          Bytes scratch(store_.recordSize(), 0);
          (void)mapper_.FromBody(entry.body, scratch, &entry.uid);
        } else {
          ifMatch = entry.etag;
        }
        if (ifMatch.empty()) ifMatch = "*";
        return Put(step.id, read.before, step.href, ifMatch, entry);
      }
      case Action::PushDelete: {
        const SyncEntry entry = state_.records.at(step.id);
        Result deleted = client_.Delete(step.href, entry.etag.empty() ? "*" : entry.etag);
        if (!deleted.ok()) {
          if (HttpStatusOf(deleted) == 404) {
            // Already gone.
          } else if (HttpStatusOf(deleted) == kPreconditionFailed) {
            leftSomething_ = true;
            skipped_ = true;
            report_.notes.push_back(step.href + " changed on the server; it was not deleted and comes back "
                                                "with the next sync.");
            // Forget the resource's ETag so the next sync takes its new
            // version as a change.
            state_.records[step.id].etag.clear();
            return Saved();
          } else {
            return deleted;
          }
        }
        state_.records.erase(step.id);
        return Saved();
      }
      case Action::PullNew:
        return PullNew(step);
      case Action::PullChange:
        return PullChange(step);
      case Action::PullDelete: {
        const LocalRecord& local = local_.at(step.id);
        ContactChange gone = DeleteContact(store_, local.position, {}, false, mapper_.kind == DavKind::Contacts);
        switch (gone.step) {
          case ContactStep::Done:
          case ContactStep::Gone:
            break;
          case ContactStep::Locked:
            LeftForLater(step.id, "is being edited by another user (deleted on the server)");
            return Result::Ok();
          case ContactStep::Failed:
            return gone.failure;
          default:
            LeftForLater(step.id, "cannot be deleted by this user (deleted on the server)");
            return Result::Ok();
        }
        state_.records.erase(step.id);
        return Saved();
      }
      case Action::Conflict:
        return Conflict(step);
    }
    return Result::Ok();
  }

  // A new record of the file from a server body.
  Result PullNew(const Step& step) {
    const Remote& remote = remote_.at(step.href);
    Bytes record;
    store_.InitRecord(record, store_.recordSize());
    SyncEntry entry;
    if (Result mapped = mapper_.FromBody(remote.body, record, &entry.uid); !mapped.ok()) {
      report_.notes.push_back(step.href + " was not read: " + mapped.what());
      skipped_ = true;
      return Result::Ok();
    }
    if (step.id != 0) {
      state_.records.erase(step.id);  // the record deleted here comes back as a new one
    }
    RecordPosition where = 0;
    if (Result added = store_.AddRecord(record, &where); !added.ok()) return added;
    entry.href = step.href;
    entry.etag = remote.etag;
    entry.body = remote.body;
    entry.hash = mapper_.Hash(record);
    state_.records[rec::Id(record.data())] = std::move(entry);
    return Saved();
  }

  Result PullChange(const Step& step) {
    const Remote& remote = remote_.at(step.href);
    const LocalRecord& local = local_.at(step.id);
    SyncEntry entry = state_.records.count(step.id) ? state_.records.at(step.id) : SyncEntry{};
    std::string failure;
    ContactChange change = EditContact(store_, local.position, [&](const Bytes& current, Bytes& changed) {
      if (current.size() < format::kMinRecordSize || rec::Id(current.data()) != step.id) {
        return Result::Fail("The record was replaced meanwhile");
      }
      Bytes fresh(current.size(), 0);
      std::memcpy(fresh.data(), current.data(), format::kMinRecordSize);
      rec::SetCategory(fresh.data(), "");
      if (Result mapped = mapper_.FromBody(remote.body, fresh, &entry.uid); !mapped.ok()) {
        failure = mapped.what();
        return mapped;
      }
      mapper_.KeepLocalOnly(current, fresh);
      changed = std::move(fresh);
      return Result::Ok();
    });
    switch (change.step) {
      case ContactStep::Done:
        break;
      case ContactStep::Locked:
        LeftForLater(step.id, "is being edited by another user (changed on the server)");
        return Result::Ok();
      case ContactStep::Failed:
        return change.failure;
      default:
        skipped_ = true;
        if (!failure.empty()) {
          report_.notes.push_back(step.href + " was not read: " + failure);
        } else {
          LeftForLater(step.id, "could not be changed by this user (changed on the server)");
        }
        return Result::Ok();
    }
    Bytes now;
    if (Result read = store_.ReadRecord(now, local.position); !read.ok()) return read;
    entry.href = step.href;
    entry.etag = remote.etag;
    entry.body = remote.body;
    entry.hash = mapper_.Hash(now);
    state_.records[step.id] = std::move(entry);
    return Saved();
  }

  Result Conflict(const Step& step) {
    const Remote& remote = remote_.at(step.href);
    Bytes record;
    store_.InitRecord(record, store_.recordSize());
    std::string uid;
    if (Result mapped = mapper_.FromBody(remote.body, record, &uid); !mapped.ok()) {
      report_.notes.push_back(step.href + " was not read: " + mapped.what());
      skipped_ = true;
      return Result::Ok();
    }
    const std::string note = ConflictNote(step.href, step.id);
    const std::string notes = mapper_.Notes(record);
    mapper_.SetNotes(record, notes.empty() ? note : note + "\n" + notes);
    if (Result added = store_.AddRecord(record); !added.ok()) return added;
    report_.notes.push_back("Conflict: record " + std::to_string(step.id) + " and " + step.href +
                            " both changed; the server's version was added as record " +
                            std::to_string(rec::Id(record.data())) + ".");
    // The server's version is now known: the local record, which differs
    // from it, goes up with the next sync.
    SyncEntry& entry = state_.records[step.id];
    entry.etag = remote.etag;
    entry.body = remote.body;
    entry.uid = uid;
    entry.hash = RemoteHash(remote.body);
    return Saved();
  }

  RecordStore& store_;
  const SyncOptions& options_;
  SyncReport& report_;
  bool stateWritten_ = false;
  bool stateUnwritten_ = false;  // changes applied since the last write
  std::chrono::steady_clock::time_point lastStateWrite_;
  DavClient client_;
  Mapper mapper_;
  SyncState state_;
  DavCollection collection_;
  std::map<uint64_t, LocalRecord> local_;
  std::map<std::string, Remote> remote_;
  std::set<std::string> removed_;
  std::string newToken_;
  size_t remoteCount_ = 0;
  std::vector<Step> steps_;
  std::map<uint64_t, std::string> adopted_;
  bool leftSomething_ = false;
  bool skipped_ = false;  // the step being applied was left undone
};

}  // namespace

std::string ConflictNote(const std::string& href, uint64_t localId) {
  return "From server " + href + ", conflicting with local record " + std::to_string(localId);
}

Result RunSync(RecordStore& store, const SyncOptions& options, SyncReport& report) {
  report = SyncReport{};
  if (!store.IsOpen()) return Result::Fail("The file is not open:", 0, store.path());
  Engine engine(store, options, report);
  return engine.Run();
}

}  // namespace velmora::sync
