/*
 * Shows a report's pages as images in a dialog and prints the report from there. Relayout breaks
 * the table into pages for the printer's current page settings; Refresh then finds or draws the
 * image of the current page at the current zoom, and the page widget paints it. Tool bar, keys and
 * wheel change the page, zoom or orientation and go through Refresh, which also brings the
 * controls up to date. The first failure is kept in FError, stops further drawing and closes the
 * dialog.
 */
#include "ReportPreview.h"

#include <QAction>
#include <QComboBox>
#include <QIcon>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <limits>

#include "ReportError.h"
#include "ReportPageLayout.h"
#include "ReportPrinter.h"
#include "rtl/SysUtils.h"
#include "vcl/Application.h"
#include "vcl/Controls.h"
#include "vcl/Screen.h"

namespace lwreport {

namespace {

// The zoom box's steps, which 放大 and 缩小 go through.
constexpr double ZoomSteps[] = {0.125, 0.25, 0.5, 0.75, 1, 1.25, 1.5, 2, 3, 4};

// The grey around the paper, in pixels at 96 dots per inch.
constexpr int PaperMargin = 12;

// The images are those Qt carries for its own print preview dialog, in two sizes so that the icon
// can suit the screen's scaling.
QIcon PreviewIcon(const char* name) {
    QIcon icon;
    for (const char* size : {"24", "32"})
        icon.addFile(QStringLiteral(":/qt-project.org/dialogs/qprintpreviewdialog/images/%1-%2.png")
                         .arg(QLatin1String(name), QLatin1String(size)));
    return icon;
}

QString PercentText(double zoom) {
    return QStringLiteral("%1%").arg(QString::number(zoom * 100, 'f', zoom * 100 < 20 ? 1 : 0));
}

// The library's own exceptions carry their text as a QString; the bytes of any other are read in
// the local 8-bit encoding.
QString ErrorText(const std::exception& e) {
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return own->Message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

// The page on its paper, centred on grey.
class ReportPreview::PageWidget : public QWidget {
public:
    // Made without a parent: QScrollArea::setWidget takes the widget over and deletes it.
    explicit PageWidget(ReportPreview* preview) : QWidget(), FPreview(preview) {
        setAutoFillBackground(false);
    }

protected:
    // Paints from the stored image only and reads nothing from the table, so scrolling and
    // uncovering the window cost no page drawing. Without an image just the grey is painted.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Dark));
        const QImage& image = FPreview->ShownImage();
        if (image.isNull())
            return;
        // Refresh makes the widget as large as the image plus its margins; the centring matters
        // when the widget is given more room than that.
        const QPoint at((width() - image.width()) / 2, (height() - image.height()) / 2);
        // A half-transparent shadow, shifted by 3 pixels; the page drawn after it covers all but
        // its right and bottom edges.
        painter.fillRect(QRect(at + QPoint(3, 3), image.size()), QColor(0, 0, 0, 96));
        painter.drawImage(at, image);
    }

private:
    ReportPreview* FPreview;
};

// The scroll area of the page: page keys, the wheel at the edges and
// Ctrl+wheel go to the preview.
class ReportPreview::PageScroller : public QScrollArea {
public:
    explicit PageScroller(ReportPreview* preview) : QScrollArea(preview), FPreview(preview) {
        setObjectName(QStringLiteral("PageArea"));
        setAlignment(Qt::AlignCenter);
        setFocusPolicy(Qt::StrongFocus);
        setBackgroundRole(QPalette::Dark);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Declared outside the guarded call, so it stays false, and the key goes on to the scroll
        // area, when Key does not return.
        bool taken = false;
        RunGuarded([&] { taken = Key(event); });
        if (taken)
            event->accept();
        else
            QScrollArea::keyPressEvent(event);
    }

