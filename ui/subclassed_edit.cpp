/*
 * Attaches an object to an edit control by passing its address as the subclass's reference data,
 * from which the static procedure finds whose HandleMessage to call.
 */
#include "subclassed_edit.h"

#include <commctrl.h>

#include "guarded.h"

namespace pelimar::ui {

namespace {

constexpr UINT_PTR kSubclassId = 1;

}  // namespace

SubclassedEdit::~SubclassedEdit() {
    // Null when nothing was attached or the control went first.
    if (edit_ != nullptr) RemoveWindowSubclass(edit_, SubclassProc, kSubclassId);
}

void SubclassedEdit::Subclass(HWND edit) {
    edit_ = edit;
    SetWindowSubclass(edit, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

LRESULT CALLBACK SubclassedEdit::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                              DWORD_PTR self) {
    return Guarded([&] {
        auto* owner = reinterpret_cast<SubclassedEdit*>(self);
        // A window's last message, so HandleMessage never sees it; clearing edit_ keeps the
        // destructor off a dead handle.
        if (message == WM_NCDESTROY) {
            RemoveWindowSubclass(window, SubclassProc, kSubclassId);
            owner->edit_ = nullptr;
            return DefSubclassProc(window, message, wParam, lParam);
        }
        return owner->HandleMessage(message, wParam, lParam);
    });
}

}  // namespace pelimar::ui
