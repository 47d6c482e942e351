// The partner list: the people records are exchanged with, a name and an
// e-mail address each, in the record file "Cardora.tb1" in the program
// folder. Several users may have it open at once; edits and deletions go
// under the record's edit lock.
//
// Standard library and the record store only: the partner list dialog of
// both programs and the command-line tool use it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/RecordQuery.h"
#include "store/RecordStore.h"
#include "store/Result.h"

namespace velmora {

namespace format::partner {
inline constexpr uint32_t kName = 549;       // char[50]
inline constexpr uint32_t kNameWidth = 50;
inline constexpr uint32_t kAddress = 599;    // char[260]
inline constexpr uint32_t kAddressWidth = 260;
inline constexpr uint32_t kRecordSize = 859;
}  // namespace format::partner

inline constexpr const char* kPartnerListFileName = "Cardora.tb1";
inline constexpr const char* kPartnerListPassword = "zilt";

// The list file in the program folder.
std::string PartnerListPath();

struct Partner {
  std::string name;     // at most 49 bytes
  std::string address;  // at most 259 bytes
};

// An open partner list: a connection and a query over every record, sorted
// by name ignoring case.
class PartnerList {
 public:
  // Creates the file when it does not exist, opens it and runs the query.
  // A file that cannot be created or opened gives an empty list and the
  // failure in openError().
  explicit PartnerList(std::string path = PartnerListPath());
  ~PartnerList();

  const Result& openError() const { return openError_; }
  RecordStore* store() { return store_.get(); }
  // Runs the query again (after a change here or the periodic refresh).
  Result Reload();
  size_t size() const;
  RecordPosition PositionAt(size_t row) const;
  // The partner at row; nullopt when its record is no longer live.
  std::optional<Partner> At(size_t row);
  std::vector<Partner> All();

  // Adds a partner (104 for a Reader).
  Result Add(const Partner& partner);
  // Rewrites / deletes the partner at position; the caller holds the lock
  // (an EditLock), as the dialog's edit and delete do.
  Result Update(RecordPosition position, const Partner& partner);
  Result Delete(RecordPosition position);

 private:
  std::string path_;
  std::unique_ptr<RecordStore> store_;
  std::unique_ptr<RecordQuery> query_;
  Result openError_ = Result::Ok();
};

// The body fields of a partner record.
Partner ReadPartner(const uint8_t* record);
void WritePartner(Bytes& record, const Partner& partner);

}  // namespace velmora