    void wheelEvent(QWheelEvent* event) override {
        const int delta = event->angleDelta().y();
        bool taken = false;
        RunGuarded([&] {
            // A purely horizontal movement is left to the scroll area.
            if (delta == 0)
                return;
            if (event->modifiers() & Qt::ControlModifier) {
                delta > 0 ? FPreview->ZoomIn() : FPreview->ZoomOut();
                taken = true;
                return;
            }
            QScrollBar* bar = verticalScrollBar();
            // Turns the page only when the view already stands at the edge in the wheel's
            // direction. A page that fits the view whole is at both edges at once, so each wheel
            // event turns a page.
            if (delta < 0 && bar->value() >= bar->maximum() && FPreview->Turn(1)) {
                bar->setValue(bar->minimum());
                taken = true;
            } else if (delta > 0 && bar->value() <= bar->minimum() && FPreview->Turn(-1)) {
                // Going back continues at the bottom of the previous page. This has to follow
                // Turn, which scrolls to the top.
                bar->setValue(bar->maximum());
                taken = true;
            }
        });
        if (taken)
            event->accept();
        else
            QScrollArea::wheelEvent(event);
    }

    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        RunGuarded([this] {
            // Only the fitted zooms depend on the area's size; a zoom chosen by the user stays.
            // Before the dialog is shown the sizes are not final, and showEvent does the first
            // drawing.
            if (FPreview->FShown && FPreview->Mode() != ZoomMode::Custom)
                FPreview->Refresh();
        });
    }

private:
    // True means the key is used up. The page keys are used up even at the first or last page, so
    // the scroll area does not scroll by them instead.
    bool Key(QKeyEvent* event) {
        const bool control = event->modifiers() & Qt::ControlModifier;
        switch (event->key()) {
        case Qt::Key_PageDown:
            FPreview->Turn(1);
            return true;
        case Qt::Key_PageUp:
            FPreview->Turn(-1);
            return true;
        case Qt::Key_Home:
            FPreview->SetCurrentPage(0);
            return true;
        case Qt::Key_End:
            FPreview->SetCurrentPage(FPreview->PageCount() - 1);
            return true;
        case Qt::Key_Plus:
        // On many keyboards the plus sign shares its key with the equals sign, so Ctrl with that
        // key zooms in without Shift.
        case Qt::Key_Equal:
            if (!control)
                return false;
            FPreview->ZoomIn();
            return true;
        case Qt::Key_Minus:
            if (!control)
                return false;
            FPreview->ZoomOut();
            return true;
        case Qt::Key_P:
            if (!control)
                return false;
            FPreview->Print();
            return true;
        default:
            return false;
        }
    }

    ReportPreview* FPreview;
};

ReportPreview::ReportPreview(PrintTable& table, const PrintLayout& layout, QPrinter& printer,
                             ReportProgress* progress, QWidget* parent)
    : QDialog(parent), FTable(table), FLayout(layout), FPrinter(printer), FProgress(progress) {
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    BuildToolBar();
    column->addWidget(FToolBar);
    FArea = new PageScroller(this);
    FPageWidget = new PageWidget(this);
    FArea->setWidget(FPageWidget);
    column->addWidget(FArea, 1);
    // Focus given to the dialog goes to the page area, where the page keys are handled.
    setFocusProxy(FArea);

    // Writes to the page number box and the page count label, so BuildToolBar must have run.
    Relayout();
    // Most of the screen, as a document window.
    QSize size(ScaleBy96(960), ScaleBy96(720));
    // At most nine tenths of the free screen: with 1366 x 728 available at 96 dpi the height drops
    // from 720 to 655 and the width stays 960.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
}

// Defined here, where ReportPageLayout is a complete type, as deleting the layout held by FPages
// requires.
ReportPreview::~ReportPreview() = default;

void ReportPreview::BuildToolBar() {
    FToolBar = new QToolBar(this);
    FToolBar->setObjectName(QStringLiteral("PreviewToolBar"));
    FToolBar->setMovable(false);
    FToolBar->setFloatable(false);
    FToolBar->setIconSize(QSize(ScaleBy96(24), ScaleBy96(24)));

    // Makes one action with its object name and connects it; `run` is copied into the connection,
    // because the parameter is gone by the time the action is triggered.
    const auto add = [this](const char* name, const QString& text, const char* icon, auto&& run) {
        QAction* action = FToolBar->addAction(PreviewIcon(icon), text);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, [run] { RunGuarded(run); });
        return action;
    };
    FFitWidth = add("actFitWidth", QStringLiteral("适应宽度"), "zoom-fit-width",
                    [this] { SetZoomMode(ZoomMode::FitWidth); });
    FFitPage = add("actFitPage", QStringLiteral("适应页面"), "zoom-fit-page",
                   [this] { SetZoomMode(ZoomMode::FitPage); });
    // A click toggles a checkable action by itself. UpdateControls then sets the mark from FMode,
    // so clicking the mode already in force leaves it checked.
    FFitWidth->setCheckable(true);
    FFitPage->setCheckable(true);

