// The tool's commands of the record exchange: invitations sent as
// iCalendar e-mail to a real SMTP server on loopback and read back by
// Python's icalendar; the partner list's and the outgoing box's fields;
// sharing a record; registering on the exchange server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ToolFixture.h"
#include "addressbook/mailmerge/MailMergeSettings.h"
#include "exchange/ExchangeLink.h"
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
  EXPECT_TRUE(cancel["events"][0]["rsvp"].is_null());
  EXPECT_GT(cancel["events"][0]["sequence"].get<int64_t>(), 0);
}

// The whole road: shared with the tool, invited, then deleted with
// notification as the programs do it, and the cancellation sent.
TEST_F(ToolExchangeTest, ASharedEventIsInvitedAndItsDeletionCancelledToTheEnd) {
  SmtpSink sink(dir.File("sink"));
  ASSERT_TRUE(sink.ready());
  WriteSettings(sink.server());
  const Added event = AddEvents("{\"Date\":\"2027-05-04\",\"All_Day\":1,\"Subject\":\"Trip\"}\n").at(0);
  {
    RecordStore store(calendar, "");
    ASSERT_TRUE(store.Open().ok());
    ASSERT_TRUE(store.SetFileIdentity("Mia Ek", "mia@ek.example", "", "").ok());
  }
  Ok({"share", calendar, std::to_string(event.position), "--subject", "Trip", "--invite", "Ann <ann@example.org>",
      "--invite", "Bo <bo@example.org>"});
  EXPECT_EQ(Ok({"invite", calendar, "--settings", settingsPath}).Lines().back(),
            "Sent 2, Cancelled 0, Failed 0, Skipped 0");
  for (const auto& [address, entry] : Entries()) EXPECT_EQ(entry["Status"], kStatusNoReplyYet) << address;

  // Deleted with notification: the sent invitations become cancellations
  // and the event stays in the file, cancelled, until they went out.
  {
    RecordStore store(calendar, "");
    ASSERT_TRUE(store.Open().ok());
    EditLock lock(store, event.position);
    ASSERT_TRUE(lock.held());
    Bytes record;
    ASSERT_TRUE(store.ReadRecord(record, event.position).ok());
    ASSERT_TRUE(Notify(calendar, record, kNotifyBeforeDelete).ok());
    ASSERT_TRUE(store.UpdateRecord(record, event.position).ok());
  }
  ASSERT_EQ(List(calendar).size(), 1u);
  EXPECT_EQ(List(calendar)[0]["exchange_state"], kExchangeCancelled);
  ToolRun run = Ok({"invite", calendar, "--settings", settingsPath});
  EXPECT_EQ(run.Lines().back(), "Sent 0, Cancelled 2, Failed 0, Skipped 0");
  EXPECT_TRUE(List(box).empty());
  EXPECT_TRUE(List(calendar).empty());
  ASSERT_EQ(sink.MessageCount(), 4u);
  EXPECT_EQ(ReadInvitation(dir.File("sink/4.eml"))["method"], "CANCEL");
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

// A calendar with passwords: its box has none, and the calendar's
// password still sends from it.
TEST_F(ToolExchangeTest, ACalendarWithPasswordsSendsFromItsBox) {
  SmtpSink sink(dir.File("sink"));
  ASSERT_TRUE(sink.ready());
  WriteSettings(sink.server());
  const std::vector<Added> events = AddEvents("{\"Date\":\"2027-05-04\",\"All_Day\":1,\"Subject\":\"Trip\"}\n");
  Share(events[0].position, "Trip", kExchangeWaiting, kMarkNew);
  AddEntry(events[0].id, kStatusWaitForSend, "Ann", "ann@example.org");
  SetPasswords(calendar, "own", "help", "look");
  ToolRun run = Run({"invite", calendar, "--settings", settingsPath, "--password", "look"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("You don't have permission for this action."), std::string::npos) << run.err;
  EXPECT_EQ(sink.MessageCount(), 0u);
  EXPECT_EQ(Run({"invite", calendar, "--settings", settingsPath, "--password", "wrong"}).exitCode, 1);
  run = Ok({"invite", calendar, "--settings", settingsPath, "--password", "help"});
  EXPECT_EQ(run.Lines().back(), "Sent 1, Cancelled 0, Failed 0, Skipped 0");
  EXPECT_EQ(Entries()["ann@example.org"]["Status"], kStatusNoReplyYet);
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


// ---- the partner list and the outgoing box as records -------------------

TEST_F(ToolExchangeTest, PartnersAreAddedListedChangedAndDeleted) {
  const std::string partners = dir.File("Cardora.tb1");
  Ok({"create", "--kind", "partners", partners});
  EXPECT_EQ(Ok({"add", partners}, "{\"Name\":\"Ann Berg\",\"E-mail\":\"ann@example.org\"}\n"
                                  "{\"Name\":\"Bo Lund\",\"E-mail\":\"bo@example.org\"}\n").out,
            "2\n");
  std::vector<nlohmann::json> listed = List(partners);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["Name"], "Ann Berg");
  EXPECT_EQ(listed[0]["E-mail"], "ann@example.org");
  const std::string position = std::to_string(listed[1]["position"].get<uint64_t>());
  const std::string id = listed[1]["id"].get<std::string>();
  nlohmann::json changed =
      Ok({"update", partners, position, "--id", id}, "{\"E-mail\":\"bo.lund@example.org\"}\n").Json().at(0);
  EXPECT_EQ(changed["Name"], "Bo Lund");
  EXPECT_EQ(changed["E-mail"], "bo.lund@example.org");
  Ok({"delete", partners, position, "--id", id});
  listed = List(partners);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["Name"], "Ann Berg");
}

// A value the partner record cannot hold as given is refused whole, naming
// the line, the key and the limit.
TEST_F(ToolExchangeTest, PartnerValuesLongerThanTheirFieldsAreRefused) {
  const std::string partners = dir.File("Cardora.tb1");
  Ok({"create", "--kind", "partners", partners});
  struct Case {
    std::string key;
    size_t length;
    std::string limit;
  };
  for (const Case& c : std::vector<Case>{{"Name", 50, "49"}, {"E-mail", 260, "259"}}) {
    const std::string line = "{\"Name\":\"ok\"}\n{\"" + c.key + "\":\"" + std::string(c.length, 'a') + "\"}\n";
    ToolRun run = Run({"add", partners}, line);
    EXPECT_EQ(run.exitCode, 1) << c.key;
    EXPECT_NE(run.err.find("line 2: key \"" + c.key + "\""), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("at most " + c.limit + " bytes"), std::string::npos) << run.err;
    // One byte less fits.
    Ok({"add", partners}, "{\"" + c.key + "\":\"" + std::string(c.length - 1, 'a') + "\"}\n");
  }
  EXPECT_EQ(List(partners).size(), 2u);  // only the two that fit
}

TEST_F(ToolExchangeTest, ListShowsTheEntriesOfTheOutgoingBoxAndOfOneRecord) {
  AddEntry(11, kStatusWaitForSend, "Ann", "ann@example.org");
  AddEntry(12, kStatusRejected, "Bo", "bo@example.org");
  AddEntry(11, 42, "Cy", "cy@example.org");
  std::vector<nlohmann::json> all = List(box);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]["Status"], 1);
  EXPECT_EQ(all[0]["Status_Label"], "wait for send");
  EXPECT_EQ(all[0]["Record_Id"], "11");
  EXPECT_EQ(all[0]["Name"], "Ann");
  EXPECT_EQ(all[0]["E-mail"], "ann@example.org");
  EXPECT_EQ(all[1]["Status_Label"], "rejected");
  EXPECT_EQ(all[2]["Status_Label"], "?");

  std::vector<nlohmann::json> one = Ok({"list", box, "--record", "11"}).Json();
  ASSERT_EQ(one.size(), 2u);
  EXPECT_EQ(one[0]["Name"], "Ann");
  EXPECT_EQ(one[1]["Name"], "Cy");
  EXPECT_TRUE(Ok({"list", box, "--record", "13"}).out.empty());
  for (const std::string& bad : {"x", "-1", "12a", ""}) {
    EXPECT_EQ(Run({"list", box, "--record", bad}).exitCode, 1) << bad;
  }
  Ok({"create", "--kind", "calendar", calendar});
  ToolRun run = Run({"list", calendar, "--record", "11"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("--record applies to outgoing boxes"), std::string::npos) << run.err;
}

