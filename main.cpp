// Pelimar's entry: the application object, the main window, the message loop. The program takes
// no command line. Its title, "Pelimar", is the main window's caption, which the taskbar shows.

#include <windows.h>

#include "application.h"
#include "main_form.h"
#include "win32_system.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    pelimar::ui::Application application;
    pelimar::Win32System system;
    pelimar::ui::TMainForm mainForm(system);
    if (!mainForm.Create(instance)) return 1;
    mainForm.Show(showCommand);
    return application.Run(mainForm.Handle());
}
