#include "tovel/gen/xfer_compare.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "tovel/gen/codescan.h"

namespace tovel::xfer {

namespace {

enum : std::uint8_t { kCompareForm = 1, kCompareLoad = 2, kClearsRt = 4 };

// Address forms: the words whose immediate completes an address from a base register.
// Loads into a general register replace what the register held; the other listed
// opcodes write rt with something no lui gave.
constexpr std::array<std::uint8_t, 64> kAddressForms = [] {
  std::array<std::uint8_t, 64> t{};
  for (unsigned op : {9, 13, 25, 26, 27, 30, 31, 49, 54, 55, 57, 62, 63}) t[op] |= kCompareForm;
  for (unsigned op = 32; op <= 46; ++op) t[op] |= kCompareForm;
  for (unsigned op : {26, 27, 30, 55}) t[op] |= kCompareLoad | kClearsRt;
  for (unsigned op = 32; op <= 39; ++op) t[op] |= kCompareLoad | kClearsRt;
  for (unsigned op = 8; op <= 14; ++op) t[op] |= kClearsRt;
  t[25] |= kClearsRt;
  return t;
}();

using mips::kGp;

std::uint32_t rd(std::uint32_t w) { return (w >> 11) & 31; }

}  // namespace

std::vector<std::uint32_t> normalise(std::span<const std::uint32_t> words) {
  std::vector<std::uint32_t> out;
  out.reserve(words.size());
  std::uint32_t flags = 0;  // bit r: register r holds a value derived from a lui
  auto flagged = [&](std::uint32_t r) { return ((flags >> r) & 1) != 0; };
  auto set = [&](std::uint32_t r, bool on) { flags = on ? flags | (1u << r) : flags & ~(1u << r); };
  for (std::uint32_t w : words) {
    const std::uint32_t op = mips::opcode(w), rs = mips::rs(w), rt = mips::rt(w);
    const std::uint8_t f = kAddressForms[op];
    if ((f & kCompareForm) && (rs == kGp || flagged(rs))) {
      out.push_back(w & 0xFFFF0000u);
      if (f & kCompareLoad) set(rt, false);
      continue;
    }
    if (op == 2 || op == mips::kOpJal) {
      out.push_back(w & 0xFC000000u);
      continue;
    }
    if (op == mips::kOpLui) {
      out.push_back(w & 0xFFFF0000u);
      set(rt, true);
      continue;
    }
    out.push_back(w);
    if (op == 0) {
      const std::uint32_t function = w & 63;
      if (function == 0x21 || function == 0x25 || function == 0x2D) {
        set(rd(w), flagged(rs) || flagged(rt));
      } else if (function != 8 && function != 9) {
        set(rd(w), false);
      }
    } else if (f & kClearsRt) {
      set(rt, false);
    }
  }
  return out;
}

std::vector<std::uint32_t> shape_tokens(std::span<const std::uint32_t> words) {
  std::vector<std::uint32_t> out;
  out.reserve(words.size());
  for (std::uint32_t w : words) {
    if (w == 0) continue;
    switch (mips::opcode(w)) {
      case 0: out.push_back(w & 63); break;
      case 1: out.push_back(0x100 | mips::rt(w)); break;
      // Four of the five format bits: single and word forms of one operation stay apart,
      // the bit that varies with nothing the source says is dropped.
      case 17: out.push_back(0x1100 + (w & 63) + ((w >> 15) & 0x6C0)); break;
      case 28: out.push_back(0x1C00 | (w & 0x3FF)); break;
      default: out.push_back(0x200 | mips::opcode(w)); break;
    }
  }
  return out;
}

std::vector<MatchingBlock> matching_blocks(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
  // Every position of b indexed by value; no value is left out however often it occurs.
  std::unordered_map<std::uint32_t, std::vector<std::size_t>> positions;
  positions.reserve(b.size());
  for (std::size_t j = 0; j < b.size(); ++j) positions[b[j]].push_back(j);

  // The run ending at b position j is kept at j + 1 of the row, so that j - 1 needs no
  // test; only the slots a row touched are cleared again.
  std::vector<std::size_t> prev(b.size() + 1, 0), cur(b.size() + 1, 0);
  std::vector<std::size_t> prev_touched, cur_touched;

  std::vector<MatchingBlock> found;
  struct Range {
    std::size_t alo, ahi, blo, bhi;
  };
  std::vector<Range> stack = {{0, a.size(), 0, b.size()}};
  while (!stack.empty()) {
    const Range r = stack.back();
    stack.pop_back();
    std::size_t bi = r.alo, bj = r.blo, k = 0;
    for (std::size_t i = r.alo; i < r.ahi; ++i) {
      auto it = positions.find(a[i]);
      if (it != positions.end()) {
        const std::vector<std::size_t>& js = it->second;
        for (auto p = std::lower_bound(js.begin(), js.end(), r.blo); p != js.end() && *p < r.bhi; ++p) {
          const std::size_t j = *p;
          const std::size_t run = prev[j] + 1;
          cur[j + 1] = run;
          cur_touched.push_back(j + 1);
          // Strictly longer only: among the longest, the earliest in a, then in b.
          if (run > k) bi = i + 1 - run, bj = j + 1 - run, k = run;
        }
      }
      for (std::size_t t : prev_touched) prev[t] = 0;
      prev_touched.clear();
      std::swap(prev, cur);
      std::swap(prev_touched, cur_touched);
    }
    for (std::size_t t : prev_touched) prev[t] = 0;
    prev_touched.clear();
    if (k == 0) continue;
    found.push_back({bi, bj, k});
    if (r.alo < bi && r.blo < bj) stack.push_back({r.alo, bi, r.blo, bj});
    if (bi + k < r.ahi && bj + k < r.bhi) stack.push_back({bi + k, r.ahi, bj + k, r.bhi});
  }

  std::sort(found.begin(), found.end(),
            [](const MatchingBlock& x, const MatchingBlock& y) {
              return std::tie(x.i, x.j, x.size) < std::tie(y.i, y.j, y.size);
            });
  std::vector<MatchingBlock> out;
  for (const MatchingBlock& m : found) {
    if (!out.empty() && out.back().i + out.back().size == m.i && out.back().j + out.back().size == m.j) {
      out.back().size += m.size;
    } else {
      out.push_back(m);
    }
  }
  out.push_back({a.size(), b.size(), 0});
  return out;
}

double similarity(SimilarityContext& c, std::size_t s, std::size_t t) {
  const std::uint64_t key = (static_cast<std::uint64_t>(s) << 32) | static_cast<std::uint32_t>(t);
  if (auto it = c.memo.find(key); it != c.memo.end()) return it->second;
  const SourceFunction& f = c.functions.at(s);
  const std::uint32_t at = c.candidates.at(t);
  const std::size_t n = f.size / 4;
  auto source = c.source.code_at(f.address, n);

  auto above = std::upper_bound(c.starts.begin(), c.starts.end(), at);
  const std::uint32_t next = above == c.starts.end() ? c.target.code_end : *above;
  std::size_t m = std::min<std::size_t>(next > at ? (next - at) / 4 : 0, 2 * n + 16);
  auto target = c.target.code_at(at, std::max<std::size_t>(m, 1));

  double score = 0.0;
  // A source function whose words lie outside the code has nothing to compare: it scores
  // nothing, rather than matching everything as an empty run would.
  if (source && !source->empty() && target) {
    if (n >= 6) {
      auto a = shape_tokens(*source), b = shape_tokens(*target);
      if (!a.empty() && !b.empty()) {
        std::size_t matched = 0;
        for (const MatchingBlock& m : matching_blocks(a, b)) matched += m.size;
        score = 2.0 * static_cast<double>(matched) / static_cast<double>(a.size() + b.size());
      }
    } else {
      auto first = target->first(std::min(n, target->size()));
      score = first.size() == n && normalise(first) == normalise(*source) ? 1.0 : 0.0;
    }
  }
  c.memo.emplace(key, score);
  return score;
}

std::vector<std::pair<std::size_t, std::size_t>> align(std::span<const std::uint32_t> source,
                                                       std::span<const std::uint32_t> target) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  const std::vector<std::uint32_t> na = normalise(source), nb = normalise(target);
  // 1. Code that differs only in its addresses pairs word for word.
  if (na == nb) {
    for (std::size_t k = 0; k < na.size(); ++k) out.emplace_back(k, k);
    return out;
  }
  // 2. Long common runs of the normal forms.
  std::unordered_set<std::size_t> paired_source, paired_target;
  for (const MatchingBlock& m : matching_blocks(na, nb)) {
    if (m.size < 8) continue;
    for (std::size_t x = 0; x < m.size; ++x) {
      out.emplace_back(m.i + x, m.j + x);
      paired_source.insert(m.i + x);
      paired_target.insert(m.j + x);
    }
  }
  // 3. Too little paired: the shapes of the words, long runs first and shorter ones in
  // the gaps between them, never over a word step 2 paired.
  const std::size_t shorter = std::min(source.size(), target.size());
  if (shorter <= 8 || out.size() >= shorter - 8) return out;
  std::vector<std::size_t> index_a, index_b;
  for (std::size_t k = 0; k < source.size(); ++k)
    if (source[k] != 0) index_a.push_back(k);
  for (std::size_t k = 0; k < target.size(); ++k)
    if (target[k] != 0) index_b.push_back(k);
  const std::vector<std::uint32_t> ta = shape_tokens(source), tb = shape_tokens(target);
  std::vector<MatchingBlock> big;
  for (const MatchingBlock& m : matching_blocks(ta, tb))
    if (m.size >= 8) big.push_back(m);
  std::vector<MatchingBlock> anchors = {{0, 0, 0}};
  anchors.insert(anchors.end(), big.begin(), big.end());
  anchors.push_back({ta.size(), tb.size(), 0});
  std::vector<MatchingBlock> small;
  for (std::size_t k = 0; k + 1 < anchors.size(); ++k) {
    const MatchingBlock& p = anchors[k];
    const MatchingBlock& q = anchors[k + 1];
    const std::size_t ai = p.i + p.size, bj = p.j + p.size;
    if (ai >= q.i || bj >= q.j) continue;
    auto sa = std::span<const std::uint32_t>(ta).subspan(ai, q.i - ai);
    auto sb = std::span<const std::uint32_t>(tb).subspan(bj, q.j - bj);
    for (const MatchingBlock& m : matching_blocks(sa, sb))
      if (m.size >= 4) small.push_back({m.i + ai, m.j + bj, m.size});
  }
  for (const auto* blocks : {&big, &small}) {
    for (const MatchingBlock& m : *blocks) {
      for (std::size_t x = 0; x < m.size; ++x) {
        const std::size_t i = index_a[m.i + x], j = index_b[m.j + x];
        if (paired_source.contains(i) || paired_target.contains(j)) continue;
        out.emplace_back(i, j);
      }
    }
  }
  return out;
}

}  // namespace tovel::xfer
