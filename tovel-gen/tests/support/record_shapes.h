#pragma once
// Holds a table store record against its group in the manifest, without a disc: the
// record's members, by name and in order, must read exactly the shape each field's
// layout writes.
#include <string>

#include <gtest/gtest.h>

#include "tovel/data/record.h"
#include "tovel/gen/group.h"

namespace tovel::test {

// The shape a layout writes, in the grammar of store::member_shape: "text", "u32",
// "list(T)", "opt(T)", "arrayN(T)", "{a,b}".
std::string layout_shape(const Layout& layout);

template <class Record>
void expect_record_matches(const Group& group) {
  SCOPED_TRACE(group.type_name);
  const auto members = store::record_members<Record>();
  ASSERT_EQ(members.size(), group.fields.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    SCOPED_TRACE(group.fields[i].name);
    EXPECT_EQ(members[i].first, group.fields[i].name);
    EXPECT_EQ(members[i].second, layout_shape(group.fields[i].layout));
  }
}

}  // namespace tovel::test
