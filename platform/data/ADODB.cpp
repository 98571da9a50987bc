/*
 * Presents a Recordset as a TDataSet by letting the recordset keep the rows, the view order and
 * the cursor, while the Cursor overrides translate between the two. Assigning a recordset closes
 * the data set, swaps the pointer and opens again. Column metadata becomes field definitions
 * through FieldTypeOf, whose answer depends on FEnableBCD. Sort and filter changes go to the
 * recordset first, then the BOF and EOF flags are reset and the data links told.
 */
#include "ADODB.h"

TCustomADODataSet::TCustomADODataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TCustomADODataSet::~TCustomADODataSet() {
    if (Active()) {
        // Closed here because, once the base destructor runs, virtual calls no longer reach this
        // class's overrides.
        try {
            Close();
        } catch (...) {
            // A handler's failure must not escape a destructor.
        }
    }
}

void TCustomADODataSet::SetRecordset(RecordsetPtr recordset) {
    // Closing comes before the swap, so it still works on the old recordset.
    Close();
    FRecordset = std::move(recordset);
    if (FRecordset)
        Open();
}

QString TCustomADODataSet::Sort() const {
    return Active() && FRecordset ? FRecordset->Sort() : QString();
}

void TCustomADODataSet::SetSort(const QString& sort) {
    CheckActive();
    const std::uint64_t before = FRecordset->ViewVersion();
    FRecordset->SetSort(sort);
    // An unchanged view version means the rows kept their order, so flags and data links are left
    // alone.
    if (FRecordset->ViewVersion() == before)
        return;
    // With rows present both flags become false, as the kept record may now stand anywhere in the
    // order.
    FBof = FEof = RecordCount() == 0;
    DataEvent(deDataSetChange);
}

void TCustomADODataSet::SetEnableBCD(bool enable) {
    if (enable == FEnableBCD)
        return;
    FEnableBCD = enable;
    // Field types are chosen from FEnableBCD, so an open data set must reopen to apply the change.
    if (Active()) {
        Close();
        Open();
    }
}

TFieldType TCustomADODataSet::FieldTypeOf(const TColumnInfo& column) const {
    switch (column.Type) {
    case adTinyInt:
    case adSmallInt:
        return ftSmallint;
    case adUnsignedTinyInt:
    case adUnsignedSmallInt:
        return ftWord;
    case adInteger:
        return column.AutoIncrement ? ftAutoInc : ftInteger;
    // Unsigned 32-bit values reach 4294967295, beyond a signed Integer, hence the wider type.
    case adUnsignedInt:
    case adBigInt:
    case adUnsignedBigInt:
        return ftLargeint;
    case adSingle:
    case adDouble:
        return ftFloat;
    case adCurrency:
        return FEnableBCD ? ftBCD : ftCurrency;
    case adDecimal:
    case adNumeric:
    case adVarNumeric:
        if (!FEnableBCD)
            return ftFloat;
        // Precision 18 still gives ftBCD; 19 gives ftFMTBcd.
        return column.Precision > 18 ? ftFMTBcd : ftBCD;
    case adBoolean:
        return ftBoolean;
    case adDate:
    case adDBTimeStamp:
        return ftDateTime;
    case adDBDate:
        return ftDate;
    case adDBTime:
        return ftTime;
    case adChar:
        return ftFixedChar;
    case adVarChar:
    case adLongVarChar:
        return ftString;
    case adWChar:
        return ftFixedWideChar;
    case adBSTR:
    case adVarWChar:
    case adLongVarWChar:
        return ftWideString;
    case adGUID:
        return ftGuid;
    case adBinary:
        return ftBytes;
    case adVarBinary:
    case adLongVarBinary:
        return ftVarBytes;
    default:
        return ftUnknown;
    }
}

const RowStore* TCustomADODataSet::CursorStore() const {
    return FRecordset ? &FRecordset->Rows() : nullptr;
}

TRowView TCustomADODataSet::CursorView() const {
    return FRecordset ? FRecordset->View() : TRowView{};
}

int TCustomADODataSet::CursorRecNo() const {
    if (!FRecordset)
        return 0;
    // ADO reports BOF, EOF and unknown positions as negative numbers; all become 0 here.
    const int pos = FRecordset->AbsolutePosition();
    return pos > 0 ? pos : 0;
}

void TCustomADODataSet::CursorMoveTo(int recNo) {
    FRecordset->SetAbsolutePosition(recNo);
}

int TCustomADODataSet::CursorRecNoOfRow(std::uint32_t row) const {
    return FRecordset ? FRecordset->PositionOfRow(row) : 0;
}

void TCustomADODataSet::InternalOpen() {
    if (!FRecordset)
        throw EDatabaseError(ErrorText(QStringLiteral("No recordset is assigned")));
    // A blank filter text is not passed on, so a filter already set on the recordset stays.
    if (Filtered() && !Filter().trimmed().isEmpty())
        FRecordset->SetFilter(Filter());
    // A recordset that already has a current row keeps its position.
    if (FRecordset->RecordCount() > 0 && FRecordset->CurrentRow() < 0)
        FRecordset->MoveFirst();
}

void TCustomADODataSet::InternalClose() {}

void TCustomADODataSet::InternalInitFieldDefs() {
    TFieldDefs& defs = FieldDefs();
    defs.Clear();
    const RowStore& rows = FRecordset->Rows();
    for (int i = 0; i < rows.ColumnCount(); ++i) {
        const TColumnInfo& c = rows.Info(i);
        const TFieldType type = FieldTypeOf(c);
        TFieldDef& def = defs.Add(c.Name, type);
        def.Column = i;
        def.Precision = c.Precision;
        // With BCD on, a numeric(10,2) column gets Size 2; with it off the type is ftFloat and
        // Size 0.
        def.Size = type == ftBCD || type == ftFMTBcd ? c.NumericScale
                   : StorageOfType(c.Type) == TColumnStorage::Text ||
                           StorageOfType(c.Type) == TColumnStorage::Binary
                       ? c.DefinedSize
                       : 0;
        TFieldAttributes attrs = 0;
        if (c.Hidden())
            attrs |= faHiddenCol;
        if (c.Attributes & adFldFixed)
            attrs |= faFixed;
        if (!(c.Attributes & (adFldIsNullable | adFldMayBeNull)))
            attrs |= faRequired;
        if (FRecordset->LockType() == adLockReadOnly)
            attrs |= faReadonly;
        def.Attributes = attrs;
    }
}

void TCustomADODataSet::ApplyFilter() {
    FRecordset->SetFilter(Filtered() ? Filter() : QString());
    // BOF is set even when rows remain, unlike after a sort, because filtering restarts at the
    // first record.
    FBof = true;
    FEof = RecordCount() == 0;
    DataEvent(deDataSetChange);
}
