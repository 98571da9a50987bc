#pragma once
// TpsADOData: the maker's helpers around ADO recordsets. This part:
// GetFieldValue, the value of one field of a recordset in its current row.
//
// Built on the data layer's Field (data/Recordset.h). As ADO's Field.Value:
// a null cell answers Null, other cells a variant of the column's kind
// (Integer, Double, Currency, Date, Boolean, String); a recordset without a
// current record (empty, or at BOF or EOF) raises EDatabaseError.

#include "data/Recordset.h"
#include "rtl/System.h"
#include "rtl/Variants.h"

class TpsADOData : public TObject {
public:
    static Variant GetFieldValue(const Field& field);
};
