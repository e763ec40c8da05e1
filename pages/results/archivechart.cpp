/*
 * Draws one archive column as a line chart, with horizontal lines for its average, the average
 * minus and plus one standard deviation, and %RSD, and a statistics footer under the plot. Plot
 * loads the points and statistics, then ApplyAutomatic sets each axis range unless a zoom, scroll
 * or manual scale has fixed that axis. From then on, axis-range and plot-area signals keep the
 * ticks, the thinned data trace and the line value labels in step. Click zooms, rubber-band zooms
 * and auto-scales push views onto zoomInfo_, with the view before the first one kept as origin.
 * Undo walks back through those views and Show Entire Graph clears them. The popup menu also
 * prints, copies to the clipboard and sets colours, which are saved in the user's settings.
 */
#include "archivechart.h"

#include "database.h"
#include "dialogservice.h"
#include "numbertext.h"
#include "pagehost.h"
#include "toolkitcolor.h"

#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QColorDialog>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>
#include <QSvgGenerator>
#include <QToolButton>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

// Drops the newest view and returns the one now on top, or the origin once none is left. With
// steps A and B it returns A, with only A it returns the origin, and an empty history also gives
// the origin.
TQZoomInfo::View TQZoomInfo::GetPreviousZoom()
{
    if (!steps_.empty())
        steps_.pop_back();
    return steps_.empty() ? origin_ : steps_.back();
}

namespace chartcolors {

namespace {
// The organisation name under which every colour preference is stored in the user-scope native
// settings.
constexpr char kKey[] = "KVT515";
// Each colour lives in the ArchiveChart group, so a key becomes ArchiveChart/ followed by it.
QString path(const char* key)
{
    return QStringLiteral("ArchiveChart/") + QLatin1String(key);
}
}  // namespace

// Returns the stored colour, or fallback when the entry is missing, not a number, negative or
// wider than 32 bits.
std::uint32_t Read(const char* key, std::uint32_t fallback)
{
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kKey);
    bool ok = false;
    const qlonglong value = settings.value(path(key)).toLongLong(&ok);
    if (!ok || value < 0 || value > std::numeric_limits<std::uint32_t>::max())
        return fallback;
    return static_cast<std::uint32_t>(value);
}

void Write(const char* key, std::uint32_t colour)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kKey);
    settings.setValue(path(key), static_cast<qlonglong>(colour));
    // sync writes the entry to storage at once, instead of whenever the settings are next flushed.
    settings.sync();
}

// Packs the colour with red in the low byte, green next and blue above it, dropping alpha: red
// 255, green 128, blue 0 gives 0x0080FF.
std::uint32_t FromQColor(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return static_cast<std::uint32_t>(rgb.red()) | static_cast<std::uint32_t>(rgb.green()) << 8 |
           static_cast<std::uint32_t>(rgb.blue()) << 16;
}

}  // namespace chartcolors

namespace {

// A plain colour of the toolkit; system and default colours fall back to the given one.
QColor plain(std::uint32_t colour, const QColor& fallback)
{
    const QColor c = toolkitcolor::toQColor(colour);
    return c.isValid() ? c : fallback;
}

// Makes a statistics series a two-point horizontal line at y from x0 to x1. A missing or
// non-finite value (NaN, infinity) empties the series, so it is neither drawn nor marked.
void setLine(QLineSeries* series, double x0, double x1, const std::optional<double>& y)
{
    if (!y || !std::isfinite(*y)) {
        series->clear();
        return;
    }
    series->replace(QList<QPointF>{{x0, *y}, {x1, *y}});
}

}  // namespace

// The view owns the chart it is made with (setChart would leave a default one unowned).
TArchiveChart::TArchiveChart(PageHost& host, QWidget* parent)
        : QChartView(new QChart, parent), host_(host), chart_(chart())
{
    setObjectName(QStringLiteral("chartArchive"));
    setRenderHint(QPainter::Antialiasing, false);
    setRubberBand(QChartView::RectangleRubberBand);
    // The chart must be built before the colours are applied, because the colour setters reach
    // into the series, the legend markers and the value marks.
    BuildChart();
    BuildPopupMenu();
    // Saved colours are read back, each falling back to its built-in default when none is stored.
    SetDataColour(chartcolors::Read(chartcolors::kDataKey, chartcolors::kData));
    SetStatsColour(chartcolors::Read(chartcolors::kStatsKey, chartcolors::kStats));
    SetBackgroundColour(chartcolors::Read(chartcolors::kBackgroundKey, chartcolors::kBackground));
}

TArchiveChart::~TArchiveChart() = default;

