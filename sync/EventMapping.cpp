#include "sync/EventMapping.h"

#include <ctime>

#include "calendar/model/ICalendar.h"
#include "sync/CardMapping.h"

namespace velmora::sync {

namespace {

const MergeRules& EventRules() {
  static const MergeRules rules{{"DTSTART", "DTEND", "DURATION", "SUMMARY", "DESCRIPTION", "RRULE", "CLASS",
                                 "CATEGORIES", "ATTACH", "VALARM"},
                                {"UID", "DTSTAMP"}};
  return rules;
}

// The VEVENT our mapping writes for the event, alone.
Component OurEvent(const EventRecord& event, std::time_t stamp) {
  std::vector<Component> parsed = ParseComponents(ICalendarEvent(event, stamp));
  return parsed.empty() ? Component{"VEVENT", {}, {}} : parsed.front();
}

// The index in calendar.children of the event the record maps: the first
// VEVENT without a RECURRENCE-ID; calendar.children.size() when none.
size_t MasterEvent(const Component& calendar) {
  for (size_t i = 0; i < calendar.children.size(); ++i) {
    const Component& c = calendar.children[i];
    if (c.name != "VEVENT") continue;
    bool exception = false;
    for (const Component::Item& item : c.items) {
      if (!item.isComponent && item.line.name == "RECURRENCE-ID") exception = true;
    }
    if (!exception) return i;
  }
  return calendar.children.size();
}

void SetLine(Component& component, const std::string& name, const std::string& value) {
  for (Component::Item& item : component.items) {
    if (!item.isComponent && item.line.name == name) {
      ParseContentLine(name + ":" + value, item.line);
      return;
    }
  }
  Component::Item item;
  ParseContentLine(name + ":" + value, item.line);
  component.items.insert(component.items.begin(), std::move(item));
}

std::string UtcStamp(std::time_t when) {
  std::tm tm{};
  gmtime_r(&when, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &tm);
  return buffer;
}

}  // namespace

Result EventFromServerObject(std::string_view body, EventRecord& event, std::string* uid) {
  if (uid) {
    uid->clear();
    const std::vector<Component> top = ParseComponents(body);
    if (!top.empty()) {
      const Component& calendar = top.front();
      const size_t master = MasterEvent(calendar);
      if (master < calendar.children.size()) {
        for (const Component::Item& item : calendar.children[master].items) {
          if (!item.isComponent && item.line.name == "UID") *uid = item.line.value;
        }
      }
    }
  }
  return EventFromICalendar(body, event);
}

std::string ObjectForServer(const EventRecord& event, std::string_view original, const std::string& uid) {
  const std::time_t now = std::time(nullptr);
  std::vector<Component> originals = original.empty() ? std::vector<Component>{} : ParseComponents(original);
  const bool usable = !originals.empty() && originals.front().name == "VCALENDAR" &&
                      MasterEvent(originals.front()) < originals.front().children.size();
  if (!usable) {
    std::vector<Component> calendar = ParseComponents(ICalendarBegin() + ICalendarEnd());
    Component out = calendar.empty() ? Component{"VCALENDAR", {}, {}} : calendar.front();
    Component ours = OurEvent(event, now);
    SetLine(ours, "UID", uid);
    Component::Item item;
    item.isComponent = true;
    item.child = out.children.size();
    out.children.push_back(std::move(ours));
    out.items.push_back(std::move(item));
    return WriteComponent(out);
  }
  Component calendar = originals.front();
  const size_t master = MasterEvent(calendar);
  EventRecord received;
  (void)EventFromICalendar(original, received);
  const Component before = OurEvent(received, 0);
  const Component after = OurEvent(event, 0);
  Component& target = calendar.children[master];
  Component merged = MergeComponent(target, before, after, EventRules());
  if (WriteComponent(merged) != WriteComponent(target)) {
    // A start and end written by us replace a DURATION of the original.
    bool hasEnd = false;
    for (const Component::Item& item : merged.items) {
      if (!item.isComponent && item.line.name == "DTEND") hasEnd = true;
    }
    if (hasEnd) {
      std::erase_if(merged.items,
                    [](const Component::Item& item) { return !item.isComponent && item.line.name == "DURATION"; });
    }
    SetLine(merged, "DTSTAMP", UtcStamp(now));
  }
  target = std::move(merged);
  return WriteComponent(calendar);
}

std::string EventHash(const EventRecord& event) {
  Component ours = OurEvent(event, 0);
  std::erase_if(ours.items, [](const Component::Item& item) {
    return !item.isComponent && (item.line.name == "UID" || item.line.name == "DTSTAMP");
  });
  return StableHash(WriteComponent(ours));
}

}  // namespace velmora::sync
