// What the statics table reads from gcmn's code: the towns whose set-up has no symbol,
// decoded from the calls that look their QRS file up and build their static models, and
// the QRS names each town and event-area constructor looks up.
#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "tovel/data/bytes.h"
#include "tovel/gen/codescan.h"
#include "tovel/gen/elf.h"
#include "tovel/gen/placement/statics.h"
#include "tovel/gen/xfer.h"

namespace tovel::statics {

namespace {

constexpr std::uint32_t kA0 = 4;
constexpr std::uint32_t kOpSltiu = 11;
constexpr std::size_t kNameLimit = 64;
constexpr std::size_t kNameBack = 5;        // how far before a call its $a0 may be set
constexpr std::size_t kConstructorReach = 400;
constexpr std::size_t kCountReach = 12;

struct Code {
  std::vector<std::uint32_t> words;
  std::uint32_t address = 0;
  xfer::BuiltAddresses built;
};

Result<Code> code_at(const Program& program, std::uint32_t address, std::uint32_t size) {
  auto bytes = program.read(address, size & ~3u);
  if (!bytes) return std::unexpected(bytes.error());
  Code code;
  code.address = address;
  code.words.resize(bytes->size() / 4);
  for (std::size_t i = 0; i < code.words.size(); ++i) code.words[i] = le::u32(bytes->data() + 4 * i);
  code.built = xfer::built_addresses(code.words, program.gp());
  return code;
}

// Calls are compared by the 28 bits a jal can hold, as the linker wrote them.
bool calls(std::uint32_t word, std::uint32_t target) {
  return mips::is_jal(word) && ((word & 0x03FFFFFFu) << 2) == (target & 0x0FFFFFFFu);
}

// The name whose address the code puts into $a0 around the call at index w: the nearest
// built address loaded into $a0 from just after the call (the delay slot) back five words.
Result<std::optional<std::string>> a0_name(const Program& program, const Code& code, std::size_t w) {
  const std::size_t last = code.words.size() - 1;
  const std::size_t lowest = w >= kNameBack ? w - kNameBack : 0;
  for (std::size_t i = std::min(w + 1, last) + 1; i-- > lowest;) {
    auto address = code.built.at(i);
    if (!address || mips::rt(code.words[i]) != kA0) continue;
    auto bytes = program.read_cstr(*address, kNameLimit);
    if (!bytes) return std::unexpected(bytes.error());
    return placement::latin1_to_string(*bytes);
  }
  return std::nullopt;
}

bool is_town_name(std::string_view name) {
  return name.size() == 6 && name.starts_with("town") && std::isdigit(static_cast<unsigned char>(name[4])) &&
         std::isdigit(static_cast<unsigned char>(name[5]));
}

// "__ct__" digits class "Fv", for a town or event-area class; the class name, else empty.
std::string_view constructed_class(std::string_view name) {
  if (!name.starts_with("__ct__") || !name.ends_with("Fv")) return {};
  name = name.substr(6, name.size() - 8);
  std::size_t digits = 0;
  while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits]))) ++digits;
  if (digits == 0) return {};
  const std::string_view cls = name.substr(digits);
  if (cls.size() <= 7) return {};
  for (char c : cls)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return {};
  if (cls.starts_with("ROOTTOWN") || (cls.size() > 8 && cls.starts_with("EVENTAREA"))) return cls;
  return {};
}

}  // namespace

