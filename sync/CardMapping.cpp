#include "sync/CardMapping.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "importexport/VCard.h"
#include "importexport/VCardReader.h"

namespace velmora::sync {

namespace {

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Trimmed(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  return std::string(text.substr(b, e - b));
}

// A duration (RFC 5545 dur-value) in seconds; nullopt-like false when not one.
bool DurationSeconds(std::string_view text, long long& out) {
  size_t i = 0;
  int sign = 1;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) sign = text[i++] == '-' ? -1 : 1;
  if (i >= text.size() || std::toupper(static_cast<unsigned char>(text[i])) != 'P') return false;
  ++i;
  long long total = 0;
  bool any = false;
  bool inTime = false;
  while (i < text.size()) {
    const char c = char(std::toupper(static_cast<unsigned char>(text[i])));
    if (c == 'T') {
      inTime = true;
      ++i;
      continue;
    }
    long long n = 0;
    size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && digits < 12) {
      n = n * 10 + (text[i] - '0');
      ++i;
      ++digits;
    }
    if (digits == 0 || i >= text.size()) return false;
    const char unit = char(std::toupper(static_cast<unsigned char>(text[i++])));
    if (unit == 'W') total += n * 7 * 86400;
    else if (unit == 'D') total += n * 86400;
    else if (unit == 'H' && inTime) total += n * 3600;
    else if (unit == 'M' && inTime) total += n * 60;
    else if (unit == 'S' && inTime) total += n;
    else return false;
    any = true;
  }
  if (!any) return false;
  out = sign * total;
  return true;
}

// The value of a line as compared: escapes decoded, letter case and
// surrounding blanks ignored, a URI scheme of a phone or address dropped,
// a phone number's punctuation ignored, empty trailing parts of a
// structured value dropped.
std::string NormalizedValue(const std::string& name, std::string_view value) {
  std::string v = Lower(Trimmed(UnescapeVCardText(value)));
  for (std::string_view scheme : {"tel:", "mailto:"}) {
    if (v.rfind(scheme, 0) == 0) v.erase(0, scheme.size());
  }
  if (name == "TEL") {
    std::string digits;
    for (char c : v) {
      if (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '*' || c == '#') digits += c;
    }
    return digits;
  }
  if (name == "BDAY" || name == "ANNIVERSARY" || name == "X-ANNIVERSARY") {
    std::string digits;
    for (char c : v) {
      if (c != '-') digits += c;
    }
    return digits;
  }
  if (name == "TRIGGER") {
    long long seconds = 0;
    if (DurationSeconds(v, seconds)) return std::to_string(seconds);
  }
  while (!v.empty() && (v.back() == ';' || v.back() == ',' || v.back() == ' ')) v.pop_back();
  return v;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// What identifies an item when the two versions are compared.
std::string ItemKey(const Component& owner, const Component::Item& item) {
  if (!item.isComponent) {
    return item.line.name + '\x1f' + NormalizedValue(item.line.name, item.line.value);
  }
  const Component& child = owner.children[item.child];
  // An alarm is known by when it rings; another component by its text.
  for (const Component::Item& inner : child.items) {
    if (!inner.isComponent && inner.line.name == "TRIGGER") {
      return "BEGIN:" + child.name + '\x1f' + NormalizedValue("TRIGGER", inner.line.value);
    }
  }
  return "BEGIN:" + child.name + '\x1f' + WriteComponent(child);
}

std::string ItemName(const Component& owner, const Component::Item& item) {
  return item.isComponent ? owner.children[item.child].name : item.line.name;
}

void AppendFolded(std::string& out, std::string_view line) {
  size_t pos = 0;
  size_t room = 75;
  bool first = true;
  while (line.size() - pos > room) {
    size_t cut = pos + room;
    // Never inside a UTF-8 sequence.
    while (cut > pos + 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    if (!first) out += ' ';
    out.append(line.substr(pos, cut - pos));
    out += "\r\n";
    pos = cut;
    first = false;
    room = 74;
  }
  if (!first) out += ' ';
  out.append(line.substr(pos));
  out += "\r\n";
}

void WriteInto(const Component& component, std::string& out) {
  AppendFolded(out, "BEGIN:" + component.name);
  for (const Component::Item& item : component.items) {
    if (item.isComponent) {
      WriteInto(component.children[item.child], out);
    } else {
      AppendFolded(out, item.line.raw);
    }
  }
  AppendFolded(out, "END:" + component.name);
}

}  // namespace

bool ParseContentLine(std::string_view raw, ContentLine& out) {
  out = ContentLine{};
  out.raw = std::string(raw);
  size_t i = 0;
  while (i < raw.size() && raw[i] != ';' && raw[i] != ':') ++i;
  if (i == raw.size() || i == 0) return false;
  std::string_view fullName = raw.substr(0, i);
  if (const size_t dot = fullName.find('.'); dot != std::string_view::npos) {
    out.group = std::string(fullName.substr(0, dot));
    fullName.remove_prefix(dot + 1);
  }
  out.name = Upper(Trimmed(fullName));
  if (out.name.empty()) return false;
  const size_t paramsStart = i;
  bool quoted = false;
  while (i < raw.size() && (quoted || raw[i] != ':')) {
    if (raw[i] == '"') quoted = !quoted;
    ++i;
  }
  if (i == raw.size()) return false;
  out.params = std::string(raw.substr(paramsStart, i - paramsStart));
  out.value = std::string(raw.substr(i + 1));
  return true;
}

std::vector<Component> ParseComponents(std::string_view text) {
  // Unfold.
  std::vector<std::string> lines;
  size_t pos = 0;
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) pos = 3;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view physical = text.substr(pos, end - pos);
    pos = end;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
    if (!physical.empty() && (physical[0] == ' ' || physical[0] == '\t') && !lines.empty()) {
      lines.back().append(physical.substr(1));
    } else if (!physical.empty()) {
      lines.emplace_back(physical);
    }
  }
  std::vector<Component> top;
  std::vector<Component> stack;
  for (const std::string& raw : lines) {
    ContentLine line;
    if (!ParseContentLine(raw, line)) continue;
    if (line.name == "BEGIN" && line.group.empty()) {
      Component c;
      c.name = Upper(Trimmed(line.value));
      stack.push_back(std::move(c));
      continue;
    }
    if (line.name == "END" && line.group.empty()) {
      if (stack.empty()) continue;
      Component done = std::move(stack.back());
      stack.pop_back();
      if (stack.empty()) {
        top.push_back(std::move(done));
      } else {
        Component& parent = stack.back();
        Component::Item item;
        item.isComponent = true;
        item.child = parent.children.size();
        parent.children.push_back(std::move(done));
        parent.items.push_back(std::move(item));
      }
      continue;
    }
    if (stack.empty()) continue;
    Component::Item item;
    item.line = std::move(line);
    stack.back().items.push_back(std::move(item));
  }
  return top;
}

