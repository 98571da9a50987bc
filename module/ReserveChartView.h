#pragma once
// TReserveChartView: the page "图表" of the summary window: the cumulative
// net reserve over time (ledger/ReserveSeries.h) as a Qt Charts line chart,
// one line per series line, named by the account set's shown name, "其他"
// and "合计". The dates axis runs over months (a point's x is its month as
// TReserveSeries counts them, the month's end); its ticks sit on month ends
// of the rows, labelled yyyy-mm, as many as fit whole at the plot's width
// (chosen again when the plot changes width). The amount axis shows the
// ledger amount's format (thousands separators, two decimals at least). A click on a legend entry
// hides its line or shows it again (the entry dims); the value under the mouse shows in a tool tip.
// The legend stands right of the plot while the plot keeps at least 60% of the chart's width
// beside it; in a narrower chart it lies below the plot, in as few rows as let the names show
// whole (PlaceLegend). Either is chosen from the chart's width and the legend's texts alone, so
// a size always gets the same layout and no layout feeds itself.
// Without rows the page says "无数据" instead of an empty frame. Text sizes and line widths follow
// the screen's pixels per inch (ScaleBy96); the texts use the window's font (the CJK substitute
// where 宋体 is missing).
//
// RenderImage draws the page into an image of a given size (for a picture
// file, and for lwhost --chart through the meta-object system, which knows
// it by name); SaveImage writes that image as PNG, encoded in memory and
// written whole or not at all through TargetFile.

#include <QImage>
#include <QMargins>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

class QCategoryAxis;
class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QStackedLayout;
class TReserveSeries;

class TReserveChartView : public QWidget {
    Q_OBJECT
public:
    explicit TReserveChartView(QWidget* parent);

    // The name shown for an account set (HasBook false: the Null one).
    using TBookName = std::function<QString(bool hasBook, std::int64_t book)>;
    void SetSeries(const TReserveSeries& series, const TBookName& name);

    bool ShowsNoData() const;
    QChart* Chart() const { return FChart; }
    QChartView* View() const { return FView; }
    // The line of that name, or nullptr.
    QLineSeries* Line(const QString& name) const;
    // The axis of the months; its categories end at the labelled month ends.
    QCategoryAxis* MonthAxis() const { return FMonthAxis; }

    // The legend's place now: Qt::AlignRight or Qt::AlignBottom.
    Qt::Alignment LegendPlace() const { return FLegendBelow ? Qt::AlignBottom : Qt::AlignRight; }

    // A month as TReserveSeries counts them, as "yyyy-mm".
    static QString MonthText(int month);

    Q_INVOKABLE QImage RenderImage(const QSize& size);
    // Writes the page as a PNG at its present size (at least 1x1).
    bool SaveImage(const QString& file, QString& error);

    static QString OthersName() { return QStringLiteral("其他"); }
    static QString TotalName() { return QStringLiteral("合计"); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ToggleLine(QLineSeries* line);
    void ShowValue(QLineSeries* line, const QPointF& point, bool state);
    // The month axis's range and ticks for a plot of that width.
    void PlaceMonthTicks(double width);
    // Puts the legend right of the plot or below it, for the chart's present size.
    void PlaceLegend();

    QStackedLayout* FStack;
    QLabel* FEmpty;
    QChartView* FView;
    QChart* FChart;
    QCategoryAxis* FMonthAxis = nullptr;
    // The months of the series shown, and those the axis labels now.
    std::vector<int> FMonths;
    std::vector<int> FTickMonths;
    // The chart's own margins, and the widest label of the amount axis.
    QMargins FMargins;
    double FAmountsWidth = 0;
    // The legend's size with every name whole, one entry high, and the room
    // an entry takes beside its name.
    QSizeF FLegendSize;
    double FLegendChrome = 0;
    bool FLegendBelow = false;
    // The line under the mouse, whose value the tool tip shows.
    QPointer<QLineSeries> FHovered;
};
