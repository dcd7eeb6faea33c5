#pragma once
// The short spellings the tests write expected values in: I(5), T("name"), L({I(1), I(2)}).
#include <string_view>
#include <utility>

#include "tovel/gen/value.h"

namespace tovel::test {

inline Value I(Int128 v) { return Value::integer(v); }
inline Value T(std::string_view t) { return Value::text(t); }
inline Value L(Value::List items) { return Value::list(std::move(items)); }

}  // namespace tovel::test