    FZoomBox = new QComboBox(FToolBar);
    FZoomBox->setObjectName(QStringLiteral("ZoomBox"));
    FZoomBox->setEditable(true);
    // A typed zoom is used but does not become a new entry of the list.
    FZoomBox->setInsertPolicy(QComboBox::NoInsert);
    FZoomBox->setMinimumContentsLength(6);
    for (double step : ZoomSteps)
        FZoomBox->addItem(PercentText(step));
    // Picking an entry and pressing Enter both end in TakeTypedZoom, which reads the box's text in
    // either case.
    connect(FZoomBox, &QComboBox::activated, this,
            [this] { RunGuarded([this] { TakeTypedZoom(); }); });
    connect(FZoomBox->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { RunGuarded([this] { TakeTypedZoom(); }); });
    FToolBar->addWidget(FZoomBox);
    FZoomIn = add("actZoomIn", QStringLiteral("放大"), "zoom-in", [this] { ZoomIn(); });
    FZoomOut = add("actZoomOut", QStringLiteral("缩小"), "zoom-out", [this] { ZoomOut(); });
    FToolBar->addSeparator();

    FPortrait = add("actPortrait", QStringLiteral("纵向"), "layout-portrait",
                    [this] { SetOrientation(QPageLayout::Portrait); });
    FLandscape = add("actLandscape", QStringLiteral("横向"), "layout-landscape",
                     [this] { SetOrientation(QPageLayout::Landscape); });
    FPortrait->setCheckable(true);
    FLandscape->setCheckable(true);
    FToolBar->addSeparator();

    FFirst =
        add("actFirstPage", QStringLiteral("第一页"), "go-first", [this] { SetCurrentPage(0); });
    FPrevious =
        add("actPreviousPage", QStringLiteral("上一页"), "go-previous", [this] { Turn(-1); });
    FPageEdit = new QLineEdit(FToolBar);
    FPageEdit->setObjectName(QStringLiteral("PageNumber"));
    FPageEdit->setAlignment(Qt::AlignRight);
    // The range is a placeholder until Relayout sets the real one.
    FPageValidator = new QIntValidator(1, 1, FPageEdit);
    FPageEdit->setValidator(FPageValidator);
    connect(FPageEdit, &QLineEdit::returnPressed, this,
            [this] { RunGuarded([this] { TakeTypedPage(); }); });
    FToolBar->addWidget(FPageEdit);
    FPageCount = new QLabel(FToolBar);
    FPageCount->setObjectName(QStringLiteral("PageCount"));
    FToolBar->addWidget(FPageCount);
    FNext = add("actNextPage", QStringLiteral("下一页"), "go-next", [this] { Turn(1); });
    FLast = add("actLastPage", QStringLiteral("最后一页"), "go-last",
                [this] { SetCurrentPage(PageCount() - 1); });
    FToolBar->addSeparator();

    FPrint = add("actPrint", QStringLiteral("打印"), "printer", [this] { Print(); });
    FClose = FToolBar->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton),
                                 QStringLiteral("关闭"));
    FClose->setObjectName(QStringLiteral("actClose"));
    connect(FClose, &QAction::triggered, this, &QDialog::reject);

    // The buttons take no focus: the keys stay with the page view.
    for (QAction* action : FToolBar->actions())
        if (QWidget* button = FToolBar->widgetForAction(action);
            button && qobject_cast<QToolButton*>(button))
            button->setFocusPolicy(Qt::NoFocus);
}

// 0 as long as no layout has been made.
int ReportPreview::PageCount() const {
    return FPages ? FPages->PageCount() : 0;
}

// The page number is enough to find the image: Refresh drops images of another size before it adds
// one, and Relayout empties the cache, so the cache holds one size of one layout. Gives a null
// image when the current page has not been drawn.
const QImage& ReportPreview::ShownImage() const {
    for (const Cached& cached : FCache)
        if (cached.Page == FPage)
            return cached.Image;
    return FNoImage;
}

QScrollArea* ReportPreview::PageArea() const {
    return FArea;
}

// Read from the printer, which SetOrientation changes, so the buttons and the layout go by the
// same value.
QPageLayout::Orientation ReportPreview::Orientation() const {
    return FPrinter.pageLayout().orientation();
}

