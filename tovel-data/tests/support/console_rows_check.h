#pragma once
// Holds a store row type against the console row list: the same shape, and where the
// list names a member, the same name in the same place.
#include <string_view>

#include <gtest/gtest.h>

#include "tovel/data/console_rows.h"
#include "tovel/data/record.h"

namespace tovel::test {

template <class Row>
void expect_row_reads_its_console_members(std::string_view type) {
  SCOPED_TRACE(type);
  const store::ConsoleRow* row = store::console_row(type);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(store::member_shape<Row>(), store::console_shape(*row));
  auto members = store::record_members<Row>();
  std::size_t at = 0;
  for (const store::ConsoleMember& m : row->members) {
    if (store::console_shape(m).empty()) continue;
    ASSERT_LT(at, members.size());
    if (!m.name.empty()) { EXPECT_EQ(members[at].first, m.name); }
    ++at;
  }
  EXPECT_EQ(at, members.size());
}

}  // namespace tovel::test