std::string WriteComponent(const Component& component) {
  std::string out;
  WriteInto(component, out);
  return out;
}

Component MergeComponent(const Component& original, const Component& before, const Component& after,
                         const MergeRules& rules) {
  const auto ignored = [&](const Component&, const Component::Item& item) {
    return !item.isComponent && Contains(rules.ignored, item.line.name);
  };
  // The items that left and came between before and after, as multisets
  // of their keys.
  std::map<std::string, int> afterCount;
  for (const Component::Item& item : after.items) {
    if (!ignored(after, item)) ++afterCount[ItemKey(after, item)];
  }
  std::map<std::string, int> beforeCount;
  std::vector<const Component::Item*> removed;
  std::vector<std::string> unchangedKeys;
  for (const Component::Item& item : before.items) {
    if (ignored(before, item)) continue;
    const std::string key = ItemKey(before, item);
    ++beforeCount[key];
    if (int& left = afterCount[key]; left > 0) {
      --left;
      unchangedKeys.push_back(key);
    } else {
      removed.push_back(&item);
    }
  }
  std::vector<const Component::Item*> added;
  {
    std::map<std::string, int> seen = beforeCount;
    for (const Component::Item& item : after.items) {
      if (ignored(after, item)) continue;
      if (int& left = seen[ItemKey(after, item)]; left > 0) {
        --left;
      } else {
        added.push_back(&item);
      }
    }
  }
  if (removed.empty() && added.empty()) return original;

  const size_t n = original.items.size();
  std::vector<std::string> originalKeys(n);
  for (size_t i = 0; i < n; ++i) originalKeys[i] = ItemKey(original, original.items[i]);
  std::vector<bool> claimed(n, false);
  std::vector<bool> dropped(n, false);
  // The original items the record still holds unchanged are never the
  // ones replaced.
  for (const std::string& key : unchangedKeys) {
    for (size_t i = 0; i < n; ++i) {
      if (!claimed[i] && originalKeys[i] == key) {
        claimed[i] = true;
        break;
      }
    }
  }
  for (const Component::Item* item : removed) {
    const std::string key = ItemKey(before, *item);
    const std::string name = ItemName(before, *item);
    size_t found = n;
    for (size_t i = 0; i < n && found == n; ++i) {
      if (!claimed[i] && originalKeys[i] == key) found = i;
    }
    if (found == n && Contains(rules.single, name)) {
      for (size_t i = 0; i < n && found == n; ++i) {
        if (!claimed[i] && ItemName(original, original.items[i]) == name) found = i;
      }
    }
    if (found < n) {
      claimed[found] = true;
      dropped[found] = true;
    }
  }
  // Each added item goes where the original's first dropped item of its
  // name was, else after the original's last line of that name, else after
  // the last line.
  std::map<size_t, std::vector<const Component::Item*>> placedAfter;  // index+1; 0: before all
  std::map<size_t, std::vector<const Component::Item*>> placedAt;
  size_t lastLine = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!original.items[i].isComponent) lastLine = i + 1;
  }
  for (const Component::Item* item : added) {
    const std::string name = ItemName(after, *item);
    size_t at = n;
    for (size_t i = 0; i < n && at == n; ++i) {
      if (dropped[i] && ItemName(original, original.items[i]) == name) at = i;
    }
    if (at < n) {
      placedAt[at].push_back(item);
      continue;
    }
    size_t afterIndex = item->isComponent ? n : lastLine;
    for (size_t i = 0; i < n; ++i) {
      if (ItemName(original, original.items[i]) == name) afterIndex = i + 1;
    }
    placedAfter[afterIndex].push_back(item);
  }

  Component merged;
  merged.name = original.name;
  const auto put = [&](const Component& owner, const Component::Item& item) {
    Component::Item copy = item;
    if (item.isComponent) {
      copy.child = merged.children.size();
      merged.children.push_back(owner.children[item.child]);
    }
    merged.items.push_back(std::move(copy));
  };
  for (const Component::Item* item : placedAfter[0]) put(after, *item);
  for (size_t i = 0; i < n; ++i) {
    for (const Component::Item* item : placedAt[i]) put(after, *item);
    if (!dropped[i]) put(original, original.items[i]);
    for (const Component::Item* item : placedAfter[i + 1]) put(after, *item);
  }
  return merged;
}

