#pragma once
// A DWARF 1 `.debug` section declaring the table store's console rows (store::console_rows)
// as structs, so that a synthetic volume 1 gives the manifest the rows the store reads.
// `edit`, when given, changes a row's members before they are written (a test's way to
// make volume 1 differ from the store). Rows the store gives by their file shapes only
// are left to `more`, which adds its own units of types.
#include <cstdint>
#include <functional>
#include <vector>

#include "dwarf_builder.h"
#include "tovel/data/console_rows.h"

namespace tovel::test {

using ConsoleRowEdit = std::function<void(store::ConsoleRow&)>;
std::vector<std::uint8_t> console_debug_section(const ConsoleRowEdit& edit = {},
                                                const std::function<void(DwarfBuilder&)>& more = {});

// Runs the body on a thread of its own with the console rows as volume 1's types, so the
// caller's caches stay as they were.
void with_console_types(const std::function<void()>& body);

}  // namespace tovel::test
