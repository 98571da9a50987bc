#pragma once
// lwCommon: the maker's common run-time library (liblwCommon.so,
// lwCommon.dll on Windows), found by name at run time through
// GetLibProcAddress and never linked by the module. It exports two routines
// with C linkage:
//
// - GetDatabaseDate(): the database's current date and time as a TDateTime
//   (days since 1899-12-30, time of day in the fraction). When the host's
//   business service cannot answer, the local clock stands in.
// - FillDictionaryToItems(DictName, Keys, Items): fills the caller's string
//   lists (the class library's TStrings, shared through lwvcl) with the
//   entries of the named dictionary: both lists are cleared, then key i is
//   the code and item i the text of entry i, from index 0; either list may be
//   null. Answers the number of entries. A failed business call (an unknown
//   dictionary included) or an answer that does not read shows one warning
//   message box naming the dictionary and the cause ("无法读取字典“NAME”：
//   CAUSE"; a headless host reports it on its standard error), leaves both
//   lists as they were and answers 0. Lists that refuse the entries (a
//   change handler raises) give the same warning and 0. Nothing is thrown
//   across the entry point.
//   DictName is a NUL-terminated wide text; null answers 0.
//
// How it reaches the database: through the host's business service only
// (BussinessMethod of lwfaLib) with the two methods of lwfalib/lwCommonProtocol.h.
// The host registers its service before it loads the module, so the library
// needs no start-up call, no connection and no file path of its own; any host
// that answers the two methods (a test's stand-in as well) serves it.
//
// Both routines use the standard call convention on 32-bit x86 (LW_STDCALL,
// rtl/StdCall.h), as the module's pointer types do (common/lwPubUtils.h).

#include <cstdint>

#include "rtl/StdCall.h"

#if defined(_WIN32)
#define LW_COMMON_EXPORT extern "C" __declspec(dllexport)
#else
#define LW_COMMON_EXPORT extern "C" __attribute__((visibility("default")))
#endif

class TStrings;

LW_COMMON_EXPORT double LW_STDCALL GetDatabaseDate();

LW_COMMON_EXPORT std::int32_t LW_STDCALL FillDictionaryToItems(const wchar_t* DictName,
                                                               TStrings* Keys, TStrings* Items);
