#pragma once
// Given table values in the synthetic programs: a group file read back into the values
// it was written from, and a value written into console memory so that the build's
// reader finds exactly that value there. A disc made this way carries chosen tables
// (a kit's) through the real build instead of seeded noise.
//
//   auto values = tovel::test::decode_group_file(group, file);   // one Value per field
//   tovel::test::ValueWriter(region, nullptr, hooks).write(layout, value, address, room);
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "disc_region.h"
#include "given_values.h"
#include "tovel/data/bytes.h"
#include "tovel/gen/group.h"
#include "tovel/gen/layout.h"

namespace tovel::test {

// The values a group file holds, one per field in declaration order: the inverse of the
// build's encoding (texts come back as the console's Shift-JIS bytes). A short or
// malformed file gives "{group}.{field}: {what}".
std::expected<std::vector<Value>, std::string> decode_group_file(const Group& group, ByteView file);

// The fields whose values differ between two files of the group (each decoded, compared
// by its encoding), or the decoder's message for either file.
std::expected<std::vector<std::string>, std::string> differing_fields(const Group& group, ByteView a, ByteView b);

// Every field of the named groups' files decoded and keyed; a file of a group the
// manifest lacks, or one that does not decode, is an error.
std::expected<GivenValues, std::string> given_values(const std::vector<Group>& groups,
                                                     const std::map<std::string, Bytes>& files);


// What the value writer asks of the disc it writes into.
struct ValueHooks {
  // The number of rows (or bytes) the reader takes for a count.
  std::function<std::uint32_t(const form::Count&)> count;
  // Writes the row that ends a list of rows at the address of the region.
  std::function<void(Region& region, const Layout& row, const RowEnd& end, std::uint32_t address)> end;
  // The address of the function whose tidy name this is, if the program has one.
  std::function<std::optional<std::uint32_t>(std::string_view tidy)> function;
  // The first address past the room the region's pointer targets may take.
  std::function<std::uint32_t(const Region&)> limit;
};

class ValueWriter {
 public:
  ValueWriter(Region& region, Region* targets, const ValueHooks& hooks) : r_(&region), targets_(targets), hooks_(&hooks) {}
  // Writes the value at the address, taking at most `room` bytes there (pointer targets
  // go to the region's free memory). An error says why the value cannot lie there as it
  // is; what was written by then is the caller's to overwrite. The adjustments made on
  // the way (rows padded or cut) are in `adjusted`.
  std::expected<void, std::string> write(const Layout& layout, const Value& value, std::uint32_t address,
                                         std::uint32_t room);
  const std::vector<std::string>& adjusted() const { return adjusted_; }

 private:
  using Result = std::expected<void, std::string>;
  Result put(const Layout& layout, const Value& value, std::uint32_t address);
  Result put_rows(const form::Rows& f, const Value& value, std::uint32_t address);
  Result put_struct(const form::RowStruct& f, const Value& value, std::uint32_t address);
  Result put_text(const Value::Bytes& text, std::uint32_t address);
  std::expected<std::uint32_t, std::string> pointer(const Layout& target, const Value& value);
  std::expected<std::uint32_t, std::string> alloc(std::uint32_t size);
  Result store(std::uint32_t address, ByteView bytes);

  Region* r_;
  Region* targets_;
  const ValueHooks* hooks_;
  std::vector<std::string> adjusted_;
};

// A given value the writer placed, to be read back once the programs are whole.
// (A seeded field, to be checked as readable, has no value.)
struct PlacedValue {
  std::string field;  // "group.field"
  const Layout* layout;
  std::uint32_t address;
  std::optional<std::string> module;
  const Value* value;      // none for a seeded field
  std::uint32_t extent;    // the bytes it takes where it lies
  bool exact = true;       // false when its rows were padded or cut
};
// What finished programs (the executable and the overlays in module order) give back
// where given values were placed.
struct ReadBack {
  // The exactly placed values that do not read back as placed, each with the reason: a
  // table written after them over their bytes.
  std::vector<NotPlaced> unread;
  // Given fields whose bytes lie over a seeded field that no longer reads: (given, seeded).
  std::vector<std::pair<std::string, std::string>> spoilers;
};
// Read as the build reads them, on the volume of that index.
ReadBack read_back(const Bytes& executable, const std::vector<std::pair<std::string, Bytes>>& overlays,
                   std::uint8_t volume, const std::vector<PlacedValue>& placed, const std::vector<PlacedValue>& seeded);

// The bytes a value takes in console memory where it lies (not counting what its
// pointers lead to); none for a value the layout cannot hold.
std::optional<std::uint64_t> value_extent(const Layout& layout, const Value& value,
                                          const std::function<std::uint32_t(const form::Count&)>& count);

}  // namespace tovel::test