// ---- share ---------------------------------------------------------------

class ToolShareTest : public ToolExchangeTest {
 protected:
  Added event{};
  std::string position;

  void SetUp() override {
    event = AddEvents("{\"Date\":\"2027-05-04\",\"All_Day\":1,\"Subject\":\"Trip\"}\n").at(0);
    position = std::to_string(event.position);
    // The file's owner has a real address, as after Tessel Server Setup.
    RecordStore store(calendar, "");
    ASSERT_TRUE(store.Open().ok());
    ASSERT_TRUE(store.SetFileIdentity("Mia Ek", "mia@ek.example", "", "").ok());
    ASSERT_TRUE(store.Close().ok());
  }
  nlohmann::json Event() {
    for (const nlohmann::json& e : List(calendar)) {
      if (e["id"] == std::to_string(event.id)) return e;
    }
    return {};
  }
  std::map<std::string, nlohmann::json> EntriesOfEvent() {
    std::map<std::string, nlohmann::json> entries;
    for (const nlohmann::json& entry : Ok({"list", box, "--record", std::to_string(event.id)}).Json()) {
      entries[entry["E-mail"].get<std::string>()] = entry;
    }
    return entries;
  }
};

TEST_F(ToolShareTest, TheOwnerInvitesPartnersAndTheRecordWaitsForSending) {
  ToolRun run = Ok({"share", calendar, position, "--subject", "Trip north", "--invite", "Ann Berg <ann@example.org>",
                    "--invite", "bo@example.org"});
  EXPECT_EQ(run.out, "Item put on Events panel.\nPartners: 2\n");
  nlohmann::json shared = Event();
  EXPECT_EQ(shared["exchange_subject"], "Trip north");
  EXPECT_EQ(shared["exchange_state"], kExchangeWaiting);
  std::map<std::string, nlohmann::json> entries = EntriesOfEvent();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries["ann@example.org"]["Name"], "Ann Berg");
  EXPECT_EQ(entries["ann@example.org"]["Status"], kStatusWaitForSend);
  EXPECT_EQ(entries["bo@example.org"]["Status"], kStatusWaitForSend);
  EXPECT_FALSE(Event()["locked"].get<bool>());

  // One invitation went out (status 2); removing that partner cancels the
  // entry, removing the never-sent one drops it.
  const RecordPosition sent = entries["ann@example.org"]["position"].get<uint64_t>();
  Patch(box, sent + ob::kStatus, Bytes{kStatusNoReplyYet});
  run = Ok({"share", calendar, position, "--remove", "ann@example.org", "--remove", "bo@example.org"});
  // The record still waits (state 1), so nothing new is put on the panel.
  EXPECT_EQ(run.out, "Partners: 1\n");
  EXPECT_EQ(Event()["exchange_state"], kExchangeWaiting);
  entries = EntriesOfEvent();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries["ann@example.org"]["Status"], kStatusCancelled);
  EXPECT_EQ(entries["ann@example.org"]["Status_Label"], "canceld");
}

