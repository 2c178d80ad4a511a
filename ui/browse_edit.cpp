/*
 * Puts an owner-drawn button inside an edit box and runs a file or folder dialog from it. The
 * button is a child of the box, so its clicks and draw requests arrive at the box as WM_COMMAND
 * and WM_DRAWITEM, and HandleMessage turns them into Browse and DrawButton. Browse passes the
 * box's text to the dialog, the result to the handler, and what the handler leaves back to the
 * box. Attach must come first, then Layout, since the button is created without a size.
 */
#include "browse_edit.h"

#include <commctrl.h>
#include <cderr.h>
#include <commdlg.h>
#include <shlobj.h>

#include <memory>
#include <vector>

#include "control_ids.h"
#include "dpi.h"
#include "job_fields.h"
#include "layout.h"
#include "win32_system.h"
#include "win_handles.h"
#include "window_text.h"

namespace pelimar::ui {

namespace {

constexpr DWORD kNameBufferSize = 4096;

// A lone backslash means the root of the current drive: with C:\Work as the current directory,
// that is C:\.
std::string CurrentDriveRoot() { return FullPathName("\\"); }

// The shell allocates the item list with COM's task allocator, so it must be freed by the same
// one.
struct ItemListDeleter {
    void operator()(ITEMIDLIST* list) const { CoTaskMemFree(list); }
};

// The selection can be set only once the browser's window exists, hence the wait for
// BFFM_INITIALIZED. TRUE says that `start` points to a path string and not to an item list.
int CALLBACK FolderBrowserCallback(HWND browser, UINT message, LPARAM, LPARAM start) {
    if (message == BFFM_INITIALIZED) SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, start);
    return 0;
}

// Glyph outlines on a layout::kGlyphGrid square.
constexpr POINT kPage[] = {{2, 0}, {7, 0}, {9, 2}, {9, 10}, {2, 10}};
constexpr POINT kPageFold[] = {{7, 0}, {7, 2}, {9, 2}};
constexpr POINT kFolder[] = {{0, 2}, {4, 2}, {5, 3}, {10, 3}, {10, 9}, {0, 9}};
constexpr POINT kFolderFlap[] = {{0, 4}, {10, 4}};
constexpr COLORREF kPageColour = RGB(255, 255, 255);
constexpr COLORREF kFolderColour = RGB(255, 214, 92);

}  // namespace

BrowseEdit::BrowseEdit(BrowseOptions options) : options_(std::move(options)) {}

void BrowseEdit::Attach(HWND edit, AfterDialogHandler onAfterDialog) {
    onAfterDialog_ = std::move(onAfterDialog);
    // Owner-drawn so that it can show a glyph; outside the tab order, as the box is in it.
    button_ = CreateWindowExA(0, "Button", "Browse", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 0, 0, edit,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDB_BROWSE)),
                              reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(edit, GWLP_HINSTANCE)), nullptr);
    Subclass(edit);
}

void BrowseEdit::Layout(UINT dpi) {
    RECT inside;
    GetClientRect(edit_, &inside);
    const int width = Scale(layout::kBrowseButtonWidth, dpi);
    MoveWindow(button_, inside.right - width, 0, width, inside.bottom, TRUE);
    // The high word is the right margin; EC_RIGHTMARGIN leaves the left one as it is. The gap
    // beside the button scales too: 2 pixels at 96 DPI, 3 at 144.
    SendMessageA(edit_, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, width + Scale(2, dpi)));
}

void BrowseEdit::Browse() {
    bool action = false;
    std::string name;
    if (options_.kind == BrowseKind::File) {
        name = RunFileDialog(WithoutSurroundingQuotes(WindowText(edit_)), action);
    } else {
        name = RunDirectoryDialog(DirectoryStart(WindowText(edit_)), action);
        // Stored before the handler runs, so this is the folder the user picked even if the
        // handler then changes the name or refuses it.
        if (action) lastChosen_ = name;
    }
    // The handler gets both by reference and runs after a cancel too. `action` is tested only
    // afterwards, so the handler can keep a confirmed name out of the box or have one written
    // after a cancel.
    if (onAfterDialog_) onAfterDialog_(edit_, name, action);
    if (action) SetWindowTextA(edit_, (options_.kind == BrowseKind::File ? QuotedIfBlank(name) : name).c_str());
    SetFocus(edit_);
}

std::string BrowseEdit::RunFileDialog(const std::string& start, bool& confirmed) const {
    std::vector<char> name(kNameBufferSize, '\0');
    // One byte less than the buffer holds, so the text stays NUL-terminated: a start of 5000
    // characters is cut to 4095.
    start.copy(name.data(), name.size() - 1);
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    // The top-level window is the owner, so that the whole window is disabled while the dialog is
    // open, not just the box.
    dialog.hwndOwner = GetAncestor(edit_, GA_ROOT);
    // The filter has NULs inside it and must end in two: the last string brings its own, and
    // c_str() adds the second.
    dialog.lpstrFilter = options_.filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = kNameBufferSize;
    dialog.lpstrTitle = options_.dialogText.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
    confirmed = GetOpenFileNameA(&dialog) != FALSE;
    if (!confirmed && CommDlgExtendedError() == FNERR_INVALIDFILENAME) {
        // A box text the dialog cannot start from would keep it from opening at all.
        name[0] = '\0';
        confirmed = GetOpenFileNameA(&dialog) != FALSE;
    }
    // After a cancel the caller gets `start` in full, not the buffer, which may hold a cut or
    // emptied name.
    return confirmed ? std::string(name.data()) : start;
}

