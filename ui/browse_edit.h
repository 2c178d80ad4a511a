#pragma once
// An edit box with a browse button inside its right edge. The button opens a file-open dialog
// or a folder browser; when the dialog closes, confirmed or not, the after-dialog handler gets
// the name and whether the user confirmed, and may change both before the box shows the name.

#include <windows.h>

#include <functional>
#include <string>

#include "subclassed_edit.h"

namespace pelimar::ui {

enum class BrowseKind { File, Directory };

// `name`: the chosen name (or, on cancel, the name the dialog started from); `action`: confirmed.
using AfterDialogHandler = std::function<void(HWND sender, std::string& name, bool& action)>;

struct BrowseOptions {
    BrowseKind kind;
    std::string dialogText;  // the file dialog's title, or the folder browser's text
    std::string filter;      // file dialogs only: pairs of NUL-terminated strings
};

class BrowseEdit final : private SubclassedEdit {
public:
    explicit BrowseEdit(BrowseOptions options);

    // Takes over `edit`, which must have WS_CLIPCHILDREN so its text never covers the button.
    void Attach(HWND edit, AfterDialogHandler onAfterDialog);
    // Places the button and keeps the text clear of it; again after every font or DPI change.
    void Layout(UINT dpi);
    void Browse();

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    std::string RunFileDialog(const std::string& start, bool& confirmed) const;
    std::string RunDirectoryDialog(const std::string& start, bool& confirmed) const;
    std::string DirectoryStart(const std::string& text) const;
    void DrawButton(const DRAWITEMSTRUCT& item) const;

    BrowseOptions options_;
    AfterDialogHandler onAfterDialog_;
    HWND button_ = nullptr;
    std::string lastChosen_;  // the directory last confirmed in the folder browser
};

}  // namespace pelimar::ui
