// Contacts to and from a server's cards: what the record does not hold
// survives an edit, what it holds follows the edit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addressbook/model/Contact.h"
#include "importexport/VCard.h"
#include "importexport/VCardReader.h"
#include "tests/support/Files.h"
#include "sync/CardMapping.h"

namespace velmora::sync {
namespace {

namespace c = contact;

std::string Fixture(const std::string& name) {
  return testing::ReadWholeFile(std::string(VELMORA_TEST_DATA) + "/sync/" + name);
}

// The unfolded lines of a card's text, without their line ends.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  for (const Component& top : ParseComponents(text)) {
    for (const Component::Item& item : top.items) {
      if (!item.isComponent) out.push_back(item.line.raw);
    }
  }
  return out;
}

bool HasLine(const std::string& text, const std::string& line) {
  for (const std::string& l : Lines(text)) {
    if (l == line) return true;
  }
  return false;
}

int CountNamed(const std::string& text, const std::string& name) {
  int n = 0;
  for (const Component& top : ParseComponents(text)) {
    for (const Component::Item& item : top.items) {
      if (!item.isComponent && item.line.name == name) ++n;
    }
  }
  return n;
}

Contact FromCard(const std::string& body) {
  Contact contact;
  std::string uid;
  EXPECT_TRUE(ContactFromServerCard(body, contact, &uid).ok());
  return contact;
}

TEST(CardMapping, PhoneCardReadsIntoItsFields) {
  const std::string card = Fixture("iphone-card.vcf");
  ASSERT_FALSE(card.empty());
  Contact contact;
  std::string uid;
  ASSERT_TRUE(ContactFromServerCard(card, contact, &uid).ok());
  EXPECT_EQ(uid, "8D1F3A2E-1C4B-4E7A-9F11-0A1B2C3D4E5F");
  EXPECT_EQ(contact.Text(c::kFirstName), "Maja");
  EXPECT_EQ(contact.Text(c::kLastName), "Lindqvist");
  EXPECT_EQ(contact.Text(c::kHomeCity), "Uppsala");
  EXPECT_EQ(contact.Notes(), "Met at the conference");
}

TEST(CardMapping, UneditedCardGoesBackByteForByte) {
  for (const char* name : {"iphone-card.vcf", "android-card.vcf"}) {
    SCOPED_TRACE(name);
    const std::string card = Fixture(name);
    const Contact contact = FromCard(card);
    EXPECT_EQ(CardForServer(contact, card, "ignored"), card);
  }
}

// Every line of the phone's card the record does not hold is still there
// after an edit of a field it does hold.
TEST(CardMapping, UnmappedPropertiesSurviveAnEdit) {
  const std::string card = Fixture("iphone-card.vcf");
  Contact contact = FromCard(card);
  contact.SetNotes("Call back in May");
  const std::string out = CardForServer(contact, card, "ignored");
  for (const char* kept : {
           "PRODID:-//Apple Inc.//iPhone OS 17.2//EN",
           "item1.EMAIL;type=INTERNET;type=pref:maja@nordhav.example",
           "item1.X-ABLabel:_$!<Other>!$_",
           "TEL;type=CELL;type=VOICE;type=pref:+46 70 555 01 23",
           "TEL;type=WORK;type=VOICE;type=X-desk:+46 8 555 44 00",
           "item2.X-ABADR:se",
           "item3.X-ABLabel:_$!<HomePage>!$_",
           "X-SOCIALPROFILE;type=mastodon:https://social.example/@maja",
           "UID:8D1F3A2E-1C4B-4E7A-9F11-0A1B2C3D4E5F",
       }) {
    EXPECT_TRUE(HasLine(out, kept)) << kept << "\n" << out;
  }
  // The photo the record does not hold, whole.
  std::string photo;
  for (const std::string& l : Lines(card)) {
    if (l.rfind("PHOTO", 0) == 0) photo = l;
  }
  ASSERT_FALSE(photo.empty());
  EXPECT_TRUE(HasLine(out, photo));
  EXPECT_TRUE(HasLine(out, "NOTE:Call back in May"));
  EXPECT_FALSE(HasLine(out, "NOTE:Met at the conference"));
  EXPECT_EQ(CountNamed(out, "NOTE"), 1);
  // Lines are CR LF and folded.
  EXPECT_EQ(out.find("\n"), out.find("\r\n") + 1);
  for (size_t start = 0, end; (end = out.find("\r\n", start)) != std::string::npos; start = end + 2) {
    EXPECT_LE(end - start, 75u);
  }
}

