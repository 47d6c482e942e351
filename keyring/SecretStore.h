// Where a password lives when the desktop runs a secret service: the mail
// merge's SMTP password and the sync servers' passwords are kept there, never
// in a file. Tests give their own.
#pragma once

#include <string>

#include "store/Result.h"

namespace velmora {

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // Whether a secret service answers now.
  virtual bool Available() = 0;
  virtual Result Store(const std::string& account, const std::string& secret) = 0;
  // The stored secret; empty when none is stored.
  virtual ResultOf<std::string> Lookup(const std::string& account) = 0;
};

}  // namespace velmora
