#pragma once
// The one way a broken internal invariant stops the process: a message on standard
// error, then abort. Outside input never reaches this; it gets an error value instead.
#include <string_view>

namespace tovel {

[[noreturn]] void fatal(std::string_view message);

}  // namespace tovel
