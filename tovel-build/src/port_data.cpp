#include "tovel/build/port_data.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <span>
#include <system_error>

#include <fmt/format.h>

#include "tovel/data/demo_answers.h"
#include "tovel/data/gcmn.h"
#include "tovel/event/load.h"
#include "tovel/gen/group.h"
#include "tovel/gen/manifest.h"
#include "tovel/gen/placement/placement.h"
#include "tovel/gen/seams.h"
#include "tovel/gen/source.h"
#include "tovel/gen/syms_driver.h"

namespace tovel::port {

namespace {

class Production final : public PortData {
 public:
  std::expected<void, std::string> need_volume_one(Volume volume) const override {
    return port::need_volume_one(volume);
  }
  std::expected<std::vector<PortEntry>, std::string> make_port_data(const DiscSource& source) const override {
    return port::make_port_data(source);
  }
};

using manifest::is_built;

// A placement counts once its generator exists. The last maker stores no file of its own:
// the placements made on the stripped volumes 2 to 4 as well, whose carried names they look
// their symbols up in. A build made while they ran on volume 1 alone counts one maker
// fewer, so it is made again.
constexpr std::array<Maker, 32> kMakers = {{
    {"events", true},
    {"title", is_built("title")},         {"fonts", is_built("fonts")},       {"loaddisp", is_built("loaddisp")},
    {"newgame", is_built("newgame")},     {"dtmenu", is_built("dtmenu")},     {"desktop", is_built("desktop")},
    {"mail", is_built("mail")},           {"kanji", is_built("kanji")},       {"staffroll", is_built("staffroll")},
    {"stfroll", is_built("stfroll")},
    {"nameentry", is_built("nameentry")}, {"toppage", is_built("toppage")},   {"game", is_built("game")},
    {"fieldui", is_built("fieldui")},     {"battle", is_built("battle")},     {"combat", is_built("combat")},
    {"stream", is_built("stream")},       {"effect", is_built("effect")},     {"world", is_built("world")},
    {"party_chat", is_built("party_chat")}, {"talk", is_built("talk")},       {"voice", is_built("voice")},
    {"book", is_built("book")},           {"race", is_built("race")},
    {"area", placement::present("area")},       {"dungeon", placement::present("dungeon")},
    {"field", placement::present("field")},     {"setbl", placement::present("setbl")},
    {"sound", placement::present("sound")},     {"statics", placement::present("statics")},
    {"stripped placements", true},
}};

std::string os_text(const std::error_code& ec) { return ec.message(); }

// The bytes in a file created or truncated, flushed and closed; the error text of the call
// that failed, taken at once, before anything else can change errno.
std::expected<void, std::string> write_whole(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const auto failed = [] { return std::unexpected(std::generic_category().message(errno)); };
  struct Close {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Close> file(std::fopen(path.c_str(), "wb"));
  if (!file) return failed();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return failed();
  if (std::fflush(file.get()) != 0) return failed();
  if (std::fclose(file.release()) != 0) return failed();
  return {};
}

bool is_demonstration_disc(const DiscSource& source) {
  auto gcmn = source.read("DATA/GCMN.PRG");
  return gcmn && is_demonstration(fnv1a64(*gcmn));
}

}  // namespace

// The demonstration image holds a program the manifest wrote, not a game of the series,
// and the finders not ported yet cannot find its tables by their code: it brings their
// answers in a file of its own. Only the demonstration's program is taken at its word; a
// real disc never answers for itself.
std::expected<void, std::string> install_demonstration_finders(const DiscSource& source) {
  if (!is_demonstration_disc(source)) return {};
  auto text = source.read(kDemonstrationFinders);
  if (!text) return std::unexpected(fmt::format("the demonstration's {}: {}", kDemonstrationFinders, text.error().display()));
  if (auto installed = seam::install_canned(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
      !installed)
    return std::unexpected(fmt::format("the demonstration's {}: {}", kDemonstrationFinders, installed.error()));
  return {};
}

// The values the demonstration gives in place of those only a real disc's code holds: its
// own file, read through before it is stored, so a fault in it stops the build and not a
// later game.
std::expected<std::optional<PortEntry>, std::string> demonstration_answers(const DiscSource& source) {
  if (!is_demonstration_disc(source)) return std::nullopt;
  const auto failed = [](const std::string& why) {
    return std::unexpected(fmt::format("the demonstration's {}: {}", answers::kDemonstrationAnswers, why));
  };
  auto bytes = source.read(answers::kDemonstrationAnswers);
  if (!bytes) return failed(bytes.error().display());
  if (auto read = answers::Answers::read(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
      !read)
    return failed(read.error());
  return PortEntry{std::string(answers::kAnswersFile), std::move(*bytes)};
}

std::span<const Maker> makers() { return kMakers; }

const std::string& data_version() {
  static const std::string kVersion = [] {
    std::size_t built = 0;
    for (const Maker& m : kMakers) built += m.built ? 1 : 0;
    if (built == kMakers.size()) return fmt::format("{}", kPortDataVersion);
    return fmt::format("{}+partial.{}", kPortDataVersion, built);
  }();
  return kVersion;
}

const PortData& production() {
  static const Production kProduction;
  return kProduction;
}

std::expected<void, std::string> need_volume_one(Volume volume) {
  if (volume.index() == 0) return {};
  auto exe = source::read_executable(Volume::from_index(0), Volume::from_index(0).serial());
  if (!exe)
    return std::unexpected(fmt::format("{}'s data is made once with Saltwhirl's disc beside it; give its image too ({})",
                                       volume.title(), exe.error()));
  return {};
}

std::expected<std::vector<PortEntry>, std::string> make_port_data(const DiscSource& source) {
  auto volume = source.volume();
  if (!volume) return std::unexpected(volume.error().display());
  if (auto demo = install_demonstration_finders(source); !demo) return std::unexpected(demo.error());
  // The event scripts, decoded from the boot executable before any table is made: a disc
  // whose scripts do not decode has no port data, so its old build stays.
  auto events = event::official_scripts(source);
  if (!events) return std::unexpected(fmt::format("{}'s scripts: {}", volume->title(), events.error()));
  const std::string version = data_version() + "\n";
  const std::string scripts = event::print_scripts_file(*volume, *events);
  std::vector<PortEntry> out{{"TOVEL/VERSION", std::vector<std::uint8_t>(version.begin(), version.end())},
                             {std::string(event::kScriptsFile), std::vector<std::uint8_t>(scripts.begin(), scripts.end())}};

  // The table groups in the manifest's order; a group not built yet has no file.
  auto groups = manifest::groups();
  if (!groups) return std::unexpected(groups.error());
  for (const Group& g : **groups) {
    if (!is_runtime_group(g.name) || !g.built) continue;
    auto bytes = layout::write_group(g, *volume);
    if (!bytes) return std::unexpected(bytes.error());
    out.push_back({fmt::format("TOVEL/TABLES/{}.bin", g.name), std::move(*bytes)});
  }
  // The placements' tables follow, from the generators that exist; one that fails ends
  // the volume's port data with its text, and a missing one makes no file.
  auto tables = placement::make_tables(*volume);
  if (!tables) return std::unexpected(tables.error());
  for (placement::TableFile& f : tables->files) out.push_back({std::move(f.path), std::move(f.bytes)});
  // The demonstration's answers last; no other disc has them.
  auto answers = demonstration_answers(source);
  if (!answers) return std::unexpected(answers.error());
  if (*answers) out.push_back(std::move(**answers));
  return out;
}

void register_disc(std::uint8_t volume, const std::filesystem::path& image) {
  source::set_disc(Volume::from_index(volume), image);
}

std::expected<bool, std::string> make_port_folder(const std::filesystem::path& image) {
  namespace fs = std::filesystem;
  const auto failed = [&](const std::string& why) { return std::unexpected(fmt::format("{}: {}", image.string(), why)); };
  // 1 to 4. A container holds its data; current data is kept; an image needs a folder.
  auto source = DiscSource::open(image);
  if (!source) return failed(source.error().display());
  if (source->is_container() || source->port_version(data_version())) return false;
  auto folder = source->port_folder();
  if (!folder) return failed("no port folder to keep its data in");
  // 5 to 8. The volume, registered for the program model, and its data made in memory.
  auto volume = source->volume();
  if (!volume) return failed(volume.error().display());
  syms::install();
  register_disc(volume->index(), image);
  if (auto need = need_volume_one(*volume); !need) return failed(need.error());
  auto files = make_port_data(*source);
  if (!files) return failed(files.error());

  // 9. Last to first, so VERSION, which says the folder is whole, is stored last; each
  // file whole under its "part" name before it takes its own.
  for (auto it = files->rbegin(); it != files->rend(); ++it) {
    const auto slash = it->path.find('/');
    const fs::path target = *folder / (slash == std::string::npos ? it->path : it->path.substr(slash + 1));
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return failed(os_text(ec));
    fs::path part = target;
    part.replace_extension("part");
    if (auto written = write_whole(part, it->bytes); !written) return failed(written.error());
    fs::rename(part, target, ec);
    if (ec) return failed(os_text(ec));
  }
  return true;
}

}  // namespace tovel::port
