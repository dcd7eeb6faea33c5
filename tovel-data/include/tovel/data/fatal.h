#pragma once
// The one way a broken internal invariant stops the process: a message on standard
// error, then abort. Outside input never reaches this; it gets an error value instead.
#include <string_view>

namespace tovel {

[[noreturn]] void fatal(std::string_view message);

// A last word before the process stops, run once on the failing thread after the message
// is on standard error: a child whose parent reads its outcome from a pipe says it there.
// The hook may end the process itself; when it returns, the process aborts.
using FatalHook = void (*)(std::string_view message);
void set_fatal_hook(FatalHook hook);

}  // namespace tovel
