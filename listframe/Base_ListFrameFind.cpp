// TBaseListFrame: the find command (acFind), the next match of the last find
// (acFindNext, F3) and the search behind the find dialog. See Base_ListFrame.h.
//
// Search columns are the visible grid columns other than the check-box
// column "_Select" and the status column "L_XGBZ". Each press of the dialog's
// find button moves the data set to the next record after the current one
// (wrapping past the last) in which the find text occurs in a searched
// column's display text or, for a numeric field, in its plain value text; the
// starting record is never tested, and without a match the cursor returns to
// it silently. The data set's controls are detached for the whole scan, so
// the grid shows only the record the press ends on.
//
// Choices of this implementation:
// - A remembered scope naming a column beyond the grid's columns searches
//   nothing.
// - The plain value of a numeric column is tested only where it can differ
//   from the display text (a display format, a pick list or a text handler);
//   otherwise the two texts are the same and one test answers both.
// - A failure during the scan puts the cursor back on the starting record
//   before it passes on.
// - A pick-list column is tested by the position of its shown text, each
//   pick-list text tested once per press; an integer field's plain value is
//   tested without building its text, nor a text field's stored text; a
//   float field's shown text is written into one string reused for the press,
//   a date field's on the stack. A date's text, an integer's plain text, a
//   float's plain text and a formatted float's shown text are not written
//   at all when the find text holds a character they never contain (a
//   formatted text holds digits, signs, exponents, the separators in force,
//   "NAN"/"INF" and the characters of its display format), so each amount is
//   formatted at most once per text it can hold.

#include <QStringList>
#include <charconv>
#include <string_view>
#include <vector>

#include "listframe/Base_ListFrame.h"
#include "listframe/lwFindDialog.h"
#include "lwlib/lwComboBoxValue.h"
#include "rtl/DateUtils.h"
#include "rtl/StrUtils.h"
#include "vcl/Screen.h"

struct TBaseListFrame::Find {
    // One column to test and, when its plain value must be tested as well,
    // its numeric field. A column with a key list is tested through the
    // position of its shown text in its pick list: whether each pick-list
    // text holds the find text is worked out once per press.
    struct TTarget {
        TColumnEh* Column = nullptr;
        TField* Numeric = nullptr;
        const TIntegerField* Integer = nullptr; // Numeric, when a plain integer field
        const TStringField* Text = nullptr;     // a text field shown as stored
        const TFloatField* Float = nullptr;     // Numeric, when a plain float field
        const TFloatFormat* Shown = nullptr;    // Float's display format, shown as is
        const TDateTimeField* Date = nullptr;   // a date field shown as DateTimeToStr
        std::vector<char> PickMatches;          // per pick-list text, with a key list
        bool InDate = true;                     // the find text can occur in a date text (Date)
        bool InInteger = true; // the find text can occur in a decimal integer (Integer)
        bool InPlain = true;   // the find text can occur in a float's plain text (Float)
        bool InShown = true;   // the find text can occur in Shown's text
        bool Keyed = false;
    };

    static bool IsSearchColumn(const TColumnEh* column) {
        if (!column->Visible())
            return false;
        const QString name = column->FieldName();
        return name.compare(QLatin1String("_Select"), Qt::CaseInsensitive) != 0 &&
               name.compare(QLatin1String("L_XGBZ"), Qt::CaseInsensitive) != 0;
    }

    static TTarget TargetOf(TColumnEh* column, const QString& text) {
        TField* field = column->Field();
        auto* numeric = dynamic_cast<TNumericField*>(field);
        if (numeric && column->KeyList()->Count() == 0 && !numeric->OnGetText &&
            numeric->DisplayFormat().isEmpty())
            numeric = nullptr; // the display text is the plain value text
        TTarget target;
        target.Column = column;
        target.Numeric = numeric;
        target.Integer = TIntegerField::Plain(numeric);
        target.Float = TFloatField::Plain(numeric);
        if (target.Float && column->KeyList()->Count() == 0 && !target.Float->OnGetText &&
            !target.Float->CompiledDisplayFormat().IsEmpty())
            target.Shown = &target.Float->CompiledDisplayFormat();
        if (column->KeyList()->Count() == 0 && field && !field->OnGetText) {
            target.Text = TStringField::Plain(field);
            target.Date = TDateTimeField::Plain(field);
            if (target.Date && !target.Date->DisplayFormat().isEmpty())
                target.Date = nullptr;
            target.InDate = MadeOf(text, u"0123456789-: ");
        }
        target.InInteger = MadeOf(text, u"0123456789-");
        if (target.Float) {
            const TNumberFormat& separators = NumberFormat();
            const QString number =
                QStringLiteral("0123456789-+EeNAIF") + separators.DecimalSeparator;
            target.InPlain = MadeOf(text, number);
            if (target.Shown)
                target.InShown =
                    MadeOf(text, number + separators.ThousandSeparator + target.Shown->Mask());
        }
        if (column->KeyList()->Count() > 0) {
            target.Keyed = true;
            TStrings* picks = column->PickList();
            target.PickMatches.resize(static_cast<std::size_t>(picks->Count()));
            for (int i = 0; i < picks->Count(); ++i)
                target.PickMatches[static_cast<std::size_t>(i)] = picks->Get(i).contains(text);
        }
        return target;
    }

