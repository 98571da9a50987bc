// TColumnTitleEh, TColumnEh and TDBGridColumnsEh, and how the grid lays its
// columns out: widths, frozen columns and sideways scrolling by columns.
#include "DBGridEh.h"
#include "DBGridEh_p.h"

#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>

#include "DBGridEhColumnScroll.h"
#include "DBGridEhFooter.h"
#include "DBGridEhViews.h"

// ------------------------------------------------------------ column title

QString TColumnTitleEh::Caption() const {
    // The flag decides, not the text: a caption set to an empty string stays empty instead of
    // falling back to the field's label or, without a field, to the field name.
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
    // Setting the marker it already has ends here, so the grid is not told to redo its titles for
    // nothing.
    if (marker == FSortMarker)
        return;
    FSortMarker = marker;
    Changed();
}

bool TColumnTitleEh::TitleButton() const {
    // A value set on the title itself wins, even false. Otherwise the grid's column defaults
    // decide, and a column outside a grid has no title button.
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
        grid->Private().TitlesChanged();
}

// ------------------------------------------------------------------ column

TColumnEh::TColumnEh(TDBGridColumnsEh* collection) : FCollection(collection) {
    // Both lists share one handler. A change to either asks for a repaint only, as keys and picks
    // affect what cells show and not how wide they are.
    const TNotifyEvent listChanged(this, [this](TObject*) { Changed(false); });
    FKeyList.OnChange = listChanged;
    FPickList.OnChange = listChanged;
}

TColumnEh::~TColumnEh() {
    // The handlers point at this column, so they are cut before the lists are destroyed. Remove
    // then takes the column out of its collection, which keeps no pointer to it.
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
    // Forgets the generation the cached field was found under, so that the next Field() call looks
    // up the new name even though the dataset's field list is unchanged.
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
    // The cached field is good only for the generation it was found in. Generation 0 doubles as
    // the "look again" mark set by SetFieldName, so a dataset reporting 0 is searched at each
    // call. A failed search is cached as well.
    if (generation != FFieldGeneration || generation == 0) {
        FField = dataSet->FindField(FFieldName);
        FFieldGeneration = generation;
        // Refreshed together with FField. PickIndex relies on this and calls Field() before it
        // reads FIntegerField.
        FIntegerField = TIntegerField::Plain(FField);
    }
    return FField;
}

void TColumnEh::SetWidth(int width) {
    // Negative widths become 0 before the comparison, so setting -5 on a column of width 0 changes
    // nothing and triggers no layout.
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
    // FAlignment keeps its old value but is ignored from here on: Alignment() asks the field
    // again, or gives left without one.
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
    // Integer fields are matched by number, without making a text for each cell; when there is no
    // plain integer field or CurrentValue yields nothing, the field's text is looked up instead.
    int index = FIntegerField && FIntegerField->CurrentValue(key)
                    ? FKeyList.IndexOfInteger(key)
                    : FKeyList.IndexOf(field->AsString());
    // A value missing from the keys takes the substitute index. With keys "1", "2" and a
    // substitute of 0, the value 7 shows the first pick text; a negative substitute leads to -1.
    if (index < 0)
        index = FNotInKeyListIndex;
    // The pick list may be shorter than the key list. With three keys and two pick texts, the
    // third key gives -1 and not an index past the end.
    return index >= 0 && index < FPickList.Count() ? index : -1;
}

QString TColumnEh::DisplayText() const {
    // Once there are keys, a value without a pick text shows as blank; the raw field value is not
    // used as a substitute.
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
    // Null is tested before the keys and the field types, so it is grayed even when a key would
    // match its text.
    if (field->IsNull())
        return cbGrayed;
    // The first key means checked, the second unchecked. With keys "Y" and "N", "Y" is checked,
    // "N" unchecked and "X" grayed; with "Y" alone, "N" is grayed too.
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
    // Created on first use, so a column whose footers nobody asks for carries none.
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
    // The list is emptied and each column loses its link to the collection before it is deleted.
    // Its destructor then skips Remove, which would otherwise search the list and notify the grid
    // for every column.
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
    // The column's destructor takes it out of FItems through Remove; Items throws first when the
    // index is out of range.
    delete Items(index);
}

void TDBGridColumnsEh::Clear() {
    // Each delete shrinks FItems through Remove, which is what ends the loop. The update bracket
    // folds the notices of all the deletions into one.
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
    // `to` is the index the column ends up with, counted after it was taken out. Moving 0 to 2 in
    // A B C D leaves B C D, then gives B C A D.
    FItems.insert(FItems.begin() + to, column);
    Changed(ChangeLayout);
}

void TDBGridColumnsEh::BeginUpdate() {
    ++FUpdateCount;
}

void TDBGridColumnsEh::EndUpdate() {
    // Only the outermost EndUpdate reports, and only if something changed meanwhile. A call
    // without its BeginUpdate is ignored, so the count cannot go negative.
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FPending != ChangeNone) {
        const ChangeKind kind = FPending;
        // Cleared before the grid is told, so that an update bracket opened during that call
        // starts with nothing pending.
        FPending = ChangeNone;
        if (FGrid)
            FGrid->Private().ColumnsChanged(kind);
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
        // Several changes collapse into the one with the highest value, so the enumerators have to
        // be ordered by how much work they ask for: nothing, paint, layout, structure.
        FPending = std::max(FPending, kind);
        return;
    }
    if (FGrid)
        FGrid->Private().ColumnsChanged(kind);
}

// ---------------------------------------------------------------- columns

