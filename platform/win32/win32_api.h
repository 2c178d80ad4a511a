#pragma once
// <windows.h> for our code; include this instead. Windows' own ReplaceFile is a macro
// (ReplaceFileA), which would rename SystemServices::ReplaceFile in every file that sees it.
// Include it before the core's headers: the other order fails to compile, loudly.

#include <windows.h>
#undef ReplaceFile
