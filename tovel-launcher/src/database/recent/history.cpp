// The Recent tab's rows: each journal entry of the volume in words, with links to what
// it names, cut into play runs shown newest first; and the place the player was last.
#include <map>

#include <fmt/format.h>

#include "tovel/codex/lists.h"
#include "tovel/launcher/history.h"

namespace tovel {

namespace {

using codex::CodexRow;
using codex::CodexSpan;
namespace ev = events;

CodexSpan history_text(std::string text) { return {std::move(text), std::nullopt}; }

// What a place is once the codex has named it.
struct HistoryWhere {
  CodexSpan span;
  // `kNoServer` means the place has no known address: a town, or a story area whose words or
  // server are missing. Later code tests this before it uses `words`.
  std::uint8_t server = codex::kNoServer;
  std::array<std::int32_t, 3> words{};
  std::optional<std::uint32_t> story;
  bool town = false;
};

// Turns the ids in journal events into text and links. It keeps a reference to the codex, which
// must outlive it, and remembers lake lookups, so `lake` and `floor` are not const.
class HistoryNames {
 public:
  explicit HistoryNames(const codex::Codex& c) : c_(c) {}

  // Falls back to the built-in town text when the codex has no entry for the index or the entry is
  // blank after trimming.
  std::string town(std::uint8_t index) const {
    std::string name = index < c_.town_names.size() ? codex::trimmed_text(codex::spans_text(c_.town_names[index]))
                                                    : std::string{};
    return name.empty() ? std::string(codex::root_town_text(index)) : name;
  }

  // Towns get plain text, areas a link. A story area starts as plain text and becomes a link only
  // if the codex knows its address.
  HistoryWhere where(const ev::Place& place) const {
    HistoryWhere w;
    if (const auto* t = std::get_if<ev::Town>(&place)) {
      w.span = history_text(town(std::uint8_t(*t)));
      w.town = true;
    } else if (const auto* a = std::get_if<ev::Area>(&place)) {
      w.server = std::uint8_t(a->server);
      w.words = a->words;
      if (a->story) w.story = *a->story;
      w.span = codex::area_link(c_, w.server, w.words);
    } else {
      const auto number = std::get<ev::Story>(place).number;
      w.story = number;
      w.span = history_text(fmt::format("story area {}", number));
      for (const codex::CodexStoryArea& s : c_.areas.story_areas)
        if (s.number == std::int32_t(number)) {
          // Both the words and the server are needed for a link; otherwise the span stays as
          // "story area 12" and `server` stays `kNoServer`.
          if (codex::has_words(s) && s.server != codex::kNoServer) {
            w.server = s.server;
            w.words = s.words;
            w.span = codex::area_link(c_, w.server, w.words);
          }
          break;
        }
    }
    return w;
  }

  // The answer is kept per server and words, as a journal can name the same area many times. An
  // area that can't be worked out is remembered as no lake.
  bool lake(std::uint8_t server, const std::array<std::int32_t, 3>& words) {
    if (server == codex::kNoServer) return false;
    auto key = std::pair(server, words);
    if (auto it = lakes_.find(key); it != lakes_.end()) return it->second;
    const auto area = codex::area_detail(c_.areas, server, words[0], words[1], words[2]);
    return lakes_[key] = area && area->field.field_kind == 4;
  }

  // The floor label and the place kind.
  std::pair<std::string, std::uint8_t> floor(const HistoryWhere& w, const std::optional<ev::Floor>& f) {
    // The order matters: no floor means the field, then dungeon 0 of a lake area is the lake
    // itself, and the rest are floors. Floors count from 0 in the journal and from 1 in the text,
    // so floor 0 reads "floor 1".
    if (!f) return {"the field", 0};
    if (f->dungeon == 0 && lake(w.server, w.words)) return {"the lake", 1};
    return {fmt::format("floor {}", f->floor + 1), 2};
  }