// A shared event is changed with or without telling its partners, and
// deleted only with the caller's choice of what its invitations become.
TEST_F(ToolShareTest, ASharedEventIsDeletedOnlyWithTheCallersChoice) {
  Ok({"share", calendar, position, "--subject", "Trip north", "--invite", "ann@example.org", "--invite",
      "bo@example.org"});
  const std::string id = std::to_string(event.id);

  ToolRun refused = Run({"delete", calendar, position, "--id", id});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("is shared with partners"), std::string::npos) << refused.err;
  EXPECT_FALSE(Event().empty()) << "the event is still there";
  EXPECT_EQ(EntriesOfEvent().size(), 2u);
  EXPECT_EQ(Run({"delete", calendar, position, "--id", id, "--notify", "--withdraw"}).exitCode, 1);

  Ok({"update", calendar, position, "--id", id}, "{\"Subject\":\"Trip\"}\n");
  EXPECT_EQ(Event()["exchange_mark"], kMarkNew) << "without --notify the partners are not told";
  Ok({"update", calendar, position, "--id", id, "--notify"}, "{\"Subject\":\"Trip (moved)\"}\n");
  EXPECT_EQ(Event()["exchange_mark"], kMarkChanged);
  EXPECT_EQ(Event()["exchange_state"], kExchangeWaiting);

  // Changed after sharing: the invitations count as sent, so --notify
  // cancels them and the event stays, cancelled, until that has gone out.
  ToolRun kept = Ok({"delete", calendar, position, "--id", id, "--notify"});
  EXPECT_NE(kept.out.find("stays in the file as cancelled"), std::string::npos) << kept.out;
  EXPECT_EQ(Event()["exchange_state"], kExchangeCancelled);
  EXPECT_EQ(Event()["exchange_mark"], kMarkCancelled);
  for (const auto& [address, entry] : EntriesOfEvent()) EXPECT_EQ(entry["Status"], kStatusCancelled) << address;

  // --withdraw takes the record and its invitations together.
  Ok({"delete", calendar, position, "--id", id, "--withdraw"});
  EXPECT_TRUE(Event().empty());
  EXPECT_TRUE(EntriesOfEvent().empty());
}

