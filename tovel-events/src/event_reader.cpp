// Reading a journal line back. The line is parsed by the JSON library's event interface
// into a small tree of our own, which keeps what a full document would lose: whether a
// number was written as an integer (1 is a count, 1.0 and 1e0 are not), and whether a key
// came twice (such a line is ambiguous and rejected). The depth is counted here, so a
// line of ten thousand brackets costs nothing but its rejection. The tree is then read
// into the records by the forms the journal accepts.
#include <span>

#include <nlohmann/json.hpp>

#include "names.h"
#include "tovel/events/event.h"

namespace tovel::events {
namespace {

constexpr std::size_t kMaxDepth = 128;

struct Value {
  enum class Type : std::uint8_t { Null, Bool, Unsigned, Signed, Float, String, Object, Array };
  Type type = Type::Null;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  std::string text;
  // An object's keys, one per child; empty for an array.
  std::vector<std::string> keys;
  std::vector<Value> children;
};
using Type = Value::Type;

class TreeBuilder final : public nlohmann::json_sax<nlohmann::json> {
 public:
  Value root;
  std::string failure;

  bool null() override { return put(Value{}); }
  bool boolean(bool) override { return put(Value{Type::Bool}); }
  bool number_integer(number_integer_t v) override {
    Value n{Type::Signed};
    n.i = v;
    return put(std::move(n));
  }
  bool number_unsigned(number_unsigned_t v) override {
    Value n{Type::Unsigned};
    n.u = v;
    return put(std::move(n));
  }
  bool number_float(number_float_t, const string_t&) override { return put(Value{Type::Float}); }
  bool string(string_t& s) override {
    Value n{Type::String};
    n.text = std::move(s);
    return put(std::move(n));
  }
  bool binary(binary_t&) override { return fail("binary value"); }
  bool start_object(std::size_t) override { return open(Type::Object); }
  bool key(string_t& k) override {
    Value& object = *open_.back();
    for (const std::string& seen : object.keys) {
      if (seen == k) return fail("a key given twice");
    }
    object.keys.push_back(std::move(k));
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Type::Array); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    return fail(e.what());
  }

