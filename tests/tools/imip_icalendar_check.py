#!/usr/bin/python3
"""Reads one received e-mail as a calendar program does and prints what it
finds as one JSON object: the MIME type and method of its calendar part,
and from Python's icalendar the METHOD, each event's UID, SEQUENCE, STATUS,
ORGANIZER, ATTENDEE with PARTSTAT and RSVP, DTSTART and RRULE, and the
text part.

Usage: imip_icalendar_check.py MESSAGE.eml
"""
import email
import json
import sys
from email import policy

import icalendar


def main():
    with open(sys.argv[1], "rb") as f:
        message = email.message_from_binary_file(f, policy=policy.default)
    out = {"content_type": message.get_content_type(), "subject": str(message["Subject"])}
    for part in message.walk():
        kind = part.get_content_type()
        if kind == "text/plain":
            out["text"] = part.get_content()
        elif kind == "text/calendar":
            out["calendar_method_parameter"] = part.get_param("method")
            out["calendar_charset"] = part.get_content_charset()
            calendar = icalendar.Calendar.from_ical(part.get_payload(decode=True))
            out["method"] = str(calendar.get("METHOD"))
            events = []
            for event in calendar.walk("VEVENT"):
                attendee = event.get("ATTENDEE")
                start = event.get("DTSTART")
                rrule = event.get("RRULE")
                events.append({
                    "uid": str(event.get("UID")),
                    "sequence": int(event.get("SEQUENCE")) if event.get("SEQUENCE") is not None else None,
                    "status": str(event.get("STATUS")) if event.get("STATUS") is not None else None,
                    "organizer": str(event.get("ORGANIZER")) if event.get("ORGANIZER") is not None else None,
                    "attendee": str(attendee) if attendee is not None else None,
                    "partstat": attendee.params.get("PARTSTAT") if attendee is not None else None,
                    "rsvp": attendee.params.get("RSVP") if attendee is not None else None,
                    "cn": attendee.params.get("CN") if attendee is not None else None,
                    "dtstart": start.dt.isoformat() if start is not None else None,
                    "rrule": rrule.to_ical().decode() if rrule is not None else None,
                    "summary": str(event.get("SUMMARY")) if event.get("SUMMARY") is not None else None,
                })
            out["events"] = events
    print(json.dumps(out))


if __name__ == "__main__":
    main()
