/*
 * Turns the command line's filter options into values in the module window's own controls. The
 * lookups and the account-set check come first, so a missing control or an unknown set returns
 * with `error` filled and no control changed; then the dates, the kind and the account sets are
 * written. The window must already hold its creation-time values, since they serve as defaults.
 */
#include "WindowFilters.h"

#include <QStringList>
#include <algorithm>

#include "lwfalib/lwComboBook.h"
#include "lwlib/lwComboBoxValue.h"
#include "lwlib/lwDateTimePicker.h"
#include "vcl/Forms.h"

namespace {

template <typename T> T* Control(TForm* window, const char* name, QString& error) {
    T* control = dynamic_cast<T*>(window->FindComponent(QString::fromLatin1(name)));
    if (!control)
        error = QStringLiteral("the module window has no control \"%1\"")
                    .arg(QString::fromLatin1(name));
    return control;
}

} // namespace

TFilterResult ApplyWindowFilters(TForm* window, const THostOptions& options,
                                 const TAccountBooks& visible, QString& error) {
    auto* books = Control<TlwComboBook>(window, "cb_ztbh", error);
    auto* begin = Control<TlwfDateTimePicker>(window, "begindate", error);
    auto* end = Control<TlwfDateTimePicker>(window, "enddate", error);
    auto* kind = Control<TlwComboBoxValue>(window, "cbbLX", error);
    // All four lookups have run by now, so with several controls missing `error` names the last
    // one: without "cb_ztbh" and "enddate" it names "enddate".
    if (!books || !begin || !end || !kind)
        return TFilterResult::MissingControl;

    QStringList chosen;
    if (options.Books) {
        for (int number : *options.Books) {
            const bool known =
                std::any_of(visible.begin(), visible.end(),
                            [number](const TAccountBook& b) { return b.Number == number; });
            if (!known) {
                QStringList numbers;
                for (const TAccountBook& b : visible)
                    numbers << QString::number(b.Number);
                error = QStringLiteral("--books: the user has no account set %1 (the user's: %2)")
                            .arg(number)
                            .arg(numbers.isEmpty() ? QStringLiteral("none")
                                                   : numbers.join(QLatin1Char(',')));
                return TFilterResult::BadValue;
            }
            chosen << QString::number(number);
        }
    } else {
        // What the window chose by itself when it was created (the sets it
        // remembered), in a run for a person only.
        if (!options.Headless()) {
            // Whole numbers are compared, so "1,12" matches sets 1 and 12 but not 2; the result
            // follows the order of `visible`.
            const QStringList own = books->SelectedBooks().split(QLatin1Char(','));
            for (const TAccountBook& b : visible)
                if (own.contains(QString::number(b.Number)))
                    chosen << QString::number(b.Number);
        }
        if (chosen.isEmpty())
            for (const TAccountBook& b : visible)
                chosen << QString::number(b.Number);
    }

    // Must be read before the end picker is overwritten below. The default start hangs on this
    // date, not on a given `To`: with 2024-02-29 in the picker and no `From`, it is 2023-02-28,
    // since addYears falls back to the last valid day.
    const QDate accountDate = DateTimeToQDate(end->DateTime());
    const QDate from = options.From.value_or(accountDate.addYears(-1));
    const QDate to = options.To.value_or(accountDate);
    begin->SetDateTime(QDateToDateTime(from));
    end->SetDateTime(QDateToDateTime(to));
    if (options.Kind)
        kind->SetValue(QString::number(*options.Kind));
    books->SelectBooks(chosen.join(QLatin1Char(',')));
    return TFilterResult::Applied;
}