  // An ordinary enemy's id is its index in the codex list, while a boss is found by its `row`. An
  // index that lands on a boss entry is not linked, and a foe that isn't found reads "a foe"
  // without a link.
  CodexSpan foe(const ev::Foe& foe) const {
    if (foe.kind == ev::Foe::Kind::Enemy) {
      if (foe.id < c_.enemies.size() && !c_.enemies[foe.id].boss) return codex::enemy_link(c_, foe.id);
    } else {
      for (const codex::CodexEnemy& e : c_.enemies)
        if (e.boss && e.row == foe.id) return codex::enemy_link(c_, e.index);
    }
    return history_text("a foe");
  }

  CodexSpan item(const ev::Item& item) const {
    if (auto key = codex::ItemKey::of_category(item.category, item.id)) return codex::item_link(c_, *key);
    return history_text("an item");
  }

  // The link is given even when the name is missing; member 7 then reads "member 7".
  CodexSpan member(std::uint8_t number) const {
    std::string name = number < c_.members.size() ? codex::trimmed_text(codex::spans_text(c_.members[number].name))
                                                  : std::string{};
    if (name.empty()) name = fmt::format("member {}", number);
    return {std::move(name), codex::CodexLink{codex::MemberLink{number}}};
  }

  const codex::Codex& c_;

