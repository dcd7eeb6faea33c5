/*
 * Turns the optional answers file into typed settings for areas and combat. load_area_answers
 * reads and parses the file, and AreaAnswers::of picks out the entries it knows by name.
 * Afterwards town() looks up a single town, while fill() lays the combat settings over an existing
 * setup. Settings with no entry stay unset, so the code that uses them can keep its own values.
 */
#include "tovel/world/area_answers.h"

#include <bit>

#include <fmt/format.h>

#include "tovel/world/combat.h"

namespace tovel::world {
namespace {

// Keeps the bit pattern and doesn't convert the number: 1.0f becomes 0x3F800000.
std::uint32_t console_float(float v) { return std::bit_cast<std::uint32_t>(v); }

// town KEY MODEL X Y Z FACING NEAR FAR NEAR% FAR% R G B SEED
town::TownDescriptor town_of(const answers::Answer& a) {
  town::TownDescriptor d;
  if (!a.none(1)) d.model = a.text(1);
  d.start = {console_float(a.real(2)), console_float(a.real(3)), console_float(a.real(4)), ps2f::kOne};
  d.facing = console_float(a.real(5));
  d.fog.near = a.real(6);
  d.fog.far = a.real(7);
  d.fog.near_percentage = a.real(8);
  d.fog.far_percentage = a.real(9);
  // Colours sit in columns 10 to 12 and are narrowed to a byte, so 256 would wrap to 0.
  for (std::size_t i = 0; i < 3; ++i) d.fog.colour[i] = static_cast<std::uint8_t>(a.whole(10 + i));
  if (!a.none(13)) d.seed = static_cast<std::uint32_t>(a.whole(13));
  return d;
}

}  // namespace

AreaAnswers AreaAnswers::of(const answers::Answers& answers) {
  AreaAnswers out;
  if (const answers::Answer* a = answers.find("run_speed")) out.run_speed = console_float(a->real(0));
  if (const answers::Answer* a = answers.find("member_motion")) {
    battle::follow::MotionRecord m;
    m.follow_distance = console_float(a->real(0));
    m.step_factor = console_float(a->real(1));
    for (std::size_t i = 0; i < m.formation.size(); ++i) m.formation[i] = static_cast<std::int16_t>(a->whole(2 + i));
    out.member_motion = m;
  }
  // foe_body may occur many times, so every entry is walked; find() serves the names read once.
  for (const answers::Answer& a : answers.all())
    if (a.name == "foe_body") out.foe_bodies.emplace_back(static_cast<std::int32_t>(a.whole(0)), a.text(1));
  for (std::size_t t = 0; t < out.towns.size(); ++t)
    if (const answers::Answer* a = answers.find("town", static_cast<std::int64_t>(t))) out.towns[t] = town_of(*a);
  return out;
}

// Gives null for a negative number, one past the table, or a town without an entry. The pointer
// leads into this object and must not outlive it.
const town::TownDescriptor* AreaAnswers::town(std::int32_t town) const {
  if (town < 0 || static_cast<std::size_t>(town) >= towns.size() || !towns[static_cast<std::size_t>(town)])
    return nullptr;
  return &*towns[static_cast<std::size_t>(town)];
}

std::shared_ptr<const combat::CombatSetup> AreaAnswers::fill(std::shared_ptr<const combat::CombatSetup> setup) const {
  // With nothing to lay over, the caller gets the same shared setup back. Towns play no part in
  // this test.
  if (!setup || (!run_speed && !member_motion && foe_bodies.empty())) return setup;
  // The setup is shared and const, so the changes go into a copy and other holders keep what they
  // had.
  auto filled = std::make_shared<combat::CombatSetup>(*setup);
  filled->foe_bodies = foe_bodies;
  if (run_speed) filled->run_speed = run_speed;
  if (member_motion) filled->member_motion = *member_motion;
  return filled;
}

std::expected<std::shared_ptr<const AreaAnswers>, std::string> load_area_answers(const DiscSource& source) {
  auto bytes = source.read(answers::kAnswersFile);
  if (!bytes) {
    // A missing file is a success with a null pointer, which callers must test for; other read
    // failures are errors.
    if (bytes.error().is_not_found()) return nullptr;
    return std::unexpected(fmt::format("{}: {}", answers::kAnswersFile, bytes.error().display()));
  }
  auto read = answers::Answers::read(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!read) return std::unexpected(fmt::format("{}: {}", answers::kAnswersFile, read.error()));
  return std::make_shared<const AreaAnswers>(AreaAnswers::of(*read));
}

}  // namespace tovel::world
