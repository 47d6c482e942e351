// The exchange's own record files (the outgoing box, the partner list):
// made on first use and opened for a moment at a time, while other users
// may be doing the same.
#pragma once

#include <memory>
#include <string>

#include "store/Format.h"
#include "store/RecordStore.h"
#include "store/Result.h"

namespace velmora {

// Creates an empty record file of kind at path unless something is there
// already. The file is made complete under a fresh name beside path and
// then linked into place, which fails when path exists: two users making
// it at once end up sharing one file (neither replaces the other's, so no
// record already added is lost), nobody ever sees it half-written, and a
// link planted at path is never written through. Ok when the file is in
// place, whoever made it.
Result CreateRecordFileOnce(const std::string& path, format::FileKind kind);

// Opens an existing file of the exchange: the compacting check first (a
// file nobody has open whose open count a dead program left up is
// compacted; a file others have open, or this user may only read, is used
// as it is), then a connection with password. Another user's check or
// compaction of the same file at that moment makes the open fail for a
// moment: it is tried again for up to waitMs before the reason is given.
Result OpenExchangeFile(const std::string& path, const std::string& password, std::unique_ptr<RecordStore>& out,
                        int waitMs = 3000);

}  // namespace velmora
