#pragma once
// AdoXmlRows: the schema and the rows of a rowset XML document read into the
// typed columns of a RowStore, as the stream's sink: the columns from
// s:Schema's row element type (their names, types and attributes), then
// the z:row elements of each slice in document order, each attribute's
// value appended to its column and a missing one as a null.
//
// Rows are the z:row elements of rs:data and, in document order, those of
// an rs:insert or an rs:update inside it (an update's current values; its
// rs:original holds the values before), as ADO opens a document with
// pending changes; the rows of an rs:delete are left out. A fault raises
// EAdoXmlError naming the column, or the row number, the column and the
// value.

#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "AdoXmlStream.h"
#include "AdoXmlValues.h"
#include "RowStore.h"

namespace AdoXml {

class TRowReader final : public TRowSink {
public:
    void Schema(pugi::xml_node root) override;
    void Rows(pugi::xml_node first) override;
    std::size_t RowCount() const override { return FRowNumber; }
    void Reserve(std::size_t rows) override { FStore->Reserve(rows); }
    std::unique_ptr<TRowSink> Fork() const override;
    void Join(TRowSink& part) override;

    // The rows read, committed; the reader is spent.
    std::shared_ptr<RowStore> Finish();

private:
    // One column: where its values go and how they read.
    struct TColumnReader {
        std::string XmlName;
        int Index = 0;
        TValueKind Kind;
        std::size_t LastRow = 0; // 1 + the row that last set it
    };

    void ReadSchema(pugi::xml_node elementType);
    void ReadRowsFrom(pugi::xml_node first, bool inData);
    void ReadRow(pugi::xml_node row);
    [[noreturn]] void BadValue(const TColumnReader& c, const char* text, std::size_t rowNumber);

    std::shared_ptr<RowStore> FStore = std::make_shared<RowStore>();
    std::vector<TColumnReader> FColumns;
    std::unordered_map<std::string_view, std::size_t> FByName;
    std::size_t FRowNumber = 0;
};

} // namespace AdoXml
