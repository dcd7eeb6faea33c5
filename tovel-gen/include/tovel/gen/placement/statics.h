#pragma once
// The statics placement: the gcmn overlay's static-model and object tables, each with the
// QRS files of the volume's DATA/DATA.BIN that hold every model it names, and the town and
// event-area classes with the QRS files their constructors load. Towns whose set-up code
// has no symbol are found by decoding that code.
//
//   auto blob = tovel::statics::statics_blob(gcmn, [] { return read_data_bin(); });
//   if (!blob) return std::unexpected(blob.error());   // "no GetQRSAdrs"
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/gen/placement/placement.h"
#include "tovel/gen/program.h"

namespace tovel::statics {

template <class T>
using Result = std::expected<T, std::string>;
using placement::Blob;

inline constexpr std::string_view kGetQrsAdrs = "GetQRSAdrs__8qrStreamFPCc";
inline constexpr std::string_view kStaticModel = "__ct__11STATICMODELFP8qrStreamP17STATIC_MODEL_INFO";

struct DataTable {
  std::string name;
  std::uint32_t address = 0;
  std::uint32_t size = 0;
};
// The gcmn overlay's data symbols of nonzero size whose names hold `word`, by name and then
// address; none when the program has no gcmn section.
std::vector<DataTable> data_tables(const Program& program, std::string_view word);

struct ModelRow {
  std::uint32_t draw_pass = 0;
  std::string name;
  std::uint32_t postype = 0;
  std::optional<std::string> posname;
  std::uint32_t value = 0;
};
// The kept rows of `count` 20-byte rows: a row without a model name is dropped.
Result<std::vector<ModelRow>> model_rows(const Program& program, std::uint32_t address, std::uint32_t count);

struct ObjectRow {
  std::uint32_t draw_pass = 0;
  std::optional<std::string> first, second;
  std::uint32_t postype = 0;
  std::optional<std::string> posname;
  std::uint32_t value = 0;
};
// The kept rows of `count` 24-byte rows: a row with neither name is dropped.
Result<std::vector<ObjectRow>> object_rows(const Program& program, std::uint32_t address, std::uint32_t count);

// A town whose set-up code has no symbol, as its code builds it.
struct TownTable {
  std::string class_name;  // "ROOTTOWN07"
  std::string qrs_name;    // "town07"
  std::string table_name;  // "RT_MODELTABLE07"
  std::uint32_t model_info = 0;
  std::uint32_t model_count = 0;
  std::uint32_t code_start = 0;
  std::uint32_t call = 0;  // the GetQRSAdrs call's address

  bool operator==(const TownTable&) const = default;
};
// The towns found in the overlay's text, in code order; "no GetQRSAdrs".
Result<std::vector<TownTable>> town_tables(const Program& program);

struct ClassStreams {
  std::string name;
  std::vector<std::string> streams;

  bool operator==(const ClassStreams&) const = default;
  auto operator<=>(const ClassStreams&) const = default;
};
// The ROOTTOWN and EVENTAREA constructors with the QRS names they look up, joined by the
// towns' classes, sorted; "no GetQRSAdrs".
Result<std::vector<ClassStreams>> class_streams(const Program& program);
Result<std::vector<ClassStreams>> class_streams(const Program& program, std::span<const TownTable> towns);

// The position of a row: 0 for postype 0, else the postype and a name that must be there;
// "{context}: postype {} with posname {}".
Result<void> push_pos(Blob& blob, std::uint32_t postype, const std::optional<std::string>& posname,
                      std::string_view context);

// The object names of every archive member that is a QRS file, in archive order (a member
// that does not read or parse has none). Members are inflated on worker threads.
struct MemberNames {
  std::string stem;                 // the name up to its last "."
  std::vector<std::string> names;   // sorted
  bool qrs = false;
};
std::vector<MemberNames> member_names(const Archive& archive);

using DataBinReader = std::function<Result<std::vector<std::uint8_t>>()>;
// The table of a gcmn program, with DATA/DATA.BIN from the reader (called once, after the
// tables are read).
Result<Blob> statics_blob(const Program& gcmn, const DataBinReader& data_bin);

// The generator for a volume index: its gcmn from this thread's cache and DATA/DATA.BIN
// from its disc.
placement::GeneratorResult generate(std::uint8_t volume);

}  // namespace tovel::statics
