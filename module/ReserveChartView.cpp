#include "module/ReserveChartView.h"

#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QHelpEvent>
#include <QImageWriter>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QStackedLayout>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "data/DisplayFormat.h"
#include "ledger/ReserveSeries.h"
#include "ledger/ReserveSummary.h"
#include "rtl/TargetFile.h"
#include "vcl/Application.h"
#include "vcl/Controls.h"

namespace {

// Round steps (1, 2, 5 times a power of ten) giving about `ticks` intervals.
double NiceStep(double span, int ticks) {
    if (!(span > 0))
        return 1;
    const double raw = span / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * power)
            return m * power;
    return 10 * power;
}

// Qt Charts gives each label of a horizontal axis an equal share of the
// axis, less this padding on either side, and cuts a longer label ("202...").
constexpr double AxisLabelPadding = 4;

// The share of the chart's width the right-hand legend, the amount axis and
// the margins may take together; a wider legend goes below the plot.
constexpr double LegendBesideShare = 0.4;

} // namespace

TReserveChartView::TReserveChartView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ReserveChart"));
    FStack = new QStackedLayout(this);
    FEmpty = new QLabel(QStringLiteral("无数据"), this);
    FEmpty->setObjectName(QStringLiteral("NoData"));
    FEmpty->setAlignment(Qt::AlignCenter);
    FChart = new QChart();
    FChart->setAnimationOptions(QChart::NoAnimation);
    FView = new QChartView(FChart, this);
    FView->setRenderHint(QPainter::Antialiasing);
    FStack->addWidget(FEmpty);
    FStack->addWidget(FView);
    FStack->setCurrentWidget(FEmpty);
    FView->viewport()->installEventFilter(this);
}

