#pragma once
// The short spellings the field UI group's declarations are written in.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "manifest_groups.h"
#include "tovel/data/volume.h"
#include "tovel/gen/group.h"
#include "tovel/gen/readers.h"
#include "tovel/gen/volume.h"

namespace tovel::manifest::fieldui {

inline GroupField gcmn(std::string name, Layout layout, std::uint32_t address, std::string doc) {
  return GroupField{.layout = std::move(layout), .module = "gcmn", .name = std::move(name), .doc = std::move(doc),
                    .address = address};
}

// A field whose reader finds the table itself.
inline GroupField found(std::string name, CustomReader reader, Layout result, std::string doc,
                        std::optional<std::string> module = "gcmn") {
  reader = naming("fieldui", name, std::move(reader));
  return GroupField{.layout = form::Custom{std::move(reader), std::move(result)},
                    .module = std::move(module),
                    .name = std::move(name),
                    .doc = std::move(doc)};
}

// A field at an earlier field's located address plus the offset.
inline GroupField after(std::string name, Layout layout, std::string anchor, std::int64_t offset, std::string doc) {
  return GroupField{.layout = std::move(layout),
                    .module = "gcmn",
                    .name = std::move(name),
                    .doc = std::move(doc),
                    .anchor = std::move(anchor),
                    .anchor_offset = offset};
}

// A field Saltwhirl does not have, which takes the value there.
inline GroupField from_gleamrot(GroupField f, Value on_saltwhirl) {
  f.fixed_values.emplace_back(0, std::move(on_saltwhirl));
  return f;
}

inline Layout texts(std::uint32_t n) { return form::PackedTexts{n}; }
inline Layout ptr_texts(std::uint32_t n) { return Layout::ptr(texts(n)); }
// Rows of pointers, each to n texts one after another: a page of lines a row.
inline Layout pages(std::uint32_t rows, std::uint32_t n) { return Layout::rows_fixed(ptr_texts(n), rows); }
// Rows whose count is a on Saltwhirl and b on the later volumes.
inline Layout rows_by_volume(Layout row, std::uint32_t a, std::uint32_t b) {
  return form::Rows{std::move(row), std::nullopt, form::Computed{count_by_volume(a, b)}, std::nullopt, 4096, false};
}

}  // namespace tovel::manifest::fieldui
