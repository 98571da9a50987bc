#pragma once
// ADODB: TCustomADODataSet and TADODataSet, the ADO data set over a
// Recordset (a TDataSet, so QObject + TComponent).
//
// Behaviours of the class library reproduced:
// - SetRecordset(rs) closes the data set and opens it on those rows (a null
//   recordset leaves it closed). The data set's cursor is the recordset's
//   cursor: RecNo is its AbsolutePosition, the data set's row order is the
//   recordset's view order, and the recordset's Filter and Sort apply.
//   Recordset() answers it; a closed data set keeps it for a later Open.
// - Sort reads and sets the recordset's Sort; setting it keeps the current
//   record, tells the data links, and costs nothing when the text gives the
//   order already in force. A field the recordset does not hold (a lookup or
//   calculated field) makes the recordset reject the text (EDatabaseError).
//   Sort on a closed data set raises EDatabaseError.
// - Filter with Filtered sets the recordset's Filter and goes to the first
//   record.
// - Field definitions come from the recordset's fields: every column gets
//   one; hidden columns carry faHiddenCol and get no field. EnableBCD (on by
//   default) makes adCurrency/adNumeric/adDecimal columns TBCDField (ftBCD,
//   or ftFMTBcd beyond 18 digits of precision); with it off they are
//   TFloatField (ftFloat, adCurrency: TCurrencyField). For BCD definitions
//   Size is the numeric scale.
// - Open without a recordset raises EDatabaseError.

#include <QObject>

#include "DB.h"
#include "Recordset.h"

class TCustomADODataSet : public TDataSet {
    Q_OBJECT
    Q_PROPERTY(QString Sort READ Sort WRITE SetSort)
    Q_PROPERTY(bool EnableBCD READ EnableBCD WRITE SetEnableBCD)

public:
    explicit TCustomADODataSet(TComponent* AOwner);
    ~TCustomADODataSet() override;

    RecordsetPtr Recordset() const { return FRecordset; }
    void SetRecordset(RecordsetPtr recordset);

    QString Sort() const;
    void SetSort(const QString& sort);

    bool EnableBCD() const { return FEnableBCD; }
    void SetEnableBCD(bool enable);

    // The field type a recordset column becomes with the current EnableBCD.
    TFieldType FieldTypeOf(const TColumnInfo& column) const;

protected:
    const RowStore* CursorStore() const override;
    TRowView CursorView() const override;
    int CursorRecNo() const override;
    void CursorMoveTo(int recNo) override;
    int CursorRecNoOfRow(std::uint32_t row) const override;
    void InternalOpen() override;
    void InternalClose() override;
    void InternalInitFieldDefs() override;
    void ApplyFilter() override;

private:
    RecordsetPtr FRecordset;
    bool FEnableBCD = true;
};

class TADODataSet : public TCustomADODataSet {
    Q_OBJECT

public:
    explicit TADODataSet(TComponent* AOwner) : TCustomADODataSet(AOwner) {}
};