void TDBGridEhPrivate::ColumnsChanged(TDBGridColumnsEh::ChangeKind kind) {
    if (FDestroying)
        return;
    if (kind == TDBGridColumnsEh::ChangeStructure) {
        ResetModel();
        return;
    }
    if (kind == TDBGridColumnsEh::ChangeLayout)
        ApplyColumnLayout();
    TitlesChanged();
    Grid.Refresh();
}

int TDBGridEhPrivate::DisplayWidth(int column) const {
    const TColumnEh* c = FColumns->Items(column);
    // Columns that do not take part in fitting, hidden ones included, keep the width set on them.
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
    // For example, a viewport of 500 with 200 taken by fixed columns leaves 300. Fitted columns of
    // 100 and 50 then get 100 * 300 / 150 = 200 and 50 * 300 / 150 = 100.
    const int room = Grid.viewport()->width() - fixed;
    // With no room left, or fitted widths adding up to 0, the column keeps its own width; this
    // also keeps the division below from dividing by zero.
    if (fitted <= 0 || room <= 0)
        return c->Width();
    // The product is taken in 64 bits so that large widths do not overflow. The floor of 8 pixels
    // can make the columns together wider than the viewport, which then scrolls.
    return std::max(8, static_cast<int>(static_cast<qint64>(c->Width()) * room / fitted));
}

void TDBGridEhPrivate::ApplyColumnLayout() {
    if (FDestroying)
        return;
    FApplyingLayout = true;
    // The collection and the model may differ in length for a while, so only columns known to both
    // are touched.
    const int count = std::min(FColumns->Count(), FModel->columnCount());
    for (int i = 0; i < count; ++i) {
        const TColumnEh* c = FColumns->Items(i);
        const int width = DisplayWidth(i);
        Grid.setColumnHidden(i, !c->Visible());
        Grid.setColumnWidth(i, width);
        // The frozen view holds the same columns as the grid and hides those from FFrozenCols on,
        // so a logical index means the same column in both.
        FFrozen->setColumnHidden(i, !c->Visible() || i >= FFrozenCols);
        FFrozen->setColumnWidth(i, width);
    }
    FApplyingLayout = false;
    // Comes after the loop because it measures the widths and hidden flags just written to the
    // grid.
    UpdateFrozenView();
    TitlesChanged();
    Grid.Refresh();
}

int TDBGridEhPrivate::FrozenWidth() const {
    int width = 0;
    const int count = std::min({FFrozenCols, FColumns->Count(), FModel->columnCount()});
    // Adds up the widths in the view, not those set on the columns, so fitted widths count as
    // shown.
    for (int i = 0; i < count; ++i)
        if (!Grid.isColumnHidden(i))
            width += Grid.columnWidth(i);
    return width;
}

void TDBGridEhPrivate::UpdateFrozenView() {
    if (FDestroying || !FFrozen || !FColumnScroll)
        return;
    // Has to run first: whether the frozen columns are held is worked out by this layout from the
    // current widths.
    LayoutColumnScroll();
    const int width = FColumnScroll->FrozenHeld() ? FrozenWidth() : 0;
    if (width <= 0) {
        FFrozen->hide();
        return;
    }
    const int header = Grid.horizontalHeader()->isVisible() ? Grid.horizontalHeader()->height() : 0;
    FFrozen->horizontalHeader()->setFixedHeight(header);
    // The view starts one header height above the cells so that its own header lines up with the
    // grid's. With the cells at y 24, 300 high, and a header of 24, it lies at y 0 and is 324
    // high.
    FFrozen->setGeometry(Grid.viewport()->x(), Grid.viewport()->y() - header, width,
                         Grid.viewport()->height() + header);
    FFrozen->show();
    FFrozen->raise();
    // Raising the frozen view put it on top of its siblings, so the footer is raised again to stay
    // above it.
    if (FFooter)
        FFooter->raise();
    FFrozen->verticalScrollBar()->setValue(Grid.verticalScrollBar()->value());
    FFrozen->horizontalScrollBar()->setValue(0);
}

void TDBGridEhPrivate::LayoutColumnScroll() {
    if (FDestroying || !FColumnScroll)
        return;
    QScrollBar* bar = Grid.horizontalScrollBar();
    FColumnScroll->Layout(Grid.horizontalHeader(), FFrozenCols, Grid.viewport()->width());
    const bool hold = FHoldColumnOffset;
    // Changing the range can clamp the bar's value and signal a move before the right position is
    // set. The flag marks that stretch, and its former value is put back afterwards so that nested
    // calls keep it.
    FHoldColumnOffset = true;
    bar->setRange(0, FColumnScroll->Maximum());
    bar->setPageStep(FColumnScroll->PageStep());
    bar->setSingleStep(1);
    // Keeps the same column first rather than the same number, since hiding or freezing columns
    // shifts the positions. It follows setRange because the bar clamps a value to its current
    // range.
    bar->setValue(FColumnScroll->PositionOf(FColumnScroll->ShownColumn(), bar->value()));
    FHoldColumnOffset = hold;
    // Called outright, as the bar sends no signal when its value stays the same although the
    // widths behind it changed.
    ApplyColumnOffset();
}

void TDBGridEhPrivate::ApplyColumnOffset() {
    if (FDestroying || !FColumnScroll)
        return;
    const int position = Grid.horizontalScrollBar()->value();
    // Remembers the column now first, which the next LayoutColumnScroll brings back to the front.
    FColumnScroll->Show(position);
    const int offset = FColumnScroll->Offset(position);
    // Position and offset are separate: the same position can need another offset after a width
    // change, so the pixels are compared, and nothing is repainted when they agree.
    if (Grid.horizontalHeader()->offset() != offset) {
        Grid.horizontalHeader()->setOffset(offset);
        Grid.viewport()->update();
    }
}
