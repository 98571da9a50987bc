/*
 * Finds the window's four filter controls, works out the account sets and the date range from the
 * options, the visible sets and the window's own state, and writes them into the controls. The
 * controls are looked up and the account sets checked before the first setter runs, so a call that
 * answers MissingControl or BadValue has changed no filter. Remembered account sets are consulted
 * only when the options name none and the run is not headless.
 */
#include "WindowFilters.h"

#include <QSet>
#include <QStringList>
#include <algorithm>

#include "lwfalib/lwComboBook.h"
#include "lwfalib/lwModuleInfo.h"
#include "lwlib/lwComboBoxValue.h"
#include "lwlib/lwDateTimePicker.h"
#include "lwlib/lwIni.h"
#include "vcl/Forms.h"

namespace {

template <typename T> T* Control(TForm* window, const char* name, QString& error) {
    // A component with the right name but another type counts as missing too. Each failed lookup
    // overwrites the error, so with several controls missing the message names the last one looked
    // up.
    T* control = dynamic_cast<T*>(window->FindComponent(QString::fromLatin1(name)));
    if (!control)
        error = QStringLiteral("the module window has no control \"%1\"")
                    .arg(QString::fromLatin1(name));
    return control;
}

// The account sets the window stored when it was last closed that the user
// may still see, in the registered order.
QStringList RememberedBooks(TForm* window, const TAccountBooks& visible) {
    QString first;
    QString section;
    QString stored;
    if (!GetFormModuleInfo(window->Handle(), first, section))
        return {};
    try {
        ReadIniValue(IniFilename(), section, QStringLiteral("SelectedBooks"), stored);
    } catch (const Exception&) {
        return {}; // a settings file that cannot be read remembers nothing
    }
    // The set drops duplicates and the stored order, and parts that are not numbers are skipped: a
    // stored "3,x,1,3" with the visible sets 1, 2, 3 gives 1, 3.
    QSet<int> numbers;
    for (const QString& part : stored.split(QLatin1Char(','))) {
        bool ok = false;
        const int number = part.trimmed().toInt(&ok);
        if (ok)
            numbers.insert(number);
    }
    QStringList chosen;
    for (const TAccountBook& b : visible)
        if (numbers.contains(b.Number))
            chosen << QString::number(b.Number);
    return chosen;
}

} // namespace

TFilterResult ApplyWindowFilters(TForm* window, const THostOptions& options,
                                 const TAccountBooks& visible, QString& error) {
    auto* books = Control<TlwComboBook>(window, "cb_ztbh", error);
    auto* begin = Control<TlwfDateTimePicker>(window, "begindate", error);
    auto* end = Control<TlwfDateTimePicker>(window, "enddate", error);
    auto* kind = Control<TlwComboBoxValue>(window, "cbbLX", error);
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
        if (!options.Headless())
            chosen = RememberedBooks(window, visible);
        // Covers headless runs as well as a person's run whose remembered sets are all gone or
        // were never stored.
        if (chosen.isEmpty())
            for (const TAccountBook& b : visible)
                chosen << QString::number(b.Number);
    }

    // Must be read before the end picker is set below. The default start counts from this date
    // even when an end date is given: with 2024-06-30 in the picker and To 2024-03-31, the range
    // starts on 2023-06-30.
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
