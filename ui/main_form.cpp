#include "main_form.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>

#include "control_ids.h"
#include "dpi.h"
#include "guarded.h"
#include "main_panel.h"
#include "safe_choice.h"
#include "win32_feedback.h"
#include "win32_system.h"
#include "window_text.h"

namespace pelimar::ui {

namespace {

constexpr char kWindowClass[] = "TMainForm";
constexpr char kCaption[] = "Pelimar";
constexpr char kFontFace[] = "MS Sans Serif";
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = 0;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kTabStop = WS_TABSTOP | WS_GROUP;

// Pairs of NUL-terminated strings; the array's own terminator ends the list.
constexpr char kProjectFilterPairs[] = "Delphi Projects (*.dpr)\0*.dpr\0All Files (*.*)\0*.*\0";
const std::string kProjectFilter(kProjectFilterPairs, sizeof kProjectFilterPairs);

bool IsTicked(HWND checkBox) { return SendMessageA(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED; }

bool IsTicked(HMENU menu, UINT item) { return (GetMenuState(menu, item, MF_BYCOMMAND) & MF_CHECKED) != 0; }

// Set while a run or a removal is under way.
class BusyFlag {
public:
    explicit BusyFlag(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyFlag() { busy_ = false; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    bool& busy_;
};

}  // namespace

const TMainForm::ControlRow TMainForm::kControls[] = {
    {&TMainForm::MainPanel, kPanelClass, "", kChild | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, IDP_MAIN_PANEL,
     layout::kMainPanel},
    {&TMainForm::Label2, "Static", "Project", kChild | SS_LEFTNOWORDWRAP, 0, IDT_PROJECT, layout::kLabel2, true},
    {&TMainForm::ProjectName, "Edit", "", kChild | kTabStop | ES_AUTOHSCROLL | WS_CLIPCHILDREN, WS_EX_CLIENTEDGE,
     IDE_PROJECT_NAME, layout::kProjectName},
    {&TMainForm::Label1, "Static", "Path to Network Files", kChild | SS_LEFTNOWORDWRAP, 0, IDT_NET_DIR,
     layout::kLabel1, true},
    {&TMainForm::NetDirEdit, "Edit", "", kChild | kTabStop | ES_AUTOHSCROLL | WS_CLIPCHILDREN, WS_EX_CLIENTEDGE,
     IDE_NET_DIR, layout::kNetDirEdit},
    {&TMainForm::Label3, "Static", "Update Program Name", kChild | SS_LEFTNOWORDWRAP, 0, IDT_UPDATE_NAME,
     layout::kLabel3, true},
    {&TMainForm::UpdateEdit, "Edit", "Update", kChild | kTabStop | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, IDE_UPDATE_NAME,
     layout::kUpdateEdit},
    {&TMainForm::GoButton, "Button", "Do It!", kChild | kTabStop | BS_PUSHBUTTON, 0, IDB_GO, layout::kGoButton},
    {&TMainForm::CancelButton, "Button", "Close", kChild | kTabStop | BS_PUSHBUTTON, 0, IDB_CLOSE,
     layout::kCancelButton},
    {&TMainForm::DPRCompile, "Button", "Recompile Project", kChild | kTabStop | BS_AUTOCHECKBOX, 0, IDX_DPR_COMPILE,
     layout::kDPRCompile},
    {&TMainForm::UpdCompile, "Button", "Compile Update Program", kChild | kTabStop | BS_AUTOCHECKBOX, 0,
     IDX_UPD_COMPILE, layout::kUpdCompile},
};

TMainForm::TMainForm(SystemServices& system)
    : system_(system),
      job_(system),
      projectBox_({BrowseKind::File, "Select Delphi Project", kProjectFilter}),
      netDirBox_({BrowseKind::Directory, "Select Network Directory", {}}) {}

TMainForm::~TMainForm() {
    if (window_ != nullptr) DestroyWindow(window_);
}

bool TMainForm::Create(HINSTANCE instance) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDI_PELIMAR), IMAGE_ICON, 0, 0,
                                                      LR_DEFAULTSIZE | LR_SHARED));
    windowClass.hIconSm = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDI_PELIMAR), IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                                        LR_SHARED));
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    if (RegisterClassExA(&windowClass) == 0 || !RegisterPanelClass(instance)) return false;
    return CreateWindowExA(kWindowExStyle, kWindowClass, kCaption, kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                           nullptr, nullptr, instance, this) != nullptr;
}

