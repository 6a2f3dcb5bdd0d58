#pragma once

// <windows.h> for our Win32 code, without the macros that would rename members of our own classes
// (AddAtom would become AddAtomA in the transport seam).

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#ifdef AddAtom
#undef AddAtom
#endif
