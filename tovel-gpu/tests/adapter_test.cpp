#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "tovel/gpu/adapter.h"

namespace tovel::gpu {
namespace {

class NeverCurrent final : public GlContext {
 public:
  bool make_current() override { return false; }
};

TEST(Adapter, NamesTheRendererThroughOpenGlWithTheDriverBehindIt) {
  // The lookup runs on a thread of its own in the launcher; do the same here, so a
  // context left current on the test's main thread cannot make it pass.
  std::string text = std::async(std::launch::async, describe_graphics_adapter).get();
  ASSERT_EQ(text.rfind("none found", 0), std::string::npos) << text;
  std::size_t open = text.find(" (OpenGL, ");
  ASSERT_NE(open, std::string::npos) << text;
  EXPECT_GT(open, 0u) << "the renderer's name comes first: " << text;
  EXPECT_EQ(text.back(), ')') << text;
  EXPECT_NE(text.find("4."), std::string::npos) << "the driver's version names the GL version: " << text;
}

TEST(Adapter, SaysWhyThereIsNoAdapter) {
  struct Case {
    const char* name;
    std::expected<std::unique_ptr<GlContext>, std::string> context;
    std::string text;
  };
  Case cases[] = {
      {"no context", std::unexpected(std::string("EGL is not available")), "none found (EGL is not available)"},
      {"a context that cannot be made current", std::make_unique<NeverCurrent>(),
       "none found (the OpenGL context cannot be made current)"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe_context(c.context), c.text);
  }
}

}  // namespace
}  // namespace tovel::gpu
