#pragma once
// The groups the manifest declares in files of their own, and the short spellings of
// fields and layouts that every declaration shares.
#include <optional>
#include <string>
#include <utility>

#include "tovel/gen/group.h"

namespace tovel::manifest {

// A field at its volume-1 address in a module (none for the main executable).
inline GroupField at(std::string name, Layout layout, std::optional<std::string> module, std::uint32_t address,
                     std::string doc) {
  return GroupField{.layout = std::move(layout),
                    .module = std::move(module),
                    .name = std::move(name),
                    .doc = std::move(doc),
                    .address = address};
}

inline constexpr const char* kGcmn = "gcmn";
inline const std::optional<std::string> kDesktop = "desktop";

inline Layout text_ptr() { return Layout::ptr(Layout::text()); }
inline Layout opt_text() { return Layout::opt_ptr(Layout::text()); }
inline Layout opt_texts(std::uint32_t n) { return Layout::rows_fixed(opt_text(), n); }
inline Layout i16() { return Layout::int_of(IntKind::I16); }
inline Layout i32() { return Layout::int_of(IntKind::I32); }
inline Layout ints(IntKind kind, std::uint32_t n) { return Layout::rows_fixed(Layout::int_of(kind), n); }
inline Layout floats(std::uint32_t n) { return Layout::rows_fixed(form::Float{}, n); }
// Rotations of three floats, a row every 16 bytes.
inline Layout rotations(std::uint32_t n) { return Layout::rows_fixed(Layout::array(3, form::Float{}), n, 16); }
inline Layout packed_ptr(std::uint32_t n) { return Layout::ptr(form::PackedTexts{n}); }
// A list whose count the reader gives.
inline Layout listed(Layout row) { return Layout::rows_fixed(std::move(row), 0); }

// The desktop's and the text drawer's groups.
Group dtmenu_group();
Group kanji_group();
Group nameentry_group();
Group game_group();
Group newgame_group();
Group desktop_group();
Group staffroll_group();
Group stfroll_group();
Group toppage_group();
Group mail_group();

// The effects' group (226 fields).
Group effect_group();
// The in-engine streams' group (26 fields).
Group stream_group();

// What the towns, the fields and the story read besides the battle's and the menus' tables.
Group world_group();

}  // namespace tovel::manifest
