#pragma once
// Every size and position of the main window, in pixels at 96 DPI.

namespace pelimar::ui::layout {

struct Box {
    int left;
    int top;
    int width;
    int height;
};

inline constexpr int kClientWidth = 211;
inline constexpr int kClientHeight = 244;

// Within MainPanel, which fills the client area.
inline constexpr Box kMainPanel{0, 0, kClientWidth, kClientHeight};
inline constexpr Box kLabel2{12, 12, 33, 13};
inline constexpr Box kProjectName{12, 28, 185, 21};
inline constexpr Box kLabel1{12, 56, 101, 13};
inline constexpr Box kNetDirEdit{12, 72, 185, 21};
inline constexpr Box kLabel3{12, 100, 108, 13};
inline constexpr Box kUpdateEdit{12, 116, 185, 21};
inline constexpr Box kDPRCompile{12, 152, 117, 17};
inline constexpr Box kUpdCompile{12, 176, 161, 17};
inline constexpr Box kGoButton{16, 208, 75, 25};
inline constexpr Box kCancelButton{120, 208, 75, 25};

// "MS Sans Serif" 8 pt.
inline constexpr int kFontHeight = -11;

// The browse button of a browse box: as tall as the box's inside, this wide, flush right.
inline constexpr int kBrowseButtonWidth = 18;
// Glyphs are drawn on this grid, centred in the button.
inline constexpr int kGlyphGrid = 11;

// The caption: gradient steps, and the gaps around the icon and the text.
inline constexpr int kCaptionSteps = 64;
inline constexpr int kCaptionIconGap = 2;
inline constexpr int kCaptionTextGap = 4;

}  // namespace pelimar::ui::layout
