#pragma once
// Synthetic discs made from the table manifest: every field of a built group gets a
// seeded value made from its layout, placed at its volume-1 address (shifted by the
// volume's offset on later volumes) in its module under a named symbol, with pointer
// targets in a data area beside it. The executable keeps its symbols on every volume, so
// the locator carries each address by the symbol of the same name; it carries a DWARF 1
// `.debug` section, so the manifest's type model loads.
//
//   auto tree = tovel::test::manifest_series_disc(Volume::from_index(0));
//   tree.write(dir / "vol1.iso");
//   known.push_back(tovel::test::manifest_disc_row(Volume::from_index(0)));
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "iso_builder.h"
#include "given_values.h"
#include "tovel/data/bytes.h"
#include "tovel/data/gcmn.h"
#include "tovel/data/volume.h"

namespace tovel::test {

// How far a volume moves every address of volume 1.
constexpr std::uint32_t manifest_shift(Volume v) { return 0x100u * v.index(); }

// The boot executable, and the overlay modules' files in module order ("DATA/GCMN.PRG", …).
struct ManifestPrograms {
  Bytes executable;
  std::vector<std::pair<std::string, Bytes>> overlays;
  // The canned answers of the finders' seams for the volume (seam::install_canned).
  std::string finders;
  // The given values the programs do not hold as given, and why.
  std::vector<NotPlaced> not_placed;
};
// `noise`, when given, overwrites the first bytes of every placed field in turn (the
// fuzz target's way to spoil pointers, texts and fonts where the tables lie), only the
// fields of `noise_groups` when it names some; what is left of it then spoils the item
// icons' case code.
ManifestPrograms manifest_programs(Volume v, ByteView noise = {}, const std::vector<std::string>& noise_groups = {});
// With `values` ("group.field") in the located fields of the built groups instead of
// their seeded ones, where the value writer can place them; the tables the special
// writers make after the located fields (the world's, the field UI's routines, the
// combat group's...) are theirs still. Without values the programs are the seeded ones,
// byte for byte.
ManifestPrograms manifest_programs(Volume v, const GivenValues& values);
ManifestPrograms manifest_programs(Volume v, ByteView noise, const std::vector<std::string>& noise_groups,
                                   const GivenValues& values);
// manifest_programs(v, values), made once per volume and values in the process.
const ManifestPrograms& made_programs(Volume v, const GivenValues& values = {});


// DATA/GCMN.PRG of the volume's synthetic disc, and the known-disc row matching it.
Bytes manifest_gcmn(Volume v, const GivenValues& values = {});
GcmnRow manifest_disc_row(Volume v, const GivenValues& values = {});

// Adds the executable (under the volume's serial) and the four overlays to a tree.
void add_manifest_programs(IsoTree& tree, Volume v, const GivenValues& values = {});

// The files of a disc of the series for the volume: SYSTEM.CNF, the executable, the
// four overlays, and DATA/DATA.BIN (`data_bin`, or a small filler when empty).
IsoTree manifest_series_disc(Volume v, Bytes data_bin = {}, const GivenValues& values = {});

// The mail initialisers' results: where each leaves its prepared words (a count, the
// reply table's address, its row count, two words per mail), the reply slots and the
// reply table's rows.
std::uint32_t mail_words(Volume v, bool parody);
std::vector<std::pair<std::int32_t, std::int32_t>> mail_replies(bool parody);
std::uint32_t mail_reply_rows(bool parody);
// Installs the derivation of the mail tables that reads those words after the run.
void install_mail_derivation();
// The field UI group's seams answered as every volume's synthetic disc would, in this
// process (the Flag Race getters).
void install_fieldui_finders();
// The canned answers of every volume's synthetic disc, for the built program's tests.
std::string manifest_finders();
// The same in this process only: the canned answers installed, then the mail derivation.
void install_manifest_finders();
// install_manifest_finders for a scope: every seam it answers goes back to its default
// when the scope ends, so no later test in the process meets the synthetic discs' answers.
class ManifestFinders {
 public:
  ManifestFinders();
  ~ManifestFinders();
  ManifestFinders(const ManifestFinders&) = delete;
  ManifestFinders& operator=(const ManifestFinders&) = delete;
};
// What the synthetic discs' builds need of the seams not ported yet, in this process and
// in the programs it starts: install_manifest_finders, and the canned answers in
// `folder`/finders.txt named by TOVEL_TEST_FINDERS.
void use_manifest_finders(const std::filesystem::path& folder);
// Every seam install_manifest_finders answers back to its default, and TOVEL_TEST_FINDERS
// unset: what a suite that plays a disc's own programs in this process starts from,
// whichever suites used the synthetic discs' answers before it.
void forget_manifest_finders();
// use_manifest_finders for a scope, forget_manifest_finders at its end.
class ManifestFindersIn {
 public:
  explicit ManifestFindersIn(const std::filesystem::path& folder) { use_manifest_finders(folder); }
  ~ManifestFindersIn() { forget_manifest_finders(); }
  ManifestFindersIn(const ManifestFindersIn&) = delete;
  ManifestFindersIn& operator=(const ManifestFindersIn&) = delete;
};

}  // namespace tovel::test
