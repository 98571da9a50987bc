#pragma once
// DB: the class library's data-access core: TDataSet, TField and its kinds,
// TFieldDefs, TDataSource and TDataLink. Data sets are QObject + TComponent;
// fields, field definitions and data links are plain TObjects.
//
// A data set is a read-only cursor over the typed columns of a RowStore in
// the order of a view (a row permutation) that a subclass provides (the ADO
// data set's is its recordset's). Fields read their cells straight from the
// columns; no record buffers are copied.
//
// Behaviours of the class library reproduced:
// - RecNo is 1-based (-1 when closed or empty); setting it outside
//   1..RecordCount does nothing. RecordCount is 0 when closed.
// - First/Next/Prior/Last/MoveBy keep a current record at the ends: Eof is
//   set by Next on the last record (or by Last, or when empty), Bof by First
//   or Prior on the first record. Moves raise EDatabaseError on a closed
//   data set ("Cannot perform this operation on a closed dataset").
// - FieldByName raises EDatabaseError "<Name>: Field 'X' not found";
//   FindField answers nullptr. Names are matched without regard to case.
// - Locate(fields, values, options): fields separated by ";" (or ","),
//   values a Variant or a Variant array (one element per field); texts are
//   compared as whole values, without regard to case with
//   loCaseInsensitive and as prefixes only with loPartialKey; numbers, dates
//   and Booleans by value (a Currency key against the field's value rounded
//   to four decimals); a Null key finds null cells. The search runs in the
//   data set's order from the first record and moves to the first match
//   (false and no move when there is none, also when a key value cannot be
//   read as its field's type). Key fields may also be hidden columns, which
//   have no field.
// - Bookmarks name a stored row; they survive sorting and filtering and are
//   valid while that row is in the view.
// - DisableControls/EnableControls nest; while disabled, data links hear
//   nothing, and the last EnableControls sends them one event: active
//   changed when the data set was opened or closed meanwhile, layout changed
//   when its fields changed, otherwise data set changed (only when anything
//   happened at all). AfterScroll and the other data set events still fire.
// - Data links (TDataLink through a TDataSource) hear ActiveChanged,
//   DataSetChanged (order, filter or rows changed), DataSetScrolled (the
//   current record moved), LayoutChanged and RecordChanged.
//
// Painting rows: ActiveRecordScope makes one record of the view the active
// record for as long as it lives: fields, RecNo, IsNull and DisplayText
// read that record; the cursor does not move, no event is raised, nothing
// is copied. A record number outside 1..RecordCount makes every field read
// null. Scopes nest and restore the previous state on destruction:
//
//   for (int r = top; r <= bottom; ++r) {
//       TDataSet::ActiveRecordScope scope(*dataSet, r);
//       text = field->DisplayText();
//   }

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "DisplayFormat.h"
#include "RowStore.h"
#include "rtl/Method.h"
#include "rtl/SysUtils.h"
#include "rtl/Variants.h"
#include "vcl/Component.h"

class TDataSet;
class TDataSource;
class TDataLink;
class TField;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftGuid,
    ftTimeStamp,
    ftFMTBcd,
    ftFixedWideChar,
    ftWideMemo
};

// Field definition attributes (a set: combine with |, test with &).
using TFieldAttributes = unsigned;
constexpr TFieldAttributes faHiddenCol = 1;
constexpr TFieldAttributes faReadonly = 2;
constexpr TFieldAttributes faRequired = 4;
constexpr TFieldAttributes faLink = 8;
constexpr TFieldAttributes faUnNamed = 16;
constexpr TFieldAttributes faFixed = 32;

using TLocateOptions = unsigned;
constexpr TLocateOptions loCaseInsensitive = 1;
constexpr TLocateOptions loPartialKey = 2;

enum TDataSetState { dsInactive, dsBrowse };

enum TDataEvent {
    deFieldChange,
    deRecordChange,
    deDataSetChange,
    deDataSetScroll,
    deLayoutChange,
    deUpdateState
};

// A stored row's identity; invalid by default.
struct TBookmark {
    std::int64_t Row = -1;
    explicit operator bool() const { return Row >= 0; }
    friend bool operator==(const TBookmark&, const TBookmark&) = default;
};

