/*
 * Answers a field's value by forwarding straight to Field::Value.
 */
#include "psADOData.h"

Variant TpsADOData::GetFieldValue(const Field& field) {
    return field.Value();
}
