#pragma once
// The list frame the list-frame targets work on: one form holding a
// TBaseListFrame over a few ledger rows, made at the first input and kept
// for the whole run (a frame per input would measure the widgets, not the
// parsers).

#include <QCoreApplication>
#include <QEvent>

#include "data/ADODB.h"
#include "data/AdoXml.h"
#include "listframe/Base_ListFrame.h"
#include "vcl/Forms.h"

namespace fuzz {

inline const char* const kFrameRows = R"(<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'
 xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'
 xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>
<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>
<s:AttributeType name='L_ZTBH'><s:datatype dt:type='int'/></s:AttributeType>
<s:AttributeType name='D_RQ'><s:datatype dt:type='dateTime'/></s:AttributeType>
<s:AttributeType name='L_TZLB'><s:datatype dt:type='ui1'/></s:AttributeType>
<s:AttributeType name='EN_JE'><s:datatype dt:type='number' rs:dbtype='numeric' rs:scale='6'/></s:AttributeType>
<s:AttributeType name='VC_BZ'><s:datatype dt:type='string'/></s:AttributeType>
<s:AttributeType name='L_ID' rs:hidden='true'><s:datatype dt:type='int'/></s:AttributeType>
</s:ElementType></s:Schema><rs:data>
<z:row L_ZTBH='1' D_RQ='2024-01-31T00:00:00' L_TZLB='1' EN_JE='1.123456' VC_BZ='a' L_ID='1'/>
<z:row L_ZTBH='1' D_RQ='2024-01-31T00:00:00' L_TZLB='2' EN_JE='-2.5' VC_BZ='b' L_ID='2'/>
<z:row L_ZTBH='2' D_RQ='2024-02-29T00:00:00' L_TZLB='1' VC_BZ='&#x98CE;&#x9669;&#x91D1;' L_ID='3'/>
</rs:data></xml>)";

// The frame's field names, in column order.
inline const char* const kFrameFields[] = {"L_ZTBH", "D_RQ", "L_TZLB", "EN_JE", "VC_BZ"};
constexpr int kFrameColumns = 5;

class TFuzzListFrame : public TBaseListFrame {
public:
    explicit TFuzzListFrame(TComponent* AOwner) : TBaseListFrame(AOwner) {
        ADODataSet1 = new TADODataSet(this);
        ADODataSet1->SetName(QStringLiteral("ADODataSet1"));
        OnRefresh = TRefreshEvent(this, &TFuzzListFrame::QueryRows);
    }

    void QueryRows(TDataSet*& ADataSet) {
        ADODataSet1->SetRecordset(AdoXml::Read(QByteArray(kFrameRows)));
        ADataSet = ADODataSet1;
    }

    // The columns as a list declares them, in their first state.
    void ResetColumns() {
        DBGridEh1->Columns()->Clear();
        for (const char* field : kFrameFields)
            ColumnByField(QString::fromLatin1(field), true);
    }

    TADODataSet* ADODataSet1;
};

// What the event loop would do between two inputs: the posted events
// (updates, layout requests, deferred deletes) are delivered.
inline void Settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline TFuzzListFrame* Frame() {
    static TFuzzListFrame* frame = [] {
        TForm* form = Create<TForm>(nullptr);
        form->resize(600, 300);
        auto* f = Create<TFuzzListFrame>(form);
        f->SetParent(form);
        f->SetAlign(alClient);
        f->SetLookField(QStringLiteral("L_ZTBH,D_RQ,L_TZLB"));
        f->ResetColumns();
        // Not shown: an input paints only where a target asks for it (grab).
        f->RefreshData(Variant());
        return f;
    }();
    return frame;
}

} // namespace fuzz
