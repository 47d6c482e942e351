// The tool's commands of the record exchange: invitations sent as
// iCalendar e-mail to a real SMTP server on loopback and read back by
// Python's icalendar; the partner list's and the outgoing box's fields;
// sharing a record; registering on the exchange server.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ToolFixture.h"
#include "addressbook/mailmerge/MailMergeSettings.h"
#include "exchange/OutgoingBox.h"
#include "exchange/PartnerList.h"
#include "store/RecordHeader.h"
#include "tests/mailmerge/SmtpSink.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;
namespace ob = format::outbox;
namespace r = format::record;

// What imip_icalendar_check.py reads in a received message.
nlohmann::json ReadInvitation(const std::string& emlPath) {
  const std::string script = std::string(VELMORA_TEST_DATA) + "/../tools/imip_icalendar_check.py";
  const std::string command = std::string(kPython) + " '" + script + "' '" + emlPath + "'";
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    pclose(pipe);
  }
  try {
    return nlohmann::json::parse(output);
  } catch (const nlohmann::json::exception&) {
    ADD_FAILURE() << "the message could not be read: " << output;
    return {};
  }
}

class ToolExchangeTest : public ToolTest {
 protected:
  std::string calendar = dir.File("work.cld");
  std::string box = dir.File("work.cld.tsi");
  std::string settingsPath = dir.File("merge.inf");

  // The events, added through the tool; their ids and positions in order.
  struct Added {
    uint64_t id;
    uint64_t position;
  };
  std::vector<Added> AddEvents(const std::string& lines) {
    Ok({"create", "--kind", "calendar", calendar});
    Ok({"add", calendar}, lines);
    std::vector<Added> added;
    for (const nlohmann::json& event : List(calendar)) {
      added.push_back({std::stoull(event["id"].get<std::string>()), event["position"].get<uint64_t>()});
    }
    return added;
  }

  // Marks an event shared, as the Internet Events dialog and the
  // notification leave it.
  void Share(uint64_t position, const std::string& subject, uint8_t state, uint8_t mark) {
    RecordStore store(calendar, "");
    ASSERT_TRUE(store.Open().ok());
    Bytes record;
    ASSERT_TRUE(store.ReadRecord(record, position).ok());
    PutText(record.data() + r::kExchangeSubject, r::kExchangeSubjectWidth, subject);
    record[r::kExchangeState] = state;
    record[r::kExchangeMark] = mark;
    ASSERT_TRUE(store.UpdateRecord(record, position).ok());
    ASSERT_TRUE(store.Close().ok());
  }

  // An entry of the outgoing box, as the programs write it.
  uint64_t AddEntry(uint64_t recordId, uint8_t status, const std::string& name, const std::string& address) {
    if (!fs::exists(box)) Ok({"create", "--kind", "outbox", box});
    RecordStore store(box, "");
    EXPECT_TRUE(store.Open().ok());
    Bytes entry;
    store.InitRecord(entry, ob::kRecordSize);
    entry[ob::kStatus] = status;
    PutU64(entry.data() + ob::kRecordId, recordId);
    PutText(entry.data() + ob::kName, ob::kNameWidth, name);
    PutText(entry.data() + ob::kAddress, ob::kAddressWidth, address);
    RecordPosition where = 0;
    EXPECT_TRUE(store.AddRecord(entry, &where).ok());
    EXPECT_TRUE(store.Close().ok());
    return where;
  }

  // The box's entries as `list` prints them, by partner address.
  std::map<std::string, nlohmann::json> Entries() {
    std::map<std::string, nlohmann::json> entries;
    for (const nlohmann::json& entry : List(box)) entries[entry["E-mail"].get<std::string>()] = entry;
    return entries;
  }

  void WriteSettings(const std::string& server) {
    MailMergeSettings settings;
    settings.destination = MergeDestination::Email;
    settings.myName = "Mia Ek";
    settings.myEmail = "mia@ek.example";
    settings.smtpServer = server;
    ASSERT_TRUE(WriteMailMergeSettings(settingsPath, settings).ok());
  }

  // The UID our iCalendar export gives the event.
  std::string ExportedUid(const std::string& subject) {
    const std::string out = dir.File("export.ics");
    Ok({"export", calendar, out, "--format", "ics"});
    const std::string text = ReadWholeFile(out);
    size_t at = text.find("SUMMARY:" + subject);
    size_t begin = text.rfind("BEGIN:VEVENT", at);
    size_t uid = text.find("UID:", begin);
    if (at == std::string::npos || begin == std::string::npos || uid == std::string::npos) return {};
    return text.substr(uid + 4, text.find("\r\n", uid) - uid - 4);
  }
};