// Keeps the reader's place when the page breaks move. If the shown page began at row 80 and the
// new pages hold 25 rows, page index 80 / 25 = 3 is shown next. The old layout must be asked
// before it is replaced. Nothing is drawn here; the caller refreshes.
void ReportPreview::Relayout() {
    const qint64 firstRow = FPages ? FPages->FirstRow(FPage) : 0;
    FPages = std::make_unique<ReportPageLayout>(FTable, FLayout, FPrinter);
    FPage = FPages->PageOfRow(firstRow);
    // The images belong to the old page breaks, even where page number and size would match.
    FCache.clear();
    // As many digits as the page count has: 3 for 120 pages. The box is made one digit wider than
    // that, plus some room for its frame.
    FPageEdit->setMaxLength(static_cast<int>(QString::number(FPages->PageCount()).size()));
    // A number past the last page goes to the last page.
    FPageValidator->setRange(1, std::numeric_limits<int>::max());
    FPageEdit->setFixedWidth(
        FPageEdit->fontMetrics().horizontalAdvance(QString(FPageEdit->maxLength() + 1, u'0')) +
        ScaleBy96(12));
    FPageCount->setText(QStringLiteral(" / %1 ").arg(FPages->PageCount()));
}

void ReportPreview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Later show events, such as after the window was hidden, keep the page as it is.
    if (FShown)
        return;
    FShown = true;
    // Drawn only now, when the area has the size the fitted zoom is computed from.
    RunGuarded([this] { Refresh(); });
    FArea->setFocus();
}

// The paper's size in screen pixels at 100 percent, margins included: A4 upright at 96 dpi is
// about 794 x 1122. Without a usable value from Screen the widget's own resolution serves.
QSizeF ReportPreview::PaperOnScreen() const {
    const double screenDpi =
        Screen && Screen->PixelsPerInch() > 0 ? Screen->PixelsPerInch() : logicalDpiX();
    const QSizeF paper = FPrinter.pageLayout().fullRect(QPageLayout::Inch).size();
    return paper * screenDpi;
}

double ReportPreview::FittedZoom(ZoomMode mode) const {
    const QSizeF paper = PaperOnScreen();
    // An empty paper size would be a division by zero below.
    if (paper.isEmpty())
        return 1;
    const int margin = 2 * ScaleBy96(PaperMargin);
    const int frame = 2 * FArea->frameWidth();
    // Measured on the whole area, with room for the vertical scroll bar always taken off. Were the
    // viewport measured instead, a bar coming or going would change the zoom, and that in turn the
    // bar.
    const double width =
        FArea->width() - frame - margin - FArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const double height = FArea->height() - frame - margin;
    double zoom = width / paper.width();
    // With 900 x 600 pixels left for A4 upright at 96 dpi the width allows about 1.13 and the
    // height 0.53; fitting the page takes the smaller, fitting the width the first.
    if (mode == ZoomMode::FitPage)
        zoom = std::min(zoom, height / paper.height());
    return std::clamp(zoom, MinZoom, MaxZoom);
}

// `size` is the whole paper in image pixels and must keep the paper's proportions, since the scale
// is taken from its width alone.
QImage ReportPreview::DrawPage(int page, const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    // QImage reports a failed allocation by being null, not by throwing; Refresh catches this
    // error and closes the preview with it.
    if (image.isNull())
        throw EReportError(QStringLiteral("内存不足，无法显示打印预览。"));
    // The fonts, given in points, take the printer's resolution.
    const double dpi = FPages->Resolution();
    // Dots per inch to dots per metre: 600 / 0.0254 is 23622.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    const QPageLayout paper = FPrinter.pageLayout();
    const QRectF full = paper.fullRectPixels(static_cast<int>(dpi));
    const QRectF area = paper.paintRectPixels(static_cast<int>(dpi));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double scale = size.width() / full.width();
    // From here on the painter counts in printer pixels. The shift comes after the scaling so that
    // it is in those pixels too; it moves the origin from the paper's corner to the printable
    // area's, where the layout expects it.
    painter.scale(scale, scale);
    painter.translate(area.topLeft() - full.topLeft());
    FPages->DrawPage(painter, page);
    ++FPagesDrawn;
    return image;
}