 private:
  bool fail(std::string why) {
    if (failure.empty()) failure = std::move(why);
    return false;
  }
  // Places a value: as the root, or as the next child of the open object or array.
  Value* place(Value v) {
    if (open_.empty()) {
      root = std::move(v);
      return &root;
    }
    open_.back()->children.push_back(std::move(v));
    return &open_.back()->children.back();
  }
  bool put(Value v) {
    place(std::move(v));
    return true;
  }
  bool open(Type type) {
    if (open_.size() >= kMaxDepth) return fail("nested deeper than 128 levels");
    // The children of an open container only grow at their end, so this pointer stays
    // good until the container closes.
    open_.push_back(place(Value{type}));
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }
  std::vector<Value*> open_;
};

template <class T>
using Got = std::expected<T, std::string>;
std::unexpected<std::string> reject(std::string why) { return std::unexpected(std::move(why)); }

Got<std::uint64_t> unsigned_in(const Value* v, std::uint64_t max, std::string_view what) {
  if (!v) return reject(fmt::format("{} is missing", what));
  if (v->type == Type::Unsigned && v->u <= max) return v->u;
  // The library reports "-0" as a signed integer; its value is still 0.
  if (v->type == Type::Signed && v->i == 0) return 0;
  return reject(fmt::format("{} is not an integer from 0 to {}", what, max));
}
Got<std::uint8_t> u8(const Value* v, std::string_view what) {
  auto x = unsigned_in(v, 0xFF, what);
  if (!x) return std::unexpected(x.error());
  return static_cast<std::uint8_t>(*x);
}
Got<std::uint16_t> u16(const Value* v, std::string_view what) {
  auto x = unsigned_in(v, 0xFFFF, what);
  if (!x) return std::unexpected(x.error());
  return static_cast<std::uint16_t>(*x);
}
Got<std::int32_t> i32(const Value& v) {
  if (v.type == Type::Unsigned && v.u <= 0x7FFFFFFF) return static_cast<std::int32_t>(v.u);
  if (v.type == Type::Signed && v.i >= INT32_MIN && v.i <= INT32_MAX) return static_cast<std::int32_t>(v.i);
  return reject("a word is not a 32-bit integer");
}

// The members of a record by field name, in the object form (any order, other keys
// skipped, a missing one null) or the array form (exactly the fields, in order, after
// `skip` leading values).
template <std::size_t N>
Got<std::array<const Value*, N>> fields_of(const Value& v, const std::array<std::string_view, N>& fields,
                                           std::size_t skip = 0) {
  std::array<const Value*, N> out{};
  if (v.type == Type::Object) {
    for (std::size_t m = 0; m < v.keys.size(); ++m) {
      for (std::size_t f = 0; f < N; ++f) {
        if (v.keys[m] == fields[f]) out[f] = &v.children[m];
      }
    }
    return out;
  }
  if (v.type == Type::Array) {
    if (v.children.size() != N + skip) return reject("an array of the wrong length");
    for (std::size_t f = 0; f < N; ++f) out[f] = &v.children[skip + f];
    return out;
  }
  return reject("a record that is neither an object nor an array");
}

// A name enumeration inside an event: the name, or an object whose one member is keyed
// by the name with a null or empty object value.
template <std::size_t N>
Got<std::size_t> name_in_event(const Value* v, const std::array<std::string_view, N>& list, std::string_view what) {
  if (!v) return reject(fmt::format("{} is missing", what));
  const std::string* name = nullptr;
  if (v->type == Type::String) {
    name = &v->text;
  } else if (v->type == Type::Object && v->keys.size() == 1) {
    const Value& inner = v->children[0];
    if (inner.type == Type::Null || (inner.type == Type::Object && inner.keys.empty())) name = &v->keys[0];
  }
  if (!name) return reject(fmt::format("{} is not a name", what));
  if (auto i = names::index_of(list, *name)) return *i;
  return reject(fmt::format("{} names nothing known", what));
}

std::array<std::string_view, Volume::kCount> volume_names() {
  std::array<std::string_view, Volume::kCount> out{};
  for (Volume v : Volume::all()) out[v.index()] = v.debug_text();
  return out;
}

Got<Volume> volume_in_event(const Value* v) {
  auto i = name_in_event(v, volume_names(), "volume");
  if (!i) return std::unexpected(i.error());
  return Volume::from_index(static_cast<unsigned>(*i));
}

// The entry's own volume: the name, or an object whose one member is keyed by the name
// with a null value.
Got<Volume> entry_volume(const Value* v) {
  if (v && v->type == Type::Object && v->keys.size() == 1 && v->children[0].type != Type::Null)
    return reject("the volume's member has a value");
  return volume_in_event(v);
}

// A value of exactly one member, as the foes and places are written.
Got<std::pair<std::size_t, const Value*>> single_member(const Value* v, std::span<const std::string_view> list,
                                                        std::string_view what) {
  if (!v || v->type != Type::Object || v->keys.size() != 1)
    return reject(fmt::format("{} is not an object of one member", what));
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == v->keys[0]) return std::pair{i, &v->children[0]};
  }
  return reject(fmt::format("{} names nothing known", what));
}

Got<Item> item_of(const Value* v) {
  if (!v) return reject("item is missing");
  auto f = fields_of(*v, std::array<std::string_view, 2>{"category", "id"});
  if (!f) return std::unexpected(f.error());
  auto category = u8((*f)[0], "category");
  if (!category) return std::unexpected(category.error());
  auto id = u16((*f)[1], "id");
  if (!id) return std::unexpected(id.error());
  return Item{*category, *id};
}

Got<Floor> floor_of(const Value* v) {
  if (!v) return reject("floor is missing");
  auto f = fields_of(*v, std::array<std::string_view, 2>{"dungeon", "floor"});
  if (!f) return std::unexpected(f.error());
  auto dungeon = u8((*f)[0], "dungeon");
  if (!dungeon) return std::unexpected(dungeon.error());
  auto floor = u8((*f)[1], "floor");
  if (!floor) return std::unexpected(floor.error());
  return Floor{*dungeon, *floor};
}

