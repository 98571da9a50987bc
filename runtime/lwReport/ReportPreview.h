#pragma once
// ReportPreview: the report library's print preview, a QDialog over the
// pages of a report table (ReportPageLayout.h). It draws a page only when
// the page is shown and keeps the last few it drew (at most CachedPages
// images within CacheBytes), so its memory does not grow with the number of
// pages; Qt's QPrintPreviewDialog draws every page at once and keeps them
// all.
//
// What it offers, with the captions of Qt's Chinese preview:
//   - the page view: the current page on its paper, one page at a time,
//     scrolled when it is larger than the window;
//   - 适应宽度, 适应页面, the zoom box (percentages of the paper's size on the
//     screen, 10 % to 400 %; a typed percentage is taken on Enter), 放大, 缩小;
//   - 纵向, 横向: the paper's orientation; the pages are laid out again, and
//     the page that holds the current page's first row is shown;
//   - 第一页, 上一页, the page number field (a typed number is taken on Enter)
//     with " / M" beside it, 下一页, 最后一页;
//   - 打印: Qt's print dialog on the preview's printer; once confirmed, every
//     page (or the range chosen there) is drawn onto it once, in order, with
//     the progress and its 取消 (ReportProgress.h); a PDF file chosen there is
//     written whole or not at all (ReportPrinter.h). The preview then closes;
//   - 关闭, Escape and the close box close it.
// Keys in the page view: Page Down and Page Up the next and previous page,
// Home and End (with Ctrl as well) the first and last page, Ctrl++ (Ctrl+=)
// and Ctrl+- zoom, Ctrl+P prints, the arrows scroll. The wheel scrolls, and
// at the page's bottom or top edge turns to the next or previous page;
// Ctrl+wheel zooms.
//
// A page that cannot be drawn (the table's data changed) and a print that
// fails or is cancelled close the preview; Error() then says why.

#include <QDialog>
#include <QImage>
#include <QPageLayout>
#include <QString>
#include <deque>
#include <memory>

#include "PrintTable.h"

class QAction;
class QComboBox;
class QIntValidator;
class QLabel;
class QLineEdit;
class QPrinter;
class QScrollArea;
class QToolBar;

namespace lwreport {

class ReportPageLayout;
class ReportProgress;

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    enum class ZoomMode { FitWidth, FitPage, Custom };

    // The drawn pages kept, and the most memory they may take (the current
    // page is kept whatever its size).
    static constexpr int CachedPages = 4;
    static constexpr qint64 CacheBytes = 64LL << 20;
    static constexpr double MinZoom = 0.1;
    static constexpr double MaxZoom = 4;

    // The preview of `table`'s pages on `printer`'s page layout, which the
    // print command prints to. The table, settings, printer and progress
    // (nullptr: none) must outlive the preview.
    ReportPreview(PrintTable& table, const PrintLayout& layout, QPrinter& printer,
                  ReportProgress* progress, QWidget* parent = nullptr);
    ~ReportPreview() override;

    int PageCount() const;
    // The page shown, counted from 0.
    int CurrentPage() const { return FPage; }
    void SetCurrentPage(int page);

    ZoomMode Mode() const { return FMode; }
    // The shown page's size as a share of the paper's size on the screen.
    double Zoom() const { return FZoom; }
    void SetZoom(double zoom);
    void SetZoomMode(ZoomMode mode);
    void ZoomIn();
    void ZoomOut();

    QPageLayout::Orientation Orientation() const;
    void SetOrientation(QPageLayout::Orientation orientation);

    // The print command (see above).
    void Print();

    // Why the preview closed itself; empty when the user closed it or it
    // printed.
    const QString& Error() const { return FError; }
    // The page images drawn since the preview was made (a page shown again
    // from the cache is not drawn again), and the one shown.
    int PagesDrawn() const { return FPagesDrawn; }
    const QImage& ShownImage() const;
    // The scroll area that shows the page.
    QScrollArea* PageArea() const;
    // The printer the pages are laid out for and printed to.
    QPrinter& Printer() const { return FPrinter; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    class PageScroller;
    class PageWidget;
    struct Cached {
        int Page = 0;
        QImage Image;
    };

    void BuildToolBar();
    // Lays the pages out anew on the printer's page layout.
    void Relayout();
    // Shows the current page at the current zoom: from the cache, or drawn.
    void Refresh();
    QImage DrawPage(int page, const QSize& size);
    // The paper's size in pixels at zoom 1 on the screen.
    QSizeF PaperOnScreen() const;
    double FittedZoom(ZoomMode mode) const;
    void UpdateControls();
    // Records why the preview closes and closes it from the event loop.
    void Fail(const QString& error);
    void TakeTypedPage();
    void TakeTypedZoom();
    // The wheel and keys of the page view; true when taken.
    bool Turn(int pages);

    PrintTable& FTable;
    const PrintLayout& FLayout;
    QPrinter& FPrinter;
    ReportProgress* FProgress;
    std::unique_ptr<ReportPageLayout> FPages;
    int FPage = 0;
    ZoomMode FMode = ZoomMode::FitWidth;
    double FZoom = 1;
    bool FShown = false;
    int FPagesDrawn = 0;
    std::deque<Cached> FCache;
    QImage FNoImage;
    QString FError;

    QToolBar* FToolBar = nullptr;
    PageScroller* FArea = nullptr;
    PageWidget* FPageWidget = nullptr;
    QAction* FFitWidth = nullptr;
    QAction* FFitPage = nullptr;
    QComboBox* FZoomBox = nullptr;
    QAction* FZoomIn = nullptr;
    QAction* FZoomOut = nullptr;
    QAction* FPortrait = nullptr;
    QAction* FLandscape = nullptr;
    QAction* FFirst = nullptr;
    QAction* FPrevious = nullptr;
    QLineEdit* FPageEdit = nullptr;
    QIntValidator* FPageValidator = nullptr;
    QLabel* FPageCount = nullptr;
    QAction* FNext = nullptr;
    QAction* FLast = nullptr;
    QAction* FPrint = nullptr;
    QAction* FClose = nullptr;
};

} // namespace lwreport
