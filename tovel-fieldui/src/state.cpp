// Building the field UI of an area: each step's failure comes back at once as its
// sentence, and the state is assembled only when every part is there.
#include "tovel/fieldui/state.h"

#include "tovel/battle/items.h"
#include "tovel/fieldui/menus/breeder.h"
#include "tovel/fieldui/menus/chat.h"
#include "tovel/fieldui/menus/chat_member.h"
#include "tovel/fieldui/menus/inu.h"
#include "tovel/fieldui/menus/equip.h"
#include "tovel/fieldui/menus/flag_race.h"
#include "tovel/fieldui/menus/item.h"
#include "tovel/fieldui/menus/gate.h"
#include "tovel/fieldui/menus/murk.h"
#include "tovel/fieldui/menus/objects.h"
#include "tovel/fieldui/menus/party_menus.h"
#include "tovel/fieldui/menus/skill.h"
#include "tovel/fieldui/menus/tutorial.h"
#include "tovel/fieldui/newgame.h"
#include "tovel/fieldui/menus/record.h"
#include "tovel/fieldui/menus/trade.h"
#include "tovel/fieldui/menus/merchant.h"
#include "tovel/fieldui/menus/shop.h"
#include "tovel/fieldui/menus/talk.h"
#include "tovel/fieldui/menus/target.h"
#include "tovel/fieldui/menus/keyitem.h"
#include "tovel/fieldui/shared_steps.h"
#include "tovel/fieldui/top_menu.h"

#include <fmt/format.h>

#include "tovel/data/talk_tables.h"
#include "tovel/event/load.h"

namespace tovel::fieldui {

namespace {
constexpr std::size_t kPartyRowFlag = 26481;
}  // namespace

// Any nonzero byte counts as set. FieldUiState::reset asks this before it decides whether a party
// row of 0 stays 0 or becomes 18.
bool party_row_flag(const SaveData& save) { return save.u8_at(kPartyRowFlag) != 0; }
bool strong_start(const SaveData& save) { return save.u8_at(kStrongStart) != 0; }

// Loads the scripts and narrows them to the volume's own set, then leaves the rest to make_with,
// which a caller that already holds a script set can use directly. make_with asks the source for
// the volume again, so the two share nothing but their arguments.
std::expected<std::unique_ptr<FieldUiState>, std::string> FieldUiState::make(const DiscSource& source,
                                                                           const Archive& archive) {
  // The volume first: the scripts and the tables are both the volume's.
  auto volume = source.volume();
  if (!volume) return std::unexpected(volume.error().display());
  auto scripts = event::load_scripts(source);
  if (!scripts) return std::unexpected("the event scripts: " + event::describe(scripts.error()));
  const event::ScriptSet set(**scripts, static_cast<std::uint8_t>(volume->index()));
  return make_with(source, archive, set);
}

// Gathers the parts in locals and returns at the first one that fails, so a caller gets either a
// whole state or a sentence, never a half-built state. The personal data has to be complete before
// construct is called, because the controller is built from it there.
std::expected<std::unique_ptr<FieldUiState>, std::string> FieldUiState::make_with(const DiscSource& source,
                                                                                const Archive& archive,
                                                                                const event::ScriptSet& scripts) {
  auto volume = source.volume();
  if (!volume) return std::unexpected(volume.error().display());
  const auto index = static_cast<std::int32_t>(volume->index());
  // A damaged category order would stop the set-up below or misplace every item the bag
  // gains: it is the table's fault, and the table's error says so.
  if (auto order = battle::items::checked_category_order(store::fieldui(*volume).category_order); !order)
    return std::unexpected(order.error());
  PersonalData personal = personal_set_up(index);
  if (auto lines = personal_event_lines(personal, scripts); !lines) return std::unexpected(lines.error());
  // The murk screen's scene is only in the areas that show it.
  if (auto murk = desktop::QrsFile::load(archive, "xdhmurk")) {
    // Three outcomes: a scene that loads is kept, a file that is not found leaves murk_scene as
    // the set-up made it and the build goes on, and any other error ends the build.
    personal.murk_scene = std::move(*murk);
  } else if (!murk.error().is_not_found()) {
    return std::unexpected(murk.error().display());
  }
  auto font = desktop::KanjiFont::load(static_cast<std::uint8_t>(index), archive);
  if (!font) return std::unexpected(font.error().display());
  const FieldUi& group = store::fieldui(*volume);
  // The controller picture is the one the option texts name.
  std::optional<std::pair<std::string, std::string>> picture;
  // Both names are needed; if either is empty, picture stays without a value and the textures are
  // loaded without it.
  if (const OptionTexts& o = personal.option; !o.control_file.empty() && !o.control_tex.empty())
    picture.emplace(o.control_file, o.control_tex);
  // This stays a statement of its own ahead of construct: it reads personal.faces, and the next
  // line moves personal away.
  TextureSet textures = TextureSet::load(archive, personal.faces, std::move(picture));
  auto state = construct(std::move(personal), std::move(textures), std::move(*font), static_cast<std::uint8_t>(index));
  // construct is not given the volume's tables, so the talk pages are filled in here, once the
  // state exists.
  state->talk_pages = TalkPages::of(store::talk(*volume), group);
  return state;
}

// Takes its parts by value and moves them into the state, so the order below matters: each part
// must be read before it is moved from, or read from its new place afterwards.
std::unique_ptr<FieldUiState> FieldUiState::construct(PersonalData personal, TextureSet textures,
                                                      desktop::KanjiFont font, std::uint8_t volume) {
  auto state = std::make_unique<FieldUiState>();
  // Reads personal before the next line moves it. The 1 is a placeholder for the random source:
  // while that source is a plain number, lend_in overwrites it with the world's value at the start
  // of each run.
  state->ctrl = build_core(personal, std::uint64_t{1});
  state->personal = std::move(personal);
  state->textures = std::move(textures);
  // The slot needs the font while the local one still holds it, and the window frame from the
  // textures already moved into the state. Moving the font first would hand the slot a moved-from
  // font.
  state->slot = desktop::MessageSlot::make(font, state->textures.window_frame);
  state->font = std::move(font);
  state->volume = volume;
  // All the installers from here on are given the same handler table. A new family of menus needs
  // its own call in this list to get its handlers into a state.
  install_top_menus(state->handlers);
  install_shared_steps(state->handlers);
  install_breeder_menus(state->handlers);
  install_skill_menu(state->handlers);
  install_creature_menus(state->handlers);
  install_tutorial_menus(state->handlers);
  install_item_menus(state->handlers);
  install_record_menu(state->handlers);
  install_trade_menus(state->handlers);
  install_object_menus(state->handlers);
  install_status_menus(state->handlers);
  install_talk_menus(state->handlers);
  install_merchant_menus(state->handlers);
  install_shop_menus(state->handlers);
  install_murk_menu(state->handlers);
  install_gate_menus(state->handlers);
  install_party_menus(state->handlers);
  install_chat_menu(state->handlers);
  install_chat_member_menus(state->handlers);
  install_present_menu(state->handlers);
  install_target_menu(state->handlers);
  install_key_item_menus(state->handlers);
  install_flag_race_menu(state->handlers);
  install_fountain_menus(state->handlers);
  install_option_menus(state->handlers);
  install_registry_menus(state->handlers);
  return state;
}

// The state takes ownership, and a card set earlier is destroyed by the assignment.
// FieldUiState::run uses the card on every frame in which card_busy is 1, so one has to be in
// place before a card operation starts.
void FieldUiState::set_card_access(std::unique_ptr<desktop::CardAccess> card) { ctrl.card = std::move(card); }

}  // namespace tovel::fieldui
