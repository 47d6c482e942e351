#include "exchange/delivery/InvitationMessage.h"

#include <cstdio>

#include "calendar/model/ICalendar.h"
#include "store/Dates.h"

namespace velmora {
namespace {

// 2020-01-01 00:00:00 UTC.
constexpr std::time_t kSequenceEpoch = 1577836800;

std::string UtcStamp(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02dT%02d%02d%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buffer;
}

// A TEXT value: backslash, comma, semicolon and line breaks escaped.
std::string EscapedText(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' || c == ',' || c == ';') {
      out += '\\';
      out += c;
    } else if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\\n";
    } else if (c == '\n') {
      out += "\\n";
    } else if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') {
      out += c;
    }
  }
  return out;
}

std::string CalAddress(std::string_view name, std::string_view address) {
  std::string line;
  if (!name.empty()) line += ";CN=" + QuotedParameter(name);
  return line + ":mailto:" + std::string(address);
}

std::string Trimmed(std::string text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::string TwoDigits(uint32_t n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02u", n % 100);
  return buffer;
}

std::string WhenText(const EventRecord& event) {
  const DateValue d = event.eventDate();
  std::string when = std::to_string(d.year) + "-" + TwoDigits(d.month) + "-" + TwoDigits(d.day);
  if (event.allDay()) return when + " (all day)";
  const auto clock = [](const TimeValue& t) {
    return TwoDigits(t.hour % 12 + (t.half == uint32_t(kHalfPm) ? 12 : 0)) + ":" + TwoDigits(t.minute);
  };
  return when + " " + clock(event.startTime()) + "-" + clock(event.endTime());
}

}  // namespace

uint32_t InvitationSequence(uint8_t recordMark, std::time_t now) {
  if (recordMark == 1 || now <= kSequenceEpoch) return 0;  // a new record's first invitation
  const std::time_t seconds = now - kSequenceEpoch;
  return seconds > 0x7FFFFFFF ? 0x7FFFFFFFu : uint32_t(seconds);
}

std::string FoldedCalendarLine(std::string_view line) {
  std::string out;
  size_t room = 75;
  size_t used = 0;
  for (size_t i = 0; i < line.size();) {
    size_t length = 1;
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c >= 0xF0) {
      length = 4;
    } else if (c >= 0xE0) {
      length = 3;
    } else if (c >= 0xC0) {
      length = 2;
    }
    length = std::min(length, line.size() - i);
    if (used + length > room) {
      out += "\r\n ";
      used = 0;
      room = 74;  // the leading space counts
    }
    out.append(line.substr(i, length));
    used += length;
    i += length;
  }
  return out + "\r\n";
}

std::string QuotedParameter(std::string_view value) {
  std::string out = "\"";
  for (char c : value) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || u < 0x20 || u == 0x7F) continue;
    out += c;
  }
  return out + "\"";
}

InvitationMessage BuildInvitation(InvitationMethod method, uint64_t recordId, const std::optional<EventRecord>& event,
                                  std::string_view exchangeSubject, const InvitationParties& parties,
                                  uint32_t sequence, std::time_t stamp) {
  const bool cancel = method == InvitationMethod::Cancel;
  const std::string methodName = cancel ? "CANCEL" : "REQUEST";
  std::string title = Trimmed(std::string(exchangeSubject));
  if (title.empty() && event) title = Trimmed(event->subject());
  if (title.empty()) title = "Event";

  // The lines that make the event an invitation to this one partner.
  std::string added;
  added += FoldedCalendarLine("SEQUENCE:" + std::to_string(sequence));
  added += FoldedCalendarLine("ORGANIZER" + CalAddress(parties.organizerName, parties.organizerAddress));
  // A request asks the partner to answer; a cancellation asks nothing.
  const std::string attendee = CalAddress(parties.attendeeName, parties.attendeeAddress);
  added += FoldedCalendarLine(cancel ? "ATTENDEE" + attendee
                                     : "ATTENDEE;ROLE=REQ-PARTICIPANT;PARTSTAT=NEEDS-ACTION;RSVP=TRUE" + attendee);
  if (cancel) added += FoldedCalendarLine("STATUS:CANCELLED");

  std::string vevent;
  if (event) {
    vevent = ICalendarEvent(*event, stamp);
    const std::string begin = "BEGIN:VEVENT\r\n";
    const size_t at = vevent.find(begin);
    if (at != std::string::npos) vevent.insert(at + begin.size(), added);
    if (cancel) {
      // A cancellation needs no alarm of its own.
      const size_t alarm = vevent.find("BEGIN:VALARM\r\n");
      const std::string alarmEnd = "END:VALARM\r\n";
      const size_t alarmStop = vevent.find(alarmEnd);
      if (alarm != std::string::npos && alarmStop != std::string::npos && alarmStop > alarm) {
        vevent.erase(alarm, alarmStop + alarmEnd.size() - alarm);
      }
    }
  } else {
    vevent = "BEGIN:VEVENT\r\n" + FoldedCalendarLine("UID:" + ICalendarUid(recordId)) +
             FoldedCalendarLine("DTSTAMP:" + UtcStamp(stamp)) + added +
             FoldedCalendarLine("SUMMARY:" + EscapedText(title)) + "END:VEVENT\r\n";
  }
  std::string calendar = ICalendarBegin();
  calendar += "METHOD:" + methodName + "\r\n";
  calendar += vevent;
  calendar += ICalendarEnd();

  InvitationMessage message;
  message.calendar = std::move(calendar);
  message.calendarContentType = "text/calendar; charset=UTF-8; method=" + methodName;
  const std::string organizer = parties.organizerName.empty() ? parties.organizerAddress : parties.organizerName;
  if (cancel) {
    message.subject = "Cancelled: " + title;
    message.text = organizer + " has cancelled the event \"" + title + "\"";
    if (event) message.text += " on " + WhenText(*event);
    message.text += ".\r\n";
  } else {
    message.subject = "Invitation: " + title;
    message.text = organizer + " has invited you to \"" + title + "\"";
    if (event) message.text += " on " + WhenText(*event);
    message.text += ".\r\nYour calendar program shows the invitation and sends your answer.\r\n";
  }
  return message;
}

}  // namespace velmora
