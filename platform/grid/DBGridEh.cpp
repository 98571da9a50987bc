#include "DBGridEh.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <algorithm>
#include <exception>

#include "DBGridEhColumnScroll.h"
#include "DBGridEhFooter.h"
#include "DBGridEhViews.h"
#include "vcl/ActnList.h"
#include "vcl/Application.h"

// -------------------------------------------------------------- data link

class TDBGridEhDataLink : public TDataLink {
public:
    explicit TDBGridEhDataLink(TDBGridEh* grid) : FGrid(grid) {}

protected:
    void ActiveChanged() override { FGrid->DataChanged(); }
    void DataSetChanged() override { FGrid->DataChanged(); }
    void LayoutChanged() override { FGrid->DataChanged(); }
    void DataSetScrolled(int) override { FGrid->DataScrolled(); }
    void RecordChanged(TField*) override { FGrid->Refresh(); }

private:
    TDBGridEh* FGrid;
};

namespace {

TShiftState ShiftFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    TShiftState shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    if (modifiers & Qt::AltModifier)
        shift |= ssAlt;
    if (buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (buttons & Qt::RightButton)
        shift |= ssRight;
    if (buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    return shift;
}

// The check box of a cell: 13 by 13 pixels centred, or the cell's full width
// or height where it is smaller.
TRect CheckBoxRect(const TRect& cell) {
    TRect box = cell;
    if (cell.Width() >= 13) {
        box.Left = cell.Left + cell.Width() / 2 - 6;
        box.Right = box.Left + 13;
    }
    if (cell.Height() >= 13) {
        box.Top = cell.Top + cell.Height() / 2 - 6;
        box.Bottom = box.Top + 13;
    }
    return box;
}

unsigned DrawTextAlignment(TAlignment alignment) {
    switch (alignment) {
    case taRightJustify:
        return DT_RIGHT;
    case taCenter:
        return DT_CENTER;
    case taLeftJustify:
        break;
    }
    return DT_LEFT;
}

} // namespace

// ------------------------------------------------------------ column title

QString TColumnTitleEh::Caption() const {
    if (FCaptionAssigned)
        return FCaption;
    if (TField* field = FColumn->Field())
        return field->DisplayLabel();
    return FColumn->FieldName();
}

void TColumnTitleEh::SetCaption(const QString& caption) {
    FCaption = caption;
    FCaptionAssigned = true;
    Changed();
}

void TColumnTitleEh::SetAlignment(TAlignment alignment) {
    FAlignment = alignment;
    Changed();
}

void TColumnTitleEh::SetSortMarker(TSortMarkerEh marker) {
    if (marker == FSortMarker)
        return;
    FSortMarker = marker;
    Changed();
}

bool TColumnTitleEh::TitleButton() const {
    if (FTitleButtonAssigned)
        return FTitleButton;
    TDBGridEh* grid = FColumn->Grid();
    return grid && grid->ColumnDefValues().Title.TitleButton;
}

void TColumnTitleEh::SetTitleButton(bool value) {
    FTitleButton = value;
    FTitleButtonAssigned = true;
    Changed();
}

TFont TColumnTitleEh::Font() const {
    if (FFontAssigned)
        return FFont;
    TDBGridEh* grid = FColumn->Grid();
    return grid ? grid->TitleFont() : TFont();
}

void TColumnTitleEh::SetFont(const TFont& font) {
    FFont = font;
    FFontAssigned = true;
    Changed();
}

void TColumnTitleEh::SetColor(TColor color) {
    FColor = color;
    Changed();
}

void TColumnTitleEh::Changed() {
    if (TDBGridEh* grid = FColumn->Grid())
        grid->TitlesChanged();
}

// ------------------------------------------------------------------ column

TColumnEh::TColumnEh(TDBGridColumnsEh* collection) : FCollection(collection) {
    const TNotifyEvent listChanged(this, [this](TObject*) { Changed(false); });
    FKeyList.OnChange = listChanged;
    FPickList.OnChange = listChanged;
}

TColumnEh::~TColumnEh() {
    FKeyList.OnChange = nullptr;
    FPickList.OnChange = nullptr;
    if (FCollection)
        FCollection->Remove(this);
}

TDBGridEh* TColumnEh::Grid() const {
    return FCollection ? FCollection->Grid() : nullptr;
}

void TColumnEh::Free() {
    delete this;
}

int TColumnEh::Index() const {
    return FCollection ? FCollection->IndexOf(this) : -1;
}

void TColumnEh::SetIndex(int index) {
    if (!FCollection)
        return;
    const int from = Index();
    if (index < 0 || index >= FCollection->Count() || index == from)
        return;
    FCollection->Move(from, index);
}

void TColumnEh::SetFieldName(const QString& name) {
    FFieldName = name;
    FFieldGeneration = 0;
    Changed(true);
}

TField* TColumnEh::Field() const {
    TDBGridEh* grid = Grid();
    TDataSet* dataSet = grid ? grid->DataSet() : nullptr;
    if (!dataSet || !dataSet->Active() || FFieldName.isEmpty())
        return nullptr;
    // Found by name once per list of fields, not once per cell.
    const quint64 generation = dataSet->Fields().Generation();
    if (generation != FFieldGeneration || generation == 0) {
        FField = dataSet->FindField(FFieldName);
        FFieldGeneration = generation;
        FIntegerField = TIntegerField::Plain(FField);
    }
    return FField;
}

void TColumnEh::SetWidth(int width) {
    width = std::max(0, width);
    if (width == FWidth)
        return;
    FWidth = width;
    Changed(true);
}

TAlignment TColumnEh::Alignment() const {
    if (FAlignmentAssigned)
        return FAlignment;
    if (TField* field = Field())
        return field->Alignment();
    return taLeftJustify;
}

void TColumnEh::SetAlignment(TAlignment alignment) {
    FAlignment = alignment;
    FAlignmentAssigned = true;
    Changed(false);
}

void TColumnEh::RestoreDefaultAlignment() {
    FAlignmentAssigned = false;
    Changed(false);
}

void TColumnEh::SetWordWrap(bool value) {
    FWordWrap = value;
    Changed(false);
}

void TColumnEh::SetCheckboxes(bool value) {
    FCheckboxes = value;
    Changed(false);
}

void TColumnEh::SetVisible(bool value) {
    if (value == FVisible)
        return;
    FVisible = value;
    Changed(true);
}

void TColumnEh::SetAutoFitColWidth(bool value) {
    if (value == FAutoFitColWidth)
        return;
    FAutoFitColWidth = value;
    Changed(true);
}

void TColumnEh::SetNotInKeyListIndex(int index) {
    FNotInKeyListIndex = index;
    Changed(false);
}

TColor TColumnEh::Color() const {
    if (FColorAssigned)
        return FColor;
    TDBGridEh* grid = Grid();
    return grid ? grid->Color() : clWindow;
}

void TColumnEh::SetColor(TColor color) {
    FColor = color;
    FColorAssigned = true;
    Changed(false);
}

TFont TColumnEh::Font() const {
    if (FFontAssigned)
        return FFont;
    TDBGridEh* grid = Grid();
    return grid ? TFont(grid->Font(), grid->FontColor()) : TFont();
}

void TColumnEh::SetFont(const TFont& font) {
    FFont = font;
    FFontAssigned = true;
    Changed(false);
}

int TColumnEh::PickIndex() const {
    if (FKeyList.Count() == 0)
        return -1;
    TField* field = Field();
    if (!field)
        return -1;
    qint64 key = 0;
    int index = FIntegerField && FIntegerField->CurrentValue(key)
                    ? FKeyList.IndexOfInteger(key)
                    : FKeyList.IndexOf(field->AsString());
    if (index < 0)
        index = FNotInKeyListIndex;
    return index >= 0 && index < FPickList.Count() ? index : -1;
}

QString TColumnEh::DisplayText() const {
    if (FKeyList.Count() > 0) {
        const int index = PickIndex();
        return index >= 0 ? FPickList.Get(index) : QString();
    }
    TField* field = Field();
    return field ? field->DisplayText() : QString();
}

TCheckBoxState TColumnEh::CheckboxState() const {
    TField* field = Field();
    if (!field)
        return cbUnchecked;
    if (field->IsNull())
        return cbGrayed;
    if (FKeyList.Count() > 0) {
        const QString value = field->AsString();
        if (FKeyList.Get(0) == value)
            return cbChecked;
        if (FKeyList.Count() > 1 && FKeyList.Get(1) == value)
            return cbUnchecked;
        return cbGrayed;
    }
    if (dynamic_cast<TBooleanField*>(field))
        return field->AsBoolean() ? cbChecked : cbUnchecked;
    if (dynamic_cast<TNumericField*>(field))
        return field->AsFloat() != 0 ? cbChecked : cbUnchecked;
    // Texts: "True"/"False" or a number; anything else is undecided.
    try {
        return field->AsBoolean() ? cbChecked : cbUnchecked;
    } catch (const Exception&) {
        return cbGrayed;
    }
}

TColumnFootersEh* TColumnEh::Footers() {
    if (!FFooters)
        FFooters = std::make_unique<TColumnFootersEh>(this);
    return FFooters.get();
}

TColumnFooterEh* TColumnEh::Footer() {
    return Footers()->Items(0);
}

void TColumnEh::GetColCellParams(bool EditMode, TColCellParamsEh* Params) {
    if (OnGetCellParams && Params)
        OnGetCellParams(this, EditMode, Params);
}

void TColumnEh::Changed(bool layout) {
    if (FCollection)
        FCollection->Changed(layout ? TDBGridColumnsEh::ChangeLayout
                                    : TDBGridColumnsEh::ChangePaint);
}

// ----------------------------------------------------------------- columns

TDBGridColumnsEh::~TDBGridColumnsEh() {
    const std::vector<TColumnEh*> items = std::move(FItems);
    FItems.clear();
    for (TColumnEh* c : items) {
        c->FCollection = nullptr;
        delete c;
    }
}

TColumnEh* TDBGridColumnsEh::Items(int index) const {
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return FItems[static_cast<std::size_t>(index)];
}

TColumnEh* TDBGridColumnsEh::Add() {
    auto* column = new TColumnEh(this);
    FItems.push_back(column);
    Changed(ChangeStructure);
    return column;
}

void TDBGridColumnsEh::Delete(int index) {
    delete Items(index);
}

void TDBGridColumnsEh::Clear() {
    BeginUpdate();
    while (!FItems.empty())
        delete FItems.back();
    EndUpdate();
}

int TDBGridColumnsEh::IndexOf(const TColumnEh* column) const {
    const auto it = std::find(FItems.begin(), FItems.end(), column);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TDBGridColumnsEh::Move(int from, int to) {
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
        return;
    TColumnEh* column = FItems[static_cast<std::size_t>(from)];
    FItems.erase(FItems.begin() + from);
    FItems.insert(FItems.begin() + to, column);
    Changed(ChangeLayout);
}

void TDBGridColumnsEh::BeginUpdate() {
    ++FUpdateCount;
}

void TDBGridColumnsEh::EndUpdate() {
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FPending != ChangeNone) {
        const ChangeKind kind = FPending;
        FPending = ChangeNone;
        if (FGrid)
            FGrid->ColumnsChanged(kind);
    }
}

void TDBGridColumnsEh::Remove(TColumnEh* column) {
    const auto it = std::find(FItems.begin(), FItems.end(), column);
    if (it == FItems.end())
        return;
    FItems.erase(it);
    column->FCollection = nullptr;
    Changed(ChangeStructure);
}

void TDBGridColumnsEh::Changed(ChangeKind kind) {
    if (FUpdateCount > 0) {
        FPending = std::max(FPending, kind);
        return;
    }
    if (FGrid)
        FGrid->ColumnsChanged(kind);
}

// -------------------------------------------------------------------- grid

TDBGridEh::TDBGridEh(TComponent* AOwner) : QTableView(nullptr), TControl(AOwner, this) {
    FColumns = std::make_unique<TDBGridColumnsEh>(this);
    FDataLink = std::make_unique<TDBGridEhDataLink>(this);
    FTitleFont = TFont(QWidget::font(), clWindowText);
    FFooterFont = FTitleFont;
    SetColor(clWindow);
    FColumnScroll = new TDBGridEhColumnScroll(horizontalScrollBar(), this);

    FModel = new TDBGridEhModel(this);
    FTitleHeader = new TDBGridEhTitleHeader(this, this);
    setHorizontalHeader(FTitleHeader);
    // Qt would set the header's offset from the scroll bar, which counts
    // whole columns here.
    disconnect(FTitleHeader, SIGNAL(sectionCountChanged(int, int)), this,
               SLOT(columnCountChanged(int, int)));
    connect(FTitleHeader, &QHeaderView::sectionCountChanged, this, [this] {
        updateGeometries();
        viewport()->update();
    });
    FIndicator = new TDBGridEhIndicator(this);
    setVerticalHeader(FIndicator);
    setModel(FModel);
    FDelegate = new TDBGridEhDelegate(this);
    setItemDelegate(FDelegate);

    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setAutoScroll(false);
    setFocusPolicy(Qt::StrongFocus);

    FFrozen = new TDBGridEhFrozenView(this);
    FFrozen->setModel(FModel);
    QItemSelectionModel* own = FFrozen->selectionModel();
    FFrozen->setSelectionModel(selectionModel());
    delete own;
    FFrozen->setItemDelegate(FDelegate);
    FFooter = new TDBGridEhFooter(this);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, FFooter,
            [this] { FFooter->update(); });

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                CurrentCellChanged(current, previous);
            });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, FFrozen->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(FFrozen->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(),
            &QScrollBar::setValue);
    const auto resized = [this](int logical, int, int size) {
        if (FApplyingLayout || logical < 0 || logical >= FColumns->Count())
            return;
        TColumnEh* column = FColumns->Items(logical);
        if (column->FWidth != size) {
            column->FWidth = size;
            if (FFrozen->horizontalHeader()->sectionSize(logical) != size ||
                horizontalHeader()->sectionSize(logical) != size)
                ApplyColumnLayout();
        }
    };
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, resized);
    connect(FFrozen->horizontalHeader(), &QHeaderView::sectionResized, this, resized);
    connect(horizontalHeader(), &QHeaderView::sectionResized, FFooter,
            [this] { FFooter->update(); });

    SetRowHeight(FRowHeight);
    ApplyOptions();
}