TEST_F(ToolExchangeTest, InviteSendsRequestsAndCancellationsThatCalendarProgramsRead) {
  SmtpSink sink(dir.File("sink"));
  ASSERT_TRUE(sink.ready()) << "the SMTP sink did not start (python3-aiosmtpd missing?)";
  WriteSettings(sink.server());
  const std::vector<Added> events = AddEvents(
      "{\"Date\":\"2027-03-02\",\"Start_Time\":\"09:30\",\"End_Time\":\"10:15\",\"All_Day\":0,\"Subject\":\"Stand-up\","
      "\"Repeat_Kind\":2,\"Repeat_Interval\":1,\"Repeat_Pattern\":4,\"Repeat_End\":\"2027-06-29\"}\n"
      "{\"Date\":\"2027-04-01\",\"Start_Time\":\"14:00\",\"End_Time\":\"15:00\",\"All_Day\":0,\"Subject\":\"Review\"}\n");
  ASSERT_EQ(events.size(), 2u);
  Share(events[0].position, "Weekly stand-up", kExchangeWaiting, kMarkNew);
  Share(events[1].position, "Review", kExchangeCancelled, kMarkCancelled);
  AddEntry(events[0].id, kStatusWaitForSend, "Ann Berg", "ann@example.org");
  AddEntry(events[0].id, kStatusWaitForSend, "Petter Dahl", "refuse@example.org");
  AddEntry(events[0].id, kStatusAccepted, "Olle Ek", "olle@example.org");  // answered: nothing to send
  AddEntry(events[1].id, kStatusCancelled, "Bo Lund", "bo@example.org");

  ToolRun run = Run({"invite", calendar, "--settings", settingsPath});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.out.find("Sent: \"Weekly stand-up\" to Ann Berg <ann@example.org>\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Cancelled: \"Review\" to Bo Lund <bo@example.org>\n"), std::string::npos) << run.out;
  // The mail server's own reason for a refused recipient.
  EXPECT_NE(run.out.find("Failed: \"Weekly stand-up\" to Petter Dahl <refuse@example.org>: "
                         "Not sent: 550 5.1.1 Recipient refused\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Sent 1, Cancelled 1, Failed 1, Skipped 0\n"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("1 of 3 invitations could not be sent."), std::string::npos) << run.err;

  // Sent: "no reply yet"; refused: still waiting; cancelled: gone.
  std::map<std::string, nlohmann::json> entries = Entries();
  EXPECT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries["ann@example.org"]["Status"], kStatusNoReplyYet);
  EXPECT_EQ(entries["ann@example.org"]["Status_Label"], "no reply yet");
  EXPECT_EQ(entries["refuse@example.org"]["Status"], kStatusWaitForSend);
  EXPECT_EQ(entries["olle@example.org"]["Status"], kStatusAccepted);
  EXPECT_EQ(entries.count("bo@example.org"), 0u);
  // The cancelled event's last cancellation went out: its slot is free.
  std::vector<nlohmann::json> left = List(calendar);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]["Subject"], "Stand-up");

  ASSERT_EQ(sink.MessageCount(), 2u);
  const std::string uid = ExportedUid("Stand-up");
  ASSERT_FALSE(uid.empty());
  nlohmann::json request = ReadInvitation(dir.File("sink/1.eml"));
  nlohmann::json cancel = ReadInvitation(dir.File("sink/2.eml"));
  if (request["method"] != "REQUEST") std::swap(request, cancel);
  EXPECT_EQ(request["content_type"], "multipart/alternative");
  EXPECT_EQ(request["method"], "REQUEST");
  EXPECT_EQ(request["calendar_method_parameter"], "REQUEST");
  EXPECT_EQ(request["calendar_charset"], "utf-8");
  ASSERT_EQ(request["events"].size(), 1u);
  const nlohmann::json& invited = request["events"][0];
  EXPECT_EQ(invited["uid"], uid);
  EXPECT_EQ(invited["attendee"], "mailto:ann@example.org");
  EXPECT_EQ(invited["partstat"], "NEEDS-ACTION");
  EXPECT_EQ(invited["rsvp"], "TRUE");
  EXPECT_EQ(invited["cn"], "Ann Berg");
  EXPECT_EQ(invited["organizer"], "mailto:mia@ek.example");
  EXPECT_EQ(invited["dtstart"], "2027-03-02T09:30:00");
  EXPECT_EQ(invited["rrule"], "FREQ=WEEKLY;UNTIL=20270629T235959;BYDAY=TU");
  EXPECT_EQ(invited["sequence"], 0);  // a new record's first invitation
  EXPECT_NE(request["text"].get<std::string>().find("Mia Ek has invited you to \"Weekly stand-up\""),
            std::string::npos)
      << request["text"];

  EXPECT_EQ(cancel["method"], "CANCEL");
  EXPECT_EQ(cancel["calendar_method_parameter"], "CANCEL");
  ASSERT_EQ(cancel["events"].size(), 1u);
  EXPECT_EQ(cancel["events"][0]["uid"], std::to_string(events[1].id) + "@almanor.velmora");
  EXPECT_EQ(cancel["events"][0]["status"], "CANCELLED");
  EXPECT_EQ(cancel["events"][0]["attendee"], "mailto:bo@example.org");
  EXPECT_GT(cancel["events"][0]["sequence"].get<int64_t>(), 0);
}

