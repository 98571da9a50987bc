#pragma once
// AdoXmlNames: the names and texts of a rowset XML document as pugixml holds
// them, and the one error the reader raises.
//
// Elements and attributes are matched by their local names, so that other
// namespace prefixes than ADO's read as well. Texts are UTF-8 in the parsed
// tree; Text decodes one for a message or a column's definition (a U+FEFF
// at the start is a character of the text, not a byte-order mark). Every
// routine may run on several threads at once.

#include <QString>
#include <pugixml.hpp>
#include <string_view>

namespace AdoXml {

// What follows the last ':' of a qualified name (all of it without one).
std::string_view LocalName(const char* name);
// The first child element, and the attribute, of the given local name.
pugi::xml_node Child(pugi::xml_node parent, std::string_view local);
pugi::xml_attribute Attr(pugi::xml_node node, std::string_view local);

// A UTF-8 text of the document as a QString.
QString Text(const char* utf8);

// Raises EAdoXmlError with "ADO XML: " and `what`.
[[noreturn]] void Fail(const QString& what);

} // namespace AdoXml