TDBGridEh::~TDBGridEh() {
    FDestroying = true;
    if (TDataSource* source = FDataLink->DataSource())
        RemoveFreeNotification(source);
    FDataLink.reset();
    FModel->Detach();
    FFrozen->hide();
}

TDataSource* TDBGridEh::DataSource() const {
    return FDataLink ? FDataLink->DataSource() : nullptr;
}

void TDBGridEh::SetDataSource(TDataSource* source) {
    TDataSource* old = DataSource();
    if (source == old)
        return;
    if (old)
        RemoveFreeNotification(old);
    if (source)
        FreeNotification(source);
    FDataLink->SetDataSource(source);
}

TDataSet* TDBGridEh::DataSet() const {
    return FDataLink ? FDataLink->DataSet() : nullptr;
}

void TDBGridEh::Notification(TComponent* AComponent, TOperation Operation) {
    TControl::Notification(AComponent, Operation);
    if (Operation == opRemove && FDataLink && DataSource() &&
        AComponent == static_cast<TComponent*>(DataSource()))
        FDataLink->SetDataSource(nullptr);
}

void TDBGridEh::SetOptions(TDBGridOptions options) {
    if (options == FOptions)
        return;
    FOptions = options;
    ApplyOptions();
}

void TDBGridEh::SetOptionsEh(TDBGridEhOptions options) {
    if (options == FOptionsEh)
        return;
    FOptionsEh = options;
    Refresh();
}