bool TReserveChartView::eventFilter(QObject* watched, QEvent* event) {
    // The help event Qt sends once the mouse rests: the scene answers it
    // with the tool tip of an item under the mouse, and hides any tip when
    // none has one. Over a line its value stays instead.
    if (event->type() == QEvent::ToolTip && watched == FView->viewport() && FHovered &&
        FHovered->isVisible()) {
        RunGuarded([&] {
            const QPoint at = static_cast<QHelpEvent*>(event)->pos();
            const QPointF inChart = FChart->mapFromScene(FView->mapToScene(at));
            ShowValue(FHovered, FChart->mapToValue(inChart, FHovered), true);
        });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool TReserveChartView::ShowsNoData() const {
    return FStack->currentWidget() == FEmpty;
}

QLineSeries* TReserveChartView::Line(const QString& name) const {
    for (QAbstractSeries* s : FChart->series())
        if (s->name() == name)
            return qobject_cast<QLineSeries*>(s);
    return nullptr;
}

void TReserveChartView::SetSeries(const TReserveSeries& series, const TBookName& name) {
    // A new chart each time: the old one, its lines, axes and legend go
    // whole (a chart that is emptied and filled again keeps growing).
    QChart* old = FChart;
    FChart = new QChart();
    FChart->setAnimationOptions(QChart::NoAnimation);
    FView->setChart(FChart);
    delete old;
    FMonthAxis = nullptr;
    FHovered = nullptr;
    FMargins = FChart->margins();
    FAmountsWidth = 0;
    FLegendBelow = false;
    FMonths = series.Months();
    FTickMonths.clear();
    if (series.IsEmpty()) {
        FStack->setCurrentWidget(FEmpty);
        return;
    }

    QFont text = font();
    text.setPixelSize(ScaleBy96(12));
    FChart->legend()->setFont(text);
    FChart->legend()->setAlignment(Qt::AlignRight);

    double low = 0;
    double high = 0;
    for (const TReserveSeries::TLine& l : series.Lines()) {
        auto* line = new QLineSeries();
        switch (l.Kind) {
        case TReserveSeries::TLineKind::Book:
            line->setName(name ? name(l.HasBook, l.Book) : QString::number(l.Book));
            break;
        case TReserveSeries::TLineKind::Others:
            line->setName(OthersName());
            break;
        case TReserveSeries::TLineKind::Total:
            line->setName(TotalName());
            break;
        }
        // A point's x is its month: the month ends lie on whole numbers.
        for (std::size_t i = 0; i < l.Values.size(); ++i) {
            line->append(static_cast<qreal>(FMonths[i]), l.Values[i]);
            low = std::min(low, l.Values[i]);
            high = std::max(high, l.Values[i]);
        }
        // Added first, so the pen keeps the theme's colour.
        FChart->addSeries(line);
        QPen pen = line->pen();
        pen.setWidth(ScaleBy96(l.Kind == TReserveSeries::TLineKind::Total ? 3 : 2));
        // The total stands apart from the theme's repeating colours.
        if (l.Kind == TReserveSeries::TLineKind::Total)
            pen.setColor(Qt::black);
        line->setPen(pen);
        connect(line, &QLineSeries::hovered, this, [this, line](const QPointF& p, bool state) {
            RunGuarded([&] {
                FHovered = state ? line : nullptr;
                ShowValue(line, p, state);
            });
        });
    }

    // The months: ticks on month ends of the rows, labelled yyyy-mm, chosen
    // for the plot's width each time it changes (the choice changes no
    // width, so this settles at once).
    FMonthAxis = new QCategoryAxis();
    FMonthAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    FMonthAxis->setLabelsFont(text);
    FChart->addAxis(FMonthAxis, Qt::AlignBottom);
    PlaceMonthTicks(std::max<double>(FChart->plotArea().width(), ScaleBy96(200)));
    connect(FChart, &QChart::plotAreaChanged, FMonthAxis,
            [this](const QRectF& r) { RunGuarded([&] { PlaceMonthTicks(r.width()); }); });

    // The amount axis: round steps labelled in the ledger amount's format.
    auto* amounts = new QCategoryAxis();
    amounts->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    amounts->setLabelsFont(text);
    const double step = NiceStep(high - low, 6);
    const double from = std::floor(low / step) * step;
    const double to = std::max(std::ceil(high / step) * step, from + step);
    const TFloatFormat format(TReserveSummary::AmountFormat());
    amounts->setStartValue(from);
    const QFontMetricsF amountMetrics(text);
    for (int i = 0; from + i * step <= to + step / 2; ++i) {
        const double v = from + i * step;
        const QString label = format.Format(std::fabs(v) < step / 1e6 ? 0.0 : v);
        FAmountsWidth = std::max(FAmountsWidth, amountMetrics.horizontalAdvance(label));
        amounts->append(label, v);
    }
    amounts->setRange(from, to);
    FChart->addAxis(amounts, Qt::AlignLeft);
    for (QAbstractSeries* s : FChart->series()) {
        s->attachAxis(FMonthAxis);
        s->attachAxis(amounts);
    }

    // A click on a legend entry hides or shows its line.
    for (QLegendMarker* marker : FChart->legend()->markers()) {
        auto* line = qobject_cast<QLineSeries*>(marker->series());
        connect(marker, &QLegendMarker::clicked, this,
                [this, line] { RunGuarded([&] { ToggleLine(line); }); });
    }

    // The legend's place follows the chart's size. A legend below the plot
    // widens the chart's bottom margin, which would raise the chart's least
    // size (and the view's, which QChartView takes from it): that stays as it
    // is with the legend on the right.
    FChart->setMinimumSize(FChart->effectiveSizeHint(Qt::MinimumSize));
    // The legend's size on the right with every name whole (its widest
    // entry, one high), and what an entry takes beside its name.
    FLegendSize = FChart->legend()->effectiveSizeHint(Qt::PreferredSize);
    double widestName = 0;
    const QFontMetricsF legendMetrics(FChart->legend()->font());
    for (QAbstractSeries* s : FChart->series())
        widestName = std::max(widestName, legendMetrics.horizontalAdvance(s->name()));
    qreal left = 0;
    qreal top = 0;
    qreal right = 0;
    qreal bottom = 0;
    FChart->legend()->layout()->getContentsMargins(&left, &top, &right, &bottom);
    FLegendChrome = std::max(0.0, FLegendSize.width() - left - right - widestName);
    connect(FChart, &QChart::geometryChanged, this, [this] { RunGuarded([&] { PlaceLegend(); }); });
    PlaceLegend();
    FStack->setCurrentWidget(FView);
}

void TReserveChartView::PlaceLegend() {
    QLegend* legend = FChart->legend();
    const QList<QLegendMarker*> markers = legend->markers();
    const auto count = static_cast<int>(markers.size());
    if (!FMonthAxis || count == 0)
        return;
    const QSizeF chart = FChart->size();
    const double aside = FMargins.left() + FMargins.right() + FAmountsWidth + ScaleBy96(12);
    // Decided from the chart's size and the names only: where the legend
    // goes changes neither, so the choice never flips back by itself.
    FLegendBelow = aside + FLegendSize.width() > LegendBesideShare * chart.width();
    // The names a legend entry shows: whole, or cut to `width`.
    auto label = [&](double width) {
        const QFontMetricsF metrics(legend->font());
        for (QLegendMarker* marker : markers) {
            const QString name = marker->series()->name();
            const QString shown =
                width > 0 ? metrics.elidedText(name, Qt::ElideRight, width) : name;
            if (marker->label() != shown)
                marker->setLabel(shown);
        }
    };
    if (!FLegendBelow) {
        label(0);
        if (!legend->isAttachedToChart())
            legend->attachToChart();
        legend->setAlignment(Qt::AlignRight);
        if (FChart->margins() != FMargins)
            FChart->setMargins(FMargins);
        return;
    }

    // Below: Qt Charts puts an attached legend there in one row, cutting
    // every name to fit; a detached one lays its entries out in columns,
    // top to bottom, as wide as their widest entry. As many columns of the
    // widest entry as the width holds, as few rows as they need, and no more
    // rows than a third of the chart's height holds: then the names are cut
    // to the columns that takes.
    qreal left = 0;
    qreal top = 0;
    qreal right = 0;
    qreal bottom = 0;
    legend->layout()->getContentsMargins(&left, &top, &right, &bottom);
    const double entryWidth = std::max(1.0, FLegendSize.width() - left - right);
    const double entryHeight = std::max(1.0, FLegendSize.height() - top - bottom);
    const double room =
        std::max(1.0, chart.width() - FMargins.left() - FMargins.right() - left - right);
    const int fit =
        std::max(1, static_cast<int>((chart.height() / 3 - 2 * bottom) / entryHeight - 0.5));
    int columns = std::clamp(static_cast<int>(room / entryWidth), 1, count);
    int rows = (count + columns - 1) / columns;
    if (rows > fit)
        columns = (count + fit - 1) / fit;
    rows = (count + columns - 1) / columns;
    columns = (count + rows - 1) / rows;
    const double columnWidth = std::min(entryWidth, std::floor(room / columns));
    label(columnWidth < entryWidth ? columnWidth - FLegendChrome : 0);
    const double width = columns * columnWidth + left + right;
    // The detached layout starts a new column where the next entry would
    // pass the bottom less twice the bottom margin: half an entry more than
    // `rows` entries keeps that many in each column.
    const double height = std::ceil(2 * bottom + (rows + 0.5) * entryHeight);

    if (legend->isAttachedToChart())
        legend->detachFromChart();
    legend->setAlignment(Qt::AlignLeft);
    QMargins margins = FMargins;
    margins.setBottom(FMargins.bottom() + static_cast<int>(height));
    if (FChart->margins() != margins)
        FChart->setMargins(margins);
    // In the bottom margin, below the month labels.
    qreal chartBottom = 0;
    FChart->layout()->getContentsMargins(&left, &top, &right, &chartBottom);
    const QRectF place(std::round((chart.width() - width) / 2),
                       chart.height() - chartBottom - FMargins.bottom() / 2.0 - height, width,
                       height);
    if (legend->geometry() != place)
        legend->setGeometry(place);
}

QString TReserveChartView::MonthText(int month) {
    return QStringLiteral("%1-%2")
        .arg(month / 12, 4, 10, QLatin1Char('0'))
        .arg(month % 12 + 1, 2, 10, QLatin1Char('0'));
}

void TReserveChartView::PlaceMonthTicks(double width) {
    if (!FMonthAxis || FMonths.empty() || !(width > 0))
        return;
    // The room a whole label needs: its text, Qt's padding and a pixel.
    const QFontMetricsF metrics(FMonthAxis->labelsFont());
    double label = 0;
    for (const int month : {FMonths.front(), FMonths.back()})
        label = std::max(label, metrics.horizontalAdvance(MonthText(month)));
    const double share = label + 2 * AxisLabelPadding + 1;
    // Qt divides the axis among the labels and one more tick.
    const auto fit = static_cast<std::size_t>(std::max(1.0, std::floor(width / share) - 1));

    // Half a label's room beyond the first and last month, so that their
    // labels are not cut at the plot's edges.
    const double first = FMonths.front();
    const double span = FMonths.back() - first;
    double margin = 1;
    if (span > 0)
        margin = width > 2 * share ? share * span / (2 * (width - share)) : span / 2;
    const double perMonth = width / (span + 2 * margin);
    // The labels lie within width - share; spaced at least this far apart,
    // no more than `fit` of them do.
    const double spacing =
        std::max(share, fit > 1 ? (width - share) / static_cast<double>(fit - 1) : width);

    // The month ends of the rows, each far enough from the one before: as
    // many as fit, from the first month on.
    std::vector<int> ticks;
    for (const int month : FMonths)
        if (ticks.empty() || (month - ticks.back()) * perMonth >= spacing * (1 - 1e-9))
            ticks.push_back(month);
    if (ticks.size() > fit)
        ticks.resize(fit);

    FMonthAxis->setRange(first - margin, first + span + margin);
    if (ticks == FTickMonths)
        return;
    FTickMonths = ticks;
    for (const QString& old : FMonthAxis->categoriesLabels())
        FMonthAxis->remove(old);
    // The first category is empty: it only places the first labelled tick.
    FMonthAxis->setStartValue(ticks.front());
    for (const int month : ticks)
        FMonthAxis->append(MonthText(month), month);
}

void TReserveChartView::ToggleLine(QLineSeries* line) {
    if (!line)
        return;
    line->setVisible(!line->isVisible());
    // The hidden line's entry stays in the legend, dimmed.
    for (QLegendMarker* marker : FChart->legend()->markers(line)) {
        marker->setVisible(true);
        QColor label = marker->labelBrush().color();
        label.setAlphaF(line->isVisible() ? 1.0 : 0.4);
        marker->setLabelBrush(label);
        QColor swatch = marker->brush().color();
        swatch.setAlphaF(line->isVisible() ? 1.0 : 0.4);
        marker->setBrush(swatch);
    }
}

void TReserveChartView::ShowValue(QLineSeries* line, const QPointF& point, bool state) {
    if (!state || FMonths.empty()) {
        QToolTip::hideText();
        return;
    }
    // The month end nearest the mouse, and the line's value there.
    const double x = point.x();
    auto it = std::lower_bound(FMonths.begin(), FMonths.end(), x,
                               [](int month, double at) { return month < at; });
    if (it == FMonths.end() || (it != FMonths.begin() && x - *(it - 1) < *it - x))
        --it;
    const auto at = static_cast<int>(it - FMonths.begin());
    if (at >= line->count())
        return;
    const TFloatFormat format(TReserveSummary::AmountFormat());
    const QPointF shown = line->at(at);
    const QString text =
        QStringLiteral("%1\n%2: %3").arg(line->name(), MonthText(*it), format.Format(shown.y()));
    // Beside the point the tip names, in the view's screen coordinates.
    const QPoint where =
        FView->mapFromScene(FChart->mapToScene(FChart->mapToPosition(shown, line)));
    QToolTip::showText(FView->viewport()->mapToGlobal(where), text, FView->viewport());
}

QImage TReserveChartView::RenderImage(const QSize& size) {
    const QSize old = this->size();
    const QSize target = size.expandedTo(QSize(1, 1));
    if (target != old) {
        resize(target);
        FStack->setGeometry(QRect(QPoint(0, 0), target));
    }
    // The chart lays itself out in posted events, a few rounds of them: the
    // legend's move changes the plot's width, which chooses new month ticks,
    // whose labels are laid out in turn.
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents();
    QImage image(target, QImage::Format_ARGB32_Premultiplied);
    image.fill(palette().color(QPalette::Window));
    {
        QPainter painter(&image);
        render(&painter);
    }
    if (target != old)
        resize(old);
    return image;
}

bool TReserveChartView::SaveImage(const QString& file, QString& error) {
    const QImage image = RenderImage(size());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) {
        error = QStringLiteral("图片不能编码为 PNG: %1").arg(writer.errorString());
        return false;
    }
    return WriteTargetFile(file, png, error);
}