// A record changed after its invitations went out (mark 5) is sent again
// with a higher sequence, so the partner's calendar takes the new times.
TEST_F(ToolExchangeTest, AChangedRecordGoesOutWithARisingSequence) {
  SmtpSink sink(dir.File("sink"));
  ASSERT_TRUE(sink.ready());
  WriteSettings(sink.server());
  const std::vector<Added> events = AddEvents(
      "{\"Date\":\"2027-05-04\",\"All_Day\":1,\"Subject\":\"Trip\"}\n");
  Share(events[0].position, "Trip", kExchangeWaiting, kMarkChanged);
  AddEntry(events[0].id, kStatusWaitForSend, "Ann", "ann@example.org");
  Ok({"invite", calendar, "--settings", settingsPath});
  ASSERT_EQ(sink.MessageCount(), 1u);
  const nlohmann::json first = ReadInvitation(dir.File("sink/1.eml"));
  ASSERT_EQ(first["events"].size(), 1u);
  EXPECT_EQ(first["events"][0]["dtstart"], "2027-05-04");
  const int64_t firstSequence = first["events"][0]["sequence"].get<int64_t>();
  EXPECT_GT(firstSequence, 0);

  // Edited again and notified: the entry waits once more.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  const RecordPosition entry = List(box)[0]["position"].get<uint64_t>();
  Patch(box, entry + ob::kStatus, Bytes{kStatusWaitForSend});
  Ok({"invite", calendar, "--settings", settingsPath});
  ASSERT_EQ(sink.MessageCount(), 2u);
  const nlohmann::json second = ReadInvitation(dir.File("sink/2.eml"));
  EXPECT_GT(second["events"][0]["sequence"].get<int64_t>(), firstSequence);
}

TEST_F(ToolExchangeTest, DryRunTellsWhatWouldGoAndChangesNothing) {
  const std::vector<Added> events = AddEvents("{\"Date\":\"2027-05-04\",\"All_Day\":1,\"Subject\":\"Trip\"}\n");
  Share(events[0].position, "Trip", kExchangeWaiting, kMarkNew);
  AddEntry(events[0].id, kStatusWaitForSend, "Ann", "ann@example.org");
  AddEntry(events[0].id, kStatusCancelled, "Bo", "bo@example.org");
  const std::string before = ReadWholeFile(box);
  // No mail server is needed, and none is asked.
  WriteSettings("127.0.0.1:1");
  ToolRun run = Ok({"invite", calendar, "--dry-run", "--settings", settingsPath});
  EXPECT_EQ(run.out,
            "Would send: \"Trip\" to Ann <ann@example.org>\nWould cancel: \"Trip\" to Bo <bo@example.org>\n"
            "Would send 1, Would cancel 1, Failed 0, Skipped 0\n");
  EXPECT_EQ(ReadWholeFile(box), before);
}

// An entry another user holds is left for a later delivery and counted.
TEST_F(ToolExchangeTest, AnEntryAnotherUserHoldsIsSkippedAndCounted) {
  SmtpSink sink(dir.File("sink"));
  ASSERT_TRUE(sink.ready());
  WriteSettings(sink.server());
  const std::vector<Added> events = AddEvents("{\"Date\":\"2027-05-04\",\"All_Day\":1,\"Subject\":\"Trip\"}\n");
  Share(events[0].position, "Trip", kExchangeWaiting, kMarkNew);
  const uint64_t held = AddEntry(events[0].id, kStatusWaitForSend, "Ann", "ann@example.org");
  AddEntry(events[0].id, kStatusWaitForSend, "Bo", "bo@example.org");
  RecordStore other(box, "");
  ASSERT_TRUE(other.Open().ok());
  ASSERT_TRUE(other.LockRecord(held).ok());

  ToolRun run = Ok({"invite", calendar, "--settings", settingsPath});
  EXPECT_NE(run.out.find("Skipped: \"Trip\" to Ann <ann@example.org> (being edited by another user)\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Sent 1, Cancelled 0, Failed 0, Skipped 1\n"), std::string::npos) << run.out;
  EXPECT_EQ(sink.MessageCount(), 1u);
  ASSERT_TRUE(other.UnlockRecord(held).ok());
  std::map<std::string, nlohmann::json> entries = Entries();
  EXPECT_EQ(entries["ann@example.org"]["Status"], kStatusWaitForSend);
  EXPECT_EQ(entries["bo@example.org"]["Status"], kStatusNoReplyYet);
}

TEST_F(ToolExchangeTest, InviteRefusesWhatItCannotSend) {
  AddEvents("{\"Date\":\"2027-05-04\",\"All_Day\":1,\"Subject\":\"Trip\"}\n");
  // No SMTP server chosen in the mail merge.
  MailMergeSettings empty;
  ASSERT_TRUE(WriteMailMergeSettings(settingsPath, empty).ok());
  ToolRun run = Run({"invite", calendar, "--settings", settingsPath});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("No SMTP server is set"), std::string::npos) << run.err;
  // Not a calendar.
  Ok({"create", book});
  run = Run({"invite", book, "--dry-run"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("Not a calendar file"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace velmora::testing
