// The systems a def's kind bytes give a body.
#include "tovel/battle/boss/brannoch.h"
#include "tovel/battle/boss/duskel.h"
#include "tovel/battle/boss/kormat.h"
#include "tovel/battle/boss/quillan.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/boss/tessik.h"
#include "tovel/battle/boss/tessik/leaf.h"
#include "tovel/battle/boss/ulvareth/eye.h"
#include "tovel/battle/boss/ulvareth/first.h"
#include "tovel/battle/boss/ulvareth/killer_eye.h"
#include "tovel/battle/boss/ulvareth/second.h"
#include "tovel/battle/boss/ulvareth/seed.h"
#include "tovel/battle/boss/ulvareth/third.h"
#include "tovel/battle/boss/veyla.h"
#include "tovel/battle/boss/vorrakh.h"
#include "tovel/battle/boss/zenthra/core.h"
#include "tovel/battle/boss/zenthra/fight.h"
#include "tovel/battle/boss/zenthra/fourth.h"

namespace tovel::battle::systems {

namespace {

// Every value from 0 to 30 has a case in make_system. Raising this limit without adding a case
// would let a system through with neither its operations nor its state set.
constexpr std::uint8_t kLastKind = 30;

// Each kind's operations and its fresh state.
void make_system(BossSystem& system) {
  // Each case pairs an operations table with the state made for it. The table is shared by
  // address, while the state is allocated anew on each call, so two bodies of one kind do not
  // share it. The box is typed only as SystemState, so a table paired with another kind's state
  // would still compile.
  switch (system.kind) {
    // Also the landing place for bytes above kLastKind, which from_kinds turns into 0.
    case 0:
      system.ops = &boss::kWaveOps;
      system.owned = CloneBox<SystemState>(std::make_unique<boss::WaveState>());
      return;
    case 1:
      system.ops = &vorrakh::kOps;
      system.owned = CloneBox<SystemState>(std::make_unique<vorrakh::VorrakhSystem>());
      return;
    case 2:
      system.ops = &brannoch::kOps;
      system.owned = CloneBox<SystemState>(std::make_unique<brannoch::BrannochState>());
      return;
    case 7:
      system.ops = &tessik::kOwnOps;
      system.owned = CloneBox<SystemState>(std::make_unique<tessik::TessikState>());
      return;
    case 8:
      system.ops = &tessik::kLeavesOps;
      system.owned = CloneBox<SystemState>(std::make_unique<tessik::TessikLeaves>());
      return;
    case 9:
      system.ops = &tessik::kLaserOps;
      system.owned = CloneBox<SystemState>(std::make_unique<tessik::TessikLaser>());
      return;
    case 10:
      // Operations only: owned stays empty, so take_kind finds nothing to lend for this kind and
      // the state hash records it as absent.
      system.ops = &tessik::kCuePassOps;
      return;
    case 3:
      system.ops = &duskel::kOwnOps;
      system.owned = CloneBox<SystemState>(std::make_unique<duskel::DuskelState>());
      return;
    case 4:
      system.ops = &duskel::kBrothersOps;
      system.owned = CloneBox<SystemState>(std::make_unique<duskel::BrothersState>());
      return;
    case 5:
      system.ops = &duskel::kHaskOps;
      system.owned = CloneBox<SystemState>(std::make_unique<duskel::HaskState>());
      return;
    case 6:
      system.ops = &duskel::kBrotherOps;
      system.owned = CloneBox<SystemState>(std::make_unique<duskel::BrotherSystem>());
      return;
    case 11:
      system.ops = &tessik::kLeafOps;
      system.owned = CloneBox<SystemState>(std::make_unique<tessik::LeafState>());
      return;
    case 12:
      system.ops = &veyla::kOps;
      system.owned = CloneBox<SystemState>(std::make_unique<veyla::VeylaSystem>());
      return;
    case 13:
      system.ops = &kormat::kOps;
      system.owned = CloneBox<SystemState>(std::make_unique<kormat::KormatState>());
      return;
    case 22:
      system.ops = &ulvareth::first::kOps;
      system.owned = CloneBox<SystemState>(std::make_unique<ulvareth::first::FirstForm>());
      return;
    case 23:
      system.ops = &ulvareth::second::kOps;
      system.owned = CloneBox<SystemState>(std::make_unique<ulvareth::second::SecondForm>());
      return;
    case 26:
      // The one kind besides 23 that draws on the second form's namespace. It has its own table
      // and state, so the two must not be swapped.
      system.ops = &ulvareth::second::kRootOps;
      system.owned = CloneBox<SystemState>(std::make_unique<ulvareth::second::Root>());
      return;
    case 25:
      system.ops = &ulvareth::seed::kOps;
      system.owned = CloneBox<SystemState>(std::make_unique<ulvareth::seed::Seed>());
      return;
    case 24:
      system.ops = &ulvareth::third::kOps;
      system.owned = CloneBox<SystemState>(std::make_unique<ulvareth::third::ThirdForm>());
      return;
    case 27:
      system.ops = &ulvareth::eye::kOps;
      system.owned = CloneBox<SystemState>(std::make_unique<ulvareth::eye::EyeState>());
      return;
    case 28:
      system.ops = &ulvareth::killer_eye::kOps;
      system.owned = CloneBox<SystemState>(std::make_unique<ulvareth::killer_eye::KillerEyeState>());
      return;
    case 19:
      system.ops = &quillan::kOps;
      system.owned = CloneBox<SystemState>(std::make_unique<quillan::QuillanState>());
      return;
    case 20:
      system.ops = &quillan::kImageOps;
      system.owned = CloneBox<SystemState>(std::make_unique<quillan::QuillanImages>());
      return;
    case 21:
      // Like kind 10, this has operations but no owned state, so code that reaches it must not
      // count on owned being set.
      system.ops = &quillan::kPassOps;
      return;
    case 14:
      system.ops = &zenthra::kOwnOps;
      system.owned = CloneBox<SystemState>(std::make_unique<zenthra::ZenthraState>());
      return;
    case 15:
      // Kinds 15 and 16 are the holders, while the core and mobble states themselves are kinds 29
      // and 30 at the end of the switch.
      system.ops = &zenthra::kCoreHolderOps;
      system.owned = CloneBox<SystemState>(std::make_unique<zenthra::CoreHolder>());
      return;
    case 16:
      system.ops = &zenthra::kMobbleHolderOps;
      system.owned = CloneBox<SystemState>(std::make_unique<zenthra::MobbleHolder>());
      return;
    case 17:
      system.ops = &zenthra::kDiscOps;
      system.owned = CloneBox<SystemState>(std::make_unique<zenthra::DiscState>());
      return;
    case 18:
      system.ops = &zenthra::kPlacesOps;
      system.owned = CloneBox<SystemState>(std::make_unique<zenthra::PlacesState>());
      return;
    case 29:
      system.ops = &zenthra::kCoreOps;
      system.owned = CloneBox<SystemState>(std::make_unique<zenthra::ZenthraCore>());
      return;
    case 30:
      system.ops = &zenthra::kMobbleOps;
      system.owned = CloneBox<SystemState>(std::make_unique<zenthra::MobbleState>());
      return;
  }
}

}  // namespace

// Builds one system per byte, in the order given. Boss::begin_frame prepares systems in list
// order, so the order of the bytes is also the order of preparation. The bytes 22, 31, 10 give
// kinds 22, 0 and 10. A repeated byte gives two entries with separate states, and an empty span
// gives an empty list.
BossSystems from_kinds(std::span<const std::uint8_t> kinds) {
  BossSystems list;
  list.reserve(kinds.size());
  for (const std::uint8_t byte : kinds) {
    // A byte past the last kind makes a plain clip system, kind 0.
    const std::uint8_t kind = byte > kLastKind ? 0 : byte;
    BossSystem system;
    // The kind must be set before make_system, which switches on it.
    system.kind = kind;
    make_system(system);
    // The kind is stored twice, as the entry's key and inside the system. take_kind searches by
    // the key and the state hash reads the one inside, so the two must stay equal.
    list.emplace_back(kind, std::move(system));
  }
  return list;
}

}  // namespace tovel::battle::systems
