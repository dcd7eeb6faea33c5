#pragma once
// A message record (`qrEvMsgData`) as the table files hold it wherever a group reads one:
// the record's 32-bit value, its speaker's name and its lines.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tovel/data/record.h"

namespace tovel {

#define TOVEL_EV_MSG_DATA_MEMBERS(X)         \
  X(std::uint32_t, value)                    \
  X(std::optional<std::string_view>, name)   \
  X(std::optional<std::vector<std::string_view>>, str)
TOVEL_STORE_RECORD(qrEvMsgData, TOVEL_EV_MSG_DATA_MEMBERS);

}  // namespace tovel