using TDataSetNotifyEvent = TMethod<void(TDataSet* DataSet)>;
using TDataChangeEvent = TMethod<void(TObject* Sender, TField* Field)>;
// Text: the text to show or edit; DisplayText: true for showing.
using TFieldGetTextEvent = TMethod<void(TField* Sender, QString& Text, bool DisplayText)>;

// --- field definitions -------------------------------------------------------

class TFieldDef : public TObject {
public:
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0; // characters for texts, the numeric scale for BCD fields
    int Precision = 0;
    TFieldAttributes Attributes = 0;
    int FieldNo = 0; // 1-based position among the definitions
    int Column = -1; // the row store column behind it
};

class TFieldDefs : public TObject {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    TFieldDef& Items(int index) const;
    TFieldDef& operator[](int index) const { return Items(index); }
    // -1 when missing; names compared without regard to case.
    int IndexOf(const QString& name) const;
    // EDatabaseError "Field 'X' not found" when missing.
    TFieldDef& Find(const QString& name) const;
    TFieldDef& Add(const QString& name, TFieldType type, int size = 0);
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TFieldDef>> FItems;
};

// --- fields ------------------------------------------------------------------

class TField : public TObject {
public:
    TField(TDataSet* dataSet, const TFieldDef& def);
    ~TField() override;

    TDataSet* DataSet() const { return FDataSet; }
    QString FieldName() const { return FFieldName; }
    TFieldType DataType() const { return FDataType; }
    int FieldNo() const { return FFieldNo; }
    int Index() const { return FIndex; }
    int Size() const { return FSize; }
    // The row store column the field reads.
    int Column() const { return FColumn; }
    bool ReadOnly() const { return true; }

    bool Visible() const { return FVisible; }
    void SetVisible(bool visible);
    QString DisplayLabel() const { return FDisplayLabel.isEmpty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const QString& label);
    int DisplayWidth() const { return FDisplayWidth; }
    void SetDisplayWidth(int width);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment alignment);

    bool IsNull() const;
    // Conversions raise EDatabaseError "Cannot access field 'X' as type T"
    // where the kind has none, and EConvertError for unreadable texts. A null
    // cell gives 0, "", False or day 0.
    virtual QString AsString() const;
    virtual int AsInteger() const;
    virtual qint64 AsLargeInt() const;
    virtual double AsFloat() const;
    virtual Currency AsCurrency() const;
    virtual TDateTime AsDateTime() const;
    virtual bool AsBoolean() const;
    // Null for a null cell.
    virtual Variant AsVariant() const;
    Variant Value() const { return AsVariant(); }

    // The text shown (display format applied) and the plain text; both go
    // through OnGetText when it is set.
    QString DisplayText() const;
    QString Text() const;

    TFieldGetTextEvent OnGetText;

protected:
    // The text without OnGetText: displayText selects the display format.
    virtual QString GetText(bool displayText) const;
    [[noreturn]] void AccessError(const char* typeName) const;
    // The active stored row, or -1 when there is no active record.
    std::int64_t Row() const;
    // The active row when it holds a value (false: no record or null).
    bool CurrentCell(std::size_t& row) const {
        const std::int64_t r = Row();
        if (r < 0 || FData->IsNull(static_cast<std::size_t>(r)))
            return false;
        row = static_cast<std::size_t>(r);
        return true;
    }
    const TColumnData& Data() const { return *FData; }
    void Changed();

private:
    friend class TDataSet;
    TDataSet* FDataSet;
    QString FFieldName;
    TFieldType FDataType;
    int FFieldNo;
    int FColumn;
    const TColumnData* FData = nullptr; // the column while the data set is open
    int FSize;
    int FIndex = -1;
    bool FVisible = true;
    QString FDisplayLabel;
    int FDisplayWidth = 10;
    TAlignment FAlignment = taLeftJustify;
};

class TStringField : public TField {
public:
    TStringField(TDataSet* dataSet, const TFieldDef& def);
    QString AsString() const override;
    // The active record's text where it is stored, valid until the rows
    // change; false when there is no active record or its cell is null.
    bool CurrentText(QStringView& text) const;
    // `field` when it is one of this library's text fields, whose AsString
    // is CurrentText (a subclass may write another); otherwise nullptr.
    static const TStringField* Plain(const TField* field);
    int AsInteger() const override;
    qint64 AsLargeInt() const override;
    double AsFloat() const override;
    Currency AsCurrency() const override;
    TDateTime AsDateTime() const override;
    bool AsBoolean() const override;
    Variant AsVariant() const override;
};

