// The outgoing box beside a record file as the tests build and read it by
// hand: the record file "<file>.tsi" of 908-byte entries (status at 549,
// the shared record's id at 550, partner name at 558, address at 608), so
// that what the programs do to it is checked against the layout itself.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "store/Bytes.h"
#include "store/Format.h"
#include "store/RecordStore.h"

namespace velmora::testing {

struct Invitation {
  std::string name;
  uint8_t status = 1;
  bool operator==(const Invitation& other) const { return name == other.name && status == other.status; }
  friend void PrintTo(const Invitation& i, std::ostream* os) { *os << i.name << ':' << int(i.status); }
};

inline std::string BoxBeside(const std::string& recordFile) { return recordFile + ".tsi"; }

// Adds one entry per invitation for recordId to the box beside recordFile,
// creating the box first when there is none.
inline void PutInvitations(const std::string& recordFile, uint64_t recordId, const std::vector<Invitation>& invitations) {
  const std::string box = BoxBeside(recordFile);
  if (!std::filesystem::exists(box)) {
    Result created = CreateRecordFile(box, format::FileKind::Outbox);
    ASSERT_TRUE(created.ok()) << created.Message();
  }
  RecordStore store(box, "");
  ASSERT_FALSE(store.OpenFailed());
  for (const Invitation& invitation : invitations) {
    Bytes entry;
    store.InitRecord(entry, 908);
    entry[549] = invitation.status;
    PutU64(entry.data() + 550, recordId);
    PutText(entry.data() + 558, 50, invitation.name);
    PutText(entry.data() + 608, 300, invitation.name + "@example.org");
    Result added = store.AddRecord(entry);
    ASSERT_TRUE(added.ok()) << added.Message();
  }
  ASSERT_TRUE(store.Flush().ok());
}

// The live entries of recordId in the box beside recordFile, in file order
// (none when there is no box), each also checked to be unlocked.
inline std::vector<Invitation> InvitationsOf(const std::string& recordFile, uint64_t recordId) {
  std::vector<Invitation> found;
  const std::string box = BoxBeside(recordFile);
  if (!std::filesystem::exists(box)) return found;
  RecordStore store(box, "");
  EXPECT_FALSE(store.OpenFailed());
  EXPECT_TRUE(store
                  .ScanSlots([&](RecordPosition, const uint8_t* chunk, size_t count) {
                    for (size_t i = 0; i < count; ++i) {
                      const uint8_t* entry = chunk + i * 908;
                      if (entry[format::record::kInUse] != 1 || velmora::GetU64(entry + 550) != recordId) continue;
                      EXPECT_EQ(entry[format::record::kEditLock], 0) << "an entry left locked";
                      found.push_back({velmora::GetText(entry + 558, 50), entry[549]});
                    }
                  })
                  .ok());
  return found;
}

// The slots of the live entries of recordId in the box beside recordFile.
inline std::vector<RecordPosition> InvitationSlots(const std::string& recordFile, uint64_t recordId) {
  std::vector<RecordPosition> found;
  RecordStore store(BoxBeside(recordFile), "");
  EXPECT_FALSE(store.OpenFailed());
  EXPECT_TRUE(store
                  .ScanSlots([&](RecordPosition first, const uint8_t* chunk, size_t count) {
                    for (size_t i = 0; i < count; ++i) {
                      const uint8_t* entry = chunk + i * 908;
                      if (entry[format::record::kInUse] == 1 && velmora::GetU64(entry + 550) == recordId)
                        found.push_back(first + i * 908);
                    }
                  })
                  .ok());
  return found;
}

}  // namespace velmora::testing
