#pragma once
// LW_STDCALL: the calling convention of the routines that cross a library
// border by name (a module's entry, the run-time libraries' routines) and of
// the module window's interface methods. On 32-bit x86 it is the standard
// call convention, in which the called routine removes its arguments from
// the stack, as the host and the maker's libraries expect there: GCC's
// stdcall attribute (on Linux as on Windows), __stdcall for Microsoft's
// compiler. Other targets (x86-64, ARM) have one convention only, which it
// leaves as it is.
//
// Both sides of a call must name it: a routine found by name is called
// through a pointer type declared with LW_STDCALL (lwReportApi.h,
// lwModuleApi.h), and a routine defined without it on 32-bit x86 leaves the
// stack unbalanced.

#if defined(__i386__) && (defined(__GNUC__) || defined(__clang__))
#define LW_STDCALL __attribute__((stdcall))
#elif defined(_M_IX86)
#define LW_STDCALL __stdcall
#else
#define LW_STDCALL
#endif
