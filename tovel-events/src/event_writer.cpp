// The journal line's one written form: compact JSON, members in their fixed order, made
// byte by byte. The names are plain ASCII words, so nothing ever needs escaping, and the
// line is the same whatever JSON library later reads it.
#include <charconv>

#include "names.h"
#include "tovel/events/event.h"

namespace tovel::events {
namespace {

// Builds JSON by appending to the caller's string. Commas between members come from key(), which
// is told when a member is the first of its object, while array commas and all brackets are
// written by hand. Nothing checks the nesting, so each opening raw() needs its closing one.
class LineWriter {
 public:
  explicit LineWriter(std::string& out) : out_(out) {}

  void raw(std::string_view text) { out_ += text; }
  void name(std::string_view text) {
    out_ += '"';
    out_ += text;
    out_ += '"';
  }
  // `"key":`, preceded by a comma unless it opens its object.
  void key(std::string_view text, bool first = false) {
    if (!first) out_ += ',';
    name(text);
    out_ += ':';
  }
  template <class T>
  void number(T value) {
    // The longest 64-bit value takes 20 characters, sign included, so the conversion cannot run
    // out of room and its error code is not looked at. No terminator is written; done.ptr marks
    // the end.
    char buf[24];
    const auto done = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, done.ptr);
  }

  void item(const Item& i) {
    raw("{");
    key("category", true);
    // The braces allow only a widening conversion: a field changed to a signed or 64-bit type
    // would stop compiling here.
    number(unsigned{i.category});
    key("id");
    number(unsigned{i.id});
    raw("}");
  }
  void floor(const Floor& f) {
    raw("{");
    key("dungeon", true);
    number(unsigned{f.dungeon});
    key("floor");
    number(unsigned{f.floor});
    raw("}");
  }
  void foe(const Foe& f) {
    raw("{");
    // The kind's number is the position in kFoes, and the reader casts that position back, so enum
    // and table must keep the same order.
    key(names::kFoes[static_cast<std::size_t>(f.kind)], true);
    number(unsigned{f.id});
    raw("}");
  }
  void place(const Place& p) {
    raw("{");
    // The variant's index picks the key, so the order of Place's alternatives must match kPlaces.
    // The reader takes 0 as a town, 1 as an area and 2 as a story.
    key(names::kPlaces[p.index()], true);
    if (const Town* t = std::get_if<Town>(&p)) {
      name(names::kTowns[static_cast<std::size_t>(*t)]);
    } else if (const Story* s = std::get_if<Story>(&p)) {
      number(unsigned{s->number});
    } else {
      const Area& a = std::get<Area>(p);
      raw("{");
      key("server", true);
      name(names::kServers[static_cast<std::size_t>(a.server)]);
      key("words");
      raw("[");
      number(a.words[0]);
      raw(",");
      number(a.words[1]);
      raw(",");
      number(a.words[2]);
      raw("]");
      key("story");
      // A missing story is still written, as null, which the reader takes as absent.
      if (a.story) number(unsigned{*a.story});
      else raw("null");
      raw("}");
    }
    raw("}");
  }

  void event(const Event& e) {
    raw("{");
    key("kind", true);
    name(kind_name(e));
    // The overload for the held type adds its members after "kind", which is why none of them
    // passes `first`.
    std::visit([this](const auto& k) { fields(k); }, e);
    raw("}");
  }

 private:
  void fields(const VolumeStarted& k) {
    key("volume");
    name(k.volume.debug_text());
  }
  void fields(const Entered& k) {
    key("place");
    place(k.place);
    key("floor");
    if (k.floor) floor(*k.floor);
    else raw("null");
  }
  void fields(const FloorChanged& k) {
    key("floor");
    floor(k.floor);
  }
  void fields(const Fought& k) {
    key("foe");
    foe(k.foe);
  }
  void fields(const Defeated& k) {
    key("foe");
    foe(k.foe);
  }
  void fields(const ProtectBroken& k) {
    key("foe");
    foe(k.foe);
  }
  void fields(const Drained& k) {
    key("foe");
    foe(k.foe);
    key("got");
    raw("[");
    // An empty list gives [], which reads back as no items.
    for (std::size_t i = 0; i < k.got.size(); ++i) {
      if (i) raw(",");
      item(k.got[i]);
    }
    raw("]");
  }
  void fields(const GotItem& k) {
    key("item");
    item(k.item);
    key("n");
    number(unsigned{k.n});
    key("from");
    name(names::kItemSources[static_cast<std::size_t>(k.from)]);
  }
  void fields(const Gave& k) {
    key("member");
    number(unsigned{k.member});
    key("item");
    item(k.item);
  }
  void fields(const LearnedSkill& k) {
    key("member");
    number(unsigned{k.member});
    key("skill");
    number(unsigned{k.skill});
  }
  void fields(const LevelUp& k) {
    key("member");
    number(unsigned{k.member});
    key("level");
    number(unsigned{k.level});
  }
  void fields(const Saved& k) {
    key("slot");
    number(unsigned{k.slot});
  }

  std::string& out_;
};

}  // namespace

std::optional<Item> Item::from_code(std::int32_t code) {
  // Negative codes are refused before the unsigned cast. The upper bound keeps the category within
  // 0 to 15: 0x20005 gives category 2, id 5.
  if (code < 0 || code >= 0x100000) return std::nullopt;
  const auto u = static_cast<std::uint32_t>(code);
  return Item{static_cast<std::uint8_t>(u >> 16), static_cast<std::uint16_t>(u & 0xFFFF)};
}

// Event's alternatives must stay in kKinds order, as the reader switches on the same positions.
std::string_view kind_name(const Event& event) { return names::kKinds[event.index()]; }

// Appends without clearing `out` and adds no newline, though the journal reader takes only lines
// ended by one.
void write_entry(const Entry& entry, std::string& out) {
  LineWriter w(out);
  w.raw("{");
  w.key("volume", true);
  w.name(entry.volume.debug_text());
  w.key("at");
  w.number(entry.at);
  w.key("time");
  w.number(entry.time);
  w.key("event");
  w.event(entry.event);
  w.raw("}");
}

std::string write_entry(const Entry& entry) {
  std::string out;
  write_entry(entry, out);
  return out;
}

}  // namespace tovel::events