void TArchiveChart::BuildChart()
{
    chart_->setTitle(QStringLiteral("Archive Chart"));
    chart_->legend()->setAlignment(Qt::AlignBottom);
    // Each entry is a piece of its line, in its colour and style: the solid average apart from
    // the dotted deviation and %RSD lines.
    chart_->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
    // Both axes are children of the chart. A tick anchor of 0 puts the dynamic ticks on multiples
    // of the interval, so 0 is a tick whenever it is in range.
    axisX_ = new QValueAxis(chart_);
    axisY_ = new QValueAxis(chart_);
    for (QValueAxis* axis : {axisX_, axisY_}) {
        axis->setTickType(QValueAxis::TicksDynamic);
        axis->setTickAnchor(0);
    }
    chart_->addAxis(axisX_, Qt::AlignBottom);
    chart_->addAxis(axisY_, Qt::AlignLeft);

    // Series 0 holds the data, 1 the average, 2 and 3 the average minus and plus one standard
    // deviation, and 4 the %RSD, matching the lines Plot sets.
    const char* names[] = {"Series1", "Series2", "Series3", "Series4", "Series5"};
    const char* titles[] = {"", "Average", "Standard Deviation", "StdDev High", "%RSD"};
    for (std::size_t i = 0; i < series_.size(); ++i) {
        auto* series = new QLineSeries(chart_);
        series->setObjectName(QLatin1String(names[i]));
        series->setName(QLatin1String(titles[i]));
        chart_->addSeries(series);
        series->attachAxis(axisX_);
        series->attachAxis(axisY_);
        series_[i] = series;
    }
    // The chart package draws a point's label centred over it, cut at the plot's edge, or (not
    // clipped) beyond the plot, where a zoom leaves it painted: each line's value is an item of
    // the chart's own, kept inside the plot.
    for (auto& mark : marks_) {
        mark = new QGraphicsSimpleTextItem(chart_);
        mark->setZValue(100);
        mark->hide();
    }
    // Only the data series gets point markers, and only when Plot asks for them. The legend
    // entries of the data and of the upper deviation line are hidden, so the legend shows Average,
    // Standard Deviation and %RSD once each.
    series_[0]->setMarkerSize(7);
    for (int hidden : {0, 3})
        for (QLegendMarker* marker : chart_->legend()->markers(series_[static_cast<std::size_t>(hidden)]))
            marker->setVisible(false);

    foot_ = new QGraphicsSimpleTextItem(chart_);
    // The footer follows the chart's size. The thinned trace depends on the plot's pixel width and
    // the x range, and the ticks and marks depend on both axes' ranges and on the plot area.
    connect(chart_, &QGraphicsWidget::geometryChanged, this, &TArchiveChart::PlaceFoot);
    connect(chart_, &QChart::plotAreaChanged, this, &TArchiveChart::UpdateTrace);
    connect(axisX_, &QValueAxis::rangeChanged, this, &TArchiveChart::UpdateTrace);
    for (QValueAxis* axis : {axisX_, axisY_})
        connect(axis, &QValueAxis::rangeChanged, this, &TArchiveChart::UpdateTicks);
    connect(chart_, &QChart::plotAreaChanged, this, &TArchiveChart::UpdateTicks);
    connect(chart_, &QChart::plotAreaChanged, this, &TArchiveChart::PlaceMarks);
    for (QValueAxis* axis : {axisX_, axisY_})
        connect(axis, &QValueAxis::rangeChanged, this, &TArchiveChart::PlaceMarks);
    // Both axes start at 0..1, so ticks are fitted before any data arrives.
    SetRange(axisX_, 0, 1);
    SetRange(axisY_, 0, 1);
    PlaceFoot();
}

