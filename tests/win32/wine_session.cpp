// Holds a Wine session open while test programs come and go, so that Wine's desktop and
// service processes are started once, here, rather than by whichever test needs them first:
// those processes inherit the starter's output and would keep the test's output open after
// it ends. Joins the desktop, says "ready" and sleeps until killed.
#include <windows.h>

int main() {
    GetDesktopWindow();
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "ready\n", 6, &written, nullptr);
    Sleep(INFINITE);
    return 0;
}
