#include "guarded.h"

namespace pelimar::ui {

void ReportUnexpected(const char* what) noexcept {
    // No std::string here: running out of memory is one of the ways to get here.
    char text[512];
    wsprintfA(text, "Unexpected error: %.400s", what);
    MessageBoxA(nullptr, text, "Error", MB_OK);
}

}  // namespace pelimar::ui
