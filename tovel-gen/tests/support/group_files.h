#pragma once
// What the group tests share: a table file's bytes spelled out, a field's value read and
// encoded, the groups of a thread with the synthetic programs, and a group's file read
// back by its store record.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <expected>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "manifest_programs.h"
#include "tovel/data/fatal.h"
#include "tovel/data/store.h"
#include "tovel/gen/group.h"
#include "tovel/gen/manifest.h"
#include "tovel/gen/program.h"

namespace tovel::test {

using Bytes = std::vector<std::uint8_t>;

// A table file's bytes, spelled out.
struct Out {
  Bytes b;
  Out& u8(std::uint8_t v) { return b.push_back(v), *this; }
  Out& u16(std::uint16_t v) { return b.push_back(v & 0xFF), b.push_back(v >> 8), *this; }
  Out& u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  Out& text(std::string_view t) {
    u32(static_cast<std::uint32_t>(t.size()));
    b.insert(b.end(), t.begin(), t.end());
    return *this;
  }
};

// The field's value read at the address and encoded, or the read's message.
inline std::expected<Bytes, std::string> encoded(const GroupField& field, const ProgramHandle& h, std::uint32_t address) {
  auto v = layout::read(field.layout, h, address);
  if (!v) return std::unexpected(v.error());
  Bytes out;
  if (auto e = layout::encode(field.layout, *v, out); !e) return std::unexpected(e.error());
  return out;
}

// The groups of a thread that has these volumes' synthetic programs (volume 1's by
// default); f gets them.
template <class F>
void with_groups(F f, std::initializer_list<std::uint8_t> volumes = {0}) {
  std::thread([&] {
    for (std::uint8_t v : volumes) insert_manifest_programs(Volume::from_index(v));
    auto groups = manifest::groups();
    ASSERT_TRUE(groups) << groups.error();
    f(**groups);
  }).join();
}

inline const GroupField& field_of(const std::vector<Group>& groups, std::string_view group, std::string_view name) {
  for (const GroupField& f : manifest::find_group(groups, group)->fields)
    if (f.name == name) return f;
  fatal(fmt::format("no field {}.{}", group, name));
}

// The group's file of the volume read by the store's record; the files stay loaded, as
// the record's texts view into them.
struct Volumes {
  const std::vector<Group>& groups;
  std::deque<store::LoadedGroup> kept;
  template <class T>
  const T& record(std::string_view group, Volume v) {
    static const T kNone{};
    auto bytes = layout::write_group(*manifest::find_group(groups, group), v);
    EXPECT_TRUE(bytes) << bytes.error();
    if (!bytes) return kNone;
    auto loaded = store::decode_group<T>(*bytes, std::string(group), &store::read_group_record<T>);
    EXPECT_TRUE(loaded) << loaded.error();
    if (!loaded) return kNone;
    kept.push_back(std::move(*loaded));
    return *static_cast<const T*>(kept.back().record);
  }
};

inline std::uint64_t number_at(const Program& p, std::uint32_t address, unsigned n) {
  auto b = p.read(address, n);
  if (!b) return ~0ull;
  std::uint64_t v = 0;
  for (unsigned i = 0; i < n; ++i) v |= std::uint64_t{(*b)[i]} << (8 * i);
  return v;
}

// The group's field of that name; a test naming a field the group lacks stops.
inline const GroupField& field_in(const Group& g, std::string_view name) {
  for (const GroupField& f : g.fields)
    if (f.name == name) return f;
  fatal(fmt::format("no {}.{}", g.name, name));
}

}  // namespace tovel::test