struct EditCase {
  const char* what;
  void (*edit)(Contact&);
  std::vector<std::string> present;
  std::vector<std::string> absent;
};

TEST(CardMapping, EditsReplaceOnlyWhatChanged) {
  const std::vector<EditCase> cases = {
      {"first name",
       [](Contact& k) { k.SetText(c::kFirstName, "Maria"); },
       {"N:Lindqvist;Maria;;;", "FN:Maria Lindqvist", "ORG:Nordhav AB;",
        "TEL;type=WORK;type=VOICE;type=X-desk:+46 8 555 44 00"},
       {"N:Lindqvist;Maja;;;", "FN:Maja Lindqvist"}},
      {"mobile number",
       [](Contact& k) { k.SetText(c::kHomeMobile, "+46 70 555 99 99"); },
       {"TEL;TYPE=home,cell:+46 70 555 99 99", "TEL;type=WORK;type=VOICE;type=X-desk:+46 8 555 44 00"},
       {"TEL;type=CELL;type=VOICE;type=pref:+46 70 555 01 23"}},
      {"work phone removed",
       [](Contact& k) { k.SetText(c::kWorkPhone, ""); },
       {"TEL;type=CELL;type=VOICE;type=pref:+46 70 555 01 23"},
       {"TEL;type=WORK;type=VOICE;type=X-desk:+46 8 555 44 00"}},
      {"job title",
       [](Contact& k) { k.SetText(c::kJobTitle, "Chief Engineer"); },
       {"TITLE:Chief Engineer", "NOTE:Met at the conference"},
       {"TITLE:Engineer"}},
  };
  const std::string card = Fixture("iphone-card.vcf");
  for (const EditCase& test : cases) {
    SCOPED_TRACE(test.what);
    Contact contact = FromCard(card);
    Contact before = contact;
    test.edit(contact);
    ASSERT_NE(ContactHash(contact), ContactHash(before));
    const std::string out = CardForServer(contact, card, "ignored");
    for (const std::string& line : test.present) EXPECT_TRUE(HasLine(out, line)) << line << "\n" << out;
    for (const std::string& line : test.absent) EXPECT_FALSE(HasLine(out, line)) << line << "\n" << out;
    EXPECT_TRUE(HasLine(out, "X-SOCIALPROFILE;type=mastodon:https://social.example/@maja"));
    // What we send reads back as the edited record.
    EXPECT_EQ(ContactHash(FromCard(out)), ContactHash(contact)) << out;
  }
}

TEST(CardMapping, AndroidCardKeepsItsOwnLinesThroughAnEdit) {
  const std::string card = Fixture("android-card.vcf");
  ASSERT_FALSE(card.empty());
  Contact contact = FromCard(card);
  EXPECT_EQ(contact.Text(c::kHomeEmail), "chidi@example.org");
  contact.SetText(c::kHomeEmail, "chidi@new.example.org");
  const std::string out = CardForServer(contact, card, "ignored");
  EXPECT_TRUE(HasLine(out, "X-ANDROID-CUSTOM:vnd.android.cursor.item/nickname;Chi;1;;;;;;;;;;;;;")) << out;
  EXPECT_TRUE(HasLine(out, "TEL;TYPE=CELL:+234 803 555 0101"));
  EXPECT_TRUE(HasLine(out, "BDAY:1985-04-12"));
  EXPECT_FALSE(HasLine(out, "EMAIL;TYPE=HOME:chidi@example.org"));
  EXPECT_EQ(CountNamed(out, "EMAIL"), 1);
  EXPECT_EQ(CountNamed(out, "PHOTO"), 1);
  EXPECT_EQ(FromCard(out).Text(c::kHomeEmail), "chidi@new.example.org");
}

