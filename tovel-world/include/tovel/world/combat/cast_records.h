#pragma once
// The area's cast as the member records see it: the models battle characters, the magic
// circle and the gimmicks are made from, and the characters' prop records with what each
// carries. The area's load fills them; a member's record is built from them when battle
// code first points a slot's body at an object.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovel::chara {
struct Prop;
struct GimmickProp;
struct MagicCircle;
}

namespace tovel::combat {

// One model of the cast: 2 a character's (its id), 3 the magic circle's (0), 4 a
// gimmick's (its kind); the two words are the camera-approach parameters of what is
// made from it.
struct CastEntry {
  std::int32_t kind = 0;
  std::int32_t id = 0;
  std::shared_ptr<const chara::Prop> part;
  std::array<std::uint32_t, 2> words{};
};

// A character's prop record: whose, its state word, the name of the object what it carries
// plays (read from state 7 on) and that object's model, when it has one.
struct PropRecord {
  std::int32_t chara = 0;
  std::int32_t state = 0;
  std::string carried;
  std::shared_ptr<const chara::Prop> model;
};

// The party's characters in the area's cast: an entry of kind 2 (the character's id, its
// body, the two words of the camera's approach to it) and a prop record for each, in the
// order the character cast builder took them.
struct CharacterCast {
  std::vector<CastEntry> entries;
  std::vector<PropRecord> props;
};

// The entry whose model holds the object: the first whose model also lists one of the
// object's nodes among its own, else the first whose file has the name; none when no
// file has it.
std::optional<CastEntry> find_cast_object(std::span<const CastEntry> entries, std::string_view name);

}  // namespace tovel::combat
