/*
 * Keeps the disc image given for each of the four volumes beside what has been built, and works
 * out what each volume still needs. load and add fill slots_ from discs.txt and from new images;
 * refresh_built fills built_, stamp_ and damage_ from the game folder. volume_state combines slots
 * and build for one volume, and the counts, build arguments and rebuild plan are worked out from
 * it on each call. The free functions turn states and plans into text. Volumes are 0 to 3 in the
 * code and 1 to 4 in the file.
 */
#include "tovel/launcher/disc_list.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fmt/format.h>

#include "tovel/build/chunk_writer.h"
#include "tovel/data/datadir.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/pack.h"
#include "tovel/data/utf8.h"

namespace tovel {

namespace {

namespace fs = std::filesystem;
constexpr std::string_view kComment = "# The disc images tovel-quodle was given: volume, then path.";
constexpr std::string_view kSpace = " \t\r\n\v\f";

// Joins several lambdas into one callable for std::visit, which then picks the one whose parameter
// fits the held state; a state without a lambda does not compile.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

std::string_view trim(std::string_view s) {
  auto b = s.find_first_not_of(kSpace);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(kSpace) - b + 1);
}

// The sign is taken off by hand because from_chars accepts no plus; the digit test after it turns
// away a second sign. So +2 gives 2, while -2, 5, 2x and a number too big for 64 bits give
// nothing.
std::optional<int> volume_number(std::string_view t) {
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (t.empty() || t.front() < '0' || t.front() > '9') return std::nullopt;
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  if (negative) v = -v;
  if (v < 1 || v > 4) return std::nullopt;
  return static_cast<int>(v);
}

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Only a path that is not there (or is no file) is a moved disc: one in a folder the
// system will not show is unreadable, and the check says why.
SlotCheck check_slot(const fs::path& path, std::uint8_t v) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 ? !S_ISREG(st.st_mode) : errno == ENOENT || errno == ENOTDIR)
    return {SlotCheck::Kind::Missing, {}, {}, {}};
  disc::DiscCheck check = disc::identify(path);
  auto record = check.record();
  // A readable disc of another volume is Bad too; the check's own text then becomes the message.
  if (record && record->volume.index() == v) return {SlotCheck::Kind::Good, *record, {}, {}};
  return {SlotCheck::Kind::Bad, {}, check.fmt(), check.reason()};
}

}  // namespace

std::string state_label(const VolumeState& state) {
  return std::visit(Overload{
                        [](const volume_state::NoDisc&) -> std::string { return "No disc"; },
                        [](const volume_state::Moved& m) -> std::string {
                          return m.unreadable ? "Disc unreadable" : "Disc moved";
                        },
                        [](const volume_state::WantsSaltwhirl&) -> std::string { return "Needs Saltwhirl's disc too"; },
                        [](const volume_state::ReadyToBuild&) -> std::string { return "Not built yet"; },
                        [](const volume_state::NeedsRebuild& n) -> std::string {
                          return n.other_disc ? "Not built yet" : "Needs updating";
                        },
                        [](const volume_state::Ready&) -> std::string { return "Built"; },
                    },
                    state);
}

std::string state_debug_text(const VolumeState& state) {
  return std::visit(Overload{
                        [](const volume_state::NoDisc&) -> std::string { return "NoDisc"; },
                        [](const volume_state::Moved& m) {
                          return fmt::format("{}({})", m.unreadable ? "Unreadable" : "Moved", debug_quoted(m.path.string()));
                        },
                        [](const volume_state::WantsSaltwhirl&) -> std::string { return "WantsSaltwhirl"; },
                        [](const volume_state::ReadyToBuild&) -> std::string { return "ReadyToBuild"; },
                        [](const volume_state::NeedsRebuild& n) {
                          return fmt::format("NeedsRebuild({})", n.other_disc ? "true" : "false");
                        },
                        [](const volume_state::Ready&) -> std::string { return "Ready"; },
                    },
                    state);
}