void TArchiveChart::BuildPopupMenu()
{
    popArchGraph_ = new QMenu(this);
    popArchGraph_->setObjectName(QStringLiteral("popArchGraph"));
    // Adds a named action. With nullptr as the slot, the if constexpr leaves the action
    // unconnected, for choices that are read only through their checked state.
    auto add = [this](QMenu* menu, const char* name, const QString& caption, auto slot) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        if constexpr (!std::is_same_v<decltype(slot), std::nullptr_t>)
            connect(action, &QAction::triggered, this, slot);
        return action;
    };
    mnuShowEntireGraph_ = add(popArchGraph_, "mnuShowEntireGraph", QStringLiteral("Show Entire Graph"),
                              &TArchiveChart::mnuShowEntireGraphClick);
    mnuUndoLastZoom_ =
        add(popArchGraph_, "mnuUndoLastZoom", QStringLiteral("Undo Last Zoom"), &TArchiveChart::mnuUndoLastZoomClick);
    mnuAutoScale_ = add(popArchGraph_, "mnuAutoScale", QStringLiteral("Auto-Scale"), &TArchiveChart::mnuAutoScaleClick);
    QMenu* scale = popArchGraph_->addMenu(QStringLiteral("Set Scale"));
    scale->setObjectName(QStringLiteral("mnuSetScale"));
    add(scale, "mnuScaletoData", QStringLiteral("Scale to Data"), &TArchiveChart::mnuScaletoDataClick);
    add(scale, "mnuManual", QStringLiteral("Scale Manually"), &TArchiveChart::mnuManualClick);
    popArchGraph_->addSeparator();
    add(popArchGraph_, "mnuPrintChart", QStringLiteral("Print"), &TArchiveChart::mnuPrintChartClick);
    add(popArchGraph_, "mnuCopytoClipboard", QStringLiteral("Copy to Clipboard"),
        &TArchiveChart::mnuCopytoClipboardClick);
    popArchGraph_->addSeparator();
    QMenu* preferences = popArchGraph_->addMenu(QStringLiteral("Preferences"));
    preferences->setObjectName(QStringLiteral("mnuPreferences"));
    QMenu* trace = preferences->addMenu(QStringLiteral("Set Trace Color"));
    trace->setObjectName(QStringLiteral("mnuSetTraceColor"));
    add(trace, "mnuSetDataTraceColor", QStringLiteral("Data"), &TArchiveChart::mnuSetDataTraceColorClick);
    add(trace, "mnuSetStatsTraceColor", QStringLiteral("Statistics"), &TArchiveChart::mnuSetStatsTraceColorClick);
    add(preferences, "mnuSetBackgroundColor", QStringLiteral("Set Background Color"),
        &TArchiveChart::mnuSetBackgroundColorClick);
    add(preferences, "mnuResetDefaults", QStringLiteral("Reset Default Colors"), &TArchiveChart::mnuResetDefaultsClick);
    preferences->addSeparator();
    // Nothing in the program reads it: the chart scrolls one way.
    add(preferences, "mnuInvertScrolling", QStringLiteral("Invert Scrolling"), nullptr)->setCheckable(true);
    preferences->addSeparator();

    // The print options are plain choices: none checked prints in portrait over the whole page.
    QMenu* orientation = preferences->addMenu(QStringLiteral("Print Orientation"));
    orientation->setObjectName(QStringLiteral("mnuPrintOrientation"));
    // Action groups are exclusive by default, so at most one orientation and one sizing can be
    // checked; none is checked at first.
    auto* orientations = new QActionGroup(orientation);
    mnuPrintLandscape_ = add(orientation, "mnuPrintLandscape", QStringLiteral("Landscape"), nullptr);
    QAction* portrait = add(orientation, "mnuPrintPortrait", QStringLiteral("Portrait"), nullptr);
    QMenu* sizing = preferences->addMenu(QStringLiteral("Print Sizing"));
    sizing->setObjectName(QStringLiteral("mnuPrintSizing"));
    auto* sizings = new QActionGroup(sizing);
    QAction* fit = add(sizing, "mnuPrintFitToPage", QStringLiteral("Fit to Page"), nullptr);
    mnuPrintKeepScreenProportion_ =
        add(sizing, "mnuPrintKeepScreenProportion", QStringLiteral("Keep Screen Proportion"), nullptr);
    for (QAction* a : {mnuPrintLandscape_, portrait})
        orientations->addAction(a)->setCheckable(true);
    for (QAction* a : {fit, mnuPrintKeepScreenProportion_})
        sizings->addAction(a)->setCheckable(true);

    // No zoom exists yet, so Undo, Show Entire Graph and Auto-Scale start hidden.
    ShowZoomTools(false);
}

void TArchiveChart::SetToolButtons(QToolButton* autoScale, QToolButton* fullGraph)
{
    tbtnAutoScale_ = autoScale;
    tbtnFullGraph_ = fullGraph;
    // Either button may be null. Both come up enabled only when a zoom step is already recorded.
    ShowZoomTools(zoomInfo_.GetZoomLevel() > 0);
}

void TArchiveChart::ShowZoomTools(bool shown)
{
    mnuUndoLastZoom_->setVisible(shown);
    mnuShowEntireGraph_->setVisible(shown);
    mnuAutoScale_->setVisible(shown);
    if (tbtnFullGraph_)
        tbtnFullGraph_->setEnabled(shown);
    if (tbtnAutoScale_)
        tbtnAutoScale_->setEnabled(shown);
}

QString TArchiveChart::FootText() const
{
    return foot_->text();
}

QString TArchiveChart::TitleText() const
{
    return chart_->title();
}

TQZoomInfo::View TArchiveChart::CurrentView() const
{
    // The axes' present ranges, the form in which zoom steps are recorded and compared.
    return {axisX_->min(), axisX_->max(), axisY_->min(), axisY_->max()};
}

void TArchiveChart::SetRange(QValueAxis* axis, double minimum, double maximum)
{
    if (!(maximum > minimum)) {
        // A range of no height (one value) is drawn around it.
        const double half = minimum != 0 ? std::abs(minimum) * 0.06 : 1.0;
        // A single value of 50 gives 47..53 (6% of its size each way), and a single 0 gives -1..1.
        minimum -= half;
        maximum += half;
    }
    // The chart package lays out a label for every tick of the new range at the step it has:
    // widening 1..2 to 1..20000 at a step of 1 would build twenty thousand labels first. A
    // narrower range keeps the wider step until its own change sets the finer one.
    FitTicks(axis, maximum - minimum, true);
    axis->setRange(minimum, maximum);
}

void TArchiveChart::PlaceFoot()
{
    const QRectF area = chart_->rect();
    const QRectF text = foot_->boundingRect();
    // The bottom margin is the footer's height plus 8 pixels; the text is centred across the chart
    // and sits 4 pixels above its bottom edge.
    const int room = static_cast<int>(std::ceil(text.height())) + 8;
    QMargins margins = chart_->margins();
    // Margins are set only when they differ, so an unchanged footer does not lay the chart out
    // again.
    if (margins.bottom() != room) {
        margins.setBottom(room);
        chart_->setMargins(margins);
    }
    foot_->setPos(area.left() + (area.width() - text.width()) / 2, area.bottom() - text.height() - 4);
}