void TDBGridEh::SetFlat(bool value) {
    FFlat = value;
    Refresh();
}

void TDBGridEh::ApplyOptions() {
    const bool titles = (FOptions & dgTitles) != 0;
    horizontalHeader()->setVisible(titles);
    FFrozen->horizontalHeader()->setVisible(titles);
    verticalHeader()->setVisible((FOptions & dgIndicator) != 0);
    const auto mode = (FOptions & dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed;
    horizontalHeader()->setSectionResizeMode(mode);
    FFrozen->horizontalHeader()->setSectionResizeMode(mode);
    setTabKeyNavigation((FOptions & dgTabs) != 0);
    updateGeometries();
    Refresh();
}

void TDBGridEh::SetFrozenCols(int count) {
    count = std::max(0, count);
    if (count == FFrozenCols)
        return;
    FFrozenCols = count;
    ApplyColumnLayout();
}

void TDBGridEh::SetRowHeight(int height) {
    height = std::max(1, height);
    FRowHeight = height;
    verticalHeader()->setDefaultSectionSize(height);
    FFrozen->verticalHeader()->setDefaultSectionSize(height);
    horizontalHeader()->updateGeometry();
    PlaceFooter();
    updateGeometries();
    Refresh();
}

int TDBGridEh::SelectedIndex() const {
    if (FColumns->Count() == 0)
        return -1;
    return std::clamp(FSelectedIndex, 0, FColumns->Count() - 1);
}

void TDBGridEh::SetSelectedIndex(int index) {
    if (index < 0 || index >= FColumns->Count())
        return;
    FSelectedIndex = index;
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.column() != index) {
        FSyncing = true;
        selectionModel()->setCurrentIndex(FModel->index(current.row(), index),
                                          QItemSelectionModel::NoUpdate);
        FSyncing = false;
    }
    Refresh();
}