// Brings image, widget size and controls in line with FPage, FMode and FZoom; whoever changes one
// of these calls it afterwards. After a failure it does nothing, as the dialog is about to close.
void ReportPreview::Refresh() {
    if (!FPages || !FError.isEmpty())
        return;
    if (FMode != ZoomMode::Custom)
        FZoom = FittedZoom(FMode);
    const QSizeF paper = PaperOnScreen() * FZoom;
    // At least one pixel each way, since an image of size zero would be null and look like a lack
    // of memory.
    const QSize size(std::max(1, static_cast<int>(std::lround(paper.width()))),
                     std::max(1, static_cast<int>(std::lround(paper.height()))));
    auto hit = std::find_if(FCache.begin(), FCache.end(), [&](const Cached& c) {
        return c.Page == FPage && c.Image.size() == size;
    });
    if (hit != FCache.end()) {
        // The most recent at the front.
        Cached found = std::move(*hit);
        // The entry was moved out first, because erasing it ends its life and the iterator's.
        FCache.erase(hit);
        FCache.push_front(std::move(found));
    } else {
        // Images of another size are not shown again.
        FCache.erase(std::remove_if(FCache.begin(), FCache.end(),
                                    [&](const Cached& c) { return c.Image.size() != size; }),
                     FCache.end());
        // Drawing reads the page's cells, so an error of the table arrives here as well. The
        // memory error is caught first because it is a std::exception too and would otherwise get
        // that branch's text.
        try {
            TScreenCursor busy(crHourGlass);
            FCache.push_front(Cached{FPage, DrawPage(FPage, size)});
        } catch (const std::bad_alloc&) {
            Fail(QStringLiteral("内存不足，无法显示打印预览。"));
            return;
        } catch (const std::exception& e) {
            Fail(ErrorText(e));
            return;
        }
        // Walks from the newest image and cuts the cache at the first one that exceeds the number
        // or the bytes allowed. If 100 bytes were allowed and each image took 40, the third would
        // make 120 and go. The newest stays however large it is, as it is the one to be shown.
        qint64 bytes = 0;
        int kept = 0;
        auto it = FCache.begin();
        for (; it != FCache.end(); ++it, ++kept) {
            bytes += it->Image.sizeInBytes();
            if (kept > 0 && (kept >= CachedPages || bytes > CacheBytes))
                break;
        }
        FCache.erase(it, FCache.end());
    }
    const int margin = ScaleBy96(PaperMargin);
    FPageWidget->resize(size + QSize(2 * margin, 2 * margin));
    // Resizing to the same size causes no repaint, so a turned page has to ask for one.
    FPageWidget->update();
    UpdateControls();
}

// Setting a check mark from code does not emit triggered, so none of this runs a command again.
void ReportPreview::UpdateControls() {
    const int count = PageCount();
    FPageEdit->setText(QString::number(FPage + 1));
    FFirst->setEnabled(FPage > 0);
    FPrevious->setEnabled(FPage > 0);
    FNext->setEnabled(FPage < count - 1);
    FLast->setEnabled(FPage < count - 1);
    FFitWidth->setChecked(FMode == ZoomMode::FitWidth);
    FFitPage->setChecked(FMode == ZoomMode::FitPage);
    // The small tolerance makes a zoom that differs from the limit by rounding alone count as
    // having reached it.
    FZoomIn->setEnabled(FZoom < MaxZoom - 1e-9);
    FZoomOut->setEnabled(FZoom > MinZoom + 1e-9);
    FZoomBox->setEditText(PercentText(FZoom));
    const bool landscape = Orientation() == QPageLayout::Landscape;
    FPortrait->setChecked(!landscape);
    FLandscape->setChecked(landscape);
}

// Keeps the first error only. An empty one is replaced by a general text, because a non-empty
// FError is what marks the preview as failed. The dialog closes from the event loop, after the
// running handler has returned: a failure can come from within showEvent.
void ReportPreview::Fail(const QString& error) {
    if (!FError.isEmpty())
        return;
    FError = error.isEmpty() ? QStringLiteral("打印预览失败。") : error;
    QTimer::singleShot(0, this, &QDialog::reject);
}

// Takes a page counted from 0 and moves it into the valid range; without pages it becomes 0.
void ReportPreview::SetCurrentPage(int page) {
    const int to = std::clamp(page, 0, std::max(0, PageCount() - 1));
    // The page is already shown: neither the image nor the scroll position changes.
    if (to == FPage && !ShownImage().isNull())
        return;
    FPage = to;
    Refresh();
    // A new page starts at its top; a caller wanting another position sets it afterwards.
    FArea->verticalScrollBar()->setValue(FArea->verticalScrollBar()->minimum());
}

