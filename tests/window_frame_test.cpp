// The drawn frame of a top-level window, as Windows reports it (run under
// Wine): a fixed dialog frame is drawn whole; a sizing frame without the
// resize borders that Windows 10 and later leave undrawn.
#include <gtest/gtest.h>
#include <windows.h>

#include "host/window_frame.h"

namespace {

struct FrameCase {
  const char* name;
  DWORD style;
  DWORD exStyle;
  bool sizing;
};

class DrawnFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(DrawnFrameTest, IsTheRectangleLessTheUndrawnResizeBorder) {
  const FrameCase& c = GetParam();
  HWND hwnd = CreateWindowExW(c.exStyle, L"STATIC", L"frame", c.style, 100, 120, 300, 200, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(hwnd, nullptr);
  RECT outer{};
  RECT client{};
  POINT origin{0, 0};
  ASSERT_TRUE(GetWindowRect(hwnd, &outer));
  ASSERT_TRUE(GetClientRect(hwnd, &client));
  ASSERT_TRUE(ClientToScreen(hwnd, &origin));
  const int undrawn = c.sizing ? host::UndrawnResizeBorder(GetDpiForWindow(hwnd)) : 0;

  const auto frame = host::DrawnFrame(reinterpret_cast<std::uintptr_t>(hwnd));
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->left, origin.x - outer.left - undrawn);
  EXPECT_EQ(frame->top, origin.y - outer.top);
  EXPECT_EQ(frame->right, outer.right - origin.x - client.right - undrawn);
  EXPECT_EQ(frame->bottom, outer.bottom - origin.y - client.bottom - undrawn);
  // A caption is drawn above the client area whatever the frame.
  EXPECT_GT(frame->top, frame->left);
  DestroyWindow(hwnd);

  EXPECT_FALSE(host::DrawnFrame(reinterpret_cast<std::uintptr_t>(hwnd)).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Frames, DrawnFrameTest,
    ::testing::Values(FrameCase{"FixedDialog", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME, false},
                      FrameCase{"Sizing", WS_OVERLAPPEDWINDOW, 0, true}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

TEST(UndrawnResizeBorderTest, GrowsWithTheScale) {
  EXPECT_GT(host::UndrawnResizeBorder(96), 0);
  EXPECT_GE(host::UndrawnResizeBorder(144), host::UndrawnResizeBorder(96));
}

}  // namespace
