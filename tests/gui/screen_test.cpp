// What reaches the screen, read back from it: the caption bar (a gradient from black to the
// system's caption colour, white text) and the browse buttons. Under Wine the frame must be
// drawn by Wine itself (the driver sets its Decorated=N and Managed=N).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "pelimar_driver.h"

namespace pelimar::gui_testing {
namespace {

struct Pixel {
    int r, g, b;
};

// What the screen shows of a window, top-down, one Pixel per screen pixel.
class Screenshot {
public:
    explicit Screenshot(HWND window) {
        GetWindowRect(window, &bounds_);
        width_ = bounds_.right - bounds_.left;
        height_ = bounds_.bottom - bounds_.top;
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width_, -height_, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        const HDC screen = GetDC(nullptr);
        const HDC memory = CreateCompatibleDC(screen);
        const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        const HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width_, height_, screen, bounds_.left, bounds_.top, SRCCOPY);
        GdiFlush();
        const auto* words = static_cast<const std::uint32_t*>(bits);
        pixels_.assign(words, words + static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
    }

    // At screen coordinates.
    Pixel At(int x, int y) const {
        const std::uint32_t word = pixels_[static_cast<std::size_t>((y - bounds_.top) * width_ + (x - bounds_.left))];
        return {static_cast<int>((word >> 16) & 0xFF), static_cast<int>((word >> 8) & 0xFF), static_cast<int>(word & 0xFF)};
    }

    // As a BMP file, for looking at by hand.
    void Save(const std::string& path) const {
        BITMAPFILEHEADER file{};
        BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), width_, -height_, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        const auto size = static_cast<DWORD>(pixels_.size() * sizeof(std::uint32_t));
        file.bfType = 0x4D42;
        file.bfOffBits = sizeof file + sizeof header;
        file.bfSize = file.bfOffBits + size;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(&file), sizeof file);
        out.write(reinterpret_cast<const char*>(&header), sizeof header);
        out.write(reinterpret_cast<const char*>(pixels_.data()), static_cast<std::streamsize>(size));
    }

private:
    RECT bounds_;
    int width_;
    int height_;
    std::vector<std::uint32_t> pixels_;
};

struct Caption {
    int left, right, top, bottom;  // screen coordinates, right and bottom excluded
};

// The system's own measure for the window's DPI, not one taken from the window.
int Metric(HWND window, int index) {
    using ForDpiFn = int(WINAPI*)(int, UINT);
    using DpiForWindowFn = UINT(WINAPI*)(HWND);
    const HMODULE user32 = GetModuleHandleA("user32.dll");
    const auto forDpi =
        reinterpret_cast<ForDpiFn>(reinterpret_cast<void*>(GetProcAddress(user32, "GetSystemMetricsForDpi")));
    const auto dpiOf =
        reinterpret_cast<DpiForWindowFn>(reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")));
    if (forDpi == nullptr || dpiOf == nullptr) return GetSystemMetrics(index);
    return forDpi(index, dpiOf(window));
}

// Where the system puts the caption of a window with a fixed frame: inside the frame, as tall as
// the caption metric less the line between it and the client area.
Caption CaptionOf(HWND window) {
    RECT frame;
    GetWindowRect(window, &frame);
    const int side = Metric(window, SM_CXFIXEDFRAME);
    const int top = frame.top + Metric(window, SM_CYFIXEDFRAME);
    return {frame.left + side, frame.right - side, top, top + Metric(window, SM_CYCAPTION) - 1};
}

Pixel FromColorRef(COLORREF colour) { return {GetRValue(colour), GetGValue(colour), GetBValue(colour)}; }

::testing::AssertionResult Near(const Pixel& expected, const Pixel& actual) {
    const bool within = std::abs(expected.r - actual.r) <= 8 && std::abs(expected.g - actual.g) <= 8 &&
                      std::abs(expected.b - actual.b) <= 8;
    if (within) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected about (" << expected.r << "," << expected.g << "," << expected.b
                                         << "), found (" << actual.r << "," << actual.g << "," << actual.b << ")";
}

// The caption's top row lies above the icon, the text and the buttons: the gradient alone.
void ExpectGradient(const Screenshot& shot, const Caption& caption, COLORREF target) {
    const Pixel end = FromColorRef(target);
    EXPECT_TRUE(Near({0, 0, 0}, shot.At(caption.left, caption.top))) << "left end";
    EXPECT_TRUE(Near(end, shot.At(caption.right - 1, caption.top))) << "right end";
    EXPECT_TRUE(Near(end, shot.At(caption.right - 1, caption.bottom - 1))) << "right end, bottom row";

    std::set<std::tuple<int, int, int>> steps;
    Pixel previous{0, 0, 0};
    for (int x = caption.left; x < caption.right; ++x) {
        const Pixel pixel = shot.At(x, caption.top);
        EXPECT_TRUE(pixel.r >= previous.r && pixel.g >= previous.g && pixel.b >= previous.b)
            << "the gradient darkens at x=" << x - caption.left;
        steps.insert({pixel.r, pixel.g, pixel.b});
        previous = pixel;
    }
    // Each of the 64 steps has a colour of its own when one channel of the end colour spans them.
    if (std::max({end.r, end.g, end.b}) >= 63) {
        EXPECT_EQ(steps.size(), 64u);
    }
}

std::size_t WhitePixels(const Screenshot& shot, const Caption& caption) {
    std::size_t white = 0;
    for (int y = caption.top; y < caption.bottom; ++y) {
        for (int x = caption.left; x < (caption.left + caption.right) / 2; ++x) {
            const Pixel pixel = shot.At(x, y);
            if (pixel.r == 255 && pixel.g == 255 && pixel.b == 255) ++white;
        }
    }
    return white;
}

// Painting reaches the screen a little after the window changes state.
void WaitForRightEnd(HWND window, const Caption& caption, COLORREF target) {
    WaitUntil([&] { return Near(FromColorRef(target), Screenshot(window).At(caption.right - 1, caption.top)); }, 5s);
}

TEST(Caption, ActiveGoesFromBlackToTheActiveCaptionColourWithWhiteText) {
    PelimarProcess pelimar;
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == pelimar.Window(); }));
    const Caption caption = CaptionOf(pelimar.Window());
    POINT client{0, 0};
    ClientToScreen(pelimar.Window(), &client);
    EXPECT_EQ(client.y, caption.bottom + 1) << "one line between the caption and the client area";
    WaitForRightEnd(pelimar.Window(), caption, GetSysColor(COLOR_ACTIVECAPTION));
    const Screenshot shot(pelimar.Window());
    shot.Save("pelimar-window.bmp");
    ExpectGradient(shot, caption, GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_GT(WhitePixels(shot, caption), 20u) << "the caption text is white";
}