class TWideStringField : public TStringField {
public:
    using TStringField::TStringField;
};

class TGuidField : public TStringField {
public:
    using TStringField::TStringField;
};

// Numbers: right-aligned, with a FormatFloat mask as DisplayFormat.
class TNumericField : public TField {
public:
    TNumericField(TDataSet* dataSet, const TFieldDef& def);
    QString DisplayFormat() const { return FDisplayFormat.Mask(); }
    void SetDisplayFormat(const QString& mask);
    QString EditFormat() const { return FEditFormat; }
    void SetEditFormat(const QString& mask) { FEditFormat = mask; }
    const TFloatFormat& CompiledDisplayFormat() const { return FDisplayFormat; }

    Variant AsVariant() const override;
    bool AsBoolean() const override;
    TDateTime AsDateTime() const override;

protected:
    QString GetText(bool displayText) const override;
    // The value of a non-null cell as a double for formatting.
    virtual double CellValue(std::size_t row) const = 0;
    // The text without display format.
    virtual QString PlainText() const = 0;

private:
    TFloatFormat FDisplayFormat;
    QString FEditFormat;
};

class TIntegerField : public TNumericField {
public:
    TIntegerField(TDataSet* dataSet, const TFieldDef& def);
    QString AsString() const override;
    int AsInteger() const override;
    qint64 AsLargeInt() const override;
    double AsFloat() const override;
    Currency AsCurrency() const override;
    Variant AsVariant() const override;
    // The active record's value in one reading; false when there is no
    // active record or its cell is null.
    bool CurrentValue(qint64& value) const;
    // `field` when it is one of this library's integer fields, whose AsString
    // is the decimal text of CurrentValue (a subclass may write another);
    // otherwise nullptr.
    static const TIntegerField* Plain(const TField* field);

protected:
    QString PlainText() const override;
    double CellValue(std::size_t row) const override {
        return static_cast<double>(Data().Int(row));
    }
};

class TSmallintField : public TIntegerField {
public:
    using TIntegerField::TIntegerField;
};

class TWordField : public TIntegerField {
public:
    using TIntegerField::TIntegerField;
};

class TLargeintField : public TIntegerField {
public:
    using TIntegerField::TIntegerField;
};

class TFloatField : public TNumericField {
public:
    TFloatField(TDataSet* dataSet, const TFieldDef& def);
    QString AsString() const override;
    int AsInteger() const override;
    qint64 AsLargeInt() const override;
    double AsFloat() const override;
    Currency AsCurrency() const override;
    Variant AsVariant() const override;
    int Precision() const { return FPrecision; }
    void SetPrecision(int precision) { FPrecision = precision; }
    // The active record's value in one reading; false when there is no
    // active record or its cell is null.
    bool CurrentValue(double& value) const;
    // `field` when it is a TFloatField itself, whose AsString is
    // FloatToDisplayText of CurrentValue; otherwise nullptr.
    static const TFloatField* Plain(const TField* field);

protected:
    QString PlainText() const override;
    double CellValue(std::size_t row) const override { return Data().Number(row); }

private:
    int FPrecision = 15;
};

class TCurrencyField : public TFloatField {
public:
    using TFloatField::TFloatField;
    Variant AsVariant() const override;
};

// Fixed-point values kept as Currency: four decimals at most, so a value
// with a larger numeric scale loses its further decimals here (the
// recordset keeps them). A value a Currency cannot hold (beyond 9.2e14, or
// not a number) is shown and read as its double; AsCurrency refuses it.
// Size is the numeric scale.
class TBCDField : public TNumericField {
public:
    TBCDField(TDataSet* dataSet, const TFieldDef& def);
    QString AsString() const override;
    int AsInteger() const override;
    qint64 AsLargeInt() const override;
    double AsFloat() const override;
    Currency AsCurrency() const override;
    Variant AsVariant() const override;
    int Precision() const { return FPrecision; }

protected:
    QString PlainText() const override;
    double CellValue(std::size_t row) const override;

private:
    int FPrecision;
};