std::string plan_debug_text(const RebuildPlan& plan) {
  return std::visit(Overload{
                        [](const rebuild_plan::Nothing&) -> std::string { return "Nothing"; },
                        [](const rebuild_plan::Rebuild& r) {
                          std::string list;
                          for (const auto& p : r.discs) list += (list.empty() ? "" : ", ") + debug_quoted(p.string());
                          return fmt::format("Start([{}])", list);
                        },
                        [](const rebuild_plan::Blocked& b) {
                          std::string list;
                          for (std::uint8_t v : b.volumes)
                            list += fmt::format("{}{}", list.empty() ? "" : ", ", Volume::from_index(v).debug_text());
                          return fmt::format("Waiting([{}])", list);
                        },
                    },
                    plan);
}

// state and slot must be of the same volume: the state picks the wording, the slot supplies the
// path and the check behind it.
std::string state_words(const VolumeState& state, const DiscSlot& slot) {
  const std::string path = slot.path ? utf8::lossy(slot.path->string()) : std::string();
  return std::visit(
      Overload{
          [](const volume_state::NoDisc&) -> std::string { return "no disc"; },
          [&](const volume_state::Moved&) -> std::string {
            if (slot.check.kind == SlotCheck::Kind::Missing) return fmt::format("the image is missing ({})", path);
            if (!slot.check.reason.empty()) return fmt::format("the image is damaged ({})", path);
            // SlotCheck holds only the text of the check, so a disc outside the series is told by
            // building that text again and comparing. Missing and damaged images have been dealt
            // with before this.
            if (slot.check.message == disc::DiscCheck(disc::DiscCheck::NotSeries{}).fmt())
              return fmt::format("not a disc of the series ({})", path);
            return fmt::format("not this volume's disc ({}): {}", path, slot.check.message);
          },
          [](const volume_state::WantsSaltwhirl&) -> std::string { return "needs Saltwhirl's disc too"; },
          [](const volume_state::ReadyToBuild&) -> std::string { return "not built yet"; },
          [](const volume_state::NeedsRebuild& n) -> std::string {
            return n.other_disc ? "needs a rebuild (its disc image is another one now)"
                                : "needs a rebuild (the build is of another version, or was not finished)";
          },
          [](const volume_state::Ready&) -> std::string { return "built"; },
      },
      state);
}

namespace {

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i)
    out += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  return out;
}

}  // namespace

std::string plan_words(const RebuildPlan& plan) {
  return std::visit(Overload{
                        [](const rebuild_plan::Nothing&) -> std::string { return "not due"; },
                        [](const rebuild_plan::Rebuild& r) {
                          std::vector<std::string> paths;
                          for (const auto& p : r.discs) paths.push_back(utf8::lossy(p.string()));
                          // An empty list means that no slot offers an image to build from, so the
                          // rebuild has to draw on the build itself.
                          return paths.empty() ? std::string("due, of what the build holds")
                                               : fmt::format("due, from {}", listed(paths));
                        },
                        [](const rebuild_plan::Blocked& b) {
                          std::vector<std::string> titles;
                          for (std::uint8_t v : b.volumes) titles.emplace_back(Volume::from_index(v).short_title());
                          return fmt::format("waiting for the disc images of {}", listed(titles));
                        },
                    },
                    plan);
}

DiscList DiscList::load(const fs::path& data) {
  DiscList list;
  list.data_ = data;
  std::ifstream in(DataDir::discs_txt(data), std::ios::binary);
  std::string text;
  if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::string_view rest = text;
  for (std::size_t number = 1; !rest.empty(); ++number) {
    auto nl = rest.find('\n');
    std::string_view line = trim(rest.substr(0, nl));
    // rest moves on before any continue, or a skipped line would be read for ever. number counts
    // skipped lines as well, so a note names the line's real place in the file.
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    // One line that is not text costs that line, not every disc the file remembers.
    if (!utf8::valid(line)) {
      list.notes_.push_back(fmt::format("discs.txt: line {} is not text and is left out: {}", number, utf8::lossy(line)));
      continue;
    }
    if (line.empty() || line.front() == '#') continue;
    // Only the first space splits, so "2 /games/My Disc.iso" gives index 1 and keeps the space in
    // the name. A later line for the same volume replaces an earlier one.
    auto sp = line.find(' ');
    if (sp == std::string_view::npos) continue;
    auto v = volume_number(line.substr(0, sp));
    if (!v) continue;
    auto index = static_cast<std::uint8_t>(*v - 1);
    fs::path path(std::string(trim(line.substr(sp + 1))));
    list.slots_[index] = DiscSlot{path, check_slot(path, index)};
  }
  list.refresh_built();
  return list;
}

