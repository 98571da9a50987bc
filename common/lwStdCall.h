#pragma once
// LW_STDCALL: the calling convention of the routines that cross a library
// border by name (the module's export, the run-time libraries' routines):
// __stdcall on 32-bit Windows, as the host expects there, and the platform's
// only convention everywhere else.

#ifndef LW_STDCALL
#if defined(_WIN32) && !defined(_WIN64)
#define LW_STDCALL __stdcall
#else
#define LW_STDCALL
#endif
#endif
