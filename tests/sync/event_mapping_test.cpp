// Events to and from a server's iCalendar objects: a repeating event with
// alarms round-trips, and an edit keeps what the record does not hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/model/EventRecord.h"
#include "sync/CardMapping.h"
#include "sync/EventMapping.h"
#include "tests/support/Files.h"

namespace velmora::sync {
namespace {

std::string Fixture(const std::string& name) {
  return testing::ReadWholeFile(std::string(VELMORA_TEST_DATA) + "/sync/" + name);
}

// The lines of the first VEVENT (its own, not its alarms').
std::vector<std::string> EventLines(const std::string& text) {
  std::vector<std::string> out;
  for (const Component& top : ParseComponents(text)) {
    for (const Component& child : top.children) {
      if (child.name != "VEVENT") continue;
      for (const Component::Item& item : child.items) {
        if (!item.isComponent) out.push_back(item.line.raw);
      }
      return out;
    }
  }
  return out;
}

bool HasEventLine(const std::string& text, const std::string& line) {
  for (const std::string& l : EventLines(text)) {
    if (l == line) return true;
  }
  return false;
}

// The alarms of the first VEVENT as their written text.
std::vector<std::string> Alarms(const std::string& text) {
  std::vector<std::string> out;
  for (const Component& top : ParseComponents(text)) {
    for (const Component& child : top.children) {
      if (child.name != "VEVENT") continue;
      for (const Component& alarm : child.children) out.push_back(WriteComponent(alarm));
      return out;
    }
  }
  return out;
}

EventRecord FromObject(const std::string& body) {
  EventRecord event;
  EXPECT_TRUE(EventFromServerObject(body, event).ok());
  return event;
}

TEST(EventMapping, RepeatingEventWithAlarmReads) {
  const std::string body = Fixture("web-event.ics");
  ASSERT_FALSE(body.empty());
  EventRecord event;
  std::string uid;
  ASSERT_TRUE(EventFromServerObject(body, event, &uid).ok());
  EXPECT_EQ(uid, "4f9c2d10-web-client-event@example.com");
  EXPECT_EQ(event.subject(), "Team meeting");
  EXPECT_EQ(event.repeat().kind, event::kRepeatWeekly);
  EXPECT_TRUE(event.alarmSet());
}

TEST(EventMapping, UneditedObjectGoesBackByteForByte) {
  const std::string body = Fixture("web-event.ics");
  EXPECT_EQ(ObjectForServer(FromObject(body), body, "ignored"), body);
}

TEST(EventMapping, EditKeepsWhatTheRecordDoesNotHold) {
  const std::string body = Fixture("web-event.ics");
  EventRecord event = FromObject(body);
  event.setSubject("Team meeting (room 4)");
  const std::string out = ObjectForServer(event, body, "ignored");
  for (const char* kept : {"UID:4f9c2d10-web-client-event@example.com", "RRULE:FREQ=WEEKLY;BYDAY=MO",
                           "ORGANIZER;CN=Maja:mailto:maja@example.com",
                           "ATTENDEE;CN=Chidi;PARTSTAT=ACCEPTED:mailto:chidi@example.org",
                           "X-WEBCAL-COLOR:#3366ff", "SEQUENCE:3", "DESCRIPTION:Weekly planning",
                           "DTSTART:20260302T093000"}) {
    EXPECT_TRUE(HasEventLine(out, kept)) << kept << "\n" << out;
  }
  EXPECT_TRUE(HasEventLine(out, "SUMMARY:Team meeting (room 4)")) << out;
  EXPECT_FALSE(HasEventLine(out, "SUMMARY:Team meeting"));
  EXPECT_FALSE(HasEventLine(out, "DTSTAMP:20260301T090000Z")) << "a changed event gets a new stamp";
  // Both alarms as the web client wrote them, the e-mail one we do not map too.
  EXPECT_EQ(Alarms(out), Alarms(body));
  EXPECT_NE(out.find("BEGIN:VTIMEZONE"), std::string::npos);
  EXPECT_EQ(EventHash(FromObject(out)), EventHash(event));
}

TEST(EventMapping, ChangedAlarmReplacesOnlyTheAlarmWeMap) {
  const std::string body = Fixture("web-event.ics");
  EventRecord event = FromObject(body);
  ASSERT_TRUE(event.alarmSet());
  event.setAlarmLead(2);
  const std::string out = ObjectForServer(event, body, "ignored");
  const std::vector<std::string> before = Alarms(body), after = Alarms(out);
  ASSERT_EQ(before.size(), 2u);
  ASSERT_EQ(after.size(), 2u) << out;
  EXPECT_EQ(std::count(after.begin(), after.end(), before[1]), 1) << "the e-mail alarm stays";
  EXPECT_EQ(std::count(after.begin(), after.end(), before[0]), 0) << "the display alarm changed";
  const EventRecord back = FromObject(out);
  EXPECT_EQ(back.alarmLead(), 2u);
  EXPECT_EQ(back.repeat(), event.repeat());
}

TEST(EventMapping, NewObjectRoundTripsRuleAndAlarm) {
  EventRecord event = FromObject(Fixture("web-event.ics"));
  const std::string uid = RecordUid(0xfeedull);
  const std::string out = ObjectForServer(event, "", uid);
  EXPECT_TRUE(HasEventLine(out, "UID:" + uid)) << out;
  EXPECT_EQ(out.rfind("BEGIN:VCALENDAR\r\n", 0), 0u);
  EventRecord back;
  std::string readUid;
  ASSERT_TRUE(EventFromServerObject(out, back, &readUid).ok());
  EXPECT_EQ(readUid, uid);
  EXPECT_EQ(EventHash(back), EventHash(event));
  EXPECT_EQ(back.repeat(), event.repeat());
  EXPECT_EQ(back.alarmSet(), true);
  EXPECT_EQ(back.alarmLead(), event.alarmLead());
}

TEST(EventMapping, ObjectWithoutEventIsAFailure) {
  EventRecord event;
  EXPECT_FALSE(EventFromServerObject("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n", event).ok());
  EXPECT_FALSE(EventFromServerObject("", event).ok());
}

}  // namespace
}  // namespace velmora::sync
