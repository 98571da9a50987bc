#pragma once
// lwPubUtils: the module's shared helpers. This part: the database date and
// the default accounting date.
//
// The database date comes from the common run-time library ("lwCommon.dll",
// routine "GetDatabaseDate"), looked up at each use; when the library or the
// routine is missing the local clock stands in, without a message.
//
// The accounting date is the database date moved by "AccountDateStep" days
// (section "SysInfo" of the INI file beside the host executable: its file
// name with the extension replaced by ".ini"; 0 when the file or the key is
// missing), cut to the whole day.

#include "common/lwStdCall.h"
#include "rtl/DateUtils.h"

// The routine "GetDatabaseDate" of the common run-time library: the
// database's current date and time.
using TGetDatabaseDate = double(LW_STDCALL*)();

// The database's current date and time, or the local clock's.
TDateTime DatabaseDate();

// The default accounting date: a whole day, no time of day.
TDateTime GetAccountDate();

// The INI file the accounting-date step is read from.
QString AccountDateIniFile();