    // Whether every character of `text` is one of `chars`: otherwise `text`
    // cannot occur in a text made of those characters alone (DateTimeToStr
    // writes digits, '-', ' ' and ':'; an integer's decimal text digits and
    // '-'), and the test is left out for the whole press.
    static bool MadeOf(const QString& text, std::u16string_view chars) {
        for (QChar c : text)
            if (chars.find(c.unicode()) == std::u16string_view::npos)
                return false;
        return true;
    }
    static bool MadeOf(const QString& text, const QString& chars) {
        return MadeOf(text, std::u16string_view(reinterpret_cast<const char16_t*>(chars.utf16()),
                                                static_cast<std::size_t>(chars.size())));
    }

    // Whether the decimal text of `value` (an integer field's plain text)
    // holds `text`, written on the stack.
    static bool DecimalContains(qint64 value, const QString& text) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        char16_t wide[24];
        const auto n = static_cast<qsizetype>(end - digits);
        for (qsizetype i = 0; i < n; ++i)
            wide[i] = static_cast<char16_t>(digits[i]);
        return QStringView(wide, n).contains(text);
    }

    // Whether the date text of `value` (DateTimeToStr) holds `text`, written
    // on the stack where it can be.
    static bool DateContains(TDateTime value, const QString& text) {
        char chars[19];
        const int n = DateTimeToChars(value, chars);
        if (n < 0)
            return DateTimeToStr(value).contains(text);
        char16_t wide[19];
        for (int i = 0; i < n; ++i)
            wide[i] = static_cast<char16_t>(chars[i]);
        return QStringView(wide, n).contains(text);
    }

    // Whether a float's plain text (FloatToDisplayText) holds `text`, written
    // on the stack where it can be.
    static bool FloatContains(const TFloatField* field, double value, const QString& text) {
        char chars[48];
        const int n =
            NumberFormat().DecimalSeparator == QLatin1String(".") ? FloatToChars(value, chars) : -1;
        if (n < 0)
            return field->AsString().contains(text);
        char16_t wide[48];
        for (int i = 0; i < n; ++i)
            wide[i] = static_cast<char16_t>(static_cast<unsigned char>(chars[i]));
        return QStringView(wide, n).contains(text);
    }

    // `buffer` holds the formatted amounts, one after the other.
    static bool Matches(const std::vector<TTarget>& targets, const QString& text, QString& buffer) {
        for (const TTarget& t : targets) {
            if (t.Shown) {
                double value = 0;
                if ((!t.InShown && !t.InPlain) || !t.Float->CurrentValue(value))
                    continue;
                if (t.InShown) {
                    t.Shown->Format(value, NumberFormat(), buffer);
                    if (buffer.contains(text))
                        return true;
                }
                if (t.InPlain && FloatContains(t.Float, value, text))
                    return true;
                continue;
            }
            if (t.Keyed) {
                const int i = t.Column->PickIndex();
                if (i >= 0 && static_cast<std::size_t>(i) < t.PickMatches.size() &&
                    t.PickMatches[static_cast<std::size_t>(i)])
                    return true;
            } else if (t.Date) {
                TDateTime value = 0;
                if (t.InDate && t.Date->CurrentValue(value) && DateContains(value, text))
                    return true;
            } else if (t.Text) {
                QStringView shown;
                if (t.Text->CurrentText(shown) && shown.contains(text))
                    return true;
            } else if (t.Column->DisplayText().contains(text)) {
                return true;
            }
            if (!t.Numeric)
                continue;
            if (t.Integer) {
                qint64 value = 0;
                if (t.InInteger && t.Integer->CurrentValue(value) && DecimalContains(value, text))
                    return true;
            } else if (t.Float) {
                double value = 0;
                if (t.InPlain && t.Float->CurrentValue(value) &&
                    FloatContains(t.Float, value, text))
                    return true;
            } else if (!t.Numeric->IsNull() && t.Numeric->AsString().contains(text)) {
                return true;
            }
        }
        return false;
    }

    // Detaches the data set's controls for one scope.
    struct TControlsDetached {
        TDataSet* DataSet;
        explicit TControlsDetached(TDataSet* ds) : DataSet(ds) { DataSet->DisableControls(); }
        ~TControlsDetached() { DataSet->EnableControls(); }
        TControlsDetached(const TControlsDetached&) = delete;
        TControlsDetached& operator=(const TControlsDetached&) = delete;
    };
};

