// The sync settings of each record file in "Sync.json": kept per file by its
// absolute path, read back as written, a damaged file told and left alone,
// and the server addresses the window accepts.
#include "shell/SyncSettings.h"

#include <sys/stat.h>

#include <filesystem>

#include "ShellTestSupport.h"
#include "tests/support/Files.h"

namespace velmora::testing {
namespace {

class SyncSettingsTest : public ShellTest {};

SyncSettings Example(int n) {
  SyncSettings s;
  s.server = "https://dav" + std::to_string(n) + ".example.org/";
  s.user = "user" + std::to_string(n);
  s.collection = "/dav/user" + std::to_string(n) + "/contacts/";
  s.intervalMinutes = 15 * n;
  s.allowPlainHttp = n % 2 == 0;
  s.prefer = SyncPrefer(n % 3);
  return s;
}

TEST_F(SyncSettingsTest, WhatIsWrittenReadsBackInTheProgramFolder) {
  const std::string book = File("Works/home.adr");
  ASSERT_TRUE(WriteSyncSettings(book, Example(2)).ok());
  EXPECT_EQ(SyncSettingsPath(), File("Sync.json"));
  SyncSettings read;
  ASSERT_TRUE(ReadSyncSettings(book, read).ok());
  EXPECT_EQ(read, Example(2));
  struct stat info {};
  ASSERT_EQ(::stat(SyncSettingsPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the user's own settings";
  // No settings kept yet: the defaults, and no failure.
  SyncSettings other = Example(1);
  ASSERT_TRUE(ReadSyncSettings(File("Works/other.adr"), other).ok());
  EXPECT_EQ(other, SyncSettings{});
}

TEST_F(SyncSettingsTest, NoFileReadsAsTheDefaults) {
  SyncSettings read = Example(3);
  ASSERT_TRUE(ReadSyncSettings(File("Works/home.adr"), read).ok());
  EXPECT_EQ(read, SyncSettings{});
  EXPECT_FALSE(std::filesystem::exists(SyncSettingsPath()));
}

TEST_F(SyncSettingsTest, TwoFilesAreKeptApart) {
  const std::string book = File("Works/home.adr");
  const std::string calendar = File("Works/home.cld");
  ASSERT_TRUE(WriteSyncSettings(book, Example(1)).ok());
  ASSERT_TRUE(WriteSyncSettings(calendar, Example(2)).ok());
  SyncSettings changed = Example(3);
  ASSERT_TRUE(WriteSyncSettings(book, changed).ok());
  SyncSettings read;
  ASSERT_TRUE(ReadSyncSettings(book, read).ok());
  EXPECT_EQ(read, changed);
  ASSERT_TRUE(ReadSyncSettings(calendar, read).ok());
  EXPECT_EQ(read, Example(2)) << "rewriting one file's entry keeps the other's";
}

TEST_F(SyncSettingsTest, AFileIsFoundUnderEveryNameOfItsPath) {
  std::filesystem::create_directories(File("Works"));
  ASSERT_TRUE(WriteSyncSettings(File("Works/home.adr"), Example(1)).ok());
  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(File("Works"));
  SyncSettings relative, dotted;
  const Result a = ReadSyncSettings("home.adr", relative);
  const Result b = ReadSyncSettings("../Works/./home.adr", dotted);
  std::filesystem::current_path(cwd);
  ASSERT_TRUE(a.ok());
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(relative, Example(1));
  EXPECT_EQ(dotted, Example(1));
  EXPECT_EQ(SyncSettingsKey(File("Works/x/../home.adr")), File("Works/home.adr"));
}

TEST_F(SyncSettingsTest, ThePasswordIsNoPartOfTheFile) {
  ASSERT_TRUE(WriteSyncSettings(File("Works/home.adr"), Example(1)).ok());
  const std::string text = ReadWholeFile(SyncSettingsPath());
  EXPECT_EQ(text.find("assword"), std::string::npos) << text;
}

// A damaged "Sync.json" is told, naming it, and neither reading nor a write
// for another file drops what it holds.
TEST_F(SyncSettingsTest, ADamagedFileIsReportedAndLeftAsItIs) {
  const std::string key = File("Works/home.adr");
  const struct Case {
    const char* name;
    std::string text;
    const char* why;
  } cases[] = {
      {"not JSON", "{\"" + key + "\": {\"server\": \"https://a/\"", "not JSON"},
      {"an array", "[1, 2]", "not a JSON object"},
      {"an entry that is a number", "{\"" + key + "\": 5}", "not an object"},
      {"a server that is a number", "{\"" + key + "\": {\"server\": 7}}", "\"server\" is not a text"},
      {"a negative interval", "{\"" + key + "\": {\"interval\": -1}}", "\"interval\""},
      {"an interval of a year", "{\"" + key + "\": {\"interval\": 525600}}", "\"interval\""},
      {"plain HTTP as text", "{\"" + key + "\": {\"plainHttp\": \"yes\"}}", "\"plainHttp\""},
      {"an unknown preference", "{\"" + key + "\": {\"prefer\": \"mine\"}}", "\"prefer\""},
      {"a preference as a number", "{\"" + key + "\": {\"prefer\": 1}}", "\"prefer\""},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteWholeFile(SyncSettingsPath(), c.text));
    SyncSettings read = Example(1);
    const Result r = ReadSyncSettings(key, read);
    EXPECT_FALSE(r.ok()) << c.name;
    EXPECT_NE(r.Message().find("damaged"), std::string::npos) << c.name << ": " << r.Message();
    EXPECT_NE(r.Message().find(c.why), std::string::npos) << c.name << ": " << r.Message();
    EXPECT_NE(r.Message().find(SyncSettingsPath()), std::string::npos) << c.name << ": " << r.Message();
    EXPECT_EQ(read, SyncSettings{}) << c.name;
    const Result w = WriteSyncSettings(File("Works/other.adr"), Example(2));
    EXPECT_FALSE(w.ok()) << c.name;
    EXPECT_EQ(ReadWholeFile(SyncSettingsPath()), c.text) << c.name << ": the damaged file stays for the user";
  }
}

TEST_F(SyncSettingsTest, SettingsTheWindowWouldRefuseAreNotWritten) {
  SyncSettings bad = Example(1);
  bad.intervalMinutes = -5;
  EXPECT_FALSE(WriteSyncSettings(File("Works/home.adr"), bad).ok());
  bad = Example(1);
  bad.server = "ftp://example.org/";
  EXPECT_FALSE(WriteSyncSettings(File("Works/home.adr"), bad).ok());
  EXPECT_FALSE(std::filesystem::exists(SyncSettingsPath()));
}

TEST(SyncAddressTest, AddressesTheSettingsTake) {
  const struct Case {
    const char* address;
    bool usable;
  } cases[] = {
      {"https://dav.example.org/", true},
      {"HTTPS://dav.example.org:8443/dav/", true},
      {"http://127.0.0.1:5232/", true},
      {"http://[::1]:5232/", true},
      {"", true},  // nothing chosen yet
      {"dav.example.org", false},
      {"ftp://dav.example.org/", false},
      {"https://", false},
      {"https://bob@dav.example.org/", false},  // the user name has its own box
      {"https://dav.example.org/a b/", false},
      {"https://dav.example.org/\n", false},
  };
  for (const Case& c : cases) {
    SyncSettings s;
    s.server = c.address;
    EXPECT_EQ(CheckSyncSettings(s).ok(), c.usable) << c.address;
  }
}

// The keyring's server is the one "velmora sync" looks the password up
// under.
TEST(SyncAddressTest, ThePasswordsServerIsTheHostAndPort) {
  const struct Case {
    const char* address;
    const char* server;
  } cases[] = {
      {"https://dav.example.org/", "dav.example.org"},
      {"https://dav.example.org:8443/dav/ann/", "dav.example.org:8443"},
      {"http://127.0.0.1:5232", "127.0.0.1:5232"},
      {"https://[::1]:5232/x?y#z", "[::1]:5232"},
      {"https://bob@dav.example.org/", "dav.example.org"},
      {"https://", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SyncPasswordServer(c.address), c.server) << c.address;
}

TEST(SyncAddressTest, LoopbackAndPlainHttp) {
  const struct Case {
    const char* address;
    bool plain, loopback;
  } cases[] = {
      {"http://localhost:5232/", true, true},
      {"http://LOCALHOST/", true, true},
      {"http://127.0.0.1:5232/", true, true},
      {"http://127.255.3.4/", true, true},
      {"http://[::1]:8000/dav/", true, true},
      {"https://localhost/", false, true},
      {"http://dav.example.org/", true, false},
      {"http://127.0.0.1.example.org/", true, false},
      {"http://localhost.example.org/", true, false},
      {"http://128.0.0.1/", true, false},
      {"http://127.0.0.256/", true, false},
      {"http://[::2]/", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPlainHttpAddress(c.address), c.plain) << c.address;
    EXPECT_EQ(IsLoopbackAddress(c.address), c.loopback) << c.address;
  }
}

}  // namespace
}  // namespace velmora::testing
