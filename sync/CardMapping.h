// Contacts as a CardDAV server keeps them, and the text-level merge that
// both mappings share.
//
// A record holds only part of what a card (or an event) may carry. When we
// write a record back to a server, we start from the card the server gave
// us (kept in the sync state) and change only what the record's edit
// changed: the properties of the card we would write for the record as it
// was received are compared with those of the card we write for it now;
// the properties that left are taken out of the original, those that came
// are put in, and everything else of the original (X- properties, a PHOTO
// we do not hold, a phone's extra TYPE values, groups such as item1.,
// alarms we do not map) stays as the server's client wrote it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "addressbook/model/Contact.h"
#include "store/RecordStore.h"
#include "store/Result.h"

namespace velmora::sync {

// One content line (RFC 6350 / RFC 5545), unfolded.
struct ContentLine {
  std::string raw;    // the line as written, unfolded, without its line end
  std::string group;  // "item1" of "item1.TEL"
  std::string name;   // upper case
  std::string params; // the parameters as written, with their leading ';'
  std::string value;  // as written (escapes kept)
};

// A component: BEGIN:NAME ... END:NAME with its lines and the components
// inside it, in their order (a line or a component each).
struct Component {
  std::string name;  // upper case
  struct Item {
    bool isComponent = false;
    ContentLine line;
    size_t child = 0;  // index into children
  };
  std::vector<Item> items;
  std::vector<Component> children;
};

// Splits one unfolded line; false for a line that is no property.
bool ParseContentLine(std::string_view raw, ContentLine& out);
// Reads text (LF, CR LF or CR line ends, folded lines joined) into the
// top-level components it holds; lines outside any component are dropped.
std::vector<Component> ParseComponents(std::string_view text);
// Writes a component with CR LF line ends, folding lines longer than 75
// bytes at character boundaries.
std::string WriteComponent(const Component& component);

// How the merge compares and replaces properties of one kind of text.
struct MergeRules {
  // Property names the record holds at most one of: when the record's
  // value of one changed and the original's line is not found by its value,
  // the original's first line of that name is the one replaced.
  std::vector<std::string> single;
  // Names never compared (they change on every write: DTSTAMP, PRODID).
  std::vector<std::string> ignored;
};

// The original component with the change from `before` (what we would
// write for the record as it was received) to `after` (what we write for it
// now) applied, as described at the top of this file.
Component MergeComponent(const Component& original, const Component& before, const Component& after,
                         const MergeRules& rules);

// A stable 64-bit hash (FNV-1a) as 16 hex digits.
std::string StableHash(std::string_view text);

// The UID and resource name a new record is given on the server:
// "velmora-<id in 16 hex digits>", so a repeated upload after an
// interruption lands on its own earlier one.
std::string RecordUid(uint64_t id);
// The record id a resource name made by RecordUid carries, 0 when none
// (the name may end in .vcf or .ics).
uint64_t RecordIdFromHref(std::string_view href);

// The contact of a card a server gave (a fresh record of store, or header
// filled by the caller when store is null). uid receives the card's UID.
// A card that gives the record nothing fails.
Result ContactFromServerCard(std::string_view body, Contact& contact, std::string* uid = nullptr);
// The card to upload for contact: a new card (UID uid) when original is
// empty, else original with the record's changes merged in.
std::string CardForServer(const Contact& contact, std::string_view original, const std::string& uid);
// The hash of what a contact holds that a card carries: equal for two
// records that would be written as the same card.
std::string ContactHash(const Contact& contact);

}  // namespace velmora::sync
