// TBaseListFrame: sorting by column title, the column-visibility menu, cell
// colours and the copy keys of the grid. See Base_ListFrame.h.
//
// Sorting. While SortEnabled is on every title acts as a button (the grid's
// column default) and a title click sorts the ADO data set by the column's
// field: the first click ascending, each further click on the same title the
// other way, and a click on another title keeps the direction in force. The
// sort lives in the data set's Sort text ("D_RQ DESC") and in the title
// markers (up: ascending, down: descending); the row that was current stays
// current.
//
// Column menu. While ColVisibility is on the grid's pop-up menu gains the
// submenu "显示" (after a separator) with one check item per column, reached
// by the path "显示|<title caption>"; a caption holding "|" gives nested
// submenus. Choosing an item shows or hides its column, but the last visible
// column stays. The items belong to the pop-up menu and stay in it.
//
// Mouse capture. A title click and a column item hold the mouse for the
// frame while they work and release it on every path, failures included.
// The frame takes the capture only while it is shown, and releases only a
// capture it holds itself.
//
// Cell colours. A verification status (L_XGBZ) that is not a whole number
// (a text, a fraction, Null) counts as status 0, so that one odd value never
// stops the grid from painting.

#include <QWidget>
#include <cmath>

#include "listframe/Base_ListFrame.h"
#include "lwlib/lwUtils.h"
#include "rtl/SysUtils.h"
#include "vcl/Clipbrd.h"
#include "vcl/Menus.h"

namespace {

const QString kShowCaption = QStringLiteral("显示");
const QString kSeparator = QStringLiteral("-");

// Colour values as the platform stores them (red in the lowest byte).
constexpr TColor kHighlightBackground = 0xF6E8DF; // light blue
constexpr TColor kEvenRowBackground = 0xF0FFF5;   // pale green
constexpr TColor kRowBackground = 0xFFFFFF;       // white
constexpr TColor kTextColor = 0x000000;           // black
constexpr TColor kChangedTextColor = 0x0000FF;    // red

constexpr int kKeyC = 67;

// Holds the mouse for a widget for one scope.
class TMouseCaptureScope {
public:
    explicit TMouseCaptureScope(QWidget* widget) : FWidget(widget) {
        if (FWidget && FWidget->isVisible())
            FWidget->grabMouse();
    }
    ~TMouseCaptureScope() {
        if (FWidget && QWidget::mouseGrabber() == FWidget)
            FWidget->releaseMouse();
    }
    TMouseCaptureScope(const TMouseCaptureScope&) = delete;
    TMouseCaptureScope& operator=(const TMouseCaptureScope&) = delete;

private:
    QWidget* FWidget;
};

bool SameName(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

} // namespace

struct TBaseListFrame::Presentation {
    // The open data set behind the grid's data source, or nullptr.
    static TDataSet* OpenDataSet(TDBGridEh* grid) {
        TDataSet* ds = grid ? grid->DataSet() : nullptr;
        return ds && ds->Active() ? ds : nullptr;
    }

    // The data set of the component's published DataSource property.
    static TDataSet* DataSetOf(TComponent* component) {
        QObject* object = component ? component->AsQObject() : nullptr;
        if (!object)
            return nullptr;
        const QVariant value = object->property("DataSource");
        auto* source = qobject_cast<TDataSource*>(value.value<QObject*>());
        return source ? source->DataSet() : nullptr;
    }

    // The menu item directly before `item` among its siblings, or nullptr.
    static TMenuItem* ItemBefore(TMenuItem* item) {
        TMenuItem* parent = item ? item->Parent() : nullptr;
        const int index = parent ? parent->IndexOf(item) : -1;
        return index > 0 ? parent->Items(index - 1) : nullptr;
    }

    // The row's verification status; 0 when it is not a whole number.
    static qint64 StatusOf(const TField& field) {
        if (field.IsNull())
            return 0;
        const Variant value = field.AsVariant();
        if (value.IsString()) {
            qint64 n = 0;
            return TryStrToInt64(value.AsString(), n) ? n : 0;
        }
        if (!VarIsNumeric(value) && value.Type() != varBoolean)
            return 0;
        const double d = value.AsDouble();
        return std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9e15
                   ? static_cast<qint64>(d)
                   : 0;
    }

