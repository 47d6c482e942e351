// A keyring of sync passwords held in memory, for the window tests: what was
// stored, under which server and user, and whether it "runs".
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "shell/SyncSettings.h"

namespace velmora::testing {

struct FakeKeyring {
  bool available = true;
  std::map<std::pair<std::string, std::string>, std::string> passwords;  // (server, user) -> password
  int stores = 0;
};

class FakeSyncPasswords : public SyncPasswordStore {
 public:
  explicit FakeSyncPasswords(std::shared_ptr<FakeKeyring> keyring) : keyring_(std::move(keyring)) {}
  bool Available() override { return keyring_->available; }
  Result Store(const std::string& server, const std::string& user, const std::string& password) override {
    if (!keyring_->available) return Result::Fail("no keyring");
    ++keyring_->stores;
    keyring_->passwords[{server, user}] = password;
    return Result::Ok();
  }
  ResultOf<std::string> Lookup(const std::string& server, const std::string& user) override {
    if (!keyring_->available) return Result::Fail("no keyring");
    const auto it = keyring_->passwords.find({server, user});
    return it == keyring_->passwords.end() ? std::string() : it->second;
  }

 private:
  std::shared_ptr<FakeKeyring> keyring_;
};

}  // namespace velmora::testing
