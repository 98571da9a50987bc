/*
 * Walks pugixml's lists in document order and compares only local names, so a lookup gives the
 * first match or an empty handle.
 */
#include "AdoXmlNames.h"

#include <QStringDecoder>
#include <cstring>

#include "AdoXml.h"

namespace AdoXml {

// The view points into `name` and lives no longer than that text; 'rs:data' gives 'data'.
std::string_view LocalName(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon ? std::string_view(colon + 1) : std::string_view(name);
}

pugi::xml_node Child(pugi::xml_node parent, std::string_view local) {
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element && LocalName(n.name()) == local)
            return n;
    return {};
}

pugi::xml_attribute Attr(pugi::xml_node node, std::string_view local) {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        if (LocalName(a.name()) == local)
            return a;
    // An empty handle tests false and its value() is an empty string, so callers may read it
    // unchecked.
    return {};
}

QString Text(const char* utf8) {
    // One decoder per thread: slices of the rows may be read on several.
    thread_local QStringDecoder decoder(QStringConverter::Utf8,
                                        QStringConverter::Flag::Stateless |
                                            QStringConverter::Flag::ConvertInitialBom);
    // Stateless decoding keeps a sequence cut off in one text from spilling into the next.
    return decoder.decode(QByteArrayView(utf8));
}

void Fail(const QString& what) {
    throw EAdoXmlError(QStringLiteral("ADO XML: %1").arg(what));
}

} // namespace AdoXml