bool absent(const Value* v) { return !v || v->type == Type::Null; }

Got<Foe> foe_of(const Value* v) {
  auto m = single_member(v, names::kFoes, "foe");
  if (!m) return std::unexpected(m.error());
  auto id = u16(m->second, "foe's id");
  if (!id) return std::unexpected(id.error());
  return Foe{static_cast<Foe::Kind>(m->first), *id};
}

Got<Area> area_of(const Value& v) {
  auto f = fields_of(v, std::array<std::string_view, 3>{"server", "words", "story"});
  if (!f) return std::unexpected(f.error());
  auto server = name_in_event((*f)[0], names::kServers, "server");
  if (!server) return std::unexpected(server.error());
  const Value* words = (*f)[1];
  if (!words || words->type != Type::Array || words->children.size() != 3)
    return reject("words are not three numbers");
  Area area{static_cast<Server>(*server), {}, std::nullopt};
  for (std::size_t i = 0; i < 3; ++i) {
    auto w = i32(words->children[i]);
    if (!w) return std::unexpected(w.error());
    area.words[i] = *w;
  }
  if (!absent((*f)[2])) {
    auto story = u16((*f)[2], "story");
    if (!story) return std::unexpected(story.error());
    area.story = *story;
  }
  return area;
}

Got<Place> place_of(const Value* v) {
  auto m = single_member(v, names::kPlaces, "place");
  if (!m) return std::unexpected(m.error());
  switch (m->first) {
    case 0: {
      auto town = name_in_event(m->second, names::kTowns, "town");
      if (!town) return std::unexpected(town.error());
      return Place{static_cast<Town>(*town)};
    }
    case 1: {
      auto area = area_of(*m->second);
      if (!area) return std::unexpected(area.error());
      return Place{*area};
    }
    default: {
      auto story = u16(m->second, "story");
      if (!story) return std::unexpected(story.error());
      return Place{Story{*story}};
    }
  }
}

// Reads the fields of one kind, given the names in their written order, through `make`,
// which takes the field values (null where an object lacks one).
template <std::size_t N, class Make>
Got<Event> kind_of(const Value& v, const std::array<std::string_view, N>& fields, Make make) {
  auto f = fields_of(v, fields, v.type == Type::Array ? 1 : 0);
  if (!f) return std::unexpected(f.error());
  return make(*f);
}

template <class K>
Got<Event> foe_kind(const Value& v) {
  return kind_of(v, std::array<std::string_view, 1>{"foe"}, [](const auto& f) -> Got<Event> {
    auto foe = foe_of(f[0]);
    if (!foe) return std::unexpected(foe.error());
    return K{*foe};
  });
}

template <class K, class A, class B>
Got<Event> two_of(const Got<A>& a, const Got<B>& b) {
  if (!a) return std::unexpected(a.error());
  if (!b) return std::unexpected(b.error());
  return K{*a, *b};
}