Result<std::vector<TownTable>> town_tables(const Program& program) {
  // 1. Only an overlay's text holds town set-up code.
  const OverlayModule* overlay = program.overlay();
  if (!overlay) return std::vector<TownTable>{};
  const Symbol* get_qrs = program.symbol(kGetQrsAdrs);
  if (!get_qrs) return std::unexpected("no GetQRSAdrs");
  const Symbol* constructor = program.symbol(kStaticModel);
  if (!constructor) return std::vector<TownTable>{};

  // 2. The text's words and the addresses they build.
  auto code = code_at(program, overlay->text_start(), overlay->text_size);
  if (!code) return std::unexpected(code.error());
  const std::size_t n = code->words.size();
  const std::uint32_t text_end = overlay->text_start() + (overlay->text_size & ~3u);

  // The overlays share one base: another module's functions over these addresses say
  // nothing of this code.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> functions;
  for (const Symbol& s : program.symbols())
    if (s.type == elf::kSttFunc && program.sees(s)) functions.emplace_back(s.value, std::max<std::uint32_t>(s.size, 4));
  const auto in_function = [&](std::uint32_t a) {
    return std::any_of(functions.begin(), functions.end(),
                       [&](const auto& f) { return a >= f.first && a - f.first < f.second; });
  };

  // 3. Each GetQRSAdrs call outside every function that names a town and builds its
  // models.
  std::vector<TownTable> out;
  for (std::size_t w = 0; w < n; ++w) {
    if (!calls(code->words[w], get_qrs->value)) continue;
    const std::uint32_t call = code->address + 4 * static_cast<std::uint32_t>(w);
    if (in_function(call)) continue;
    auto name = a0_name(program, *code, w);
    if (!name) return std::unexpected(name.error());
    if (!*name || !is_town_name(**name)) continue;

    std::optional<std::size_t> k;
    for (std::size_t i = w + 1; i < std::min(w + kConstructorReach, n); ++i)
      if (calls(code->words[i], constructor->value)) {
        k = i;
        break;
      }
    if (!k) continue;
    // The model info lies in the data, not in the text the code itself builds addresses in.
    std::optional<std::uint32_t> info;
    for (std::size_t i = *k - 1; i > w; --i)
      if (auto a = code->built.at(i); a && !(*a >= overlay->text_start() && *a < text_end)) {
        info = *a;
        break;
      }
    if (!info) continue;
    std::optional<std::uint32_t> count;
    for (std::size_t i = *k; i < std::min(*k + kCountReach, n); ++i)
      if (mips::opcode(code->words[i]) == kOpSltiu) {
        count = mips::imm(code->words[i]);
        break;
      }
    if (!count) continue;
    std::optional<std::size_t> start;
    for (std::size_t i = w; i-- > 0;)
      if ((code->words[i] & 0xFFFF8000u) == 0x27BD8000u) {
        start = i;
        break;
      }
    if (!start) continue;
    const std::string digits = name->value().substr(4);
    out.push_back({fmt::format("ROOTTOWN{}", digits), **name, fmt::format("RT_MODELTABLE{}", digits), *info, *count,
                   code->address + 4 * static_cast<std::uint32_t>(*start), call});
  }
  return out;
}

Result<std::vector<ClassStreams>> class_streams(const Program& program) {
  auto towns = town_tables(program);
  if (!towns) return std::unexpected(towns.error());
  return class_streams(program, *towns);
}

Result<std::vector<ClassStreams>> class_streams(const Program& program, std::span<const TownTable> towns) {
  const Symbol* get_qrs = program.symbol(kGetQrsAdrs);
  if (!get_qrs) return std::unexpected("no GetQRSAdrs");

  // 2. The constructors' own look-ups, each name once in the order first met.
  std::vector<ClassStreams> out;
  for (const Symbol& s : program.symbols()) {
    if (s.type != elf::kSttFunc || !program.sees(s)) continue;
    const std::string_view cls = constructed_class(s.name);
    if (cls.empty()) continue;
    auto code = code_at(program, s.value, s.size);
    if (!code) return std::unexpected(code.error());
    ClassStreams c{std::string(cls), {}};
    for (std::size_t i = 0; i < code->words.size(); ++i) {
      if (!calls(code->words[i], get_qrs->value)) continue;
      auto name = a0_name(program, *code, i);
      if (!name) return std::unexpected(name.error());
      if (*name && std::find(c.streams.begin(), c.streams.end(), **name) == c.streams.end())
        c.streams.push_back(std::move(**name));
    }
    if (!c.streams.empty()) out.push_back(std::move(c));
  }
  // 3. The towns without a constructor of their own.
  for (const TownTable& t : towns) {
    const bool known = std::any_of(out.begin(), out.end(), [&](const ClassStreams& c) { return c.name == t.class_name; });
    if (!known) out.push_back({t.class_name, {t.qrs_name}});
  }
  // 4. Names compare bytewise, as std::string does.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace tovel::statics
