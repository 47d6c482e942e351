#include "exchange/PartnerList.h"

#include "exchange/ExchangeFiles.h"
#include "store/Bytes.h"
#include "store/Format.h"
#include "store/Settings.h"

namespace velmora {

namespace {

namespace p = format::partner;

}  // namespace

std::string PartnerListPath() { return SuiteSettingsPath(kPartnerListFileName); }

Partner ReadPartner(const uint8_t* record) {
  return {GetText(record + p::kName, p::kNameWidth), GetText(record + p::kAddress, p::kAddressWidth)};
}

void WritePartner(Bytes& record, const Partner& partner) {
  if (record.size() < p::kRecordSize) record.resize(p::kRecordSize, 0);
  PutText(record.data() + p::kName, p::kNameWidth, partner.name);
  PutText(record.data() + p::kAddress, p::kAddressWidth, partner.address);
}

PartnerList::PartnerList(std::string path) : path_(std::move(path)), query_(std::make_unique<RecordQuery>()) {
  if (!RecordStore::FileExists(path_)) {
    if (Result made = CreateRecordFileOnce(path_, format::FileKind::Partners); !made.ok()) {
      openError_ = made;
      return;
    }
  }
  std::unique_ptr<RecordStore> store;
  if (Result opened = OpenExchangeFile(path_, kPartnerListPassword, store); !opened.ok()) {
    openError_ = opened;
    return;
  }
  if (store->recordSize() != p::kRecordSize) {
    openError_ = Result::Fail("This is not a partner list:", 0, path_);
    return;
  }
  // The list is made without passwords, and there the list's password would
  // grant nothing: every user would be refused every change. The empty
  // password, which is the Owner's in a file without passwords, is taken
  // then; a list somebody gave passwords keeps the rights its password has.
  if (store->GetAccessLevel() == kAccessNone) {
    store->SetPassword(std::string());
    if (store->GetAccessLevel() == kAccessNone) store->SetPassword(kPartnerListPassword);
  }
  store_ = std::move(store);
  if (Result loaded = Reload(); !loaded.ok()) openError_ = loaded;
}

PartnerList::~PartnerList() {
  query_.reset();
  if (store_) (void)store_->Close();
}

Result PartnerList::Reload() {
  query_->Reset();
  if (!store_) return openError_.ok() ? Result::Fail("The partner list is not open:", 0, path_) : openError_;
  query_->AddMatchAll();
  query_->SetSortKey(p::kName, p::kNameWidth, CompareText);
  if (Result ran = query_->Run(*store_); !ran.ok()) return ran;
  if (Result sorted = query_->Sort(*store_, p::kName, p::kNameWidth, CompareText); !sorted.ok()) return sorted;
  query_->SetChangeCounterSeen(store_->GetChangeCounter());
  return Result::Ok();
}

size_t PartnerList::size() const { return query_->count(); }

RecordPosition PartnerList::PositionAt(size_t row) const {
  return row < query_->count() ? query_->positions()[row] : RecordPosition(0);
}

std::optional<Partner> PartnerList::At(size_t row) {
  if (!store_ || row >= query_->count()) return std::nullopt;
  Bytes record;
  if (!store_->ReadRecordIfLive(record, query_->positions()[row]).ok()) return std::nullopt;
  if (record.size() < p::kRecordSize) return std::nullopt;
  return ReadPartner(record.data());
}

std::vector<Partner> PartnerList::All() {
  std::vector<Partner> partners;
  for (size_t row = 0; row < size(); ++row) {
    if (std::optional<Partner> partner = At(row)) partners.push_back(std::move(*partner));
  }
  return partners;
}

Result PartnerList::Add(const Partner& partner) {
  if (!store_) return openError_.ok() ? Result::Fail("The partner list is not open:", 0, path_) : openError_;
  Bytes record;
  store_->InitRecord(record, p::kRecordSize);
  WritePartner(record, partner);
  if (Result added = store_->AddRecord(record); !added.ok()) return added;
  return store_->Flush();
}

Result PartnerList::Update(RecordPosition position, const Partner& partner) {
  if (!store_) return openError_.ok() ? Result::Fail("The partner list is not open:", 0, path_) : openError_;
  Bytes record;
  if (Result read = store_->ReadRecordIfLive(record, position); !read.ok()) return read;
  WritePartner(record, partner);
  if (Result updated = store_->UpdateRecord(record, position); !updated.ok()) return updated;
  return store_->Flush();
}

Result PartnerList::Delete(RecordPosition position) {
  if (!store_) return openError_.ok() ? Result::Fail("The partner list is not open:", 0, path_) : openError_;
  if (Result deleted = store_->DeleteRecord(position); !deleted.ok()) return deleted;
  return store_->Flush();
}

}  // namespace velmora