std::string StableHash(std::string_view text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char buffer[17];
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(h));
  return buffer;
}

std::string RecordUid(uint64_t id) {
  char buffer[17];
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(id));
  return std::string("velmora-") + buffer;
}

uint64_t RecordIdFromHref(std::string_view href) {
  if (const size_t slash = href.rfind('/'); slash != std::string_view::npos) href.remove_prefix(slash + 1);
  constexpr std::string_view prefix = "velmora-";
  if (href.rfind(prefix, 0) != 0) return 0;
  href.remove_prefix(prefix.size());
  if (href.size() != 16 + 4) return 0;
  const std::string_view ext = href.substr(16);
  if (ext != ".vcf" && ext != ".ics") return 0;
  uint64_t id = 0;
  for (char c : href.substr(0, 16)) {
    int d = 0;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return 0;
    id = id * 16 + uint64_t(d);
  }
  return id;
}

namespace {

const MergeRules& CardRules() {
  static const MergeRules rules{
      {"FN", "N", "NICKNAME", "GENDER", "X-GENDER", "BDAY", "ANNIVERSARY", "X-ANNIVERSARY", "ORG", "TITLE", "NOTE",
       "CATEGORIES"},
      {"PRODID", "VERSION", "UID", "REV"}};
  return rules;
}

VCardVersion VersionOf(const Component& card) {
  for (const Component::Item& item : card.items) {
    if (!item.isComponent && item.line.name == "VERSION") {
      return Trimmed(item.line.value) == "4.0" ? VCardVersion::V4 : VCardVersion::V3;
    }
  }
  return VCardVersion::V3;
}

}  // namespace

Result ContactFromServerCard(std::string_view body, Contact& contact, std::string* uid) {
  const VCardFile file = ReadVCards(body);
  if (file.cards.empty()) return Result::Fail("The server's resource is no vCard");
  const VCard& card = file.cards.front();
  if (uid) {
    uid->clear();
    for (const VCardProperty& p : card.properties) {
      if (p.name == "UID") {
        *uid = UnescapeVCardText(p.value);
        break;
      }
    }
  }
  std::vector<std::string> leftOut;
  if (!ContactFromVCard(card, contact, leftOut)) return Result::Fail("The server's card gives the contact nothing");
  return Result::Ok();
}

std::string CardForServer(const Contact& contact, std::string_view original, const std::string& uid) {
  std::vector<Component> originals = original.empty() ? std::vector<Component>{} : ParseComponents(original);
  if (originals.empty() || originals.front().name != "VCARD") {
    std::string card = ContactVCard(contact, VCardVersion::V4);
    const size_t end = card.rfind("END:VCARD");
    std::string line;
    AppendFolded(line, "UID:" + uid);
    card.insert(end == std::string::npos ? card.size() : end, line);
    return card;
  }
  const Component& source = originals.front();
  const VCardVersion version = VersionOf(source);
  Contact received;
  std::string ignoredUid;
  (void)ContactFromServerCard(original, received, &ignoredUid);
  const std::vector<Component> before = ParseComponents(ContactVCard(received, version));
  const std::vector<Component> after = ParseComponents(ContactVCard(contact, version));
  Component merged = MergeComponent(source, before.front(), after.front(), CardRules());
  return WriteComponent(merged);
}

std::string ContactHash(const Contact& contact) {
  return StableHash(ContactVCard(contact, VCardVersion::V4));
}

}  // namespace velmora::sync
