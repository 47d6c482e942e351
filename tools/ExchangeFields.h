// The bodies of the record exchange's files in JSON, as `list` prints them
// and `add` and `update` read a partner back.
#pragma once

#include "importexport/RecordJson.h"

namespace velmora::tool {

// A partner of the partner list: "Name" (at most 49 bytes) and "E-mail"
// (at most 259).
FieldTable PartnerFields();

// An entry of an outgoing box: "Status" (the number), "Status_Label" (as
// the participant list shows it), "Record_Id" (the shared record's id, a
// decimal string like "id"), "Name" and "E-mail" of the partner.
FieldTable OutboxFields();

}  // namespace velmora::tool