TEST_F(ToolShareTest, AnEventWhoseInvitationsWereNeverSentGoesWithNotify) {
  Ok({"share", calendar, position, "--subject", "Trip north", "--invite", "ann@example.org"});
  Ok({"delete", calendar, position, "--id", std::to_string(event.id), "--notify"});
  EXPECT_TRUE(Event().empty());
  EXPECT_TRUE(EntriesOfEvent().empty());
}

TEST_F(ToolShareTest, RefusalsChangeNothing) {
  Ok({"share", calendar, position, "--subject", "Trip", "--invite", "Ann <ann@example.org>"});
  struct Case {
    std::vector<std::string> options;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"--invite", "Me <mia@ek.example>"}, "your own address"},
      {{"--invite", "Ann again <ann@example.org>"}, "is invited already"},
      {{"--invite", "Someone <x.ann@example.org>"}, "is invited already"},  // the dialog's test: anywhere in the line
      {{"--invite", "not an address"}, "not an e-mail address"},
      {{"--invite", std::string(50, 'n') + " <n@example.org>"}, "at most 49"},
      {{"--remove", "nobody@example.org"}, "no partner with that address"},
      {{"--subject", "Another subject"}, "cannot be changed while partners are invited"},
      {{"--subject", std::string(30, 's')}, "at most 29 bytes"},
      {{"--id", "1"}, "is not the record with id 1"},
  };
  const std::string before = ReadWholeFile(box);
  const std::string calendarBefore = ReadWholeFile(calendar);
  for (const Case& c : cases) {
    std::vector<std::string> args{"share", calendar, position};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ToolRun run = Run(args);
    EXPECT_EQ(run.exitCode, 1) << c.says;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.says << ": " << run.err;
  }
  EXPECT_EQ(ReadWholeFile(box), before);
  EXPECT_EQ(ReadWholeFile(calendar), calendarBefore);
}