bool TBaseListFrame::FindEnabled() const {
    return static_cast<bool>(acFind->OnExecute);
}

void TBaseListFrame::SetFindEnabled(bool Value) {
    if (Value == FindEnabled())
        return;
    acFind->OnExecute = Value ? TNotifyEvent(this, &TBaseListFrame::acFindExecute) : nullptr;
}

void TBaseListFrame::acFindExecute(TObject*) {
    TDataSet* ds = dsData->DataSet();
    TDBGridColumnsEh* columns = DBGridEh1->Columns();
    if (!ds || !ds->Active() || ds->IsEmpty() || columns->Count() == 0)
        return;

    TlwFindDialog* dialog = new TlwFindDialog(this);
    struct TFreeDialog {
        TlwFindDialog*& Dialog;
        ~TFreeDialog() { FreeAndNil(Dialog); }
    } freeDialog{dialog};

    for (int i = 0; i < columns->Count(); ++i) {
        const TColumnEh* column = columns->Items(i);
        if (Find::IsSearchColumn(column))
            dialog->AddScopeItem(QString::number(i), column->Title()->Caption());
    }
    TlwComboBoxValue* box = dialog->ScopeBox();
    if (box->count() > 1) {
        QStringList items = box->Items();
        QStringList values = box->Values();
        items.prepend(QStringLiteral("<全部>"));
        values.prepend(QStringLiteral("All"));
        box->SetItems(items);
        box->SetValues(values);
    }
    dialog->SetFindText(FFindText);
    dialog->SetScope(FFindScope);
    dialog->OnFind = TNotifyEvent(this, &TBaseListFrame::DoFind);
    dialog->Execute();
}

void TBaseListFrame::DoFind(TObject* Sender) {
    auto* dialog = dynamic_cast<TlwFindDialog*>(Sender);
    if (!dialog)
        return;
    FFindScope = dialog->GetScope();
    FFindText = dialog->GetFindText().trimmed();
    FindNextMatch();
}

void TBaseListFrame::acFindNextUpdate(TObject* Sender) {
    auto* action = dynamic_cast<TAction*>(Sender);
    if (!action)
        return;
    TDataSet* ds = dsData->DataSet();
    action->SetEnabled(FindEnabled() && !FFindText.isEmpty() && ds && ds->Active() &&
                       !ds->IsEmpty());
}

void TBaseListFrame::acFindNextExecute(TObject*) {
    if (FindEnabled())
        FindNextMatch();
}

void TBaseListFrame::FindNextMatch() {
    bool isNumber = false;
    int index = FFindScope.toInt(&isNumber);
    if (!isNumber)
        index = -1;
    if (FFindText.isEmpty())
        return;

    TDataSet* ds = dsData->DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    TDBGridColumnsEh* columns = DBGridEh1->Columns();
    std::vector<Find::TTarget> targets;
    if (index < 0) {
        for (int i = 0; i < columns->Count(); ++i)
            if (Find::IsSearchColumn(columns->Items(i)))
                targets.push_back(Find::TargetOf(columns->Items(i), FFindText));
    } else if (index < columns->Count()) {
        targets.push_back(Find::TargetOf(columns->Items(index), FFindText));
    }
    if (targets.empty())
        return;

    const TScreenCursor busy(crHourGlass);
    Find::TControlsDetached detached(ds);
    const int start = ds->RecNo();
    QString buffer;
    int next = start + 1;
    if (next > ds->RecordCount())
        next = 1;
    try {
        while (next != start) {
            ds->SetRecNo(next);
            if (Find::Matches(targets, FFindText, buffer))
                return;
            if (++next > ds->RecordCount())
                next = 1;
        }
        ds->SetRecNo(start);
    } catch (...) {
        try {
            if (ds->Active())
                ds->SetRecNo(start);
        } catch (...) {
        }
        throw;
    }
}
