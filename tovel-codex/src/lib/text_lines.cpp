// A record's lines of text, in a codex's arena or on the heap.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <new>
#include <string_view>
#include <utility>

#include "tovel/codex/page.h"
#include "tovel/data/fatal.h"

namespace tovel::codex {

namespace {

// The lines of one record are few; a count past this is a broken table, not a text.
constexpr std::size_t kMostLines = std::size_t{1} << 24;

}  // namespace

TextLines::TextLines(std::size_t capacity, std::pmr::memory_resource* arena) {
  if (capacity == 0) return;
  if (capacity > kMostLines) fatal("a record with too many lines");
  if (arena) {
    items_ = static_cast<GameText*>(arena->allocate(capacity * sizeof(GameText), alignof(GameText)));
  } else {
    items_ = std::allocator<GameText>{}.allocate(capacity);
    owned_ = true;
  }
  capacity_ = static_cast<std::uint32_t>(capacity);
}

TextLines::TextLines(std::initializer_list<GameText> lines) : TextLines(lines.size(), nullptr) {
  for (const GameText& line : lines) push_back(line);
}

TextLines::TextLines(const TextLines& other) : TextLines(other.size_, nullptr) {
  for (const GameText& line : other) push_back(line);
}

TextLines& TextLines::operator=(const TextLines& other) {
  if (this != &other) *this = TextLines(other);
  return *this;
}

void TextLines::release() {
  // Lines in an arena hold nothing of the heap's and are not touched: the arena may
  // already be gone when a codex's records are.
  if (owned_) {
    std::destroy(items_, items_ + size_);
    std::allocator<GameText>{}.deallocate(items_, capacity_);
  }
  items_ = nullptr;
  size_ = 0;
  capacity_ = 0;
  owned_ = false;
}

void TextLines::push_back(GameText line) {
  if (size_ == capacity_) fatal("text lines past their room");
  // An arena's lines are never destroyed one by one, so none may hold the heap's bytes.
  if (!owned_ && line.place_ == GameText::kOwned) fatal("a heap text in an arena's lines");
  std::construct_at(items_ + size_, std::move(line));
  ++size_;
}

void TextLines::push_parsed(std::string_view text, std::pmr::memory_resource* arena) {
  if (size_ == capacity_) fatal("text lines past their room");
  GameText* const line = std::construct_at(items_ + size_);
  line->read(text, arena);
  ++size_;
  if (!owned_ && line->place_ == GameText::kOwned) fatal("a heap text in an arena's lines");
}

void TextLines::pop_back() {
  if (size_ == 0) fatal("no line to take off");
  --size_;
  std::destroy_at(items_ + size_);
}

void LineRoom::refill(std::size_t capacity) {
  // What is left of the old block stays unused: the arena gives nothing back anyway.
  constexpr std::size_t kBlockLines = 256;
  if (capacity > kMostLines) fatal("a record with too many lines");
  const std::size_t count = std::max(capacity, kBlockLines);
  next_ = static_cast<GameText*>(arena_->allocate(count * sizeof(GameText), alignof(GameText)));
  left_ = count;
}

bool operator==(const TextLines& a, const TextLines& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

}  // namespace tovel::codex