// Wide decimal values, kept at the recordset's precision (as doubles).
class TFMTBCDField : public TFloatField {
public:
    using TFloatField::TFloatField;
};

class TBooleanField : public TField {
public:
    TBooleanField(TDataSet* dataSet, const TFieldDef& def);
    QString AsString() const override;
    bool AsBoolean() const override;
    int AsInteger() const override;
    Variant AsVariant() const override;
    // "True;False" by default: the texts for true and false.
    QString DisplayValues() const { return FDisplayValues; }
    void SetDisplayValues(const QString& values);

private:
    QString FDisplayValues = QStringLiteral("True;False");
    QString FTrue = QStringLiteral("True"), FFalse = QStringLiteral("False");
};

// Dates: the platform's date text ("yyyy-mm-dd", with " hh:nn:ss" when the
// time is not midnight) or a DisplayFormat of the class library's date
// format letters (yyyy, yy, mm, m, dd, d, hh, h, nn, n, ss, s, zzz, quoted
// literals; "mm" right after an hour means minutes).
class TDateTimeField : public TField {
public:
    TDateTimeField(TDataSet* dataSet, const TFieldDef& def);
    QString DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString& format);
    QString AsString() const override;
    TDateTime AsDateTime() const override;
    // The active record's value in one reading; false when there is no
    // active record or its cell is null.
    bool CurrentValue(TDateTime& value) const;
    // `field` when it is a TDateTimeField itself, whose text without display
    // format is DateTimeToStr of CurrentValue; otherwise nullptr.
    static const TDateTimeField* Plain(const TField* field);
    double AsFloat() const override;
    Variant AsVariant() const override;

protected:
    QString GetText(bool displayText) const override;
    virtual QString DefaultText(TDateTime value) const;

private:
    QString FDisplayFormat;
};

class TDateField : public TDateTimeField {
public:
    using TDateTimeField::TDateTimeField;

protected:
    QString DefaultText(TDateTime value) const override;
};

class TTimeField : public TDateTimeField {
public:
    using TDateTimeField::TDateTimeField;

protected:
    QString DefaultText(TDateTime value) const override;
};

// Binary values; their text is hexadecimal.
class TBytesField : public TField {
public:
    using TField::TField;
    QString AsString() const override;
    Variant AsVariant() const override;
};

class TVarBytesField : public TBytesField {
public:
    using TBytesField::TBytesField;
};

// Formats a date-time with the class library's format letters (see
// TDateTimeField).
QString FormatDateTime(const QString& format, TDateTime value);

class TFields : public TObject {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    // nullptr outside 0..Count-1.
    TField* Fields(int index) const;
    TField* operator[](int index) const { return Fields(index); }
    TField* FindField(const QString& name) const;
    int IndexOf(const TField* field) const;
    // A number that no other list of fields has had, new each time the data
    // set makes or drops its fields: who keeps a field found by name (a grid
    // column) finds it again only when this has changed.
    quint64 Generation() const { return FGeneration; }

private:
    friend class TDataSet;
    void Renew();

    std::vector<std::unique_ptr<TField>> FItems;
    quint64 FGeneration = 0;
};

// --- data sets ---------------------------------------------------------------

class TDataSet : public QObject, public TComponent {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)
    Q_PROPERTY(bool Filtered READ Filtered WRITE SetFiltered)

