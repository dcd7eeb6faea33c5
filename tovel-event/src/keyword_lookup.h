#pragma once
// The keyword lookups as the line steps call them, once for every line of a script file:
// the type, kind or id, or -1 for a word that names nothing. A plain number comes back in
// a register, where a returned optional is put together in memory and read back whole.
#include <string_view>

namespace tovel::event::detail {

int instruction_type_of(std::string_view word);
int condition_kind_of(std::string_view word);
int setting_id_of(std::string_view word);

}  // namespace tovel::event::detail
