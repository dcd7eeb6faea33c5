#include <gtest/gtest.h>

#include <stdexcept>

#include "tovel/world/cast.h"
#include "world_fakes.h"

namespace tovel::world {
namespace {

using testing::RecordingCast;

// A world's cast called with the world: the cast sees its holder from inside its call.
struct Holder {
  CastHolder cast;
  CastType seen = CastType::Npc;
  int seen_calls = -1;
};

std::unique_ptr<RecordingCast> cast_watching(Holder& holder) {
  return std::make_unique<RecordingCast>([&holder] {
    holder.seen = holder.cast.get().type_id();
    // A call back into the holder's cast reaches the stand-in, not the caller again.
    holder.seen_calls = holder.cast.get().script_signal(nullptr, 9);
  });
}

TEST(CastGuard, TheCastSeesNoCastInItsHolderAndComesBack) {
  Holder holder;
  auto cast = cast_watching(holder);
  RecordingCast* real = cast.get();
  holder.cast.put(std::move(cast));
  {
    CastGuard guard(holder.cast);
    EXPECT_EQ(&guard.cast(), real);
    guard.cast().on_entry(nullptr);
  }
  EXPECT_EQ(holder.seen, CastType::None);
  EXPECT_EQ(holder.seen_calls, 0);
  EXPECT_EQ(real->calls, 1);
  EXPECT_EQ(&holder.cast.get(), real);
}

TEST(CastGuard, NeverLosesTheCast) {
  struct Case {
    const char* name;
    std::function<void(Holder&)> path;
  } kCases[] = {
      {"an early return", [](Holder& h) {
         auto call = [&h]() -> int {
           CastGuard guard(h.cast);
           if (guard.cast().script_signal(nullptr, 1) == 1) return 1;
           ADD_FAILURE() << "not reached";
           return 0;
         };
         EXPECT_EQ(call(), 1);
       }},
      {"an exception through the guard", [](Holder& h) {
         try {
           CastGuard guard(h.cast);
           guard.cast().on_entry(nullptr);
           throw std::runtime_error("out");
         } catch (const std::runtime_error&) {
         }
       }},
      {"a guard inside the cast's own call", [](Holder& h) {
         CastGuard outer(h.cast);
         CastGuard inner(h.cast);
         EXPECT_EQ(inner.cast().type_id(), CastType::None);
       }},
      {"a cast put into the holder meanwhile is dropped", [](Holder& h) {
         CastGuard guard(h.cast);
         h.cast.put(std::make_unique<RecordingCast>());
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Holder holder;
    auto cast = cast_watching(holder);
    RecordingCast* real = cast.get();
    holder.cast.put(std::move(cast));
    // Counted with the watched cast already in the holder: an equal count afterwards means the
    // extra cast of the last case was destroyed.
    const int alive = RecordingCast::alive();
    c.path(holder);
    EXPECT_EQ(&holder.cast.get(), real);
    EXPECT_EQ(RecordingCast::alive(), alive);
  }
}

TEST(CastGuard, AnEmptyHolderLendsNoCast) {
  CastHolder holder;
  EXPECT_EQ(holder.get().type_id(), CastType::None);
  {
    CastGuard guard(holder);
    EXPECT_EQ(guard.cast().type_id(), CastType::None);
  }
  EXPECT_EQ(&holder.get(), &NoCast::shared());
  EXPECT_EQ(holder.take(), nullptr);
}

}  // namespace
}  // namespace tovel::world