TEST(CardMapping, NewCardCarriesTheRecordsUid) {
  Contact contact;
  contact.SetText(c::kFirstName, "Ada");
  contact.SetText(c::kLastName, "Byron");
  contact.SetText(c::kHomeEmail, "ada@example.org");
  const std::string uid = RecordUid(0x0123456789abcdefull);
  EXPECT_EQ(uid, "velmora-0123456789abcdef");
  const std::string out = CardForServer(contact, "", uid);
  EXPECT_TRUE(HasLine(out, "UID:velmora-0123456789abcdef"));
  EXPECT_TRUE(HasLine(out, "VERSION:4.0"));
  Contact back;
  std::string readUid;
  ASSERT_TRUE(ContactFromServerCard(out, back, &readUid).ok());
  EXPECT_EQ(readUid, uid);
  EXPECT_EQ(ContactHash(back), ContactHash(contact));
}

TEST(CardMapping, RecordIdsComeBackFromTheirHrefs) {
  struct Case {
    std::string href;
    uint64_t id;
  };
  for (const Case& test : std::vector<Case>{
           {"/dav/user/book/velmora-0123456789abcdef.vcf", 0x0123456789abcdefull},
           {"velmora-ffffffffffffffff.ics", 0xffffffffffffffffull},
           {"/dav/user/book/velmora-0123456789ABCDEF.vcf", 0},
           {"/dav/user/book/velmora-0123.vcf", 0},
           {"/dav/user/book/8D1F3A2E.vcf", 0},
           {"/dav/user/book/velmora-0123456789abcdef.txt", 0},
       }) {
    SCOPED_TRACE(test.href);
    EXPECT_EQ(RecordIdFromHref(test.href), test.id);
  }
}

TEST(CardMapping, NothingToReadIsAFailure) {
  Contact contact;
  EXPECT_FALSE(ContactFromServerCard("hello", contact).ok());
  EXPECT_FALSE(ContactFromServerCard("BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\n", contact).ok());
}

TEST(ContentLines, FoldingKeepsCharactersWhole) {
  Component card;
  card.name = "VCARD";
  Component::Item item;
  std::string value;
  for (int i = 0; i < 60; ++i) value += "\xC3\xA5";  // å
  ASSERT_TRUE(ParseContentLine("NOTE:" + value, item.line));
  card.items.push_back(item);
  const std::string out = WriteComponent(card);
  for (size_t start = 0, end; (end = out.find("\r\n", start)) != std::string::npos; start = end + 2) {
    EXPECT_LE(end - start, 75u);
    // No line starts inside a character (after the folding space).
    const size_t first = out[start] == ' ' ? start + 1 : start;
    EXPECT_NE(static_cast<unsigned char>(out[first]) & 0xC0, 0x80);
  }
  const std::vector<Component> back = ParseComponents(out);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].items[0].line.value, value);
}

TEST(ContentLines, ParsesGroupsParametersAndQuotedColons) {
  ContentLine line;
  ASSERT_TRUE(ParseContentLine("item1.TEL;X-LABEL=\"a:b\";type=cell:+1 555", line));
  EXPECT_EQ(line.group, "item1");
  EXPECT_EQ(line.name, "TEL");
  EXPECT_EQ(line.params, ";X-LABEL=\"a:b\";type=cell");
  EXPECT_EQ(line.value, "+1 555");
  EXPECT_FALSE(ParseContentLine("no colon here", line));
  EXPECT_FALSE(ParseContentLine(":value", line));
}

}  // namespace
}  // namespace velmora::sync
