#pragma once
// Setting the module window's filters from the command line, before the
// window is shown: the account-set picker "cb_ztbh", the date pickers
// "begindate" and "enddate" and the kind box "cbbLX", found by their
// component names.
//
// - Account sets: the ones given, each of which must be among the user's
//   (`visible`); none given: in a run for a person (no headless option)
//   those the window chose when it was created (the ones it remembered from
//   when it was last closed, as far as the user may still see them); when
//   that leaves none, and in headless runs, which do what their options say
//   and nothing remembered, every account set the user may see.
// - Dates: the ones given; otherwise one year before the accounting date to
//   the accounting date, where the accounting date is what the window put
//   into its end-date picker when it was created.
// - Kind: the value given ("0", "1", "2"); otherwise the window's own.

#include <QString>

#include "HostOptions.h"
#include "lwfalib/lwHostServices.h"

class TForm;

enum class TFilterResult {
    Applied,
    BadValue,       // a value the user gave does not fit (exit code 2)
    MissingControl, // the window lacks a control (exit code 1)
};

TFilterResult ApplyWindowFilters(TForm* window, const THostOptions& options,
                                 const TAccountBooks& visible, QString& error);