TField* TDBGridEh::SelectedField() const {
    const int index = SelectedIndex();
    return index >= 0 ? FColumns->Items(index)->Field() : nullptr;
}

int TDBGridEh::Col() const {
    return SelectedIndex() + IndicatorOffset();
}

int TDBGridEh::Row() const {
    const int current = CurrentDataRow();
    if (current < 0)
        return TitleOffset();
    return TitleOffset() + current - std::max(0, TopDataRecNo() - 1);
}

void TDBGridEh::ColumnDefValuesChanged() {
    TitlesChanged();
}

void TDBGridEh::SetAutoFitColWidths(bool value) {
    if (value == FAutoFitColWidths)
        return;
    FAutoFitColWidths = value;
    ApplyColumnLayout();
}

void TDBGridEh::SetTitleFont(const TFont& font) {
    FTitleFont = font;
    updateGeometries();
    TitlesChanged();
}

void TDBGridEh::SetFontColor(TColor color) {
    FFontColor = color;
    Refresh();
}

void TDBGridEh::Refresh() {
    if (FDestroying)
        return;
    viewport()->update();
    FFrozen->viewport()->update();
    FIndicator->viewport()->update();
    if (FFooter)
        FFooter->update();
}

int TDBGridEh::FooterRowCount() const {
    return FFooter->RowCount();
}

void TDBGridEh::SetFooterRowCount(int count) {
    FFooter->SetRowCount(count);
    PlaceFooter();
}

void TDBGridEh::RecalcFooters() {
    if (!FDestroying)
        FFooter->Recalculate();
}

void TDBGridEh::PlaceFooter() {
    updateGeometries();
}

void TDBGridEh::ReserveFooter() {
    // The strip takes a bottom margin of the rows' area, between the rows
    // and the horizontal scroll bar, as the titles take the top one. The
    // table view lays its margins out anew each time, so the bottom one is
    // set again afterwards, and the vertical range follows the smaller area.
    const int strip = FFooter->StripHeight();
    QMargins margins = viewportMargins();
    if (margins.bottom() != strip) {
        margins.setBottom(strip);
        setViewportMargins(margins);
    }
    // The indicator is as high as the rows' area: at the end of the range it
    // puts the last row at its own bottom.
    if (QHeaderView* indicator = verticalHeader(); !indicator->isHidden()) {
        QRect g = indicator->geometry();
        g.setHeight(viewport()->height());
        indicator->setGeometry(g);
    }
    if (strip > 0 && verticalScrollMode() == ScrollPerItem) {
        const int fit = std::max(1, viewport()->height() / std::max(1, FRowHeight));
        verticalScrollBar()->setRange(0, std::max(0, FModel->Rows() - fit));
        verticalScrollBar()->setPageStep(fit);
    }
    FFooter->Place();
    FFooter->raise();
}

void TDBGridEh::TitlesChanged() {
    if (FDestroying)
        return;
    FTitleHeader->viewport()->update();
    FFrozen->horizontalHeader()->viewport()->update();
}

// ------------------------------------------------------------------- data

bool TDBGridEh::DataReadable() const {
    TDataSet* dataSet = DataSet();
    return dataSet && FDataLink->Active() && !dataSet->ControlsDisabled();
}

int TDBGridEh::DataRecordCount() const {
    return DataReadable() ? DataSet()->RecordCount() : 0;
}

void TDBGridEh::DataChanged() {
    if (FDestroying)
        return;
    ResetModel();
}

void TDBGridEh::DataScrolled() {
    if (FDestroying)
        return;
    if (DataRecordCount() != FModel->Rows()) {
        ResetModel();
        return;
    }
    SyncCurrentFromDataSet();
}

void TDBGridEh::ResetModel() {
    if (FDestroying)
        return;
    // While the data set's controls are disabled nothing is read: the row
    // count stays until the data set announces its change.
    const bool readable = DataReadable();
    const int rows = readable ? DataSet()->RecordCount()
                              : (DataSet() && DataSet()->ControlsDisabled() ? FModel->Rows() : 0);
    FSyncing = true;
    FModel->Reset(rows, FColumns->Count());
    FSyncing = false;
    FPaintErrorReported = false;
    ApplyColumnLayout();
    SyncCurrentFromDataSet();
    if (FFooter)
        FFooter->Recalculate();
}

int TDBGridEh::CurrentDataRow() const {
    const QModelIndex current = currentIndex();
    if (current.isValid())
        return current.row();
    return FCurrentRow < FModel->Rows() ? FCurrentRow : -1;
}

void TDBGridEh::SyncCurrentFromDataSet() {
    if (FDestroying)
        return;
    if (!DataReadable() || FModel->Rows() == 0) {
        FCurrentRow = -1;
        Refresh();
        return;
    }
    const int row = std::clamp(DataSet()->RecNo(), 1, FModel->Rows()) - 1;
    FCurrentRow = row;
    const int column = SelectedIndex();
    if (column >= 0) {
        const QModelIndex index = FModel->index(row, column);
        FSyncing = true;
        if (currentIndex() != index)
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        FSyncing = false;
        scrollTo(index);
    }
    Refresh();
}

void TDBGridEh::CurrentCellChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (FDestroying || !current.isValid())
        return;
    FSelectedIndex = current.column();
    FCurrentRow = current.row();
    if (!FSyncing && DataReadable() && DataSet()->RecNo() != current.row() + 1) {
        try {
            DataSet()->SetRecNo(current.row() + 1);
        } catch (...) {
            HandleCurrentException();
        }
        // The data set may have refused or gone elsewhere.
        if (DataReadable() && DataSet()->RecNo() != current.row() + 1)
            SyncCurrentFromDataSet();
    }
    if (previous.row() != current.row() || previous.column() != current.column())
        Refresh();
}