TEST(Caption, InactiveGoesFromBlackToTheInactiveCaptionColour) {
    PelimarProcess pelimar;
    // A failed run's message box takes the activation; it sits in the middle of the screen,
    // below the window's caption.
    TempFolder folder;
    SendMessageA(pelimar.Edit(0), WM_SETTEXT, 0, reinterpret_cast<LPARAM>((folder / "missing\\Sales.dpr").c_str()));
    SendMessageA(pelimar.Edit(1), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("\\\\server\\share\\sales"));
    pelimar.Click(pelimar.Find("Button", "Do It!"));
    const auto box = pelimar.WaitForDialog("Error");
    ASSERT_TRUE(box.has_value());
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() != pelimar.Window(); }));
    const Caption caption = CaptionOf(pelimar.Window());
    WaitForRightEnd(pelimar.Window(), caption, GetSysColor(COLOR_INACTIVECAPTION));
    const Screenshot shot(pelimar.Window());
    ExpectGradient(shot, caption, GetSysColor(COLOR_INACTIVECAPTION));
    EXPECT_GT(WhitePixels(shot, caption), 20u) << "the caption text is white when inactive too";
    EXPECT_TRUE(pelimar.Press(box->window, IDOK));
}

// Edit controls may paint their whole inside when the focus leaves them.
TEST(BrowseButton, StaysOnScreenWhenTheFocusLeavesItsBox) {
    PelimarProcess pelimar;
    const HWND recompile = pelimar.Find("Button", "Recompile Project");
    SendMessageA(recompile, BM_CLICK, 0, 0);
    ASSERT_TRUE(pelimar.WaitForFocus(recompile));
    const Pixel face = FromColorRef(GetSysColor(COLOR_BTNFACE));
    for (const int box : {0, 1}) {
        SCOPED_TRACE(box == 0 ? "project box" : "network box");
        RECT button;
        GetWindowRect(pelimar.BrowseButton(pelimar.Edit(box)), &button);
        auto faceShare = [&] {
            const Screenshot shot(pelimar.Window());
            int faces = 0;
            for (int y = button.top; y < button.bottom; ++y) {
                for (int x = button.left; x < button.right; ++x) {
                    const Pixel pixel = shot.At(x, y);
                    if (pixel.r == face.r && pixel.g == face.g && pixel.b == face.b) ++faces;
                }
            }
            return faces * 4 >= (button.right - button.left) * (button.bottom - button.top);
        };
        EXPECT_TRUE(WaitUntil(faceShare, 3s)) << "a quarter of the button shows the button face";
    }
}

}  // namespace
}  // namespace pelimar::gui_testing