// An empty box starts from the folder last confirmed, if there is one. Text that names no existing
// folder starts from the drive's root, even when a last folder is known.
std::string BrowseEdit::DirectoryStart(const std::string& text) const {
    if (text.empty()) return lastChosen_.empty() ? CurrentDriveRoot() : lastChosen_;
    const std::string full = FullPathName(text);
    return FolderExists(full) ? full : CurrentDriveRoot();
}

std::string BrowseEdit::RunDirectoryDialog(const std::string& start, bool& confirmed) const {
    char displayName[MAX_PATH] = {};
    BROWSEINFOA browser{};
    browser.hwndOwner = GetAncestor(edit_, GA_ROOT);
    browser.pszDisplayName = displayName;
    browser.lpszTitle = options_.dialogText.c_str();
    browser.ulFlags = BIF_RETURNONLYFSDIRS;
    browser.lpfn = FolderBrowserCallback;
    // Only the pointer is passed, so `start` must live until the dialog has closed; as the
    // caller's string, it does.
    browser.lParam = reinterpret_cast<LPARAM>(start.c_str());
    // COM only for the folder browser, which needs it, so it is not loaded before the window shows.
    const ComApartment com;
    // Declared after `com`, so the list is freed before the apartment is left.
    const std::unique_ptr<ITEMIDLIST, ItemListDeleter> chosen(SHBrowseForFolderA(&browser));
    char path[MAX_PATH] = {};
    // An item without a path in the file system yields no path and counts as a cancel.
    confirmed = chosen != nullptr && SHGetPathFromIDListA(chosen.get(), path) != FALSE;
    return confirmed ? std::string(path) : start;
}

void BrowseEdit::DrawButton(const DRAWITEMSTRUCT& item) const {
    const HDC dc = item.hDC;
    RECT face = item.rcItem;
    const bool pushed = (item.itemState & ODS_SELECTED) != 0;
    // DFCS_ADJUSTRECT shrinks `face` to the inside of the button, so a copy is passed and the
    // glyph is centred on the untouched item.rcItem.
    DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (pushed ? DFCS_PUSHED : 0));

    const UINT dpi = DpiOf(item.hwndItem);
    const int size = Scale(layout::kGlyphGrid, dpi);
    const int shift = pushed ? 1 : 0;
    const int left = (item.rcItem.left + item.rcItem.right - size) / 2 + shift;
    const int top = (item.rcItem.top + item.rcItem.bottom - size) / 2 + shift;
    // Maps grid units to pixels inside the centred square. MulDiv rounds to the nearest: at one
    // and a half times the grid, x = 7 gives 10.5 and lands at left + 11.
    auto place = [&](const POINT* outline, std::size_t count) {
        std::vector<POINT> points(outline, outline + count);
        for (POINT& point : points) {
            point.x = left + MulDiv(point.x, size, layout::kGlyphGrid);
            point.y = top + MulDiv(point.y, size, layout::kGlyphGrid);
        }
        return points;
    };

    const bool file = options_.kind == BrowseKind::File;
    const UniqueBrush fill(CreateSolidBrush(file ? kPageColour : kFolderColour));
    const Selection brush(dc, fill.get());
    const Selection pen(dc, GetStockObject(BLACK_PEN));
    const auto body = file ? place(kPage, std::size(kPage)) : place(kFolder, std::size(kFolder));
    // Polygon joins the last point to the first and fills the shape; Polyline below leaves its
    // line open, as a fold or flap needs.
    Polygon(dc, body.data(), static_cast<int>(body.size()));
    const auto detail = file ? place(kPageFold, std::size(kPageFold)) : place(kFolderFlap, std::size(kFolderFlap));
    Polyline(dc, detail.data(), static_cast<int>(detail.size()));
}

LRESULT BrowseEdit::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDB_BROWSE && HIWORD(wParam) == BN_CLICKED) {
            Browse();
            return 0;
        }
        break;
    case WM_DRAWITEM:
        if (wParam == IDB_BROWSE) {
            DrawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        break;
    case WM_PAINT:
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        // Some edit controls paint all of their inside when the focus comes or goes, button
        // included, in spite of WS_CLIPCHILDREN: the button paints itself again afterwards.
        const LRESULT result = DefSubclassProc(edit_, message, wParam, lParam);
        RedrawWindow(button_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        return result;
    }
    default:
        break;
    }
    return DefSubclassProc(edit_, message, wParam, lParam);
}

}  // namespace pelimar::ui