void TDBGridEh::MoveToRow(int row) {
    if (row < 0 || row >= FModel->Rows())
        return;
    const int column = SelectedIndex();
    if (column >= 0) {
        setCurrentIndex(FModel->index(row, column));
        return;
    }
    if (DataReadable())
        DataSet()->SetRecNo(row + 1);
}

QString TDBGridEh::CellText(int row, int column) const {
    if (FDestroying || !DataReadable() || column < 0 || column >= FColumns->Count() || row < 0 ||
        row >= FModel->Rows())
        return {};
    try {
        TDataSet::ActiveRecordScope scope(*DataSet(), row + 1);
        return FColumns->Items(column)->DisplayText();
    } catch (...) {
        return {};
    }
}

// ---------------------------------------------------------------- columns

void TDBGridEh::ColumnsChanged(TDBGridColumnsEh::ChangeKind kind) {
    if (FDestroying)
        return;
    if (kind == TDBGridColumnsEh::ChangeStructure) {
        ResetModel();
        return;
    }
    if (kind == TDBGridColumnsEh::ChangeLayout)
        ApplyColumnLayout();
    TitlesChanged();
    Refresh();
}

int TDBGridEh::DisplayWidth(int column) const {
    const TColumnEh* c = FColumns->Items(column);
    if (!FAutoFitColWidths || !c->AutoFitColWidth() || !c->Visible())
        return c->Width();
    // The fitted columns share what the others leave of the client width,
    // in proportion to their own widths.
    int fixed = 0;
    int fitted = 0;
    for (int i = 0; i < FColumns->Count(); ++i) {
        const TColumnEh* other = FColumns->Items(i);
        if (!other->Visible())
            continue;
        (other->AutoFitColWidth() ? fitted : fixed) += other->Width();
    }
    const int room = viewport()->width() - fixed;
    if (fitted <= 0 || room <= 0)
        return c->Width();
    return std::max(8, static_cast<int>(static_cast<qint64>(c->Width()) * room / fitted));
}

void TDBGridEh::ApplyColumnLayout() {
    if (FDestroying)
        return;
    FApplyingLayout = true;
    const int count = std::min(FColumns->Count(), FModel->columnCount());
    for (int i = 0; i < count; ++i) {
        const TColumnEh* c = FColumns->Items(i);
        const int width = DisplayWidth(i);
        setColumnHidden(i, !c->Visible());
        setColumnWidth(i, width);
        FFrozen->setColumnHidden(i, !c->Visible() || i >= FFrozenCols);
        FFrozen->setColumnWidth(i, width);
    }
    FApplyingLayout = false;
    UpdateFrozenView();
    TitlesChanged();
    Refresh();
}

int TDBGridEh::FrozenWidth() const {
    int width = 0;
    const int count = std::min({FFrozenCols, FColumns->Count(), FModel->columnCount()});
    for (int i = 0; i < count; ++i)
        if (!isColumnHidden(i))
            width += columnWidth(i);
    return width;
}

void TDBGridEh::UpdateFrozenView() {
    if (FDestroying || !FFrozen || !FColumnScroll)
        return;
    LayoutColumnScroll();
    const int width = FColumnScroll->FrozenHeld() ? FrozenWidth() : 0;
    if (width <= 0) {
        FFrozen->hide();
        return;
    }
    const int header = horizontalHeader()->isVisible() ? horizontalHeader()->height() : 0;
    FFrozen->horizontalHeader()->setFixedHeight(header);
    FFrozen->setGeometry(viewport()->x(), viewport()->y() - header, width,
                         viewport()->height() + header);
    FFrozen->show();
    FFrozen->raise();
    if (FFooter)
        FFooter->raise();
    FFrozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
    FFrozen->horizontalScrollBar()->setValue(0);
}

void TDBGridEh::updateGeometries() {
    // Setting the footer's margin resizes the rows' area, which asks for the
    // geometries again: that inner request is this one.
    if (FInGeometries)
        return;
    FInGeometries = true;
    DecideScrollBars();
    // Qt's range counts every column; LayoutColumnScroll sets it again.
    const bool hold = FHoldColumnOffset;
    FHoldColumnOffset = true;
    // Qt lays the rows out without the footer's margin first, over a taller
    // area with a shorter range that would cut the last rows off the value:
    // the first row shown stays, and rows scrolled to the end stay there.
    QScrollBar* rows = verticalScrollBar();
    const int top = rows->value();
    const bool atEnd = top > 0 && top == rows->maximum();
    QTableView::updateGeometries();
    FHoldColumnOffset = hold;
    if (FFooter) {
        ReserveFooter();
        rows->setValue(atEnd ? rows->maximum() : top);
    }
    FInGeometries = false;
    UpdateFrozenView();
}

