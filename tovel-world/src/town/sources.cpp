/*
 * Builds a town's characters out of the data tables, the town's own file and the model files, and
 * answers the requests of the cast's set-up. begin has to come first: it makes the tables ready,
 * points world_ and hits_ at the current visit and empties the model cache, and most of the makers
 * use these without checking. Each maker loads its files through model_file, registers or tests
 * its body in the shared hit set, and returns it as a world::NpcBody whose id is the character's
 * row or the Moggle's id. Errors come back as text for the caller to pass on.
 */
#include "tovel/world/town/sources.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "tovel/data/battle_tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/log.h"
#include "tovel/data/race_tables.h"
#include "tovel/data/savedata.h"
#include "tovel/data/store.h"
#include "tovel/data/world_tables.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/chara/markers.h"
#include "tovel/world/chara/walkers.h"
#include "tovel/world/hit.h"
#include "tovel/world/moggle/mod.h"
#include "tovel/world/moggle/race_cast.h"
#include "tovel/world/world.h"

namespace tovel::town {

namespace {

const log::Target kTownSourcesLog{"tovel_world::town"};

constexpr std::string_view kTownBodyObject = "CMP_trall";
// The town's dogs walk on character rows 141 to 144; their bodies count from 512 by path.
constexpr std::int32_t kFirstDogRow = 141, kFirstDogBody = 512;

// Shared by the makers that find no file name in a character row, so that the error names the row.
std::string sources_no_model_file(std::int32_t row) { return fmt::format("npcTbl row {} names no model file", row); }

// Changes only the letters A to Z, whatever the locale; other bytes pass through as they are.
std::string sources_lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The walking PCs' clip lists by body type and the placement table's packed words (byte
// 0 the start point, byte 1 the first target or 0xFF for a PC standing at a stall, then
// its chat group and its place in it), as the town NPC data keeps them.
void sources_walker_tables(const World& tables, std::int32_t town, TownNpcData& data) {
  // Cleared first, so filling the same data again does not append a second set of lists.
  data.name_lists.clear();
  for (const OptTexts& clips : tables.rtpc_anms) {
    std::vector<std::string>& names = data.name_lists.emplace_back();
    // A missing clip becomes an empty string instead of being left out, so the later clips keep
    // their positions.
    for (const OptText& clip : clips) names.emplace_back(clip.value_or(""));
  }
  for (std::size_t kind = 0; kind < TownNpcData::kKinds && kind < tables.mark_pos.size(); ++kind)
    for (std::size_t t = 0; t < TownNpcData::kTowns; ++t) {
      const MarkEntry& b = tables.mark_pos[kind][t];
      // Goes through an unsigned byte so that a negative entry cannot spill into the bytes above
      // it: 3, -1, 2, 1 packs to 0x0102FF03. The towns of one kind lie side by side, so with kind
      // 1 and town 0 the index is kTowns.
      data.placement[kind * TownNpcData::kTowns + t] =
          std::uint32_t{static_cast<std::uint8_t>(b[0])} | std::uint32_t{static_cast<std::uint8_t>(b[1])} << 8 |
          std::uint32_t{static_cast<std::uint8_t>(b[2])} << 16 | std::uint32_t{static_cast<std::uint8_t>(b[3])} << 24;
    }
  data.town_index = static_cast<std::uint32_t>(town);
}

// A dummy of the town file where a standing person stands, its facing the dummy's turn.
world::DummyLookup sources_dummies(world::QrsShare town) {
  // The lookup holds its own share of the town file, so it stays usable after the caller's share
  // is gone.
  return [town = std::move(town)](std::string_view name) -> world::Made<world::MerchantDummy> {
    const chara::DummyPose pose = chara::dummy_pose_deg(*town, name);
    if (!pose.found) return std::unexpected(std::string(name));
    // The second vector repeats x and y but carries the dummy's turn in third place, where the
    // position has its z.
    return world::MerchantDummy{pose.position, {pose.position.x, pose.position.y, pose.rotation[2], 0}};
  };
}

template <class T>
world::NpcBody sources_body(T record, std::int32_t id) {
  // Works for any record NpcBody can hold, so walkers, standing people, dogs and Moggles are all
  // wrapped the same way.
  world::NpcBody body{.record = std::move(record)};
  body.id = id;
  return body;
}

}  // namespace

// Reads the three groups in turn and returns the first error, so the caller gets complete tables
// or none.
std::expected<TownTables, std::string> TownTables::of(Volume volume) {
  store::Store& s = store::instance();
  auto world = s.group_checked<World>(volume, store::Group::World, &World::read);
  if (!world) return std::unexpected(std::move(world.error()));
  auto battle = s.group_checked<Battle>(volume, store::Group::Battle, &Battle::read);
  if (!battle) return std::unexpected(std::move(battle.error()));
  auto race = s.group_checked<Race>(volume, store::Group::Race, &Race::read);
  if (!race) return std::unexpected(std::move(race.error()));
  return TownTables{*world, (*battle)->npcs, {(*race)->flag_markers, (*race)->flag_cluts, (*battle)->gimmicks}};
}

// Chooses the hit set once for each cast and remembers it, so that its characters are all
// registered in the same one. The walkers' set comes first if there is one, otherwise own is used;
// the cast then keeps a plain pointer to it, so own must live as long as the cast uses it.
hit::HitSet& town_cast_hits(world::NpcCast& cast, world::WorldState& world, hit::HitSet& own) {
  if (cast.parts->hits == nullptr) {
    hit::HitSet* walked = world::npc_walk_set(cast, world);
    cast.parts->hits = walked != nullptr ? walked : &own;
  }
  return *cast.parts->hits;
}

// Only notes which volume to read; the tables themselves are loaded by the first begin.
TableTownSources::TableTownSources(Volume volume, ArchiveRef assets, std::int32_t town)
    : store_volume_(volume),
      assets_(std::move(assets)),
      volume_(static_cast<std::uint8_t>(volume.index())),
      town_(town),
      own_hits_(std::make_unique<hit::HitSet>(hit::HitSet::make(volume_, {}))) {}

// Takes tables that are already read, so begin does not go to the store. In both constructors
// own_hits_ is made from volume_, and since members are initialised in the order they are
// declared, volume_ has to stay declared before it.
TableTownSources::TableTownSources(TownTables tables, ArchiveRef assets, std::uint8_t volume, std::int32_t town)
    : tables_(tables),
      assets_(std::move(assets)),
      volume_(volume),
      town_(town),
      own_hits_(std::make_unique<hit::HitSet>(hit::HitSet::make(volume_, {}))) {}

TableTownSources::~TableTownSources() = default;

world::Made<void> TableTownSources::begin(world::WorldState& world, world::NpcCast& cast) {
  // Read on the first begin and kept for later ones. A failed read leaves tables_ empty, so the
  // next begin tries again.
  if (!tables_ && store_volume_) {
    auto read = TownTables::of(*store_volume_);
    if (!read) return std::unexpected(fmt::format("the town's tables: {}", read.error()));
    tables_ = *read;
  }
  // Reached without tables only if the object was given neither tables nor a volume to read them
  // from.
  if (!tables_ || tables_->world == nullptr) fatal("the town's sources have no tables");
  if (!pc_tables_) pc_tables_ = chara::TownPcTables::make(*tables_->world, volume_);
  // Both pointers are borrowed. They must stay valid until the next begin replaces them, as the
  // makers below follow them on every call.
  world_ = &world;
  hits_ = &town_cast_hits(cast, world, *own_hits_);
  // Each visit's set-up reads a model file once, however many characters wear it.
  models_.clear();
  return {};
}

// The pointer is borrowed from assets_, which keeps the archive alive.
world::Made<const Archive*> TableTownSources::archive() const {
  if (!assets_) return std::unexpected(std::string("the town's characters: no assets to load them from"));
  return assets_.get();
}

// The same error covers three cases: begin has not run, the world has no area, or the area has no
// scene file. The returned share keeps the file alive even if the area lets go of it.
world::Made<world::QrsShare> TableTownSources::town_file() const {
  world::QrsShare file = world_ != nullptr && world_->area ? world_->area->scene_file() : nullptr;
  if (!file) return std::unexpected(std::string("the town's characters: the town has no file of its own"));
  return file;
}

// Returns the cached share if the name was loaded since the last begin. A failed load is not
// remembered, so asking again tries again. Bodies hold their own shares, so emptying the cache
// does not take a file away from a character that wears it.
world::Made<world::QrsShare> TableTownSources::model_file(std::string_view name) {
  if (const auto cached = models_.find(name); cached != models_.end()) return cached->second;
  world::Made<const Archive*> files = archive();
  if (!files) return std::unexpected(std::move(files.error()));
  auto loaded = desktop::QrsFile::load(**files, name);
  if (!loaded) return std::unexpected(loaded.error().display());
  // The cache takes a copy of the share first; the original is then moved out to the caller.
  models_.emplace(std::string(name), *loaded);
  return std::move(*loaded);
}

// Which of the merchant clip sets a town's people take only the console program says;
// they take the first one, the builder's own default.
world::MerchantSite TableTownSources::site(const ps2f::Vec4& player) const { return {*hits_, 0, player, volume_}; }

std::vector<systems::WalkerCandidate> TableTownSources::extra_walkers(const SaveData&) {
  std::vector<systems::WalkerCandidate> out;
  // Without the PC tables, which begin makes, there is nobody to offer.
  if (!pc_tables_) return out;
  // Which save flag lets each of them in only the console program knows, so none walks
  // until it is ported.
  if (!pc_tables_->walk_extra_rows.empty() && !told_extra_flags_) {
    told_extra_flags_ = true;
    kTownSourcesLog.info("the extra walking PCs' save flags are not ported yet: none of the {} walks",
                         pc_tables_->walk_extra_rows.size());
  }
  for (const std::int16_t id : pc_tables_->walk_extra_rows) out.push_back({id, 0});
  return out;
}

world::Made<std::optional<TownNpcData>> TableTownSources::town_npc_data() {
  world::Made<world::QrsShare> file = town_file();
  if (!file) return std::unexpected(std::move(file.error()));
  // make fills the texts, markers and stalls, and sources_walker_tables then adds the clip lists,
  // placement words and town index that make leaves alone. This source never returns the empty
  // optional: it gives data or an error.
  auto data = TownNpcData::make(*tables_->world, volume_, static_cast<std::uint32_t>(town_), **file);
  if (!data) return std::unexpected(std::move(data.error()));
  sources_walker_tables(*tables_->world, town_, *data);
  return std::optional<TownNpcData>(std::move(*data));
}

// Reads tables_ directly, so begin must have succeeded before.
world::Made<world::NpcRow> TableTownSources::chara_row(std::int32_t n) { return world::chara_row(tables_->rows, n); }

std::optional<PlacePoint> TableTownSources::marker(std::int16_t n) {
  // A negative number means no marker and is stopped here, before the cast to unsigned would turn
  // it into a huge one.
  if (world_ == nullptr || !world_->area || n < 0) return std::nullopt;
  const std::span<const std::string_view> names = tables_->world->markers;
  // Handed to find_marker, which decides which file and number to ask about. The dummy's three
  // angles become the marker's value, which ends up as the rotation of the PlacePoint.
  const world::MarkerLookup lookup = [names](const desktop::QrsFile& file, std::uint8_t,
                                             std::uint32_t m) -> std::optional<world::Marker> {
    const chara::DummyPose pose = chara::area_marker(file, names, m);
    if (!pose.found) return std::nullopt;
    return world::Marker{pose.position, {pose.rotation[0], pose.rotation[1], pose.rotation[2], ps2f::kOne}};
  };
  const std::optional<world::Marker> found =
      world::find_marker(*world_->area, volume_, static_cast<std::uint32_t>(n), names, lookup);
  if (!found) return std::nullopt;
  return PlacePoint{1, found->point, found->value};
}

world::Made<std::vector<world::NpcBody>> TableTownSources::standing_npcs(const ps2f::Vec4& player, bool flag) {
  world::Made<world::QrsShare> file = town_file();
  if (!file) return std::unexpected(std::move(file.error()));
  // The context carries the three things the loader needs from the town: its dummies, the
  // placements and the site with the player's position.
  chara::TownCastContext context{sources_dummies(*file), placements_, site(player)};
  const chara::PropSource props = [this](std::string_view name,
                                         std::string_view object) -> std::expected<chara::Prop, std::string> {
    // An empty name is turned away here, so the error speaks of the table row and not of a file
    // that could not be opened.
    if (name.empty()) return std::unexpected(std::string("a townsperson's npcTbl row names no model file"));
    world::Made<world::QrsShare> model = model_file(name);
    if (!model) return std::unexpected(std::move(model.error()));
    return chara::prop_by_object_name(*model, object);
  };
  auto walkers = chara::load_town_cast_bodies(props, tables_->rows, volume_, context, {town_, flag});
  if (!walkers) return std::unexpected(std::move(walkers.error()));
  std::vector<world::NpcBody> out;
  out.reserve(walkers->size());
  for (world::NpcWalker& w : *walkers) {
    // The row is read before the walker is moved. Inside the call below, nothing would order the
    // read before the move.
    const std::int32_t id = w.row.row;
    out.push_back(sources_body(std::move(w), id));
  }
  return out;
}

// Makes one standing person for an event entry. The maker gets the placement if there is one, and
// the hit body is then put on the exact point.
world::Made<world::NpcBody> TableTownSources::standing_npc(const world::NpcRow& row, const PlacePoint& at) {
  const world::ModelLoader load = [this, &row](std::string_view name) -> world::Made<world::QrsShare> {
    // row is captured by reference, which is enough because the loader is used only during this
    // call.
    if (name.empty()) return std::unexpected(sources_no_model_file(row.row));
    return model_file(name);
  };
  std::optional<world::NpcPlacement> placement;
  // The third value is the turn taken from rotation.z, not the point's height; the full position
  // is set on the hit body below.
  if (at.present) placement = world::NpcPlacement{at.position.x, at.position.y, at.rotation.z, 0};
  auto walker = world::make_merchant_at_origin(load, row, site(world_->player_view().position), placement);
  if (!walker) return std::unexpected(std::move(walker.error()));
  // The set-up stands the person on its marker; its body is registered there too.
  if (at.present) {
    // The body is taken out of the hit set, moved and then put back, so that the set and the
    // walker agree on the marker's position. Changing only walker->hit would leave the set with
    // the registration from before the move.
    hits_->remove_body(walker->hit);
    walker->hit.position = at.position;
    hits_->add_body(walker->hit);
  }
  return sources_body(std::move(*walker), row.row);
}

// Makes the dogs through the same walker code as other path walkers. The two callbacks give it the
// file for a character row and the loaded model, both with errors that name what was missing.
world::Made<std::vector<world::NpcBody>> TableTownSources::dogs() {
  world::Made<world::QrsShare> town = town_file();
  if (!town) return std::unexpected(std::move(town.error()));
  chara::WalkerFiles files;
  files.row_file = [this](std::int32_t n) -> std::expected<std::string, std::string> {
    world::Made<world::NpcRow> row = world::chara_row(tables_->rows, n);
    if (!row) return std::unexpected(std::move(row.error()));
    // Text 3 of a character row is its model file; the part from the dot on is cut off, as
    // model_file is asked by bare name.
    std::string name = world::name_before_dot(row->texts[3]);
    if (name.empty()) return std::unexpected(sources_no_model_file(n));
    return name;
  };
  files.load = [this](std::string_view name,
                      std::string_view object) -> std::expected<std::shared_ptr<const desktop::QrsFile>, std::string> {
    world::Made<world::QrsShare> model = model_file(name);
    if (!model) return std::unexpected(std::move(model.error()));
    // Checked while loading, so a model without the wanted object is reported by file and object
    // name.
    if (!(*model)->object_index(object))
      return std::unexpected(fmt::format("{}: no object {}", (*model)->name, object));
    return *model;
  };
  // Whether a town keeps dogs no table says; a town file without their markers gives
  // none of its paths a walker.
  auto walkers = chara::town_moggles(files, **town, *hits_, 1);
  if (!walkers) return std::unexpected(std::move(walkers.error()));
  std::vector<world::NpcBody> out;
  out.reserve(walkers->size());
  for (chara::MoggleWalker& w : *walkers) {
    // Turns the body's number back into a character row: body 512 is row 141 and body 515 is row
    // 144. It is read before the walker is moved away.
    const std::int32_t id = kFirstDogRow + (w.body.id - kFirstDogBody);
    out.push_back(sources_body(std::move(w), id));
  }
  return out;
}

// Takes the save by non-const reference and may change it, so a caller that wants its save
// untouched passes a copy.
std::vector<std::int32_t> TableTownSources::moggle_ids(SaveData& save) { return chara::creature_ids(save, town_); }

// Gathers what the town's Moggles have in common: the table, the town's own body and the chat
// lines. It is built once per set-up and handed out as const, so no Moggle can change it for the
// others.
world::Made<std::shared_ptr<const world::SharedMoggle>> TableTownSources::shared_moggle() {
  // The table comes from moggle_tables when that is set; otherwise a new one is made from the
  // world table and the character rows.
  auto table = moggle_tables ? moggle_tables->table(volume_)
                            : moggle::MoggleTableRef(std::make_shared<const moggle::MoggleTable>(
                                  moggle::make_table(*tables_->world, tables_->rows)));
  if (!table) return std::unexpected(std::move(table.error()));
  world::Made<const Archive*> files = archive();
  if (!files) return std::unexpected(std::move(files.error()));
  std::optional<chara::Prop> body = moggle::town_moggle_body(**files);
  if (!body) return std::unexpected(std::string("cdogbodb: the town's Moggle body has no CMP_trall"));
  auto shared = std::make_shared<world::SharedMoggle>();
  shared->table = std::move(*table);
  shared->body = std::make_shared<const chara::Prop>(std::move(*body));
  // A missing line becomes an empty string, so that line numbers still match the table.
  for (const OptText& line : tables_->world->pg_chat) shared->bubbles.emplace_back(line.value_or(""));
  return std::shared_ptr<const world::SharedMoggle>(std::move(shared));
}

// Makes the Moggle with this id. There are three outcomes: an error, an empty optional when the id
// gives no creature, and a body. The set-up stops on the first, skips the second and adds the
// third.
world::Made<std::optional<world::NpcBody>> TableTownSources::moggle(const world::SharedMoggle& shared,
                                                                   const SaveData& save, std::int32_t id,
                                                                   std::size_t index) {
  world::Made<world::QrsShare> town = town_file();
  if (!town) return std::unexpected(std::move(town.error()));
  // The town's own body takes the first special slot.
  creature_bodies_.special[0] = shared.body;
  // Most of the inputs are plain pointers. The local share keeps the town file alive for the call,
  // and the save belongs to the caller and may be the set-up's temporary copy.
  chara::CreatureInputs in;
  in.town = town->get();
  in.table = shared.table;
  in.files = assets_;
  in.hits = hits_;
  in.save = &save;
  in.bodies = &creature_bodies_;
  // Wraps each prop in a new shared pointer, while the model file behind it comes from the cache.
  in.load = [this](std::string_view name, std::string_view object) -> std::expected<moggle::PropRef, std::string> {
    world::Made<world::QrsShare> model = model_file(name);
    if (!model) return std::unexpected(std::move(model.error()));
    auto prop = chara::prop_by_object_name(*model, object);
    if (!prop) return std::unexpected(std::move(prop.error()));
    return std::make_shared<const chara::Prop>(std::move(*prop));
  };
  // index is the id's position in the set-up's list. It also counts ids that gave no body, so it
  // is not a count of the Moggles made.
  auto made = chara::make_creature(in, id, town_, static_cast<std::int32_t>(index));
  if (!made) return std::unexpected(std::move(made.error()));
  if (!*made) return std::optional<world::NpcBody>{};
  return std::optional<world::NpcBody>{sources_body(std::move((*made)->moggle), id)};
}

// Builds flag n of the course for this town; the set-up asks for 0, 1 and 2. An empty optional
// means there is no such flag here, which the set-up treats differently from an error.
world::Made<std::optional<moggle::RaceTownFlag>> TableTownSources::race_flag(std::int32_t n) {
  world::Made<world::QrsShare> town = town_file();
  if (!town) return std::unexpected(std::move(town.error()));
  world::Made<const Archive*> files = archive();
  if (!files) return std::unexpected(std::move(files.error()));
  // The course's dummies are listed by town, and flag n of the course takes variant n's
  // dummy and palette.
  moggle::RaceFlagResult made = moggle::build_race_flag(**files, tables_->race_flags, **town, town_, n);
  if (!made) return std::unexpected(std::move(made.error()));
  if (!*made) return std::optional<moggle::RaceTownFlag>{};
  moggle::RaceTownFlag flag = moggle::make_race_town_flag(std::move(**made));
  // Records which of the course's markers the flag belongs to, since the set-up's list has gaps
  // closed up: if flag 1 is empty, flag 2 sits second in the list but keeps slot 2.
  flag.marker_slot = static_cast<std::uint64_t>(n);
  return std::optional<moggle::RaceTownFlag>{std::move(flag)};
}

std::shared_ptr<const chara::Prop> TableTownSources::walking_pc_prop(const world::QrsShare& file,
                                                                     std::int32_t body_type, std::int32_t row) {
  // A file without this object gives a null prop. walking_pc does not treat that as an error and
  // returns the body with no prop.
  auto prop = chara::prop_by_object_name(file, kTownBodyObject);
  if (!prop) return nullptr;
  // A weapon whose file does not load is left out of the hands.
  for (const chara::WeaponModel& weapon : chara::weapon_models(*pc_tables_, body_type, row)) {
    // The table's spelling is lowered before the file is looked up; an empty name means there is
    // nothing to attach.
    const std::string name = sources_lowered(weapon.file);
    if (name.empty()) continue;
    world::Made<world::QrsShare> model = model_file(name);
    if (model) prop->attach(weapon.node, *model, weapon.object);
  }
  // Made const only after all the weapons are attached, as the prop cannot be changed through the
  // shared pointer.
  return std::make_shared<const chara::Prop>(std::move(*prop));
}

// Makes a walking PC from its character row. The file name in the row gives the body type, the
// body type gives clips and weapons, and place says whether it stands at a table slot, at an
// explicit point or is left for the caller to place.
world::Made<world::NpcBody> TableTownSources::walking_pc(TownNpcData& data, const world::NpcRow& row,
                                                         const world::PlacementRequest& place) {
  if (world_ == nullptr) return std::unexpected(std::string("the town's cast is not set up yet"));
  const std::string name = world::name_before_dot(row.texts[3]);
  if (name.empty()) return std::unexpected(sources_no_model_file(row.row));
  // Its body type is its file's place among the walking PCs' files; the clip list and
  // the weapons go by it.
  const std::vector<std::string>& types = pc_tables_->rtpc_qrs_names;
  // Both names are cut at the dot before they are compared, so a different extension does not
  // prevent a match.
  const auto type =
      std::ranges::find_if(types, [&](const std::string& t) { return world::name_before_dot(t) == name; });
  if (type == types.end()) return std::unexpected(fmt::format("{}: not a walking PC's file", row.texts[3]));
  // The position in the list is the type: the third file gives 2. It must match the order of
  // data.name_lists, which load_walking_pc gets as name_list.
  const auto body_type = static_cast<std::int32_t>(type - types.begin());
  world::Made<world::QrsShare> file = model_file(name);
  if (!file) return std::unexpected(std::move(file.error()));

  // The walkers' settings and their name and text pairs come from the console program.
  world::LoadedPc loaded;
  // Copies the share instead of moving it, because the same file is needed again below for the
  // prop.
  loaded.file = *file;
  loaded.name_list = body_type;
  auto pc = world::load_walking_pc(data, world::WalkerSettings{}, loaded, place, world_->player_view().position,
                                   *hits_, world_->combat.mt);
  if (!pc) return std::unexpected(std::move(pc.error()));
  // Its exit and the event's control read the story's byte of its character number.
  pc->npc_number = static_cast<std::uint16_t>(row.row);
  world::NpcBody body = sources_body(std::move(*pc), row.row);
  // Built after the walker has loaded, so a PC that fails to load costs no weapon files.
  body.prop = walking_pc_prop(*file, body_type, row.row);
  return body;
}

NpcPlacement TableTownSources::npc_placement(const TownNpcData& data, std::uint16_t number, std::uint16_t column) {
  // Where each event-controlled PC stands by the story's column only the console
  // program's entry data says.
  if (number >= PlacementTable::kFirst && !told_placements_) {
    told_placements_ = true;
    kTownSourcesLog.info("the event-controlled PCs' placements are not ported yet: PC {} and the others stand nowhere",
                         number);
  }
  // The namespace has to be written out: inside the class the bare name would find this member
  // function and not the free one.
  return town::npc_placement(PlacementTable{}, data, {}, number, column);
}

}  // namespace tovel::town
