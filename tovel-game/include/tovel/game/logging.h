#pragma once
// The process's logging: the filter from TOVEL_LOG (default "warn,tovel=info"), lines on
// standard error, warnings and errors kept for the debug console (tovel::log::ConsoleLog).

namespace tovel {

// Installs it once per process; later calls do nothing.
void init_logging();

}  // namespace tovel
