/*
 * Installs the environment's log filter once, however often init_logging is called.
 */
#include "tovel/game/logging.h"

#include <mutex>

#include "tovel/data/log.h"

namespace tovel {

void init_logging() {
  static std::once_flag once;
  std::call_once(once, [] { log::install(log::Filter::from_env()); });
}

}  // namespace tovel
