#include "module/ReserveChartView.h"

#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTimeAxis>
#include <QFontMetrics>
#include <QImageWriter>
#include <QLabel>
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
#include "rtl/DateUtils.h"
#include "rtl/TargetFile.h"
#include "vcl/Application.h"
#include "vcl/Controls.h"

namespace {

// The TDateTime's day at midnight, local time, as msecs since the epoch
// (what the dates axis takes).
qint64 AxisTime(double date) {
    const QDate day = QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(date)));
    return QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch();
}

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
    FMonthEnds.clear();
    if (series.IsEmpty()) {
        FStack->setCurrentWidget(FEmpty);
        return;
    }

    QFont text = font();
    text.setPixelSize(ScaleBy96(12));
    FChart->legend()->setFont(text);
    FChart->legend()->setAlignment(Qt::AlignRight);
    for (int month : series.Months())
        FMonthEnds.push_back(AxisTime(TReserveSeries::MonthEnd(month)));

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
        for (std::size_t i = 0; i < l.Values.size(); ++i) {
            line->append(static_cast<qreal>(FMonthEnds[i]), l.Values[i]);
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
            RunGuarded([&] { ShowValue(line, p, state); });
        });
    }

    auto* dates = new QDateTimeAxis();
    dates->setFormat(QStringLiteral("yyyy-MM"));
    dates->setLabelsFont(text);
    const qint64 day = 86'400'000;
    const qint64 first = FMonthEnds.front();
    const qint64 last = FMonthEnds.back();
    dates->setRange(QDateTime::fromMSecsSinceEpoch(first == last ? first - 15 * day : first),
                    QDateTime::fromMSecsSinceEpoch(first == last ? last + 15 * day : last));
    // One tick per month end while they fit, else eight.
    const auto months = static_cast<int>(FMonthEnds.size());
    const int ticks = months <= 13 ? std::max(months, 2) : 8;
    dates->setTickCount(ticks);
    // Qt Charts cuts a label wider than its tick's share of the plot: as
    // many ticks as whole "yyyy-mm" labels fit, each time the plot changes
    // width (the count changes no width, so this settles at once).
    const int labelWidth =
        QFontMetrics(text).horizontalAdvance(QStringLiteral("0000-00 ")) + ScaleBy96(12);
    connect(FChart, &QChart::plotAreaChanged, dates, [dates, ticks, labelWidth](const QRectF& r) {
        const int fit = std::clamp(static_cast<int>(r.width()) / labelWidth + 1, 2, ticks);
        if (dates->tickCount() != fit)
            dates->setTickCount(fit);
    });
    FChart->addAxis(dates, Qt::AlignBottom);

    // The amount axis: round steps labelled in the ledger amount's format.
    auto* amounts = new QCategoryAxis();
    amounts->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    amounts->setLabelsFont(text);
    const double step = NiceStep(high - low, 6);
    const double from = std::floor(low / step) * step;
    const double to = std::max(std::ceil(high / step) * step, from + step);
    const TFloatFormat format(TReserveSummary::AmountFormat());
    amounts->setStartValue(from);
    for (int i = 0; from + i * step <= to + step / 2; ++i) {
        const double v = from + i * step;
        amounts->append(format.Format(std::fabs(v) < step / 1e6 ? 0.0 : v), v);
    }
    amounts->setRange(from, to);
    FChart->addAxis(amounts, Qt::AlignLeft);
    for (QAbstractSeries* s : FChart->series()) {
        s->attachAxis(dates);
        s->attachAxis(amounts);
    }

    // A click on a legend entry hides or shows its line.
    for (QLegendMarker* marker : FChart->legend()->markers()) {
        auto* line = qobject_cast<QLineSeries*>(marker->series());
        connect(marker, &QLegendMarker::clicked, this,
                [this, line] { RunGuarded([&] { ToggleLine(line); }); });
    }
    FStack->setCurrentWidget(FView);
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
    if (!state || FMonthEnds.empty()) {
        QToolTip::hideText();
        return;
    }
    // The month end nearest the mouse, and the line's value there.
    const auto x = static_cast<qint64>(point.x());
    auto it = std::lower_bound(FMonthEnds.begin(), FMonthEnds.end(), x);
    if (it == FMonthEnds.end() || (it != FMonthEnds.begin() && x - *(it - 1) < *it - x))
        --it;
    const auto at = static_cast<int>(it - FMonthEnds.begin());
    if (at >= line->count())
        return;
    const TFloatFormat format(TReserveSummary::AmountFormat());
    const QString text =
        QStringLiteral("%1\n%2: %3")
            .arg(line->name(),
                 QDateTime::fromMSecsSinceEpoch(*it).date().toString(QStringLiteral("yyyy-MM")),
                 format.Format(line->at(at).y()));
    QToolTip::showText(QCursor::pos(), text, FView);
}

QImage TReserveChartView::RenderImage(const QSize& size) {
    const QSize old = this->size();
    const QSize target = size.expandedTo(QSize(1, 1));
    if (target != old) {
        resize(target);
        FStack->setGeometry(QRect(QPoint(0, 0), target));
    }
    // The chart lays itself out in posted events.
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