void TArchiveChart::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    PlaceFoot();
}

void TArchiveChart::Plot(const QString& title, const chartstats::Column& column, bool markers)
{
    chart_->setTitle(title);
    // sorted_ records whether the points rise in x. Only then may UpdateTrace binary-search and
    // thin them.
    data_ = column.points;
    sorted_ =
        std::is_sorted(data_.begin(), data_.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    // Clearing allShown_ makes the next UpdateTrace fill the emptied series, even when that call
    // shows every point.
    allShown_ = false;
    series_[0]->clear();
    series_[0]->setPointsVisible(markers);

    stats_ = chartstats::Compute(column.samples);
    foot_->setText(chartstats::FootText(stats_));
    // x0 and x1 are the smallest and largest x, not the first and last points, so the statistic
    // lines span the data even when it is unsorted. With no points, both ends are 0.
    double x0 = 0, x1 = 0;
    if (!column.points.isEmpty()) {
        const auto [lo, hi] = std::minmax_element(column.points.begin(), column.points.end(),
                                                  [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
        x0 = lo->x();
        x1 = hi->x();
    }
    setLine(series_[1], x0, x1, stats_.mean);
    // The deviation lines need a standard deviation; without one they are emptied like any other
    // missing statistic.
    setLine(series_[2], x0, x1, stats_.stdDev ? std::optional<double>(*stats_.mean - *stats_.stdDev) : std::nullopt);
    setLine(series_[3], x0, x1, stats_.stdDev ? std::optional<double>(*stats_.mean + *stats_.stdDev) : std::nullopt);
    setLine(series_[4], x0, x1, stats_.rsd);

    // A new plot drops any fixed range, so both axes follow the data and its lines.
    autoX_ = true;
    autoY_ = true;
    ApplyAutomatic();
    // The range may come out the same as before, and then the range signals may stay silent, so
    // the trace, footer and marks are refreshed here too.
    UpdateTrace();
    PlaceFoot();
    PlaceMarks();
}

void TArchiveChart::PlaceMarks()
{
    const QRectF plot = chart_->plotArea();
    const double xMin = axisX_->min(), xMax = axisX_->max();
    const double yMin = axisY_->min(), yMax = axisY_->max();
    // Mark i labels statistics series i + 1 and is painted in the colour SetStatsColour gives
    // those lines.
    for (std::size_t i = 0; i < marks_.size(); ++i) {
        QGraphicsSimpleTextItem* mark = marks_[i];
        QLineSeries* line = series_[i + 1];
        const QList<QPointF> ends = line->points();
        // A line out of view has no mark; one that runs on beyond the view is marked where it
        // leaves it.
        if (ends.size() < 2 || plot.isEmpty() || ends[0].y() < yMin || ends[0].y() > yMax || ends[1].x() < xMin ||
            ends[0].x() > xMax) {
            mark->hide();
            continue;
        }
        const double y = ends[0].y();
        mark->setFont(line->pointLabelsFont());
        mark->setText(QString::number(y));
        // The value is placed at the line's right end, or at the view's right edge if the line
        // runs past it. Example: on a plot from 100 to 500 pixels, a label 40 wide centred at 495
        // is clamped to start at 460, inside the plot.
        const QPointF at = chart_->mapToPosition(QPointF(std::min(ends[1].x(), xMax), y), line);
        const QRectF box = mark->boundingRect();
        const double left =
            std::clamp(at.x() - box.width() / 2, plot.left(), std::max(plot.left(), plot.right() - box.width()));
        double top = at.y() - box.height() - 2;
        // The label goes 2 pixels above the line when there is room; otherwise it goes just below
        // the line, kept above the plot's bottom.
        if (top < plot.top())
            top = std::min(at.y() + 2, plot.bottom() - box.height());
        mark->setPos(left, std::max(top, plot.top()));
        mark->show();
    }
}

QList<QGraphicsSimpleTextItem*> TArchiveChart::LineMarks() const
{
    // Copies of the item pointers; the items stay owned by the chart.
    return {marks_.begin(), marks_.end()};
}

void TArchiveChart::UpdateTicks()
{
    // Unlike SetRange, this may also choose a finer step, so a narrowed range gets denser ticks
    // once it is in place.
    for (QValueAxis* axis : {axisX_, axisY_})
        FitTicks(axis, axis->max() - axis->min(), false);
}

void TArchiveChart::FitTicks(QValueAxis* axis, double span, bool widenOnly)
{
    const QRectF area = chart_->plotArea();
    const bool x = axis == axisX_;
    const double pixels = x ? area.width() : area.height();
    // Aims for a tick every 90 pixels across or every 40 up, with at least two. A plot 900 wide
    // over a span of 1000 asks NiceStep for about 100.
    const double ticks = std::max(2.0, std::floor(pixels / (x ? 90 : 40)));
    const double step = chartstats::NiceStep(span / ticks, x);
    // An unchanged step is left alone. When only widening, a finer step is refused here and is set
    // later by UpdateTicks.
    if (axis->tickInterval() == step || (widenOnly && step < axis->tickInterval()))
        return;
    axis->setTickInterval(step);
    // Labels show as many decimals as StepDecimals gives for the step, and the format is reset
    // only when it differs.
    const QString format = QStringLiteral("%.%1f").arg(chartstats::StepDecimals(step));
    if (axis->labelFormat() != format)
        axis->setLabelFormat(format);
}

void TArchiveChart::ColourLegend()
{
    // The chart package leaves a marker's pen black whatever its series' pen.
    for (QLineSeries* series : series_)
        for (QLegendMarker* marker : chart_->legend()->markers(series)) {
            marker->setPen(series->pen());
            // The brush takes the pen's colour, so the marker's filled shape matches the line.
            marker->setBrush(series->pen().color());
        }
}

void TArchiveChart::UpdateTrace()
{
    // A line through many more points than the plot has pixel columns draws the same as one
    // through each column's first, lowest, highest and last point, in their order: drawing
    // 100,000 points costs far more than finding those.
    const int columns = std::max(1, static_cast<int>(chart_->plotArea().width()));
    const double lo = axisX_->min(), hi = axisX_->max();
    // Every point is shown as it is when the data is unsorted (binary search needs order), when
    // there are at most four points per pixel column, or when the x range is empty. allShown_
    // skips replacing the same full list again on each range change.
    if (!sorted_ || data_.size() <= 4 * columns || !(hi > lo)) {
        if (!allShown_) {
            series_[0]->replace(data_);
            allShown_ = true;
        }
        return;
    }
    const auto byX = [](const QPointF& p, double x) { return p.x() < x; };
    // first is the first point at or right of lo, and last is the last point at or left of hi.
    qsizetype first = std::lower_bound(data_.begin(), data_.end(), lo, byX) - data_.begin();
    qsizetype last =
        std::upper_bound(data_.begin(), data_.end(), hi, [](double x, const QPointF& p) { return x < p.x(); }) -
        data_.begin() - 1;
    // One point beyond each edge carries the line to the border.
    first = std::max<qsizetype>(0, first - 1);
    last = std::min<qsizetype>(data_.size() - 1, last + 1);
    QList<QPointF> shown;
    shown.reserve(4 * columns + 8);
    // Points fall into columns by their x. With 500 columns over x 0..1000 the scale is 0.5, so x
    // from 0 up to 2 lands in column 0, and 100,000 points there thin to at most 2,000 plus the
    // edge points.
    const double scale = columns / (hi - lo);
    qsizetype i = first;
    while (i <= last) {
        const double bucket = std::floor((data_[i].x() - lo) * scale);
        qsizetype end = i, low = i, high = i;
        // The run extends while the next point lies in the same column, tracking the indexes of
        // the lowest and highest y.
        while (end + 1 <= last && std::floor((data_[end + 1].x() - lo) * scale) == bucket) {
            ++end;
            if (data_[end].y() < data_[low].y())
                low = end;
            if (data_[end].y() > data_[high].y())
                high = end;
        }
        qsizetype picks[] = {i, low, high, end};
        // Sorting the four indexes keeps the points in x order. An index that repeats, such as a
        // point that is both first and lowest, is added once.
        std::sort(std::begin(picks), std::end(picks));
        qsizetype previous = -1;
        for (qsizetype p : picks)
            if (p != previous) {
                shown.append(data_[p]);
                previous = p;
            }
        i = end + 1;
    }
    series_[0]->replace(shown);
    // Cleared so the full list is put back the next time every point fits.
    allShown_ = false;
}

void TArchiveChart::ApplyAutomatic()
{
    // The automatic range holds every series, as the lines of the statistics are drawn on the
    // value axis too.
    double xMin = std::numeric_limits<double>::infinity(), xMax = -xMin;
    double yMin = xMin, yMax = -xMin;
    for (std::size_t s = 0; s < series_.size(); ++s) {
        // Series 0 may hold only the thinned points, so the full data_ is scanned instead.
        const QList<QPointF> points = s == 0 ? data_ : series_[s]->points();
        for (const QPointF& p : points) {
            xMin = std::min(xMin, p.x());
            xMax = std::max(xMax, p.x());
            yMin = std::min(yMin, p.y());
            yMax = std::max(yMax, p.y());
        }
    }
    // With no points at all, both axes fall back to 0..1.
    if (xMin > xMax) {
        xMin = yMin = 0;
        xMax = yMax = 1;
    }
    // Only the axes that are still automatic are reset; a fixed axis keeps its range.
    if (autoX_)
        SetRange(axisX_, xMin, xMax);
    if (autoY_)
        SetRange(axisY_, yMin, yMax);
}

int TArchiveChart::FirstVisibleIndex() const
{
    // Scans from the start, so it also works on unsorted data. Returns -1 when no point lies in
    // the x range.
    const double lo = axisX_->min(), hi = axisX_->max();
    const int n = static_cast<int>(data_.size());
    for (int i = 0; i < n; ++i) {
        const double x = data_[i].x();
        if (x >= lo && x <= hi)
            return i;
    }
    return -1;
}

int TArchiveChart::LastVisibleIndex() const
{
    // Scans back from the end. Returns -1 when no point lies in the x range.
    const double lo = axisX_->min(), hi = axisX_->max();
    for (int i = static_cast<int>(data_.size()) - 1; i >= 0; --i) {
        const double x = data_[i].x();
        if (x >= lo && x <= hi)
            return i;
    }
    return -1;
}

void TArchiveChart::ZoomTo(double xMin, double xMax, double yMin, double yMax)
{
    // The view before the first zoom is kept as the origin, for undo to return to.
    if (zoomInfo_.GetZoomLevel() == 0)
        zoomInfo_.SetOrigin(CurrentView());
    // Both axes become fixed, so ApplyAutomatic leaves them alone until Plot or Show Entire Graph
    // sets them automatic again, or Scale to Data does so for the value axis.
    autoX_ = false;
    autoY_ = false;
    SetRange(axisX_, xMin, xMax);
    SetRange(axisY_, yMin, yMax);
    // The step recorded is the view read back from the axes, which SetRange may have widened.
    chartArchiveZoom();
}

void TArchiveChart::chartArchiveZoom()
{
    zoomInfo_.AddZoom(CurrentView());
    ShowZoomTools(true);
}

void TArchiveChart::ClickZoom(QPointF value)
{
    const int first = FirstVisibleIndex();
    // A click zoom needs more than three points between the first and last in view, and a click
    // inside the view.
    if (first < 0 || LastVisibleIndex() - first + 1 <= 3)
        return;
    const TQZoomInfo::View v = CurrentView();
    const double x = value.x(), y = value.y();
    if (x < v.xMin || x > v.xMax || y < v.yMin || y > v.yMax)
        return;
    const double dx = v.xMax - v.xMin, dy = v.yMax - v.yMin;
    // Halves the view around the click: x 0..100 clicked at 40 becomes 15..65, and y is treated
    // the same way.
    ZoomTo(x - 0.25 * dx, x + 0.25 * dx, y - 0.25 * dy, y + 0.25 * dy);
}

void TArchiveChart::tbtnZoomModeClick(bool down)
{
    zoomMode_ = down;
    if (down)
        viewport()->setCursor(Qt::CrossCursor);
    else
        viewport()->unsetCursor();
}

void TArchiveChart::mnuUndoLastZoomClick()
{
    // With no step left, undo resets to the whole data instead.
    if (zoomInfo_.GetZoomLevel() <= 0) {
        mnuShowEntireGraphClick();
        return;
    }
    // Going back keeps both axes fixed at the returned view, even when it is the origin. Undo does
    // not hide the zoom tools.
    const TQZoomInfo::View r = zoomInfo_.GetPreviousZoom();
    autoX_ = false;
    autoY_ = false;
    SetRange(axisX_, r.xMin, r.xMax);
    SetRange(axisY_, r.yMin, r.yMax);
}

void TArchiveChart::mnuShowEntireGraphClick()
{
    // Clearing the history means the next zoom records a fresh origin.
    ShowZoomTools(false);
    autoX_ = true;
    autoY_ = true;
    ApplyAutomatic();
    zoomInfo_.ClearZoomInfo();
}

void TArchiveChart::AutoScale(bool fromToolbar)
{
    const int first = FirstVisibleIndex();
    const int last = LastVisibleIndex();
    // Nothing in view leaves the chart as it is. From the toolbar, a single visible point is also
    // refused.
    if (first < 0 || last < 0 || (fromToolbar && last - first == 0))
        return;
    const int span = last - first;
    // Large spans are sampled: under 500 points every point is read, under 1500 every second,
    // under 4000 every fourth, under 10000 every eighth, and otherwise every twelfth. A span of
    // 3000 reads every fourth point.
    int step = 12;
    if (span < 10000)
        step = 8;
    if (span < 4000)
        step = 4;
    if (span < 1500)
        step = 2;
    if (span < 500)
        step = 1;
    double lo = data_[first].y();
    double hi = lo;
    for (int i = first; i <= last; i += step) {
        const double y = data_[i].y();
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
    // 6% of the spread is added each way. A flat run (spread 0) reaches SetRange as one value and
    // is widened there, so 50 becomes 47..53.
    const double margin = (hi - lo) * 0.06;
    // The x range stays as it is, and the new value range is recorded as a zoom step.
    ZoomTo(axisX_->min(), axisX_->max(), lo - margin, hi + margin);
}

void TArchiveChart::mnuScaletoDataClick()
{
    // Only the value axis becomes automatic; the x axis changes too only if it is already
    // automatic.
    autoY_ = true;
    ApplyAutomatic();
}

void TArchiveChart::mnuManualClick()
{
    // AskScale returns no value when the user cancels.
    const std::optional<std::pair<QString, QString>> texts = host_.AskScale();
    if (!texts)
        return;
    double minimum = 0, maximum = 0;
    try {
        // StrToFloat reports unreadable text by throwing; its message is shown and the scale is
        // left unchanged.
        minimum = numtext::StrToFloat(texts->first.toStdString());
        maximum = numtext::StrToFloat(texts->second.toStdString());
    } catch (const std::exception& e) {
        DialogService::showMessage(QString::fromStdString(e.what()));
        return;
    }
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || !(minimum < maximum)) {
        DialogService::showMessage(QStringLiteral("The minimum must be less than the maximum."));
        return;
    }
    // A manual scale fixes the value axis but is not recorded as a zoom step. The auto-scale
    // button is enabled even with no zoom history.
    autoY_ = false;
    SetRange(axisY_, minimum, maximum);
    if (tbtnAutoScale_)
        tbtnAutoScale_->setEnabled(true);
}

void TArchiveChart::mnuPrintChartClick()
{
    // Without a printer from the page, a high-resolution default printer is made once and reused,
    // so its settings carry over between prints.
    QPrinter* printer = printer_;
    if (!printer) {
        if (!defaultPrinter_)
            defaultPrinter_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer = defaultPrinter_.get();
    }
    // The orientation is set from the menu for this print only. The earlier orientation is
    // restored afterwards, on cancel too.
    const QPageLayout::Orientation saved = printer->pageLayout().orientation();
    printer->setPageOrientation(mnuPrintLandscape_->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPrintDialog dialog(printer, this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (DialogService::instance()->execDialog(dialog) != QDialog::Accepted) {
        printer->setPageOrientation(saved);
        return;
    }

    SettleLayout();
    QPainter painter;
    bool printed = printer->isValid() && painter.begin(printer);
    if (printed) {
        const int pageW = printer->width() - 1;
        const int pageH = printer->height() - 1;
        QRect target(0, 0, pageW, pageH);
        const int chartW = std::max(1, width());
        const int chartH = std::max(1, height());
        if (mnuPrintKeepScreenProportion_->isChecked()) {
            // Keep Screen Proportion fits the chart's shape inside the page, comparing the ratios
            // in 64 bits so the products cannot overflow. A chart 800 by 400 on a page 1000 by
            // 1400 takes the second branch: height 400 × 1000 / 800 = 500, placed 450 down.
            // Without the option, the chart is stretched over the whole page.
            if (static_cast<qint64>(chartH) * pageW > static_cast<qint64>(pageH) * chartW) {
                const int w = static_cast<int>(static_cast<qint64>(chartW) * pageH / chartH);
                target = QRect((pageW - w) / 2, 0, w, pageH);
            } else {
                const int h = static_cast<int>(static_cast<qint64>(chartH) * pageW / chartW);
                target = QRect(0, (pageH - h) / 2, pageW, h);
            }
        }
        render(&painter, QRectF(target), viewport()->rect(), Qt::IgnoreAspectRatio);
        // The print counts as done only if the painter finishes and the printer reports no error;
        // any failure brings one warning.
        printed = painter.end() && printer->printerState() != QPrinter::Error;
    }
    printer->setPageOrientation(saved);
    if (!printed)
        DialogService::warn(QStringLiteral("The chart could not be printed."));
}

void TArchiveChart::SettleLayout()
{
    // The chart lays out its title, axes and legend when the event loop next runs: a picture
    // taken before that (a print right after a plot) would show the chart as it was.
    if (QGraphicsLayout* layout = chart_->layout())
        layout->activate();
}

void TArchiveChart::mnuCopytoClipboardClick()
{
    // The chart as a vector picture (image/svg+xml) that documents and drawing programs scale
    // without loss, and beside it the picture as drawn (image/png and the platform's image types)
    // for programs that take only pictures.
    QByteArray svg;
    QBuffer svgBuffer(&svg);
    QSvgGenerator generator;
    generator.setOutputDevice(&svgBuffer);
    // The picture takes the viewport's size and the screen's logical resolution, so its units
    // match the pixels on screen.
    generator.setSize(viewport()->size());
    generator.setResolution(logicalDpiX());
    generator.setViewBox(QRect(QPoint(0, 0), viewport()->size()));
    generator.setTitle(chart_->title());
    SettleLayout();
    QPainter painter(&generator);
    render(&painter, QRectF(QPointF(0, 0), viewport()->size()), viewport()->rect(), Qt::IgnoreAspectRatio);
    painter.end();

    // grab takes the widget as drawn on screen, for the PNG and plain-image entries.
    const QImage image = grab().toImage();
    QByteArray png;
    QBuffer pngBuffer(&png);
    pngBuffer.open(QIODevice::WriteOnly);
    image.save(&pngBuffer, "PNG");

    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/svg+xml"), svg);
    data->setData(QStringLiteral("image/png"), png);
    data->setImageData(image);
    // The clipboard takes ownership of the mime data.
    QApplication::clipboard()->setMimeData(data);
}

bool TArchiveChart::ChooseColour(std::uint32_t& colour)
{
    // One dialog is made on first use and kept, so it reopens on the last colour chosen.
    if (!colorDialog_) {
        colorDialog_ = new QColorDialog(this);
        colorDialog_->setObjectName(QStringLiteral("ColorDialog"));
    }
    // On cancel, colour is left untouched and false is returned.
    if (DialogService::instance()->execDialog(*colorDialog_) != QDialog::Accepted)
        return false;
    colour = chartcolors::FromQColor(colorDialog_->currentColor());
    return true;
}

void TArchiveChart::SetDataColour(std::uint32_t colour)
{
    QPen pen = series_[0]->pen();
    pen.setColor(plain(colour, Qt::red));
    series_[0]->setPen(pen);
    // Both the pen and the series colour are set so that they agree, and then the legend is
    // recoloured to match.
    series_[0]->setColor(pen.color());
    ColourLegend();
}

void TArchiveChart::SetStatsColour(std::uint32_t colour)
{
    const QColor c = plain(colour, Qt::blue);
    for (std::size_t i = 1; i < series_.size(); ++i) {
        QPen pen(c);
        // The average is drawn solid and the deviation and %RSD lines dotted. The value marks take
        // the same colour.
        pen.setStyle(i == 1 ? Qt::SolidLine : Qt::DotLine);
        series_[i]->setPen(pen);
    }
    for (QGraphicsSimpleTextItem* mark : marks_)
        mark->setBrush(c);
    ColourLegend();
}

void TArchiveChart::SetBackgroundColour(std::uint32_t colour)
{
    // The default colour is the chart's own background.
    chart_->setBackgroundBrush(QBrush(plain(colour, Qt::white)));
}

void TArchiveChart::mnuSetDataTraceColorClick()
{
    std::uint32_t colour = 0;
    if (!ChooseColour(colour))
        return;
    SetDataColour(colour);
    // The colour is applied first and then saved for the next run.
    chartcolors::Write(chartcolors::kDataKey, colour);
}

void TArchiveChart::mnuSetStatsTraceColorClick()
{
    std::uint32_t colour = 0;
    if (!ChooseColour(colour))
        return;
    SetStatsColour(colour);
    chartcolors::Write(chartcolors::kStatsKey, colour);
}

void TArchiveChart::mnuSetBackgroundColorClick()
{
    std::uint32_t colour = 0;
    if (!ChooseColour(colour))
        return;
    SetBackgroundColour(colour);
    chartcolors::Write(chartcolors::kBackgroundKey, colour);
}

void TArchiveChart::mnuResetDefaultsClick()
{
    SetDataColour(chartcolors::kData);
    SetStatsColour(chartcolors::kStats);
    SetBackgroundColour(chartcolors::kBackground);
    // The defaults are written as well, so the reset still holds after a restart.
    chartcolors::Write(chartcolors::kDataKey, chartcolors::kData);
    chartcolors::Write(chartcolors::kStatsKey, chartcolors::kStats);
    chartcolors::Write(chartcolors::kBackgroundKey, chartcolors::kBackground);
}

// Mouse: a left click in zoom mode (or with Shift) zooms in, a right one undoes; otherwise the
// left button drags a zoom rectangle and the right one scrolls, or opens the menu when it did not.

void TArchiveChart::mousePressEvent(QMouseEvent* event)
{
    // Shift or zoom mode acts only when some data is in view. A left click then zooms in, a right
    // click undoes, and the press goes no further.
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (FirstVisibleIndex() >= 0 && (shift || zoomMode_)) {
        if (event->button() == Qt::LeftButton)
            ClickZoom(chart_->mapToValue(chart_->mapFromScene(mapToScene(event->position().toPoint())), series_[0]));
        else if (event->button() == Qt::RightButton)
            mnuUndoLastZoomClick();
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton) {
        // The axis minimums are remembered so that the release can tell a plain right click, which
        // opens the menu, from a drag, which scrolls.
        rememberedXMin_ = axisX_->min();
        rememberedYMin_ = axisY_->min();
        scrolling_ = true;
        lastPos_ = event->position().toPoint();
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // The view before a possible rubber band is kept, so the release can see whether the base
        // class zoomed.
        beforeRubberBand_ = CurrentView();
        rubberBandArmed_ = true;
    }
    QChartView::mousePressEvent(event);
}

void TArchiveChart::mouseMoveEvent(QMouseEvent* event)
{
    if (scrolling_ && (event->buttons() & Qt::RightButton)) {
        const QPoint delta = event->position().toPoint() - lastPos_;
        lastPos_ = event->position().toPoint();
        if (!delta.isNull()) {
            autoX_ = false;
            autoY_ = false;
            // Scrolling moves the view by the mouse's pixel movement and fixes both axes.
            chart_->scroll(-delta.x(), delta.y());
        }
        event->accept();
        return;
    }
    QChartView::mouseMoveEvent(event);
}

void TArchiveChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        scrolling_ = false;
        const bool shift = event->modifiers() & Qt::ShiftModifier;
        // The menu opens only when the drag left both axes where they were, and not with Shift in
        // zoom mode.
        if (!(shift && zoomMode_) && axisX_->min() == rememberedXMin_ && axisY_->min() == rememberedYMin_)
            ShowPopup(event->position().toPoint());
        event->accept();
        return;
    }
    const bool armed = rubberBandArmed_ && event->button() == Qt::LeftButton;
    if (event->button() == Qt::LeftButton)
        rubberBandArmed_ = false;
    // The base class finishes the rubber-band zoom; comparing the views afterwards shows whether
    // one happened.
    QChartView::mouseReleaseEvent(event);
    if (armed && !(CurrentView() == beforeRubberBand_)) {
        // The rubber band zoomed: a step of the history like any other.
        if (zoomInfo_.GetZoomLevel() == 0)
            zoomInfo_.SetOrigin(beforeRubberBand_);
        autoX_ = false;
        autoY_ = false;
        chartArchiveZoom();
    }
}

void TArchiveChart::ShowPopup(const QPoint& pos)
{
    popArchGraph_->popup(mapToGlobal(pos));
}