void TDBGridEh::DecideScrollBars() {
    // Qt shows a bar "as needed" from its range, and each bar shown or hidden
    // changes the rows' area and so the ranges. Here Qt sets the ranges over
    // an area without the footer before the footer takes its margin back, so
    // the bar would be shown and hidden again for ever (rows that just fit
    // with the footer). The bars are therefore decided from the grid's size,
    // the titles, the footer, the rows and the columns alone, and never from
    // the area they change: the same sizes always give the same bars.
    if (!FFooter)
        return;
    QStyleOption option;
    option.initFrom(this);
    const QStyle* s = style();
    const int overlap = s->pixelMetric(QStyle::PM_ScrollView_ScrollBarOverlap, &option, this);
    const int spacing = s->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, &option, this)
                            ? s->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, &option, this)
                            : 0;
    const int barWidth = verticalScrollBar()->sizeHint().width() - overlap + spacing;
    const int barHeight = horizontalScrollBar()->sizeHint().height() - overlap + spacing;
    const auto extent = [](int hint, int least, int most) {
        return std::min(std::max(least, hint), most);
    };
    const QHeaderView* titles = horizontalHeader();
    const QHeaderView* indicator = verticalHeader();
    const int titleHeight =
        titles->isHidden()
            ? 0
            : extent(titles->sizeHint().height(), titles->minimumHeight(), titles->maximumHeight());
    const int indicatorWidth = indicator->isHidden()
                                   ? 0
                                   : extent(indicator->sizeHint().width(),
                                            indicator->minimumWidth(), indicator->maximumWidth());
    const int frame = 2 * frameWidth();
    const int width = this->width() - frame - indicatorWidth;
    const int height = this->height() - frame - titleHeight - FFooter->StripHeight();
    const int rows = indicator->length();
    const int columns = titles->length();
    // Each bar can only make the other needed, so two rounds settle them.
    bool vertical = rows > height;
    bool horizontal = columns > width - (vertical ? barWidth : 0);
    vertical = rows > height - (horizontal ? barHeight : 0);
    horizontal = columns > width - (vertical ? barWidth : 0);
    const auto policy = [](bool shown) {
        return shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    };
    if (verticalScrollBarPolicy() != policy(vertical))
        setVerticalScrollBarPolicy(policy(vertical));
    if (horizontalScrollBarPolicy() != policy(horizontal))
        setHorizontalScrollBarPolicy(policy(horizontal));
}

void TDBGridEh::LayoutColumnScroll() {
    if (FDestroying || !FColumnScroll)
        return;
    QScrollBar* bar = horizontalScrollBar();
    FColumnScroll->Layout(horizontalHeader(), FFrozenCols, viewport()->width());
    const bool hold = FHoldColumnOffset;
    FHoldColumnOffset = true;
    bar->setRange(0, FColumnScroll->Maximum());
    bar->setPageStep(FColumnScroll->PageStep());
    bar->setSingleStep(1);
    bar->setValue(FColumnScroll->PositionOf(FColumnScroll->ShownColumn(), bar->value()));
    FHoldColumnOffset = hold;
    ApplyColumnOffset();
}

void TDBGridEh::ApplyColumnOffset() {
    if (FDestroying || !FColumnScroll)
        return;
    const int position = horizontalScrollBar()->value();
    FColumnScroll->Show(position);
    const int offset = FColumnScroll->Offset(position);
    if (horizontalHeader()->offset() != offset) {
        horizontalHeader()->setOffset(offset);
        viewport()->update();
    }
}

void TDBGridEh::scrollContentsBy(int dx, int dy) {
    if (dy != 0)
        QTableView::scrollContentsBy(0, dy);
    if (dx != 0 && !FHoldColumnOffset)
        ApplyColumnOffset();
}

void TDBGridEh::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    Refresh();
}

void TDBGridEh::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    Refresh();
}

void TDBGridEh::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    if (FAutoFitColWidths)
        ApplyColumnLayout();
    else
        UpdateFrozenView();
}

void TDBGridEh::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid())
        return;
    // Qt scrolls vertically; sideways the column comes into view whole, and
    // frozen cells are always in view.
    QScrollBar* bar = horizontalScrollBar();
    LayoutColumnScroll();
    const int position = bar->value();
    const bool hold = FHoldColumnOffset;
    FHoldColumnOffset = true;
    QTableView::scrollTo(index, hint);
    bar->setValue(position);
    FHoldColumnOffset = hold;
    bar->setValue(FColumnScroll->Reveal(index.column(), position));
}

// ------------------------------------------------------------ coordinates

TGridCoord TDBGridEh::MouseCoord(int X, int Y) const {
    int col = -1;
    int row = -1;
    const QRect vp = viewport()->geometry();
    const QHeaderView* vh = verticalHeader();
    const QHeaderView* hh = horizontalHeader();
    if (vh->isVisible() && X >= vh->x() && X < vh->x() + vh->width()) {
        col = 0;
    } else if (FFrozen->isVisible() && X >= FFrozen->x() && X < FFrozen->x() + FFrozen->width()) {
        const int c = FFrozen->columnAt(X - FFrozen->x() - FFrozen->viewport()->x());
        if (c >= 0)
            col = c + IndicatorOffset();
    } else if (X >= vp.left() && X <= vp.right()) {
        const int c = columnAt(X - vp.left());
        if (c >= 0)
            col = c + IndicatorOffset();
    }
    if (hh->isVisible() && Y >= hh->y() && Y < hh->y() + hh->height()) {
        row = 0;
    } else if (Y >= vp.top() && Y <= vp.bottom()) {
        const int r = rowAt(Y - vp.top());
        const int top = rowAt(0);
        if (r >= 0 && top >= 0)
            row = TitleOffset() + r - top;
    }
    if (col < 0 || row < 0)
        return TGridCoord{-1, -1};
    return TGridCoord{col, row};
}

TRect TDBGridEh::CellRect(int ACol, int ARow) const {
    int x = 0, width = 0, y = 0, height = 0;
    const QHeaderView* vh = verticalHeader();
    const QHeaderView* hh = horizontalHeader();
    bool dataColumn = false;
    if (ACol == 0 && IndicatorOffset() == 1) {
        if (!vh->isVisible())
            return {};
        x = vh->x();
        width = vh->width();
    } else {
        const int c = ACol - IndicatorOffset();
        if (c < 0 || c >= FModel->columnCount() || isColumnHidden(c))
            return {};
        if (FFrozen->isVisible() && c < FFrozenCols)
            x = FFrozen->x() + FFrozen->viewport()->x() + FFrozen->columnViewportPosition(c);
        else
            x = viewport()->x() + columnViewportPosition(c);
        width = columnWidth(c);
        dataColumn = true;
    }
    bool dataRow = false;
    if (ARow == 0 && TitleOffset() == 1) {
        if (!hh->isVisible())
            return {};
        y = hh->y();
        height = hh->height();
    } else {
        const int top = rowAt(0);
        const int r = ARow - TitleOffset() + std::max(0, top);
        if (top < 0 || r < 0 || r >= FModel->Rows())
            return {};
        y = viewport()->y() + rowViewportPosition(r);
        height = rowHeight(r);
        dataRow = true;
    }
    // A data cell's rectangle leaves out its grid lines.
    if (dataColumn && dataRow) {
        if (FOptions & dgColLines)
            --width;
        if (FOptions & dgRowLines)
            --height;
    }
    return TRect(x, y, x + width, y + height);
}

