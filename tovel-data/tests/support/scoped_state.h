#pragma once
// Process-wide state for one scope: a fixture sets what its own run needs (the known-disc
// rows, the store's byte source, an environment variable) and puts back what was there
// when it ends, so a program that runs other fixtures after it (a test program run whole,
// a benchmark program) meets the state each of them expects, in any order.
#include <cstdlib>
#include <optional>
#include <string>

#include "tovel/data/gcmn.h"
#include "tovel/data/store.h"

namespace tovel::test {

class KnownGcmnScope {
 public:
  // Keeps the rows in force now, to put them back at the end.
  KnownGcmnScope() : before_(known_gcmn()) {}
  // Sets `rows` until the end; they must outlive the scope.
  explicit KnownGcmnScope(GcmnTable rows) : KnownGcmnScope() { set_known_gcmn_for_tests(rows); }
  ~KnownGcmnScope() { set_known_gcmn_for_tests(before_); }
  KnownGcmnScope(const KnownGcmnScope&) = delete;
  KnownGcmnScope& operator=(const KnownGcmnScope&) = delete;

 private:
  GcmnTable before_;
};

// The store's byte source until the end, then its default one (the registered disc, else
// the development files); the groups read before and within are read again after each.
class ByteSourceScope {
 public:
  explicit ByteSourceScope(store::ByteSource source) {
    store::instance().forget_groups_for_tests();
    store::instance().set_byte_source(std::move(source));
  }
  ~ByteSourceScope() {
    store::instance().forget_groups_for_tests();
    store::instance().set_byte_source(
        [](Volume v, store::Group g) { return store::instance().read_from_disc_or_dev(v, g); });
  }
  ByteSourceScope(const ByteSourceScope&) = delete;
  ByteSourceScope& operator=(const ByteSourceScope&) = delete;
};

// The store as a process that just started has it, for a suite that runs the game in
// this process as its own program would: no disc registered, no group read yet and no
// known-disc rows set by the suites before it.
inline void fresh_store_for_tests() {
  for (const Volume v : Volume::all()) store::set_disc(v, std::nullopt);
  store::instance().forget_groups_for_tests();
  set_known_gcmn_for_tests({});
}

// An environment variable as it is now, put back at the end whatever the scope set it to.
class EnvScope {
 public:
  explicit EnvScope(const char* name) : name_(name) {
    if (const char* was = std::getenv(name)) before_ = was;
  }
  EnvScope(const char* name, const std::string& value) : EnvScope(name) { ::setenv(name, value.c_str(), 1); }
  ~EnvScope() {
    if (before_) ::setenv(name_, before_->c_str(), 1);
    else ::unsetenv(name_);
  }
  EnvScope(const EnvScope&) = delete;
  EnvScope& operator=(const EnvScope&) = delete;

 private:
  const char* name_;
  std::optional<std::string> before_;
};

}  // namespace tovel::test