 private:
  std::map<std::pair<std::uint8_t, std::array<std::int32_t, 3>>, bool> lakes_;
};

// The kinds are compared first because `std::get` on the other place throws when it holds a
// different kind. Towns and story areas compare by their own value, areas by server, words and
// story.
bool same_place(const HistoryWhere& a, const HistoryWhere& b, const ev::Place& pa, const ev::Place& pb) {
  if (pa.index() != pb.index()) return false;
  if (const auto* t = std::get_if<ev::Town>(&pa)) return *t == std::get<ev::Town>(pb);
  if (const auto* s = std::get_if<ev::Story>(&pa)) return s->number == std::get<ev::Story>(pb).number;
  return a.server == b.server && a.words == b.words && a.story == b.story;
}

// Indexed by the enum's value, so the texts must stay in the order of `ItemSource`, with one for
// each value. Each begins with a space because it follows the item's name directly.
std::string_view source_text(ev::ItemSource from) {
  static constexpr std::string_view kTexts[] = {
      " from a treasure box", " from a trapped box", " from a Hulvard statue", " at a shop", " from a broken object",
      " in a trade",          " from a Moggle",      " from Quell Drain",      " in the story"};
  return kTexts[std::size_t(from)];
}

// The place as of the latest entry read so far, both as the journal wrote it and as the codex
// named it, since `same_place` needs the two forms.
struct HistoryCurrent {
  ev::Place place;
  HistoryWhere where;
  std::optional<ev::Floor> floor;
  std::string text;  // the place text
};

// A row with what the second pass needs: the place text at that moment, and whether the row itself
// already names the place.
struct HistoryMade {
  HistoryRow row;
  bool place_row = false;
  std::string place_text;
};

}  // namespace

// Works in two passes. The first follows journal order, because the wording of an entry depends on
// the place entered before it. The second cuts the rows into play runs and turns them round, and
// only then can it tell which rows need a place text.
std::vector<HistoryRow> make_history_rows(const codex::Codex& c, const std::deque<ev::Entry>& entries) {
  HistoryNames names(c);
  std::vector<HistoryMade> made;
  std::optional<HistoryCurrent> current;
  for (const ev::Entry& entry : entries) {
    if (entry.volume.index() != c.volume) continue;
    HistoryMade m;
    HistoryRow& row = m.row;
    row.time = std::int64_t(entry.time);
    CodexRow& spans = row.spans;
    std::visit(
        [&](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, ev::VolumeStarted>) {
            spans.push_back(history_text(fmt::format("Played {}", e.volume.short_title())));
            row.run_start = true;
            // A new run forgets the place, so its first arrival reads "Entered" even if the player
            // is where the last run ended.
            current.reset();
          } else if constexpr (std::is_same_v<E, ev::Entered>) {
            HistoryWhere w = names.where(e.place);
            m.place_row = true;
            // Must be worked out before `current` is replaced below, as it compares the new place
            // with the previous one.
            const bool again = current && same_place(current->where, w, current->place, e.place);
            auto [label, kind] = names.floor(w, e.floor);
            if (w.town) {
              spans.push_back(history_text("Arrived in "));
              spans.push_back(w.span);
            } else if (!again) {
              if (e.floor) spans.push_back(history_text(fmt::format("Entered {} of ", label)));
              else spans.push_back(history_text("Entered "));
              spans.push_back(w.span);
            } else {
              // The same place entered again means a move within it: "Went down to floor 1 of"
              // when a floor is given, "Went out to the field of" when not.
              spans.push_back(history_text(fmt::format("{} {} of ", e.floor ? "Went down to" : "Went out to", label)));
              spans.push_back(w.span);
            }
            current = HistoryCurrent{e.place, w, e.floor, w.span.text};
            if (e.floor) current->text = fmt::format("{}, {}", w.span.text, label);
            // Kind and floor are filled in only for a place with an address; towns and unresolved
            // story areas keep the row's defaults.
            if (!w.town && w.server != codex::kNoServer) {
              row.place_kind = kind;
              row.floor = e.floor ? e.floor->floor : 0;
            }
          } else if constexpr (std::is_same_v<E, ev::FloorChanged>) {
            if (current) {
              auto [label, kind] = names.floor(current->where, e.floor);
              spans.push_back(history_text(fmt::format("Went to {}", label)));
              spans.push_back(history_text(" of "));
              spans.push_back(current->where.span);
              current->floor = e.floor;
              current->text = fmt::format("{}, {}", current->where.span.text, label);
              m.place_row = true;
              if (!current->where.town && current->where.server != codex::kNoServer) {
                row.place_kind = kind;
                row.floor = e.floor.floor;
              }
            } else {
              // With no place known, the empty `HistoryWhere` has no server, so the lake test
              // fails and the label is a plain floor number.
              spans.push_back(history_text(fmt::format("Went to {}", names.floor(HistoryWhere{}, e.floor).first)));
            }
          } else if constexpr (std::is_same_v<E, ev::Fought>) {
            spans = {history_text("Fought "), names.foe(e.foe)};
          } else if constexpr (std::is_same_v<E, ev::Defeated>) {
            spans = {history_text("Beat "), names.foe(e.foe)};
          } else if constexpr (std::is_same_v<E, ev::ProtectBroken>) {
            spans = {history_text("Broke the protect of "), names.foe(e.foe)};
          } else if constexpr (std::is_same_v<E, ev::Drained>) {
            spans = {history_text("Quell Drained "), names.foe(e.foe)};
            // Joins the items as " for A and B"; with nothing gained the sentence ends at the foe.
            for (std::size_t i = 0; i < e.got.size(); ++i) {
              spans.push_back(history_text(i == 0 ? " for " : " and "));
              spans.push_back(names.item(e.got[i]));
            }
          } else if constexpr (std::is_same_v<E, ev::GotItem>) {
            spans = {history_text("Got "), names.item(e.item)};
            if (e.n > 1) spans.push_back(history_text(fmt::format(" x{}", e.n)));
            spans.push_back(history_text(std::string(source_text(e.from))));
          } else if constexpr (std::is_same_v<E, ev::Gave>) {
            spans = {history_text("Gave "), names.item(e.item), history_text(" to "), names.member(e.member)};
          } else if constexpr (std::is_same_v<E, ev::LearnedSkill>) {
            // Member 0 is written without a name, as "Learned ..."; other members are named first.
            // Level rows below do the same.
            if (e.member == 0) spans = {history_text("Learned "), codex::skill_link(c, e.skill)};
            else spans = {names.member(e.member), history_text(" learned "), codex::skill_link(c, e.skill)};
          } else if constexpr (std::is_same_v<E, ev::LevelUp>) {
            if (e.member == 0) spans = {history_text(fmt::format("Reached level {}", e.level))};
            else spans = {names.member(e.member), history_text(fmt::format(" reached level {}", e.level))};
          } else {
            // Every event type without a branch above ends here, so a new type needs its own
            // branch or it will read as a save.
            spans = {history_text("Saved the game")};
          }
        },
        entry.event);
    // Read after the event was handled, so an arrival row carries the place arrived in, not the
    // one left.
    if (current) {
      m.place_text = current->text;
      row.server = current->where.town ? codex::kNoServer : current->where.server;
      row.place_words = current->where.words;
    }
    // The row's own link is the first span that has one: "Gave" an item to a member leads to the
    // item if it is linked, else to the member.
    if (!row.run_start)
      for (const CodexSpan& s : spans)
        if (s.target) {
          row.link = s.target;
          break;
        }
    made.push_back(std::move(m));
  }

