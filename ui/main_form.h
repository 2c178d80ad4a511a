#pragma once
// The main window: the job's inputs, "Do It!" and "Close". Its handlers are the entry points
// into the core; the job fields live in the core's Job, which this window owns.

#include <windows.h>

#include <string>

#include "browse_edit.h"
#include "dpi.h"
#include "gradient_form.h"
#include "layout.h"
#include "reason_balloon.h"
#include "run_sequence.h"
#include "update_name_edit.h"
#include "win_handles.h"

namespace pelimar::ui {

class TMainForm : public TGradientForm {
public:
    explicit TMainForm(SystemServices& system);
    ~TMainForm();

    // Creates the window hidden, laid out for its monitor and centred on the screen.
    bool Create(HINSTANCE instance);
    void Show(int showCommand);
    HWND Handle() const { return window_; }

private:
    // The handlers, each called from the window's messages only.
    void NetDirEditAfterDialog(HWND sender, std::string& name, bool& action);
    void GoButtonClick(HWND sender);
    void ProjectNameAfterDialog(HWND sender, std::string& name, bool& action);
    void CancelButtonClick(HWND sender);
    void UpdateEditKeyPress(HWND sender, char& key);
    void SafeUpdateItemClick();
    void RemoveLinesItemClick();
    // The window learns of a project (named as the box holds it, without quotes): the safe
    // update item takes its state from the project's folder, unless the user chose it since
    // the last project.
    void ProjectLearnt(const std::string& project);

    struct ControlRow {
        HWND TMainForm::*control;
        const char* className;
        const char* text;
        DWORD style;
        DWORD exStyle;
        int id;
        layout::Box box;
        bool autoWidth = false;  // a label: at least as wide as its text in the window's font
    };
    // In creation order, which is the tab order.
    static const ControlRow kControls[];

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    bool OnCreate();
    void OnCommand(int id, int code, HWND control);
    void OnActivate(WPARAM wParam);
    void OnDpiChanged(UINT dpi, const RECT& suggested);
    LRESULT ControlColours(HDC dc) const;
    void ApplyDpi(UINT dpi);
    int TextWidth(HWND control) const;
    void CentreOnScreen();
    HWND BoxControl(InputBox box) const;
    HWND ReasonControl(const RunResult& result) const;
    void Present(const RunResult& result);
    void Present(const RemoveResult& result);
    // A missing input beeps and takes the focus (true); otherwise the plain message box is shown
    // and closed (false).
    bool Answered(const std::optional<InputBox>& missing, const std::string& text, const std::string& caption);
    // Why, as a balloon beside `control`, which takes the focus.
    void ShowReason(HWND control, const std::string& reason);

    HWND window_ = nullptr;
    // The controls; kControls gives their creation (and tab) order.
    HWND MainPanel = nullptr;
    HWND NetDirEdit = nullptr;
    HWND Label1 = nullptr;
    HWND Label2 = nullptr;
    HWND ProjectName = nullptr;
    HWND UpdateEdit = nullptr;
    HWND Label3 = nullptr;
    HWND GoButton = nullptr;
    HWND CancelButton = nullptr;
    HWND DPRCompile = nullptr;
    HWND UpdCompile = nullptr;

    SystemServices& system_;
    Job job_;  // holds the job fields, from one run to the next
    std::string projectLookedAt_;  // the project the window last learnt of
    bool safeChosenByUser_ = false;  // the safe update item was chosen since then
    BrowseEdit projectBox_;
    BrowseEdit netDirBox_;
    UpdateNameEdit updateBox_;
    UniqueFont font_;  // the destructor destroys the window, and the controls using this, first
    UINT dpi_ = kDesignDpi;
    HWND focus_ = nullptr;  // the control to give the focus back to when the window is activated
    bool busy_ = false;     // a run or a removal is under way, and its message box keeps messages coming
    ReasonBalloons balloons_;
};

}  // namespace pelimar::ui
