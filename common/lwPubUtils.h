#pragma once
// lwPubUtils: the module's shared helpers: the dictionaries, the database date
// and the default accounting date.
//
// Dictionaries come from the common run-time library ("lwCommon.dll", routine
// "FillDictionaryToItems"), looked up at each use. FillDictionary fills a key
// list (the stored codes) and an item list (the shown texts), kept
// index-aligned: key i is the code of item i.
// - While the routine runs, the item list and then the key list are in update
//   mode (each only when given), so bound controls redraw once; update mode
//   ends, items first, on every path out, an exception of the routine
//   included (it passes to the caller).
// - The routine's result is the count of entries. Above 0 the prefix is
//   settled: PrefixCodes holding a Boolean decides; Null or anything else
//   leaves it to the rule that exactly the three account-set dictionaries
//   "用户账套", "基金账套" and "管理账套" (whole name, case-sensitive) show
//   items as code + "_" + text. With the prefix and both lists given, items 0
//   to count - 1 become key + "_" + item (only as far as both lists reach).
// - AddAll with a count above 1 puts key "0" and item "<全部>" at index 0 of
//   each given list; this all-entry is not counted.
// - The library or its routine missing: answers 0 and touches neither list.
//
// The database date comes from the common run-time library ("lwCommon.dll",
// routine "GetDatabaseDate"), looked up at each use; when the library or the
// routine is missing the local clock stands in, without a message.
//
// The accounting date is the database date moved by "AccountDateStep" days
// (section "SysInfo" of the INI file beside the host executable: its file
// name with the extension replaced by ".ini"; 0 when the file or the key is
// missing), cut to the whole day. A step that moves the date outside 0100-01-01
// to 9999-12-31 (what the date pickers take) is reported in one warning
// message box naming the file and the value, and taken as 0.

#include <QString>
#include <cstdint>

#include "rtl/DateUtils.h"
#include "rtl/StdCall.h"
#include "rtl/Variants.h"

class TStrings;

// The routine "GetDatabaseDate" of the common run-time library: the
// database's current date and time.
using TGetDatabaseDate = double(LW_STDCALL*)();

// The routine "FillDictionaryToItems" of the common run-time library: the
// dictionary's name (NUL-terminated), the key list and the item list (either
// may be null); answers the number of entries, filled from index 0.
using TFillDictionaryToItems = std::int32_t(LW_STDCALL*)(const wchar_t* DictName, TStrings* Keys,
                                                         TStrings* Items);

// The full form; either list may be null.
int FillDictionary(const QString& DictName, TStrings* Keys, TStrings* Items,
                   const Variant& PrefixCodes, bool AddAll);
// PrefixCodes Null (the rule decides), no all-entry.
int FillDictionary(const QString& DictName, TStrings* Keys, TStrings* Items);
// The Boolean decides the prefix whatever the dictionary; no all-entry.
int FillDictionary(const QString& DictName, TStrings* Keys, TStrings* Items, bool PrefixCodes);

// The database's current date and time, or the local clock's.
TDateTime DatabaseDate();

// The default accounting date: a whole day, no time of day.
TDateTime GetAccountDate();

// The INI file the accounting-date step is read from.
QString AccountDateIniFile();
