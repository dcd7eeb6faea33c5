/*
 * Builds the save and the event machine that a new game starts with. new_game_state fills the save
 * from the disc and pairs it with the machine. world_start_state goes further: it runs a desktop
 * pass, settles the news and mail of the opening event, steps the machine until no block is
 * running, and runs a second pass. That work goes through the save held by a recording host, which
 * is moved into the result only at the end, so a failure on the way returns an error text and no
 * half-finished state.
 */
#include <fmt/format.h>

#include "tovel/data/disc_source.h"
#include "tovel/data/title_tables.h"
#include "tovel/desktop/desktop_mail.h"
#include "tovel/event/host.h"
#include "tovel/event/script.h"
#include "tovel/event/vm/step.h"
#include "tovel/event/vm/vm.h"
#include "tovel/fieldui/newgame.h"
#include "tovel/game/desktop_pass.h"
#include "tovel/game/desktop_scene.h"
#include "tovel/game/story_start.h"

namespace tovel {
namespace {

// Offsets into the save where the two tables begin, with one state byte for each entry.
constexpr std::size_t kNewsStates = 10340, kNewsCount = 128;
constexpr std::size_t kMailStates = 8804, kMailCount = 512;
constexpr std::uint32_t kEventSteps = 10001;

// The opening event's news and mail: the block that answers one of its own choices (a
// kind-14 instruction naming a kind-13 operand) lists the news that arrive and the mail
// that is read by the time the desktop shows.
void settle_opening_mail(SaveData& save, const event::ScriptEvent& script) {
  // Collected from the whole script before any block is tested, since a choice and its answer may
  // stand in different blocks.
  std::vector<std::uint16_t> choices;
  for (const event::ScriptBlock& block : script.blocks)
    for (const event::ScriptInstruction& in : block.instructions)
      if (in.type == 13 && !in.fields().empty()) choices.push_back(in.fields()[0]);
  const auto answers = [&](const event::ScriptBlock& block) {
    return std::ranges::any_of(block.instructions, [&](const event::ScriptInstruction& in) {
      return in.type == 14 && !in.fields().empty() && std::ranges::find(choices, in.fields()[0]) != choices.end();
    });
  };
  // Only the first answering block in script order counts; without one the save stays as it is.
  const auto block = std::ranges::find_if(script.blocks, answers);
  if (block == script.blocks.end()) return;
  for (const event::ScriptInstruction& in : block->instructions) {
    if ((in.type != 21 && in.type != 17) || in.fields().empty()) continue;
    // The unsigned field is read as signed, so 0xFFFF becomes -1 and is skipped.
    const auto id = static_cast<std::int16_t>(in.fields()[0]);
    if (id < 0) continue;
    // An id past its table would write into the save's other records.
    if (in.type == 21) {
      if (static_cast<std::size_t>(id) < kNewsCount) save.set_u8(kNewsStates + std::size_t(id), 3);
      continue;
    }
    if (static_cast<std::size_t>(id) >= kMailCount) continue;
    const std::uint8_t state = save.u8_at(kMailStates + std::size_t(id));
    // Only states 1 to 3 move on to 4. A mail at 0, or at 4 and above, keeps its byte.
    if (state >= 1 && state <= 3) save.set_u8(kMailStates + std::size_t(id), 4);
  }
}

}  // namespace

NewGameState::NewGameState(desktop::SaveContext s, std::unique_ptr<event::EventVm> e)
    : save(std::move(s)), events(std::move(e)) {}
// Defaulted here, where EventVm is a complete type, because a unique_ptr needs that to delete what
// it owns.
NewGameState::NewGameState(NewGameState&&) noexcept = default;
NewGameState& NewGameState::operator=(NewGameState&&) noexcept = default;
NewGameState::~NewGameState() = default;

std::expected<NewGameState, std::string> new_game_state(const DiscSource& source) {
  auto texts = store::new_save_texts(source);
  if (!texts) return std::unexpected(fmt::format("qrSaveData::Init: {}", texts.error()));
  desktop::SaveContext save = desktop::SaveContext::new_game(*texts);
  auto vm = make_desktop_vm(source, save);
  if (!vm) return std::unexpected(std::move(vm.error()));
  NewGameState state(std::move(save), std::move(*vm));
  if (auto filled = fieldui::new_game_save(state.save, source, false); !filled)
    return std::unexpected(filled.error().display());
  auto volume = source.volume();
  if (!volume) return std::unexpected(fmt::format("{}", volume.error()));
  // With no save present this is skipped and the call still succeeds, so callers have to test for
  // the save themselves.
  if (state.save.save) desktop::deliver_mail_511(*state.save.save, volume->index());
  return state;
}

std::expected<NewGameState, std::string> world_start_state(const DiscSource& source) {
  auto volume = source.volume();
  if (!volume) return std::unexpected(fmt::format("{}", volume.error()));
  auto state = new_game_state(source);
  if (!state) return state;
  if (!state->save.save) return std::unexpected("the new game has no save");
  event::EventVm& vm = *state->events;
  event::RecordingHost host(*state->save.save);
  host.phase = 2;
  if (auto pass = run_desktop_pass(vm, host); !pass) return std::unexpected(std::move(pass.error()));
  // The event number comes from the volume: index 2 gives 201.
  const std::uint32_t opening = 100u * volume->index() + 1;
  // A missing script table or event only skips the news and mail; it is not an error.
  if (const event::ScriptEvent* script = vm.scripts ? vm.scripts->event(std::int32_t(opening)) : nullptr)
    settle_opening_mail(host.save, *script);
  std::uint32_t steps = 0;
  while (vm.state.block_running != 0) {
    // Keeps a script that never ends from hanging the start: after 10001 steps with a block still
    // running, the call fails.
    if (steps++ == kEventSteps)
      return std::unexpected(fmt::format("events: event {} does not give the desktop back", opening));
    vm.step(host);
  }
  vm.state.operate_now = -1;
  host.phase = 3;
  if (auto pass = run_desktop_pass(vm, host); !pass) return std::unexpected(std::move(pass.error()));
  *state->save.save = std::move(host.save);
  return state;
}

}  // namespace tovel