void TMainForm::Show(int showCommand) {
    ShowWindow(window_, showCommand);
    SetFocus(focus_);
}

LRESULT CALLBACK TMainForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Guarded([&] {
        if (message == WM_NCCREATE) {
            auto* self = static_cast<TMainForm*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
            self->window_ = window;
            SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        auto* self = reinterpret_cast<TMainForm*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (self == nullptr) return DefWindowProcA(window, message, wParam, lParam);
        const LRESULT result = self->HandleMessage(message, wParam, lParam);
        if (message == WM_NCDESTROY) {
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            self->window_ = nullptr;
        }
        return result;
    });
}

LRESULT TMainForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        return OnCreate() ? 0 : -1;
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == IDM_SAFE_UPDATE) {
            SafeUpdateItemClick();
            return 0;
        }
        if ((wParam & 0xFFF0) == IDM_REMOVE_LINES) {
            RemoveLinesItemClick();
            return 0;
        }
        break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        return ControlColours(reinterpret_cast<HDC>(wParam));
    case WM_ACTIVATE:
        OnActivate(wParam);
        return 0;
    case WM_SETFOCUS:
        if (focus_ != nullptr) SetFocus(focus_);
        return 0;
    case WM_DPICHANGED:
        OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_DESTROY:
        balloons_.Hide();
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    LRESULT result = 0;
    if (HandleCaptionMessage(window_, message, wParam, lParam, result)) return result;
    return DefWindowProcA(window_, message, wParam, lParam);
}

bool TMainForm::OnCreate() {
    DisableSystemFrameRendering(window_);
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window_, GWLP_HINSTANCE));
    for (const ControlRow& row : kControls) {
        const HWND parent = row.control == &TMainForm::MainPanel ? window_ : MainPanel;
        this->*row.control = CreateWindowExA(row.exStyle, row.className, row.text, row.style, 0, 0, 0, 0, parent,
                                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id)), instance, nullptr);
        if (this->*row.control == nullptr) return false;
    }
    projectBox_.Attach(ProjectName, [this](HWND sender, std::string& name, bool& action) {
        ProjectNameAfterDialog(sender, name, action);
    });
    netDirBox_.Attach(NetDirEdit, [this](HWND sender, std::string& name, bool& action) {
        NetDirEditAfterDialog(sender, name, action);
    });
    updateBox_.Attach(UpdateEdit, [this](HWND sender, char& key) { UpdateEditKeyPress(sender, key); });
    // Unticked until a project's folder says otherwise: nothing is kept between starts.
    const HMENU systemMenu = GetSystemMenu(window_, FALSE);
    AppendMenuA(systemMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(systemMenu, MF_STRING | MF_UNCHECKED, IDM_SAFE_UPDATE, "Safe update");
    AppendMenuA(systemMenu, MF_STRING, IDM_REMOVE_LINES, "Remove Pelimar lines");
    ApplyDpi(DpiOf(window_));
    CentreOnScreen();
    focus_ = ProjectName;
    return true;
}

