// Events as a CalDAV server keeps them: one iCalendar object per event,
// read through the calendar's iCalendar mapping and written back with the
// record's changes merged into the server's object (see CardMapping.h), so
// alarms, attendees, exceptions and properties the record does not hold
// stay as the server's client wrote them.
#pragma once

#include <string>
#include <string_view>

#include "calendar/model/EventRecord.h"
#include "store/Result.h"

namespace velmora::sync {

// The event of a server's object into event (whose header the caller has
// filled); uid receives the event's UID.
Result EventFromServerObject(std::string_view body, EventRecord& event, std::string* uid = nullptr);
// The object to upload for event: a new VCALENDAR (the event's UID uid)
// when original is empty, else original with the record's changes merged
// into its event.
std::string ObjectForServer(const EventRecord& event, std::string_view original, const std::string& uid);
// The hash of what an event holds that the object carries (not its id).
std::string EventHash(const EventRecord& event);

}  // namespace velmora::sync
