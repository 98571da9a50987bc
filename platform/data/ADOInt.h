#pragma once
// The ADO type library's enumerations that the recordset and the ADO data set
// use: data types (DataTypeEnum), field attributes (FieldAttributeEnum),
// lock types, position codes and object states, with ADO's own numbers.
//
// adFldHidden is this platform's own bit, outside ADO's attribute range: it
// marks a column that the rowset schema declares hidden (rs:hidden). Hidden
// columns stay reachable through Recordset::Fields by name; the ADO data set
// gives them a field definition (faHiddenCol) but no field.

using DataTypeEnum = int;
constexpr DataTypeEnum adEmpty = 0;
constexpr DataTypeEnum adSmallInt = 2;
constexpr DataTypeEnum adInteger = 3;
constexpr DataTypeEnum adSingle = 4;
constexpr DataTypeEnum adDouble = 5;
constexpr DataTypeEnum adCurrency = 6;
constexpr DataTypeEnum adDate = 7;
constexpr DataTypeEnum adBSTR = 8;
constexpr DataTypeEnum adBoolean = 11;
constexpr DataTypeEnum adDecimal = 14;
constexpr DataTypeEnum adTinyInt = 16;
constexpr DataTypeEnum adUnsignedTinyInt = 17;
constexpr DataTypeEnum adUnsignedSmallInt = 18;
constexpr DataTypeEnum adUnsignedInt = 19;
constexpr DataTypeEnum adBigInt = 20;
constexpr DataTypeEnum adUnsignedBigInt = 21;
constexpr DataTypeEnum adGUID = 72;
constexpr DataTypeEnum adBinary = 128;
constexpr DataTypeEnum adChar = 129;
constexpr DataTypeEnum adWChar = 130;
constexpr DataTypeEnum adNumeric = 131;
constexpr DataTypeEnum adDBDate = 133;
constexpr DataTypeEnum adDBTime = 134;
constexpr DataTypeEnum adDBTimeStamp = 135;
constexpr DataTypeEnum adVarNumeric = 139;
constexpr DataTypeEnum adVarChar = 200;
constexpr DataTypeEnum adLongVarChar = 201;
constexpr DataTypeEnum adVarWChar = 202;
constexpr DataTypeEnum adLongVarWChar = 203;
constexpr DataTypeEnum adVarBinary = 204;
constexpr DataTypeEnum adLongVarBinary = 205;

using FieldAttributeEnum = long;
constexpr FieldAttributeEnum adFldUnspecified = -1;
constexpr FieldAttributeEnum adFldMayDefer = 0x2;
constexpr FieldAttributeEnum adFldUpdatable = 0x4;
constexpr FieldAttributeEnum adFldUnknownUpdatable = 0x8;
constexpr FieldAttributeEnum adFldFixed = 0x10;
constexpr FieldAttributeEnum adFldIsNullable = 0x20;
constexpr FieldAttributeEnum adFldMayBeNull = 0x40;
constexpr FieldAttributeEnum adFldLong = 0x80;
constexpr FieldAttributeEnum adFldRowID = 0x100;
constexpr FieldAttributeEnum adFldRowVersion = 0x200;
constexpr FieldAttributeEnum adFldCacheDeferred = 0x1000;
constexpr FieldAttributeEnum adFldIsChapter = 0x2000;
constexpr FieldAttributeEnum adFldNegativeScale = 0x4000;
constexpr FieldAttributeEnum adFldKeyColumn = 0x8000;
constexpr FieldAttributeEnum adFldHidden = 0x10000000;

using LockTypeEnum = int;
constexpr LockTypeEnum adLockUnspecified = -1;
constexpr LockTypeEnum adLockReadOnly = 1;
constexpr LockTypeEnum adLockPessimistic = 2;
constexpr LockTypeEnum adLockOptimistic = 3;
constexpr LockTypeEnum adLockBatchOptimistic = 4;

using PositionEnum = int;
constexpr PositionEnum adPosUnknown = -1;
constexpr PositionEnum adPosBOF = -2;
constexpr PositionEnum adPosEOF = -3;

using ObjectStateEnum = int;
constexpr ObjectStateEnum adStateClosed = 0;
constexpr ObjectStateEnum adStateOpen = 1;
