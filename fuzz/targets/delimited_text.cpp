// Fuzz target: TStrings::DelimitedText, read with ";" and with "," as the
// delimiter (the quote character '"'), and CommaText. Properties checked:
// reading never fails, and the list's own DelimitedText reads back to the
// same items (the text a list writes is one it reads).

#include "FuzzSupport.h"
#include "rtl/Classes.h"

namespace {

QStringList Items(const TStrings& list) {
    QStringList items;
    for (int i = 0; i < list.Count(); ++i)
        items.append(list.Get(i));
    return items;
}

void RoundTrip(const QString& text, QChar delimiter) {
    TStringList list;
    list.SetDelimiter(delimiter);
    list.SetDelimitedText(text);
    const QStringList items = Items(list);
    const QString written = list.DelimitedText();

    TStringList again;
    again.SetDelimiter(delimiter);
    again.SetDelimitedText(written);
    fuzz::Check(Items(again) == items, "DelimitedText reads back as written",
                text + QStringLiteral("\n -> ") + written + QStringLiteral("\n -> ") +
                    Items(again).join(u'|'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = fuzz::Utf8(data, size);
    RoundTrip(text, u';');
    RoundTrip(text, u',');

    TStringList list;
    list.SetCommaText(text);
    const QStringList items = Items(list);
    TStringList again;
    again.SetCommaText(list.CommaText());
    fuzz::Check(Items(again) == items, "CommaText reads back as written");
    return 0;
}
