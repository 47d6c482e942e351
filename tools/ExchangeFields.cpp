#include "tools/ExchangeFields.h"

#include <array>
#include <string>

#include "exchange/OutgoingBox.h"
#include "exchange/PartnerList.h"
#include "store/Bytes.h"

namespace velmora::tool {

namespace {

namespace p = format::partner;
namespace o = format::outbox;

nlohmann::ordered_json StatusLabel(const uint8_t* record) { return ParticipantStatusLabel(record[o::kStatus]); }
// A 64-bit id as a decimal string, as the header's "id" is written.
nlohmann::ordered_json SharedRecordId(const uint8_t* record) { return std::to_string(GetU64(record + o::kRecordId)); }

const std::array<JsonField, 2> kPartnerFields{{
    {"Name", p::kName, p::kNameWidth, FieldType::Text},
    {"E-mail", p::kAddress, p::kAddressWidth, FieldType::Text},
}};

const std::array<JsonField, 5> kOutboxFields{{
    {"Status", o::kStatus, 1, FieldType::U8},
    {"Status_Label", o::kStatus, 1, FieldType::U8, 0, -1, {}, StatusLabel},
    {"Record_Id", o::kRecordId, 8, FieldType::U32, 0, -1, {}, SharedRecordId},
    {"Name", o::kName, o::kNameWidth, FieldType::Text},
    {"E-mail", o::kAddress, o::kAddressWidth, FieldType::Text},
}};

}  // namespace

FieldTable PartnerFields() { return kPartnerFields; }
FieldTable OutboxFields() { return kOutboxFields; }

}  // namespace velmora::tool