// Unlike SetCurrentPage it refuses to go past the ends, and the false it returns lets the wheel
// fall back to plain scrolling.
bool ReportPreview::Turn(int pages) {
    const int to = FPage + pages;
    if (to < 0 || to >= PageCount())
        return false;
    SetCurrentPage(to);
    return true;
}

void ReportPreview::SetZoom(double zoom) {
    // Without leaving the fitted mode, Refresh would replace the zoom set here by the fitted one.
    FMode = ZoomMode::Custom;
    FZoom = std::clamp(zoom, MinZoom, MaxZoom);
    Refresh();
}

void ReportPreview::SetZoomMode(ZoomMode mode) {
    FMode = mode;
    Refresh();
}

// Goes to the next larger step, also from a fitted zoom between two steps: 1.13 becomes 1.25. The
// tolerance keeps a zoom that equals a step but for rounding from being set to that same step
// again.
void ReportPreview::ZoomIn() {
    for (double step : ZoomSteps)
        if (step > FZoom + 1e-6) {
            SetZoom(step);
            return;
        }
    SetZoom(MaxZoom);
}

void ReportPreview::ZoomOut() {
    // Walks the steps from the largest down, so the first one below the zoom is the nearest: 1.13
    // becomes 1.
    for (auto it = std::rbegin(ZoomSteps); it != std::rend(ZoomSteps); ++it)
        if (*it < FZoom - 1e-6) {
            SetZoom(*it);
            return;
        }
    SetZoom(MinZoom);
}

// Takes the percentage with or without its sign: "150%" and "150" both give 1.5, which SetZoom
// then limits. For a text that is no number, or not above zero, the box gets the current zoom
// back.
void ReportPreview::TakeTypedZoom() {
    QString text = FZoomBox->currentText().trimmed();
    text.remove(u'%');
    bool ok = false;
    const double percent = text.toDouble(&ok);
    if (ok && percent > 0)
        SetZoom(percent / 100);
    else
        UpdateControls();
}

void ReportPreview::TakeTypedPage() {
    bool ok = false;
    const int page = FPageEdit->text().toInt(&ok);
    if (ok)
        SetCurrentPage(page - 1);
    else
        UpdateControls();
    // Gives the keys back to the page view after the number was typed.
    FArea->setFocus();
}

void ReportPreview::SetOrientation(QPageLayout::Orientation orientation) {
    if (orientation != Orientation()) {
        // Must precede Relayout, which takes the page size from the printer.
        FPrinter.setPageOrientation(orientation);
        Relayout();
    }
    // Runs for an unchanged orientation too: the click has toggled the button, and the refresh
    // sets its mark right again.
    Refresh();
}

// The dialog works on the preview's own printer, so its page settings start from those shown and
// the choices made are read back from that printer.
void ReportPreview::Print() {
    QPrintDialog dialog(&FPrinter, this);
    dialog.setMinMax(1, PageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;
    PageRange range;
    // The dialog counts pages from 1 and the range from 0: pages 3 to 5 become 2 to 4. A missing
    // last page becomes -1.
    if (FPrinter.printRange() == QPrinter::PageRange && FPrinter.fromPage() > 0) {
        range.First = FPrinter.fromPage() - 1;
        range.Last = FPrinter.toPage() > 0 ? FPrinter.toPage() - 1 : -1;
    }
    QString error;
    bool printed = false;
    {
        // The busy cursor belongs to this block alone, so it is gone before the dialog is closed.
        TScreenCursor busy(crHourGlass);
        if (FPrinter.outputFormat() == QPrinter::PdfFormat &&
            !FPrinter.outputFileName().isEmpty()) {
            // A PDF file is written by its own function, which gets the printer's page layout so
            // that paper, margins and orientation stay as previewed.
            const QPageLayout page = FPrinter.pageLayout();
            printed = PrintReportToPdf(FTable, FLayout, FPrinter.outputFileName(), &page, error,
                                       FProgress, range);
        } else {
            printed = RenderReport(FTable, FPrinter, FLayout, error, FProgress, range);
        }
    }
    // Either way the preview ends: accepted after printing, or rejected through Fail, which keeps
    // the error text in FError.
    if (printed)
        accept();
    else
        Fail(error);
}

} // namespace lwreport