Got<Event> event_of(const Value* v) {
  if (!v) return reject("event is missing");
  const Value* kind = nullptr;
  if (v->type == Type::Object) {
    for (std::size_t m = 0; m < v->keys.size(); ++m) {
      if (v->keys[m] == "kind") kind = &v->children[m];
    }
  } else if (v->type == Type::Array && !v->children.empty()) {
    kind = &v->children[0];
  }
  if (!kind || kind->type != Type::String) return reject("the event has no kind");
  const std::optional<std::size_t> index = names::index_of(names::kKinds, kind->text);
  if (!index) return reject("the event's kind names nothing known");

  using Names1 = std::array<std::string_view, 1>;
  using Names2 = std::array<std::string_view, 2>;
  switch (*index) {
    case 0:
      return kind_of(*v, Names1{"volume"}, [](const auto& f) -> Got<Event> {
        auto volume = volume_in_event(f[0]);
        if (!volume) return std::unexpected(volume.error());
        return VolumeStarted{*volume};
      });
    case 1:
      return kind_of(*v, Names2{"place", "floor"}, [](const auto& f) -> Got<Event> {
        auto place = place_of(f[0]);
        if (!place) return std::unexpected(place.error());
        Entered e{*place, std::nullopt};
        if (!absent(f[1])) {
          auto floor = floor_of(f[1]);
          if (!floor) return std::unexpected(floor.error());
          e.floor = *floor;
        }
        return e;
      });
    case 2:
      return kind_of(*v, Names1{"floor"}, [](const auto& f) -> Got<Event> {
        auto floor = floor_of(f[0]);
        if (!floor) return std::unexpected(floor.error());
        return FloorChanged{*floor};
      });
    case 3: return foe_kind<Fought>(*v);
    case 4: return foe_kind<Defeated>(*v);
    case 5: return foe_kind<ProtectBroken>(*v);
    case 6:
      return kind_of(*v, Names2{"foe", "got"}, [](const auto& f) -> Got<Event> {
        auto foe = foe_of(f[0]);
        if (!foe) return std::unexpected(foe.error());
        if (!f[1] || f[1]->type != Type::Array) return reject("got is not a list");
        Drained d{*foe, {}};
        for (const Value& item : f[1]->children) {
          auto got = item_of(&item);
          if (!got) return std::unexpected(got.error());
          d.got.push_back(*got);
        }
        return d;
      });
    case 7:
      return kind_of(*v, std::array<std::string_view, 3>{"item", "n", "from"}, [](const auto& f) -> Got<Event> {
        auto item = item_of(f[0]);
        if (!item) return std::unexpected(item.error());
        auto n = u16(f[1], "n");
        if (!n) return std::unexpected(n.error());
        auto from = name_in_event(f[2], names::kItemSources, "from");
        if (!from) return std::unexpected(from.error());
        return GotItem{*item, *n, static_cast<ItemSource>(*from)};
      });
    case 8:
      return kind_of(*v, Names2{"member", "item"}, [](const auto& f) {
        return two_of<Gave>(u8(f[0], "member"), item_of(f[1]));
      });
    case 9:
      return kind_of(*v, Names2{"member", "skill"}, [](const auto& f) {
        return two_of<LearnedSkill>(u8(f[0], "member"), u16(f[1], "skill"));
      });
    case 10:
      return kind_of(*v, Names2{"member", "level"}, [](const auto& f) {
        return two_of<LevelUp>(u8(f[0], "member"), u8(f[1], "level"));
      });
    default:
      return kind_of(*v, Names1{"slot"}, [](const auto& f) -> Got<Event> {
        auto slot = u8(f[0], "slot");
        if (!slot) return std::unexpected(slot.error());
        return Saved{*slot};
      });
  }
}

}  // namespace

std::expected<Entry, std::string> read_entry(std::string_view line) {
  // The library would pass over a byte-order mark; only whitespace may come before the line.
  if (line.starts_with("\xEF\xBB\xBF")) return reject("a byte-order mark");
  TreeBuilder tree;
  bool parsed = false;
  try {
    parsed = nlohmann::json::sax_parse(line.begin(), line.end(), &tree);
  } catch (const std::exception& e) {
    return reject(e.what());
  }
  if (!parsed) return reject(tree.failure.empty() ? std::string("not JSON") : tree.failure);

  auto f = fields_of(tree.root, std::array<std::string_view, 4>{"volume", "at", "time", "event"});
  if (!f) return std::unexpected(f.error());
  auto volume = entry_volume((*f)[0]);
  if (!volume) return std::unexpected(volume.error());
  auto at = unsigned_in((*f)[1], UINT64_MAX, "at");
  if (!at) return std::unexpected(at.error());
  auto time = unsigned_in((*f)[2], UINT64_MAX, "time");
  if (!time) return std::unexpected(time.error());
  auto event = event_of((*f)[3]);
  if (!event) return std::unexpected(event.error());
  return Entry{*volume, *at, *time, std::move(*event)};
}

}  // namespace tovel::events