    static bool IsHighlighted(TBaseListFrame* frame, TDBGridEh* grid, TGridDrawState State) {
        if (frame->MultiSelect()) {
            if (frame->FSelection->Count() == 0)
                return false;
            return frame->IsCurrentRowSelected();
        }
        TDataSet* ds = OpenDataSet(grid);
        return (State & gdSelected) && ds && !ds->IsEmpty();
    }
};

// ------------------------------------------------------------------ sorting

void TBaseListFrame::SetSortEnabled(bool Value) {
    if (Value == FSortEnabled)
        return;
    FSortEnabled = Value;
    DBGridEh1->ColumnDefValues().Title.TitleButton = Value;
    DBGridEh1->ColumnDefValuesChanged();
    if (Value)
        DBGridEh1->OnTitleBtnClick = TTitleEhClickEvent(this, &TBaseListFrame::GridTitleBtnClick);
    else
        DBGridEh1->OnTitleBtnClick = nullptr;
}

void TBaseListFrame::GridTitleBtnClick(TObject*, int, TColumnEh* Column) {
    TMouseCaptureScope capture(this);
    if (!Column || !Column->Field())
        return;
    Variant key;
    GetCurrentKey(key);
    SortGridByField(Column->Grid(), Column->FieldName());
    if (!VarIsNull(key))
        LocateKey(dsData->DataSet(), key);
}

void TBaseListFrame::SortGridByField(TComponent* AGrid, const QString& AFieldName) {
    if (AFieldName.isEmpty())
        return;
    auto* ds = dynamic_cast<TCustomADODataSet*>(Presentation::DataSetOf(AGrid));
    if (!ds || !ds->Active())
        return;

    auto* grid = dynamic_cast<TDBGridEh*>(AGrid);
    bool ascending = true;
    if (grid) {
        // The last marked column decides; a marker on the clicked field is
        // reversed first.
        for (int i = 0; i < grid->Columns()->Count(); ++i) {
            TColumnEh* column = grid->Columns()->Items(i);
            TSortMarkerEh marker = column->Title()->SortMarker();
            if (marker == smNoneEh)
                continue;
            if (SameName(column->FieldName(), AFieldName))
                marker = marker == smUpEh ? smDownEh : smUpEh;
            ascending = marker == smUpEh;
        }
    }

    SortGridByField(AGrid, AFieldName, ascending);
}

void TBaseListFrame::SortGridByField(TComponent* AGrid, const QString& AFieldName, bool ascending) {
    if (AFieldName.isEmpty())
        return;
    auto* ds = dynamic_cast<TCustomADODataSet*>(Presentation::DataSetOf(AGrid));
    if (!ds || !ds->Active())
        return;
    const QString direction = ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    ds->SetSort(AFieldName + direction);

    if (auto* grid = dynamic_cast<TDBGridEh*>(AGrid)) {
        for (int i = 0; i < grid->Columns()->Count(); ++i) {
            TColumnEh* column = grid->Columns()->Items(i);
            if (SameName(column->FieldName(), AFieldName))
                column->Title()->SetSortMarker(ascending ? smUpEh : smDownEh);
            else
                column->Title()->SetSortMarker(smNoneEh);
        }
    }
}

// -------------------------------------------------------------- column menu

void TBaseListFrame::SetColVisibility(bool Value) {
    if (Value == FColVisibility)
        return;
    FColVisibility = Value;
    TPopupMenu* menu = DBGridEh1->PopupMenu();
    const TNotifyEvent own(this, &TBaseListFrame::ColumnMenuPopup);
    if (Value) {
        if (menu && !(menu->OnPopup == own)) {
            FSavedOnPopup = menu->OnPopup;
            menu->OnPopup = own;
        }
        return;
    }
    if (menu && !FSortEnabled)
        menu->OnPopup = FSavedOnPopup;
    if (TMenuItem* show = MenuItemByPath(menu, kShowCaption, false, nullptr)) {
        TMenuItem* before = Presentation::ItemBefore(show);
        if (before && before->Caption() == kSeparator)
            before->SetVisible(false);
        show->SetVisible(false);
    }
}

void TBaseListFrame::ColumnMenuPopup(TObject* Sender) {
    if (FSavedOnPopup)
        FSavedOnPopup(Sender);
    if (!FColVisibility)
        return;
    TPopupMenu* menu = DBGridEh1->PopupMenu();
    TMenuItem* show = MenuItemByPath(menu, kShowCaption, true, nullptr);
    if (!show)
        return;
    show->SetVisible(true);

    TMenuItem* root = menu->Items();
    const int p = root->IndexOf(show);
    if (p > 0) {
        TMenuItem* before = root->Items(p - 1);
        if (before->Caption() == kSeparator) {
            before->SetVisible(true);
        } else {
            auto* separator = new TMenuItem(menu);
            separator->SetCaption(kSeparator);
            root->Insert(p, separator);
        }
    }

    const TNotifyEvent onClick(this, &TBaseListFrame::ColumnMenuItemClick);
    TDBGridColumnsEh* columns = DBGridEh1->Columns();
    for (int i = 0; i < columns->Count(); ++i) {
        TColumnEh* column = columns->Items(i);
        TMenuItem* item =
            MenuItemByPath(menu, kShowCaption + u'|' + column->Title()->Caption(), true, onClick);
        if (!item)
            continue;
        item->Tag = i;
        item->SetChecked(column->Visible());
    }
}

void TBaseListFrame::ColumnMenuItemClick(TObject* Sender) {
    TMouseCaptureScope capture(this);
    auto* item = dynamic_cast<TMenuItem*>(Sender);
    if (!item || item->Tag < 0)
        return;
    TPopupMenu* menu = item->GetParentMenu();
    auto* grid = dynamic_cast<TDBGridEh*>(menu ? menu->PopupComponent() : nullptr);
    if (!grid)
        return;
    TDBGridColumnsEh* columns = grid->Columns();
    const std::intptr_t index = item->Tag;
    if (index >= columns->Count())
        return;
    if (item->Checked()) {
        bool otherVisible = false;
        for (int i = 0; i < columns->Count() && !otherVisible; ++i)
            otherVisible = i != index && columns->Items(i)->Visible();
        if (!otherVisible)
            return;
    }
    columns->Items(static_cast<int>(index))->SetVisible(!item->Checked());
}

TMenuItem* TBaseListFrame::MenuItemByPath(TPopupMenu* AMenu, const QString& APath, bool ACreate,
                                          const TNotifyEvent& AOnClick) {
    const QString path = APath.trimmed();
    if (!AMenu || path.isEmpty())
        return nullptr;
    const QStringList parts = StrToArray(path, QStringLiteral("|"));
    if (parts.isEmpty())
        return nullptr;
    TMenuItem* item = AMenu->Items();
    for (const QString& part : parts) {
        if (part.isEmpty())
            return nullptr;
        TMenuItem* child = item->Find(part);
        if (!child) {
            if (!ACreate)
                return nullptr;
            child = new TMenuItem(AMenu);
            child->SetCaption(part);
            item->Add(child);
        }
        item = child;
    }
    item->OnClick = AOnClick;
    return item;
}

// ----------------------------------------------------------- cell colours

void TBaseListFrame::DBGridEh1GetCellParams(TObject* Sender, TColumnEh*, TFont* AFont,
                                            TColor& Background, TGridDrawState State) {
    auto* grid = dynamic_cast<TDBGridEh*>(Sender);
    if (!grid)
        grid = DBGridEh1;
    TDataSet* ds = Presentation::OpenDataSet(grid);

    Background = kRowBackground;
    if (Presentation::IsHighlighted(this, grid, State))
        Background = kHighlightBackground;
    else if (ds && ds->RecNo() % 2 == 0)
        Background = kEvenRowBackground;

    if (!AFont)
        return;
    AFont->Color = kTextColor;
    if (FVerifyEnabled && ds) {
        TField* status = ds->FindField(QStringLiteral("L_XGBZ"));
        if (status && Presentation::StatusOf(*status) != 0)
            AFont->Color = kChangedTextColor;
    }
}

// -------------------------------------------------------------- copy keys

void TBaseListFrame::DBGridEh1KeyDown(TObject* Sender, int& Key, TShiftState Shift) {
    if ((Key & 0xFF) != kKeyC || !(Shift & ssCtrl))
        return;
    auto* grid = dynamic_cast<TDBGridEh*>(Sender);
    if (!grid)
        grid = DBGridEh1;
    if (Shift & ssShift) {
        const int index = grid->SelectedIndex();
        if (index >= 0 && index < grid->Columns()->Count())
            Clipboard()->SetAsText(grid->Columns()->Items(index)->DisplayText());
        return;
    }
    if (TField* field = grid->SelectedField())
        Clipboard()->SetAsText(field->DisplayText());
}