int TDBGridEh::VisibleDataRowCount() const {
    const int top = rowAt(0);
    if (top < 0)
        return 0;
    int bottom = rowAt(viewport()->height() - 1);
    if (bottom < 0)
        bottom = FModel->Rows() - 1;
    return bottom - top + 1;
}

int TDBGridEh::TopDataRecNo() const {
    const int top = rowAt(0);
    return top < 0 ? 0 : top + 1;
}

QPoint TDBGridEh::ViewOrigin(const QWidget* view) const {
    if (view == this || !view)
        return viewport()->pos();
    if (view == FFrozen)
        return FFrozen->pos() + FFrozen->viewport()->pos();
    return view->mapTo(this, QPoint(0, 0));
}

// --------------------------------------------------------------- painting

void TDBGridEh::paintEvent(QPaintEvent* event) {
    FPaintFailed = false;
    QTableView::paintEvent(event);
}

TGridDrawState TDBGridEh::CellState(int row, int column) const {
    const QModelIndex current = currentIndex();
    TGridDrawState state = 0;
    if (!current.isValid() || current.row() != row)
        return state;
    const bool currentCell = current.column() == column;
    if (currentCell || (FOptionsEh & dghRowHighlight) || (FOptions & dgRowSelect))
        state |= gdSelected;
    if (currentCell && hasFocus())
        state |= gdFocused;
    return state;
}

namespace {

// Restores the painter and detaches the canvas on every path out.
struct TPaintGuard {
    QPainter* Painter;
    TCanvas& Canvas;
    TPaintGuard(QPainter* painter, TCanvas& canvas) : Painter(painter), Canvas(canvas) {
        Painter->save();
    }
    ~TPaintGuard() {
        Canvas.SetPainter(nullptr);
        Painter->restore();
    }
    TPaintGuard(const TPaintGuard&) = delete;
    TPaintGuard& operator=(const TPaintGuard&) = delete;
};

} // namespace

void TDBGridEh::PaintCell(QPainter* painter, const QRect& viewRect, const QWidget* view,
                          const QModelIndex& index) {
    if (FDestroying || FPaintFailed || !painter)
        return;
    const int row = index.row();
    const int col = index.column();
    if (col < 0 || col >= FColumns->Count() || row < 0 || row >= FModel->Rows())
        return;
    // The main view's frozen cells lie under the frozen view.
    if (view == this && col < FFrozenCols && FFrozen->isVisible())
        return;
    if (!DataReadable())
        return;
    try {
        TDataSet::ActiveRecordScope scope(*DataSet(), row + 1);
        TPaintGuard guard(painter, FCanvas);
        const QPoint origin = ViewOrigin(view);
        painter->translate(-origin);
        const QRect cell = viewRect.translated(origin);
        QRect content = cell;
        if (FOptions & dgColLines)
            content.setRight(content.right() - 1);
        if (FOptions & dgRowLines)
            content.setBottom(content.bottom() - 1);
        const TRect rect(content);

        TColumnEh* column = FColumns->Items(col);
        const TGridDrawState state = CellState(row, col);
        TFont font = column->Font();
        TColor background = column->Color();
        if (state & gdSelected) {
            background = clHighlight;
            font.Color = clHighlightText;
        }
        if (OnGetCellParams)
            OnGetCellParams(this, column, &font, background, state);

        TColCellParamsEh params;
        params.Background = background;
        params.Font = font;
        params.State = state;
        params.Text = column->DisplayText();
        params.Alignment = column->Alignment();
        params.CheckboxState = column->Checkboxes() ? column->CheckboxState() : cbUnchecked;
        params.ReadOnly = FReadOnly || column->ReadOnly();
        params.Col = col + IndicatorOffset();
        params.Row = TitleOffset() + row - std::max(0, rowAt(0));
        column->GetColCellParams(false, &params);

        FCanvas.SetPainter(painter);
        DrawCellContents(rect, column, params);

        const QColor line = ColorToQColor(clSilver);
        if (FOptions & dgColLines)
            painter->fillRect(QRect(cell.right(), cell.top(), 1, cell.height()), line);
        if (FOptions & dgRowLines)
            painter->fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), line);

        if (OnDrawColumnCell) {
            FCanvas.Brush.Color = params.Background;
            FCanvas.Font = params.Font;
            OnDrawColumnCell(this, rect, col, column, state);
        }
        if ((FOptionsEh & dghHighlightFocus) && (state & gdFocused))
            DrawFocusCell(painter, rect, params.Font);
    } catch (...) {
        // One report per data state; the rest of this paint is skipped.
        FPaintFailed = true;
        if (!FPaintErrorReported) {
            FPaintErrorReported = true;
            std::exception_ptr error = std::current_exception();
            QTimer::singleShot(0, this, [error] {
                try {
                    std::rethrow_exception(error);
                } catch (...) {
                    HandleCurrentException();
                }
            });
        }
    }
}

