// Making the exchange's own record files (the outgoing box, the partner
// list) on first use, when several users may do so at the same moment.
#pragma once

#include <string>

#include "store/Format.h"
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

}  // namespace velmora
