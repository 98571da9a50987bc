#pragma once
// AdoXmlTypes: the one table of the rowset schema's type spellings, read
// both ways: by the reader from a column's dt:type, rs:dbtype,
// rs:fixedlength and rs:long to its ADO type, and by the writer from an ADO
// type to the dt:type and rs:dbtype it writes.
//
// The table is read in its order; the first row that matches a column's
// spellings gives its type, and the first row of a type gives the spellings
// the writer uses (written again, they read as the same type).

#include <array>
#include <span>
#include <string_view>

#include "ADOInt.h"

namespace AdoXml {

// Which of rs:long and rs:fixedlength a row asks for.
enum class TTypeLength : unsigned char {
    Any,   // either, or neither
    Long,  // rs:long true
    Fixed, // rs:fixedlength true (and not long: a long row comes first)
};

struct TTypeSpelling {
    // The dt:type spellings; "" is a column without one, nullptr ends the
    // list. The first is the one written.
    std::array<const char*, 3> DtTypes;
    // The rs:dbtype; nullptr matches any (and none) and is not written.
    const char* DbType;
    TTypeLength Length;
    DataTypeEnum Type;
};

// Every row, in the order they are read.
std::span<const TTypeSpelling> TypeSpellings();

// The type of a column's spellings; false for a dt:type the table does not
// know. An unknown rs:dbtype reads as the dt:type's plain type.
bool TypeOfSpelling(std::string_view dtType, std::string_view dbType, bool fixed, bool isLong,
                    DataTypeEnum& type);
// The spellings the writer gives a type: dt:type, and rs:dbtype or nullptr.
// A type without a row is written as a text ("string").
void SpellingOfType(DataTypeEnum type, const char*& dtType, const char*& dbType);

} // namespace AdoXml
