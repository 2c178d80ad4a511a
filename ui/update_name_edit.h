#pragma once
// The update-name box: at most kMaxUpdateNameLength characters, every typed key through the
// key-press handler, and pasted text held to the same accepted characters.

#include <windows.h>

#include <functional>

#include "subclassed_edit.h"

namespace pelimar::ui {

// Leaves `key` alone to accept it; sets it to the null character to discard it.
using KeyPressHandler = std::function<void(HWND sender, char& key)>;

class UpdateNameEdit final : private SubclassedEdit {
public:
    void Attach(HWND edit, KeyPressHandler onKeyPress);

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Paste();

    KeyPressHandler onKeyPress_;
};

}  // namespace pelimar::ui
