// The sound, field and statics readers through the store's checked loader, each over
// the same arbitrary bytes (seeds: one blob of each in corpus/placement_readers_fuzz),
// then the lookups over what was read. Every failure must be one of the readers' or the
// loader's sentences.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tovel/data/field.h"
#include "tovel/data/sound.h"
#include "tovel/data/store.h"

namespace {

using tovel::store::Group;

// Aborts unless the message has a known form. Loader messages open with the group's own head, such
// as ".murk//Saltwhirl's sound: ", and " wanting " is searched for only after that head. The field
// group may also answer with three openings that carry no head.
void expect_sentence(const std::string& message, std::string_view group) {
  const std::string head = std::string(".murk//Saltwhirl's ") + std::string(group) + ": ";
  const bool ok = (message.starts_with(head) &&
                   (message.find(" wanting ", head.size()) != std::string::npos ||
                    message.starts_with(head + "text not UTF-8: ") || message.ends_with(" bytes left over"))) ||
                  (group == "field" && (message.starts_with("field: object type ") ||
                                        message.starts_with("field: kind ") || message.starts_with("index ")));
  if (!ok) std::abort();
}

// Tries kinds 0 to 8 with indices below, inside and possibly far past the lists. Only kind 3 gets
// a nonzero middle value, index + 1, so -1 gives 0 and 1000 gives 1001. Finding nothing is fine,
// but a found sequence must name a bank.
void sound_lookups(const tovel::SoundTable& t) {
  for (std::int32_t kind = 0; kind <= 8; ++kind)
    for (std::int32_t index : {-1, 0, 1, 1000}) {
      const auto found = t.scene_sound({kind, kind == 3 ? index + 1 : 0, index});
      if (found.found && !found.sequence.names_bank()) std::abort();
    }
}

// After a successful read every entry of the six object sets must point at a list; a null one
// aborts here.
void field_lookups(const tovel::FieldTable& t) {
  for (const auto* set : {&t.enter_objects, &t.lake_objects, &t.key_objects, &t.sub_objects, &t.base_objects,
                          &t.tree_objects})
    for (const auto* list : set->tables)
      if (list == nullptr) std::abort();
  for (std::int32_t kind : {0, 1, 2, 3, 4, 7})
    for (std::uint32_t level : {0u, 1u, 2u, 3u}) {
      // The remainder keeps the row in range: with three rows, level 3 reads row 0. An empty list
      // is tested first because a remainder by zero is undefined.
      const std::int32_t value = t.percent.empty() ? 0 : t.percent[level % t.percent.size()].value;
      (void)t.object_count(kind, value, level);
    }
  // Static, so the 6400 cells are filled once and shared by all runs. The two calls below start
  // from opposite corners, (0, 79) and (79, 0), where an offset can step over an edge.
  static const std::vector<std::uint32_t> grid(80 * 80, 1);
  for (std::size_t i = 0; i < 2; ++i)
    for (const tovel::MeshOffset& m : t.mesh_offsets[i]) {
      (void)tovel::ground_piece(m, grid, 0, 79);
      (void)tovel::wrapped_piece(m, grid, 79, 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  tovel::store::Store store("/nonexistent");
  // Whatever volume or group is asked for, the source hands back a copy of the same input. It
  // captures bytes by reference, so bytes must be declared before the store and outlive it.
  store.set_byte_source([&](tovel::Volume, Group) { return bytes; });
  const tovel::Volume v = tovel::Volume::from_index(0);

  auto sound = store.group_checked<tovel::SoundTable>(v, Group::Sound, &tovel::SoundTable::read);
  if (sound) sound_lookups(**sound);
  else expect_sentence(sound.error(), "sound");
  auto field = store.group_checked<tovel::FieldTable>(v, Group::Field, &tovel::FieldTable::read);
  if (field) field_lookups(**field);
  else expect_sentence(field.error(), "field");
  auto statics = store.group_checked<tovel::StaticsTable>(v, Group::Statics, &tovel::StaticsTable::read);
  if (statics) {
    // Part kinds 0 to 3 are the ones a successful read may leave; a higher one aborts.
    for (const auto& m : (*statics)->models)
      for (const auto& p : m.parts)
        if (p.kind >= 4) std::abort();
  } else {
    expect_sentence(statics.error(), "statics");
  }
  return 0;
}
