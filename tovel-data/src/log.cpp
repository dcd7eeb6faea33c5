#include "tovel/data/log.h"

#include <cstdio>

namespace tovel::log {

// Until the full logging set-up lands, warnings and errors go to standard error.
bool Target::enabled(Level level) const { return level >= Level::Warn; }

void Target::event(Level level, std::string_view message, std::initializer_list<Field> fields) const {
  if (!enabled(level)) return;
  std::string line = fmt::format("{} {}: {}", level == Level::Error ? "ERROR" : "WARN", name_, message);
  for (const Field& f : fields) line += fmt::format(" {}={}", f.name, f.value);
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace tovel::log