// On success the result carries the volume's index and discs.txt already holds the disc; 255 means
// nothing was added and the message tells why. The volume comes from the disc itself, not from the
// caller, and an image given earlier for it is replaced. built_ and stamp_ are left alone, as
// adding an image does not change the build.
DiscList::Added DiscList::add(const fs::path& image) {
  // discs.txt keeps its paths as text: a name that is not would come back as another.
  if (!utf8::valid(image.native()))
    return {"The file's name is not text (UTF-8), so it cannot be remembered; rename the file (or the folder it "
            "lies in) to a plain name and add it again.",
            255,
            {}};
  struct stat st {};
  // st starts zeroed, so when stat fails for another reason, such as a folder without access, the
  // folder test below is false and identify supplies the message.
  if (::stat(image.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
    return {"There is no file there.", 255, {}};
  if (S_ISDIR(st.st_mode)) return {"This is a folder, not a disc image.", 255, {}};
  disc::DiscCheck check = disc::identify(image);
  std::string message = check.fmt();
  auto record = check.record();
  if (!record) return {message, 255, check.reason()};
  std::error_code ec;
  // An absolute path goes into the file, so the entry does not depend on the folder the launcher
  // is started from later.
  fs::path resolved = fs::canonical(image, ec);
  if (ec) resolved = image;
  const std::uint8_t v = record->volume.index();
  const DiscSlot before = slots_[v];
  slots_[v] = DiscSlot{resolved, SlotCheck{SlotCheck::Kind::Good, *record, {}, {}}};
  // A disc the file does not hold is not remembered: the list stays as the file has it.
  auto written = write_file();
  if (!written) {
    slots_[v] = before;
    return {fmt::format("could not remember the disc: {}", written.error()), 255, {}};
  }
  return {message, v, {}};
}

// Writes the whole file anew from slots_. Lines that load left out and comments added by hand are
// gone after it.
std::expected<void, std::string> DiscList::write_file() const {
  std::error_code ec;
  fs::create_directories(data_, ec);
  if (ec) return std::unexpected(fmt::format("{}: {}", data_.string(), ec.message()));
  std::string text = file_text();
  return build::replace_file(DataDir::discs_txt(data_),
                             ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string DiscList::file_text() const {
  std::string text = fmt::format("{}\n", kComment);
  // Slots whose image is missing or bad are written too, so a disc on an unplugged drive is not
  // forgotten. Index 0 is written as 1.
  for (std::uint8_t v = 0; v < 4; ++v)
    if (slots_[v].path) text += fmt::format("{} {}\n", v + 1, lossy_utf8(ByteView(
        reinterpret_cast<const std::uint8_t*>(slots_[v].path->native().data()), slots_[v].path->native().size())));
  return text;
}

// Call this after the game folder has changed, as the answers below rest on these copies. built_
// is cleared first so that a pack that has gone no longer counts.
void DiscList::refresh_built() {
  built_ = {};
  const fs::path game = DataDir::game(data_);
  for (const auto& [volume, path] : pack::discs_in(game)) built_[volume.index()] = true;
  stamp_ = stamp::read(game);
  damage_ = build_check::check(game, build_check::Depth::Lengths);
}

// The chunk check runs only when the lengths show no damage, so damage found by the first check is
// kept.
void DiscList::verify_built() {
  refresh_built();
  if (!damage_) damage_ = build_check::check(DataDir::game(data_), build_check::Depth::Chunks);
}

bool DiscList::good(std::uint8_t v) const { return slots_[v].path && slots_[v].check.kind == SlotCheck::Kind::Good; }

// A built volume is judged by its stamp first and by its image second; with a current stamp it
// stays Ready even when the image is gone. damage_ plays no part here.
VolumeState DiscList::volume_state(std::uint8_t v) const {
  if (!built_[v]) {
    if (!slots_[v].path) return volume_state::NoDisc{};
    if (good(v)) {
      // Index 0 is the volume the others need: it must be built already or have a good image to be
      // built along with them. With only volume 3's image given and nothing built, volume 3 waits.
      if (v != 0 && !built_[0] && !good(0)) return volume_state::WantsSaltwhirl{};
      return volume_state::ReadyToBuild{};
    }
    return volume_state::Moved{*slots_[v].path, !slots_[v].check.reason.empty()};
  }
  const Volume volume = Volume::from_index(v);
  if (!stamp::current(stamp_, volume, std::nullopt)) return volume_state::NeedsRebuild{false};
  // The disc's record is compared, not its path, so the same disc in another folder asks for no
  // rebuild. stamp_ is used without a test of its own, so this line must stay behind
  // stamp::current.
  if (!good(v) || stamp_->disc(volume) == slots_[v].check.record) return volume_state::Ready{};
  return volume_state::NeedsRebuild{true};
}

// A volume whose build is merely out of date does not count here; rebuild_plan deals with that
// case.
bool DiscList::any_buildable() const {
  for (std::uint8_t v = 0; v < 4; ++v) {
    VolumeState s = volume_state(v);
    if (std::holds_alternative<volume_state::ReadyToBuild>(s)) return true;
    if (auto* n = std::get_if<volume_state::NeedsRebuild>(&s); n && n->other_disc) return true;
  }
  return false;
}

std::size_t DiscList::built_count() const {
  std::size_t n = 0;
  for (std::uint8_t v = 0; v < 4; ++v) n += std::holds_alternative<volume_state::Ready>(volume_state(v)) ? 1 : 0;
  return n;
}

// Volumes that are built already are passed too if their image is good. The result is in volume
// order, whatever order the discs were added in.
std::vector<fs::path> DiscList::build_arguments() const {
  std::vector<fs::path> out;
  for (std::uint8_t v = 0; v < 4; ++v)
    if (good(v) && !std::holds_alternative<volume_state::WantsSaltwhirl>(volume_state(v))) out.push_back(*slots_[v].path);
  return out;
}

// Due only when the stamp of some built volume is not current; a changed disc alone gives Nothing.
RebuildPlan DiscList::rebuild_plan() const {
  bool other_version = false;
  for (std::uint8_t v = 0; v < 4; ++v)
  {
    VolumeState s = volume_state(v);
    if (auto* n = std::get_if<volume_state::NeedsRebuild>(&s); n && !n->other_disc) other_version = true;
  }
  if (!other_version) return rebuild_plan::Nothing{};
  std::vector<std::uint8_t> blocked;
  for (std::uint8_t v = 0; v < 4; ++v) {
    // A built volume without a good image is let through only if the stamp has the present pack
    // version and a record of its disc. Say volumes 1 and 2 are out of date and only 1 has a good
    // image: if the stamp meets both conditions for volume 2, the plan is Rebuild with that one
    // path, otherwise Blocked with index 1.
    if (!built_[v] || good(v)) continue;
    if (!stamp_ || stamp_->pack != stamp::kPackVersion || !stamp_->disc(Volume::from_index(v))) blocked.push_back(v);
  }
  if (!blocked.empty()) return rebuild_plan::Blocked{blocked};
  return rebuild_plan::Rebuild{build_arguments()};
}

// The brackets tell of the image and the end of the line of the build, and the two can differ: a
// volume with a current build whose image is gone shows "moved" and still "Built".
std::string DiscList::volume_line(std::uint8_t v) const {
  std::string disc_text;
  const DiscSlot& s = slots_[v];
  if (!s.path) {
    disc_text = "none";
  } else if (s.check.kind == SlotCheck::Kind::Good) {
    disc_text = disc::shown_serial(s.check.record);
  } else if (s.check.kind == SlotCheck::Kind::Missing) {
    disc_text = "moved";
  } else {
    disc_text = s.check.message;
  }
  return fmt::format("{} ({}): {}", Volume::from_index(v).short_title(), disc_text, state_label(volume_state(v)));
}

}  // namespace tovel