void TDBGridEh::DrawCellContents(const TRect& rect, TColumnEh* column,
                                 const TColCellParamsEh& params) {
    FCanvas.Brush.Color = params.Background;
    FCanvas.Font = params.Font;
    FCanvas.FillRect(rect);
    if (column->Checkboxes()) {
        PaintButtonControlEh(FCanvas.Handle(), CheckBoxRect(rect), params.Background, bcsCheckboxEh,
                             0, FFlat, true, true, params.CheckboxState);
        return;
    }
    TRect textRect = rect;
    InflateRect(textRect, -2, -1);
    unsigned format = DrawTextAlignment(params.Alignment) | DT_NOPREFIX;
    format |= column->WordWrap() ? DT_WORDBREAK : (DT_SINGLELINE | DT_VCENTER);
    DrawTextA(FCanvas.Handle(), params.Text, textRect, format);
}

void TDBGridEh::DrawFocusCell(QPainter* painter, const TRect& rect, const TFont& font) {
    // A dotted frame just inside the cell, over whatever the cell shows.
    if (rect.Width() < 2 || rect.Height() < 2)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    QPen pen(ColorToQColor(font.Color), 0, Qt::DotLine);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRect(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1));
    painter->restore();
}

void TDBGridEh::DefaultDrawColumnCell(const TRect& Rect, int DataCol, TColumnEh* Column,
                                      TGridDrawState State) {
    if (!Column || !FCanvas.Painter())
        return;
    TColCellParamsEh params;
    params.Background = FCanvas.Brush.Color;
    params.Font = FCanvas.Font;
    params.State = State;
    params.Text = Column->DisplayText();
    params.Alignment = Column->Alignment();
    params.CheckboxState = Column->Checkboxes() ? Column->CheckboxState() : cbUnchecked;
    params.Col = DataCol + IndicatorOffset();
    DrawCellContents(Rect, Column, params);
}

// ------------------------------------------------------------------ input

void TDBGridEh::NoteMouse(const QWidget* from, const QPoint& pos) {
    FLastMousePos = from ? from->mapTo(this, pos) : pos;
}

void TDBGridEh::DoMouseDown(QMouseEvent* event, const QWidget* from, bool dbl) {
    if (!OnMouseDown || FDestroying)
        return;
    const QPoint pos =
        from ? from->mapTo(this, event->position().toPoint()) : event->position().toPoint();
    TMouseButton button = mbLeft;
    if (event->button() == Qt::RightButton)
        button = mbRight;
    else if (event->button() == Qt::MiddleButton)
        button = mbMiddle;
    TShiftState shift = ShiftFromQt(event->modifiers(), event->buttons() | event->button());
    if (dbl)
        shift |= ssDouble;
    OnMouseDown(this, button, shift, pos.x(), pos.y());
}

void TDBGridEh::DoDblClick() {
    if (OnDblClick && !FDestroying)
        OnDblClick(this);
}

void TDBGridEh::DoTitleClick(int column) {
    if (FDestroying || column < 0 || column >= FColumns->Count())
        return;
    TColumnEh* c = FColumns->Items(column);
    if (c->Title()->TitleButton() && OnTitleBtnClick)
        OnTitleBtnClick(this, column, c);
    // The handler may have freed the column.
    if (OnTitleClick && FColumns->IndexOf(c) >= 0)
        OnTitleClick(c);
}

void TDBGridEh::ViewMousePress(QTableView* view, QMouseEvent* event) {
    NoteMouse(view->viewport(), event->position().toPoint());
    if (view != this && focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    if (view == this)
        QTableView::mousePressEvent(event);
    else
        static_cast<TDBGridEhFrozenView*>(view)->BasePress(event);
    DoMouseDown(event, view->viewport(), false);
}

void TDBGridEh::ViewMouseDoubleClick(QTableView* view, QMouseEvent* event) {
    NoteMouse(view->viewport(), event->position().toPoint());
    const QModelIndex hit = view->indexAt(event->position().toPoint());
    if (hit.isValid() && hit != currentIndex())
        setCurrentIndex(hit);
    event->accept();
    DoDblClick();
    DoMouseDown(event, view->viewport(), true);
}

void TDBGridEh::mousePressEvent(QMouseEvent* event) {
    ViewMousePress(this, event);
}

void TDBGridEh::mouseReleaseEvent(QMouseEvent* event) {
    NoteMouse(viewport(), event->position().toPoint());
    QTableView::mouseReleaseEvent(event);
}

void TDBGridEh::mouseMoveEvent(QMouseEvent* event) {
    NoteMouse(viewport(), event->position().toPoint());
    // No drag selection: the current row changes by clicks and keys only.
    event->accept();
}

void TDBGridEh::mouseDoubleClickEvent(QMouseEvent* event) {
    ViewMouseDoubleClick(this, event);
}

void TDBGridEh::keyPressEvent(QKeyEvent* event) {
    if (OnKeyDown) {
        int key = ShortCutFromQt(event->key(), Qt::NoModifier) & 0xFF;
        if (key == 0 && event->key() >= 0x20 && event->key() < 0x7F)
            key = event->key();
        if (event->key() == Qt::Key_Shift)
            key = 16;
        else if (event->key() == Qt::Key_Control)
            key = 17;
        else if (event->key() == Qt::Key_Alt)
            key = 18;
        if (key != 0) {
            OnKeyDown(this, key, ShiftFromQt(event->modifiers(), Qt::NoButton));
            if (key == 0) {
                event->accept();
                return;
            }
        }
    }
    // The grid copies nothing by itself; Ctrl+C belongs to OnKeyDown.
    if (event->matches(QKeySequence::Copy)) {
        event->accept();
        return;
    }
    const QModelIndex before = currentIndex();
    QTableView::keyPressEvent(event);
    // A new current column comes into view (a new row already has, with the
    // data set's move).
    const QModelIndex after = currentIndex();
    if (after.isValid() && after.column() != before.column() && !FDestroying)
        scrollTo(after);
    // Home shows the row from its start, also when its first cell is frozen
    // and so already in view.
    if (after.isValid() && event->key() == Qt::Key_Home && !FDestroying)
        horizontalScrollBar()->setValue(0);
}
