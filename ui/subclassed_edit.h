#pragma once
// An edit control that one of our objects takes over: its messages go to HandleMessage until
// the control is destroyed or the object is, whichever comes first.

#include <windows.h>

namespace pelimar::ui {

class SubclassedEdit {
public:
    SubclassedEdit(const SubclassedEdit&) = delete;
    SubclassedEdit& operator=(const SubclassedEdit&) = delete;

protected:
    SubclassedEdit() = default;
    ~SubclassedEdit();

    void Subclass(HWND edit);
    // Messages not handled go on to DefSubclassProc(edit_, …).
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;

    HWND edit_ = nullptr;

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR self);
};

}  // namespace pelimar::ui
