// The e-mail form of one entry of the outgoing box: an iCalendar message
// (iMIP) that any calendar program takes as an invitation or its
// cancellation. METHOD:REQUEST carries the event as the calendar exports it
// (the same UID), with the organizer, the one invited partner as
// ATTENDEE;PARTSTAT=NEEDS-ACTION;RSVP=TRUE and a SEQUENCE; METHOD:CANCEL
// carries the same UID with STATUS:CANCELLED.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "calendar/model/EventRecord.h"

namespace velmora {

enum class InvitationMethod { Request, Cancel };

// Who sends and who is invited.
struct InvitationParties {
  std::string organizerName;     // may be empty
  std::string organizerAddress;  // one mailbox
  std::string attendeeName;      // may be empty
  std::string attendeeAddress;   // one mailbox
};

// What goes into the mail: its subject, the short text part and the
// iCalendar part with its MIME type.
struct InvitationMessage {
  std::string subject;
  std::string text;
  std::string calendarContentType;  // "text/calendar; charset=UTF-8; method=..."
  std::string calendar;             // the iCalendar object, CR LF lines
};

// The SEQUENCE of an invitation. A new record's first invitation is 0; an
// invitation sent again after a change (mark 5) and every cancellation get
// the seconds since 2020-01-01 UTC at sending, so each later revision a
// partner receives has a higher number than the ones before it.
uint32_t InvitationSequence(uint8_t recordMark, std::time_t now);

// One content line folded at 75 octets (never inside a UTF-8 character),
// ended by CR LF.
std::string FoldedCalendarLine(std::string_view line);
// A parameter value as iCalendar allows it: double quotes and control
// characters left out, the whole value quoted.
std::string QuotedParameter(std::string_view value);

// The message for one partner. event is nullopt when the record is no
// longer in the calendar (a cancellation then carries the UID only).
// recordId names the event's UID. stamp is the DTSTAMP.
InvitationMessage BuildInvitation(InvitationMethod method, uint64_t recordId, const std::optional<EventRecord>& event,
                                  std::string_view exchangeSubject, const InvitationParties& parties,
                                  uint32_t sequence, std::time_t stamp);

}  // namespace velmora
