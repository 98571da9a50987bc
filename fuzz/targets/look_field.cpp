// Fuzz target: the LookField setter of TBaseListFrame on a shown frame with
// rows, and the row key then read from the current row. Properties checked:
// the stored text is the documented normalisation of the input (trimmed,
// ";" and "|" turned into ",", one leading and one trailing "," removed), the
// key list is that text read by the delimited-text rule (or keeps its names
// when the text is left empty), setting the stored text again changes
// nothing, and reading the row key fails, if at all, only with the data
// set's own error.

#include "FrameSupport.h"
#include "FuzzSupport.h"
#include "rtl/StrUtils.h"

namespace {

QString Normalised(const QString& value) {
    QString text = Trim(value);
    text.replace(u';', u',').replace(u'|', u',');
    if (text.startsWith(u','))
        text.remove(0, 1);
    if (text.endsWith(u','))
        text.chop(1);
    return text;
}

QStringList Names(const TStrings& list) {
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names << list[i];
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::TFuzzListFrame* frame = fuzz::Frame();
    const QString initial = QStringLiteral("L_ZTBH,D_RQ,L_TZLB");
    frame->SetLookField(initial);
    const QString value = fuzz::Utf8(data, size);

    frame->SetLookField(value);
    const QString stored = frame->LookField();
    fuzz::Check(stored == (value == initial ? initial : Normalised(value)),
                "LookField stores the normalised text", value + QStringLiteral(" -> ") + stored);
    QStringList expected = Names(frame->KeyFields());
    if (!stored.isEmpty()) {
        TStringList list;
        list.SetDelimitedText(stored);
        expected = Names(list);
    } else {
        expected = initial.split(u',');
    }
    fuzz::Check(Names(frame->KeyFields()) == expected, "the key list holds the stored names",
                value + QStringLiteral(" -> ") + Names(frame->KeyFields()).join(u'|'));

    frame->SetLookField(stored);
    fuzz::Check(frame->LookField() == stored && Names(frame->KeyFields()) == expected,
                "setting the stored text again changes nothing", value);

    try {
        (void)frame->CurrentKey();
    } catch (const EDatabaseError&) {
    }
    fuzz::Settle();
    return 0;
}
