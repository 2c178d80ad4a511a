#pragma once
// The update-name box: at most kMaxUpdateNameLength characters, every typed key through the
// key-press handler, and pasted text held to the same accepted characters.

#include <windows.h>

#include <functional>

namespace pelimar::ui {

// Leaves `key` alone to accept it; sets it to the null character to discard it.
using KeyPressHandler = std::function<void(HWND sender, char& key)>;

class UpdateNameEdit {
public:
    UpdateNameEdit() = default;
    ~UpdateNameEdit();
    UpdateNameEdit(const UpdateNameEdit&) = delete;
    UpdateNameEdit& operator=(const UpdateNameEdit&) = delete;

    void Attach(HWND edit, KeyPressHandler onKeyPress);

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR self);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Paste();

    HWND edit_ = nullptr;
    KeyPressHandler onKeyPress_;
};

}  // namespace pelimar::ui