TEST_F(ToolShareTest, ThirtyPartnersAtMost) {
  std::vector<std::string> args{"share", calendar, position, "--subject", "Big"};
  for (int i = 0; i < 30; ++i) args.insert(args.end(), {"--invite", "p" + std::to_string(i) + "@example.org"});
  Ok(args);
  EXPECT_EQ(EntriesOfEvent().size(), 30u);
  ToolRun run = Run({"share", calendar, position, "--invite", "one.more@example.org"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("at most 30 partners"), std::string::npos) << run.err;
  EXPECT_EQ(EntriesOfEvent().size(), 30u);
}

TEST_F(ToolShareTest, NoSubjectNobodyACancelledRecordAReaderAndAnotherOwnerAreRefused) {
  ToolRun run = Run({"share", calendar, position, "--invite", "ann@example.org"});
  EXPECT_NE(run.err.find("needs an exchange subject"), std::string::npos) << run.err;
  run = Run({"share", calendar, position, "--subject", "Trip"});
  EXPECT_NE(run.err.find("Nobody is invited"), std::string::npos) << run.err;

  Share(event.position, "Trip", kExchangeCancelled, kMarkCancelled);
  run = Run({"share", calendar, position, "--invite", "ann@example.org"});
  EXPECT_NE(run.err.find("cancelled by its owner"), std::string::npos) << run.err;
  Share(event.position, "", kExchangeNotShared, kMarkNew);

  // Another user's record: the creator stamp names somebody else.
  Bytes other(format::stamp::kNameWidth, 0);
  PutText(other.data(), other.size(), "Olle");
  Patch(calendar, event.position + r::kCreator + format::stamp::kName, other);
  run = Run({"share", calendar, position, "--subject", "Trip", "--invite", "ann@example.org"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("you are not the owner of this event"), std::string::npos) << run.err;

  SetPasswords(calendar, "own", "help", "look");
  run = Run({"share", calendar, position, "--subject", "Trip", "--invite", "ann@example.org", "--password", "look"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("You don't have permission for this action."), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(box));
}

TEST_F(ToolShareTest, ARecordAnotherUserIsEditingIsRefused) {
  RecordStore other(calendar, "");
  ASSERT_TRUE(other.Open().ok());
  ASSERT_TRUE(other.LockRecord(event.position).ok());
  ToolRun run = Run({"share", calendar, position, "--subject", "Trip", "--invite", "ann@example.org"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("being edited by another user"), std::string::npos) << run.err;
  ASSERT_TRUE(other.UnlockRecord(event.position).ok());
  EXPECT_FALSE(fs::exists(box));
}

// ---- register ------------------------------------------------------------

// An exchange server on loopback for one request: keeps the frame it
// received and answers with a reply value.
class RegistrationServer {
 public:
  explicit RegistrationServer(uint32_t reply) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener_, 1) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, reply] {
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      char buffer[kRequestFrameSize];
      size_t got = 0;
      while (got < sizeof buffer) {
        const ssize_t n = read(client, buffer + got, sizeof buffer - got);
        if (n <= 0) break;
        got += size_t(n);
      }
      frame_.assign(buffer, got);
      uint8_t answer[4];
      PutU32(answer, reply);
      (void)!write(client, answer, sizeof answer);
      close(client);
    });
  }
  ~RegistrationServer() {
    if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
  }
  int port() const { return port_; }
  // Once the request was answered.
  std::string Frame() {
    if (thread_.joinable()) thread_.join();
    return frame_;
  }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::string frame_;
};

class ToolRegisterTest : public ToolExchangeTest {
 protected:
  void WriteServerSettings(const std::string& email, const std::string& port) {
    ASSERT_TRUE(WriteWholeFile(dir.File("Velmora.ini"), "[Tessel Server]\r\nusername=Mia\r\nemail=" + email +
                                                           "\r\npassword=secret\r\nserver=127.0.0.1\r\nport=" +
                                                           port + "\r\n"));
  }
};

TEST_F(ToolRegisterTest, TheStoredAddressAndPasswordGoToTheSetupsServer) {
  struct Case {
    uint32_t reply;
    int exitCode;
    std::string out;
    std::string err;
  };
  for (const Case& c : std::vector<Case>{{0, 0, "Registration on server was successful.\n", ""},
                                         {1, 1, "", "User with this e-mail address already exist.\n"},
                                         {7, 1, "", "Unable to connect to server\n"}}) {
    RegistrationServer server(c.reply);
    ASSERT_GT(server.port(), 0);
    // A letter after the digits ends the port number.
    WriteServerSettings("mia@ek.example", std::to_string(server.port()) + "x");
    ToolRun run = Run({"register"});
    EXPECT_EQ(run.exitCode, c.exitCode) << c.reply;
    EXPECT_EQ(run.out, c.out) << c.reply;
    EXPECT_EQ(run.err, c.err) << c.reply;
    const std::string frame = server.Frame();
    ASSERT_EQ(frame.size(), kRequestFrameSize);
    EXPECT_EQ(GetU32(reinterpret_cast<const uint8_t*>(frame.data())), kRegisterCommand);
    EXPECT_EQ(frame.substr(4, 15), std::string("mia@ek.example\0", 15));
    EXPECT_EQ(frame.substr(68, 7), std::string("secret\0", 7));
  }
}

TEST_F(ToolRegisterTest, NoServerListeningOrNoAddressIsAFailure) {
  int port = 0;
  {
    RegistrationServer gone(0);  // a port that nobody listens on once it has closed
    port = gone.port();
  }
  WriteServerSettings("mia@ek.example", std::to_string(port));
  ToolRun run = Run({"register"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "Unable to connect to server\n");

  WriteServerSettings("", "1");
  run = Run({"register"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("No e-mail address to register"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace velmora::testing
