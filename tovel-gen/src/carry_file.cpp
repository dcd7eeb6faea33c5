// The developer file of a volume's carried ranges: what the address map reads when no disc
// is registered for the volume, so that a developer's tools reach volumes 2 to 4 without
// the images. A missing file is carried and written first; an existing one is used as it
// stands until someone deletes it.
#include <array>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "tovel/data/volume.h"
#include "tovel/gen/carry.h"
#include "tovel/gen/syms.h"
#include "tovel/gen/volume.h"

namespace tovel::carry {

namespace {

namespace fs = std::filesystem;

// Named after the volumes' short forms; volume 2's has four characters before the dot,
// as the developers' existing files do.
constexpr std::array<std::string_view, 4> kFiles = {"sal.json", "gle_.json", "fer.json", "bra.json"};

std::string failed(const fs::path& path, std::string_view why) { return fmt::format("{}: {}", path.string(), why); }

}  // namespace

fs::path analysis_path(const fs::path& root, std::uint8_t volume) {
  return root / "work" / "analysis" / "carry" / std::string(kFiles.at(volume));
}

fs::path analysis_path(std::uint8_t volume) { return analysis_path(volume::repository_root(), volume); }

std::string analysis_text(const AddressMap& map) {
  std::string out = "[";
  for (std::size_t k = 0; k < map.size(); ++k) {
    const AddressRange& r = map[k];
    out += fmt::format("{}[{}, {}, {}, {}]", k ? ", " : "", r.module, r.start, r.length, r.target);
  }
  return out + "]";
}

std::expected<AddressMap, std::string> parse_analysis(std::string_view text) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
  if (!doc.is_array()) return std::unexpected("not an array of ranges");
  AddressMap out;
  out.reserve(doc.size());
  for (std::size_t k = 0; k < doc.size(); ++k) {
    const nlohmann::json& entry = doc[k];
    if (!entry.is_array() || entry.size() != 4)
      return std::unexpected(fmt::format("entry {}: not four numbers", k));
    std::array<std::uint32_t, 4> v{};
    for (std::size_t f = 0; f < 4; ++f) {
      // Integers beyond 64 bits, fractions and exponents parse as floating point.
      if (!entry[f].is_number_unsigned())
        return std::unexpected(fmt::format("entry {}: {} is no whole number from 0 to 2^64 - 1", k, entry[f].dump()));
      v[f] = static_cast<std::uint32_t>(entry[f].get<std::uint64_t>());
    }
    out.push_back({v[0], v[1], v[2], v[3]});
  }
  return out;
}

std::expected<void, std::string> write_analysis(const fs::path& root, std::uint8_t volume, LabelsFn labels) {
  auto map = labels(volume);
  if (!map) return std::unexpected(map.error());
  const std::string text = analysis_text(*map);
  const fs::path path = analysis_path(root, volume);
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return std::unexpected(failed(path, ec.message()));
  // A partly written file would be read as it stands by every later request: the text
  // goes to a scratch file beside it and replaces the file only once it is whole.
  fs::path part = path;
  part += ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) {
      fs::remove(part, ec);
      return std::unexpected(failed(path, "cannot write"));
    }
  }
  fs::rename(part, path, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(part, ignored);
    return std::unexpected(failed(path, ec.message()));
  }
  syms::error_line(fmt::format("{} -> {}", Volume::from_index(volume).upper(), path.string()));
  return {};
}

std::expected<void, std::string> write_analysis(std::uint8_t volume) {
  return write_analysis(volume::repository_root(), volume);
}

std::expected<AddressMap, std::string> read_analysis(const fs::path& root, std::uint8_t volume, LabelsFn labels) {
  const fs::path path = analysis_path(root, volume);
  std::error_code ec;
  // A file whose metadata cannot be read is taken as missing, and written.
  const fs::file_status status = fs::status(path, ec);
  if (ec || status.type() == fs::file_type::not_found) {
    if (auto written = write_analysis(root, volume, labels); !written) return std::unexpected(written.error());
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) return std::unexpected(failed(path, "cannot read"));
  auto map = parse_analysis(text.str());
  if (!map) return std::unexpected(failed(path, map.error()));
  return map;
}

std::expected<AddressMap, std::string> read_analysis(std::uint8_t volume) {
  return read_analysis(volume::repository_root(), volume);
}

}  // namespace tovel::carry