public:
    explicit TDataSet(TComponent* AOwner);
    ~TDataSet() override;
    QObject* AsQObject() override { return this; }

    bool Active() const { return FActive; }
    void SetActive(bool active);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return FActive ? dsBrowse : dsInactive; }

    bool IsEmpty() const { return RecordCount() == 0; }
    int RecordCount() const;
    int RecNo() const;
    void SetRecNo(int value);
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    void First();
    void Last();
    void Next();
    void Prior();
    // Moves by `distance` records and answers how far it moved.
    int MoveBy(int distance);

    TFields& Fields() { return FFields; }
    const TFields& Fields() const { return FFields; }
    int FieldCount() const { return FFields.Count(); }
    TField* FindField(const QString& name) const { return FFields.FindField(name); }
    TField* FieldByName(const QString& name) const;
    TFieldDefs& FieldDefs() { return FFieldDefs; }
    const TFieldDefs& FieldDefs() const { return FFieldDefs; }

    bool Locate(const QString& keyFields, const Variant& keyValues, TLocateOptions options);

    TBookmark Bookmark() const;
    TBookmark GetBookmark() const { return Bookmark(); }
    void GotoBookmark(const TBookmark& bookmark);
    void SetBookmark(const TBookmark& bookmark) { GotoBookmark(bookmark); }
    bool BookmarkValid(const TBookmark& bookmark) const;
    void FreeBookmark(TBookmark&) {}

    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }

    QString Filter() const { return FFilter; }
    void SetFilter(const QString& filter);
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool filtered);

    // Tells the data links that the rows or their order changed.
    void Resync();

    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeScroll, AfterScroll;

    class ActiveRecordScope {
    public:
        ActiveRecordScope(TDataSet& dataSet, int recNo);
        ~ActiveRecordScope();
        ActiveRecordScope(const ActiveRecordScope&) = delete;
        ActiveRecordScope& operator=(const ActiveRecordScope&) = delete;

    private:
        TDataSet& FDataSet;
        int FSaved;
    };

    // The stored row that fields read now (the temporary active record while
    // a scope is open, else the current record), or -1.
    std::int64_t ActiveRow() const;
    const RowStore* Store() const { return FActive ? CursorStore() : nullptr; }
    // The stored rows in the data set's order (empty when closed).
    TRowView RowView() const { return FActive ? CursorView() : TRowView{}; }
    // Raises EDatabaseError when closed.
    void CheckActive() const;

    // "<Name>: text" when the data set has a name.
    QString ErrorText(const QString& text) const;

protected:
    // The cursor, provided by the subclass while open.
    virtual const RowStore* CursorStore() const = 0;
    virtual TRowView CursorView() const = 0;
    virtual int CursorRecNo() const = 0; // 1-based current record, 0 when none
    virtual void CursorMoveTo(int recNo) = 0;
    virtual int CursorRecNoOfRow(std::uint32_t row) const = 0; // 0 when not in the view

    // Opening prepares the cursor (InternalOpen), fills FieldDefs
    // (InternalInitFieldDefs) and creates the fields (CreateFields: one per
    // definition without faHiddenCol). Subclasses close in their destructor.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual void InternalInitFieldDefs() = 0;
    virtual void CreateFields();
    virtual TField* CreateField(const TFieldDef& def);
    // Filter/Filtered changed while open.
    virtual void ApplyFilter() {}

    void DataEvent(TDataEvent event, std::intptr_t info = 0);
    // Moves the cursor to recNo (1..RecordCount) with the scroll events.
    void MoveToRecNo(int recNo);
    void DestroyFields();

    bool FBof = true;
    bool FEof = true;

private:
    friend class TDataSource;
    friend class TField;
    void Scrolled(int oldRecNo);

    bool FActive = false;
    TFields FFields;
    TFieldDefs FFieldDefs;
    QString FFilter;
    bool FFiltered = false;
    int FDisableCount = 0;
    int FPendingEvent = -1; // strongest event held back while disabled
    int FTempRecNo = 0;     // 0: none; otherwise the active record number (-1: none)
    std::vector<TDataSource*> FDataSources;
};

// --- data sources and links -------------------------------------------------

class TDataSource : public QObject, public TComponent {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)

public:
    explicit TDataSource(TComponent* AOwner);
    ~TDataSource() override;
    QObject* AsQObject() override { return this; }

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled);
    // dsInactive without an open data set or while disabled.
    TDataSetState State() const;

    // Raised after the data set scrolled or changed (Field nullptr) or a
    // field changed.
    TDataChangeEvent OnDataChange;
    // Raised when the data set opens or closes.
    TNotifyEvent OnStateChange;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TDataSet;
    friend class TDataLink;
    void DataEvent(TDataEvent event, std::intptr_t info);
    void Detach();

    TDataSet* FDataSet = nullptr;
    bool FEnabled = true;
    std::vector<TDataLink*> FLinks;
};

class TDataLink : public TObject {
public:
    TDataLink() = default;
    ~TDataLink() override;
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    // The source is enabled and its data set open.
    bool Active() const;

protected:
    friend class TDataSource;
    virtual void ActiveChanged() {}
    // Rows, order or filter changed; also what the others fall back to.
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int Distance);
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField*) {}

private:
    TDataSource* FDataSource = nullptr;
};