  // Play runs: each VolumeStarted opens one; rows before the first are dropped.
  std::vector<std::vector<HistoryMade*>> runs;
  // The runs hold pointers into `made`, which must not grow or shrink from here on.
  for (HistoryMade& m : made) {
    if (m.row.run_start) runs.emplace_back();
    if (!runs.empty()) runs.back().push_back(&m);
  }
  std::vector<HistoryRow> out;
  std::string last;
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    for (std::size_t i = 0; i < run->size(); ++i) {
      // The run's opening row stays on top and the others follow newest first: a run of four is
      // read as 0, 3, 2, 1.
      HistoryMade& m = *(i == 0 ? run->front() : (*run)[run->size() - i]);
      if (m.row.run_start) {
        // `last` is the place of the row shown just above. A row gets `where_text` only when its
        // place differs from that, so three fights in one area show it once. Place rows already
        // name theirs and just update `last`.
        last.clear();
      } else if (m.place_row) {
        last = m.place_text;
      } else {
        if (m.place_text != last) m.row.where_text = m.place_text;
        last = m.place_text;
      }
      out.push_back(std::move(m.row));
    }
  }
  return out;
}

// Keeps the latest arrival of this volume and the latest floor since then. Unlike the rows above,
// a new play run does not clear the place.
std::optional<LastPlace> find_last_place(const codex::Codex& c, const std::deque<ev::Entry>& entries) {
  const ev::Entered* entered = nullptr;
  std::optional<ev::Floor> floor;
  std::int64_t time = 0;
  for (const ev::Entry& entry : entries) {
    if (entry.volume.index() != c.volume) continue;
    if (const auto* e = std::get_if<ev::Entered>(&entry.event)) {
      entered = e;
      floor = e->floor;
      time = std::int64_t(entry.time);
    } else if (const auto* f = std::get_if<ev::FloorChanged>(&entry.event); f && entered) {
      // A floor change counts only after an arrival, since a floor without a place can't be shown.
      floor = f->floor;
      time = std::int64_t(entry.time);
    }
  }
  if (!entered) return std::nullopt;
  HistoryNames names(c);
  LastPlace last;
  last.time = time;
  const HistoryWhere w = names.where(entered->place);
  // A town has no address to open, so server, words, kind and floor keep their defaults.
  if (w.town) {
    last.place_text = w.span.text;
    last.description = "A Root Town";
    return last;
  }
  auto [label, kind] = names.floor(w, floor);
  if (w.server != codex::kNoServer)
    last.place_text = fmt::format("{} {}", codex::server_label(c, w.server), codex::words_area(c, w.words));
  else
    last.place_text = w.span.text;
  std::string description;
  // Pieced together in lower case and capitalised at the end, because either the story area or the
  // floor label may come first: "story area 12, floor 3".
  if (w.story) description += fmt::format("story area {}, ", *w.story);
  description += label;
  if (w.server != codex::kNoServer) description += fmt::format(" on the {}", codex::server_name(c, w.server));
  last.description = codex::capitalised(description);
  if (w.server != codex::kNoServer) {
    last.server = w.server;
    last.place_words = w.words;
    last.place_kind = kind;
    last.floor = floor ? floor->floor : 0;
  }
  return last;
}

// Returns true when the rows were made anew. Without a journal the rows come out empty, and the
// volume still counts as built.
bool HistoryState::rebuild(const codex::Codex* codex) {
  if (!codex) return false;
  // 255 marks that nothing is built. New journal entries for the same volume therefore show up
  // only once `history_volume` has been set back to 255.
  if (history_volume != 255 && history_volume == codex->volume) return false;
  static const std::deque<events::Entry> kNone;
  const auto& entries = journal ? journal->entries : kNone;
  history_rows = make_history_rows(*codex, entries);
  last_place = find_last_place(*codex, entries);
  history_volume = codex->volume;
  return true;
}

}  // namespace tovel