void TMainForm::ApplyDpi(UINT dpi) {
    dpi_ = dpi;
    font_.reset(CreateFontA(Scale(layout::kFontHeight, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                            DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_DONTCARE, kFontFace));
    for (const ControlRow& row : kControls) {
        const HWND control = this->*row.control;
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
        // The design's label widths are its font's text widths at 96 DPI; a font scaled to
        // another DPI need not keep to them, so there a label is at least as wide as its text.
        int width = Scale(row.box.width, dpi);
        if (row.autoWidth && dpi != kDesignDpi) width = std::max(width, TextWidth(control));
        MoveWindow(control, Scale(row.box.left, dpi), Scale(row.box.top, dpi), width, Scale(row.box.height, dpi),
                   TRUE);
    }
    // After the font: a new font resets an edit box's margins.
    projectBox_.Layout(dpi);
    netDirBox_.Layout(dpi);
}

int TMainForm::TextWidth(HWND control) const {
    char text[256];
    const int length = GetWindowTextA(control, text, static_cast<int>(std::size(text)));
    const WindowDc dc(control, GetDC(control));
    const Selection font(dc.get(), font_.get());
    SIZE extent{};
    GetTextExtentPoint32A(dc.get(), text, length, &extent);
    return extent.cx;
}

void TMainForm::CentreOnScreen() {
    const RECT frame = WindowRectForClient(Scale(layout::kClientWidth, dpi_), Scale(layout::kClientHeight, dpi_),
                                           kWindowStyle, kWindowExStyle, dpi_);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& screen = monitor.rcMonitor;
    SetWindowPos(window_, nullptr, screen.left + (screen.right - screen.left - width) / 2,
                 screen.top + (screen.bottom - screen.top - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMainForm::OnDpiChanged(UINT dpi, const RECT& suggested) {
    ApplyDpi(dpi);
    const RECT frame = WindowRectForClient(Scale(layout::kClientWidth, dpi), Scale(layout::kClientHeight, dpi),
                                           kWindowStyle, kWindowExStyle, dpi);
    SetWindowPos(window_, nullptr, suggested.left, suggested.top, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMainForm::OnCommand(int id, int code, HWND control) {
    if (code != BN_CLICKED) return;
    // IDOK and IDCANCEL come from the dialog manager for Enter and Escape: the window has no
    // default or cancel button, so they do nothing.
    switch (id) {
    case IDB_GO:
        GoButtonClick(control);
        break;
    case IDB_CLOSE:
        CancelButtonClick(control);
        break;
    default:
        break;
    }
}

void TMainForm::OnActivate(WPARAM wParam) {
    // The system would put the focus on the window itself; the control that had it gets it back.
    if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus != nullptr && IsChild(window_, focus)) focus_ = focus;
    } else if (HIWORD(wParam) == 0 && focus_ != nullptr) {
        SetFocus(focus_);
    }
}

LRESULT TMainForm::ControlColours(HDC dc) const {
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

HWND TMainForm::BoxControl(InputBox box) const {
    switch (box) {
    case InputBox::Project:
        return ProjectName;
    case InputBox::NetDir:
        return NetDirEdit;
    case InputBox::UpdateName:
        return UpdateEdit;
    }
    return ProjectName;
}

HWND TMainForm::ReasonControl(const RunResult& result) const {
    // An update program that cannot be created in a project folder that is not there is the
    // project box's fault; otherwise it is the update name's.
    if (result.outcome == RunOutcome::CreateFailed && FolderExists(job_.Fields().ProjectDir)) return UpdateEdit;
    return ProjectName;
}

// An input that is missing beeps and takes the focus; everything else is one plain message box,
// then, once it is closed, why a step failed beside the box it concerns (which takes the focus),
// why a compiler did not start beside its check box, and why a kept resource file may stop the
// update program beside the update-name box.
void TMainForm::Present(const RunResult& result) {
    if (Answered(result.focus, result.text, result.caption)) return;
    if (!result.reason.empty()) ShowReason(ReasonControl(result), result.reason);
    // One balloon for the compilers, on the upper check box when both failed: both nearly always
    // fail for the same cause, and two balloons there would cover each other.
    std::string notes;
    bool projectNotStarted = false;
    for (std::size_t i = 0; i < result.notes.size() && i < result.notStarted.size(); ++i) {
        if (notes.find(result.notes[i]) == std::string::npos) notes += (notes.empty() ? "" : "\r\n") + result.notes[i];
        projectNotStarted = projectNotStarted || result.notStarted[i] == CompileChoice::Project;
    }
    // The resource file's note joins them, first, on the update-name box: the check boxes lie
    // just below it, where a second balloon would cover the first.
    if (!result.resourceNote.empty()) {
        balloons_.Show(UpdateEdit, result.resourceNote + (notes.empty() ? "" : "\r\n") + notes);
        return;
    }
    if (!notes.empty()) balloons_.Show(projectNotStarted ? DPRCompile : UpdCompile, notes);
}

void TMainForm::Present(const RemoveResult& result) {
    if (Answered(result.focus, result.text, result.caption)) return;
    if (!result.reason.empty()) ShowReason(ProjectName, result.reason);
}

bool TMainForm::Answered(const std::optional<InputBox>& missing, const std::string& text, const std::string& caption) {
    if (missing) {
        DefaultBeep();
        SetFocus(BoxControl(*missing));
        return true;
    }
    ShowPlainMessage(text, caption);
    return false;
}

void TMainForm::ShowReason(HWND control, const std::string& reason) {
    SetFocus(control);
    balloons_.Show(control, reason);
}

void TMainForm::NetDirEditAfterDialog(HWND, std::string& name, bool&) { name = job_.NetDirChosen(name); }

void TMainForm::ProjectNameAfterDialog(HWND, std::string& name, bool&) {
    job_.ProjectChosen(name);
    ProjectLearnt(name);
}

void TMainForm::ProjectLearnt(const std::string& project) {
    projectLookedAt_ = project;
    if (safeChosenByUser_) {
        safeChosenByUser_ = false;
        return;
    }
    const UINT tick = StandsWiredSafe(project, WindowText(UpdateEdit), system_) ? MF_CHECKED : MF_UNCHECKED;
    CheckMenuItem(GetSystemMenu(window_, FALSE), IDM_SAFE_UPDATE, MF_BYCOMMAND | tick);
}

void TMainForm::GoButtonClick(HWND) {
    // The message box has no owner, so "Do It!" stays clickable while it shows; a run must end
    // before the next one starts.
    if (busy_) return;
    const BusyFlag busy(busy_);
    RunRequest request;
    request.project = WindowText(ProjectName);
    // A project typed by hand is learnt of as the run starts, before the item is read.
    const std::string typed = WithoutSurroundingQuotes(request.project);
    if (!typed.empty() && typed != projectLookedAt_) ProjectLearnt(typed);
    request.netDir = WindowText(NetDirEdit);
    request.updateName = WindowText(UpdateEdit);
    request.compileProject = IsTicked(DPRCompile);
    request.compileUpdate = IsTicked(UpdCompile);
    request.safeUpdate = IsTicked(GetSystemMenu(window_, FALSE), IDM_SAFE_UPDATE);
    Present(job_.Run(request));
}

void TMainForm::CancelButtonClick(HWND) { SendMessageA(window_, WM_CLOSE, 0, 0); }

void TMainForm::SafeUpdateItemClick() {
    const HMENU systemMenu = GetSystemMenu(window_, FALSE);
    const UINT tick = IsTicked(systemMenu, IDM_SAFE_UPDATE) ? MF_UNCHECKED : MF_CHECKED;
    CheckMenuItem(systemMenu, IDM_SAFE_UPDATE, MF_BYCOMMAND | tick);
    safeChosenByUser_ = true;
}

// Takes an earlier insertion out of the project in the project box. The system menu can be
// opened while a run's message box shows; the item then does nothing, as "Do It!" does.
void TMainForm::RemoveLinesItemClick() {
    if (busy_) return;
    const BusyFlag busy(busy_);
    RunRequest request;
    request.project = WindowText(ProjectName);
    Present(job_.Remove(request));
}

void TMainForm::UpdateEditKeyPress(HWND, char& key) {
    if (!IsAcceptedUpdateKey(static_cast<unsigned char>(key))) {
        DefaultBeep();
        key = '\0';
    }
}

}  // namespace pelimar::ui
