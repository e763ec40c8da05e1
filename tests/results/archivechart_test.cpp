// The archive chart: the statistics, the points of a grid column, zoom and undo, scaling,
// printing, copying and the colours kept in the settings.
#include "archivechart.h"
#include "archivegridmodel.h"
#include "archiveviewer.h"
#include "chartstats.h"
#include "database.h"
#include "dialogservice.h"
#include "loggridview.h"
#include "pagehost.h"
#include "testenv.h"
#include "testpages.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMenu>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QValueAxis>
#include <cmath>

namespace {

using chartstats::Stats;

// Formats an optional statistic with five decimals, or as "none" when it is empty; it only feeds
// failure messages, so a wrong foot text also shows the deviation that was computed.
QString fmt(const std::optional<double>& v)
{
    return v ? QString::number(*v, 'f', 5) : QStringLiteral("none");
}

// Rows of a grid file: Seq, Log Name, Timestamp and one value column.
std::vector<QStringList> rows(const std::vector<std::pair<int, QString>>& values)
{
    // Builds one grid row per pair, with its Seq and its value; every row gets the same log name
    // and timestamp, so rows differ only in Seq and value. The value stays text, so a test can put
    // a non-number such as "x" in it.
    std::vector<QStringList> out;
    for (const auto& [seq, value] : values)
        out.push_back({QString::number(seq), "On Run", "1/2/2012 10:00:00 AM", value});
    return out;
}

QList<QPointF> points(const QLineSeries* series)
{
    return series->points();
}

// A page host that draws, writes and queues nothing and reports that no one is logged on. AskScale
// counts its calls and returns the preset answer; an empty answer plays the part of a cancelled
// scale dialog.
class ScaleHost : public PageHost {
public:
    void SetStreamDisplay(const QString&) override {}
    void WriteSinglePoint(int, const std::string&) override {}
    void Queue(const char*, const std::string&) override {}
    bool LoggedOn() const override { return false; }
    std::optional<std::pair<QString, QString>> AskScale() override
    {
        ++asked;
        return answer;
    }
    std::optional<std::pair<QString, QString>> answer;
    int asked = 0;
};

// Keeps only the message-kind entries the test environment's dialog service recorded, so other
// dialogs, such as the print dialog, don't show up in the comparisons against exact message lists.
QStringList chartMessages()
{
    QStringList texts;
    for (const auto& shown : testenv::dialogs().shown())
        if (shown.kind == DialogService::Kind::Message)
            texts << shown.text;
    return texts;
}

}  // namespace

TEST(ChartStats, SmallCases)
{
    struct Case {
        const char* name;
        std::vector<double> samples;
        const char* foot;
    };
    // The deviation divides by n - 1: for {1, 3} the mean is 2, the squares sum to 2, and 2 / 1
    // gives sqrt(2) = 1.41421, so %RSD = 1.41421 / 2 * 100 = 70.71068. For {5, 4, 3, 2, 1} the
    // squares sum to 10, and 10 / 4 = 2.5 gives 1.58114. A mean of 0 gives no %RSD, and a spread
    // of 1 around 1e9 rounds to 0.00000%.
    const Case cases[] = {
        {"none", {}, "Samples: 0     Average: n/a     Standard Deviation: n/a     %RSD: n/a"},
        {"one", {4.5}, "Samples: 1     Average: 4.50000     Standard Deviation: n/a     %RSD: n/a"},
        {"two", {1, 3}, "Samples: 2     Average: 2.00000     Standard Deviation: 1.41421     %RSD: 70.71068%"},
        {"constant", std::vector<double>(1000, static_cast<float>(0.1)),
         "Samples: 1000     Average: 0.10000     Standard Deviation: 0.00000     %RSD: 0.00000%"},
        {"known",
         {5, 4, 3, 2, 1},
         "Samples: 5     Average: 3.00000     Standard Deviation: 1.58114     %RSD: 52.70463%"},
        {"textbook",
         {2, 4, 4, 4, 5, 5, 7, 9},
         "Samples: 8     Average: 5.00000     Standard Deviation: 2.13809     %RSD: 42.76180%"},
        {"mean zero", {-1, 1}, "Samples: 2     Average: 0.00000     Standard Deviation: 1.41421     %RSD: n/a"},
        {"large offset",
         {1e9 + 1, 1e9 + 2, 1e9 + 3},
         "Samples: 3     Average: 1000000002.00000     Standard Deviation: 1.00000     %RSD: 0.00000%"},
    };
    // Each case also checks that the count is the number of samples, including the empty case.
    for (const Case& c : cases) {
        const Stats s = chartstats::Compute(c.samples);
        EXPECT_EQ(s.count, static_cast<std::int64_t>(c.samples.size())) << c.name;
        EXPECT_EQ(chartstats::FootText(s), c.foot) << c.name << ": " << fmt(s.stdDev).toStdString();
    }
    // A constant column has no spread at all, not a rounding residue.
    EXPECT_EQ(*chartstats::Compute(std::vector<double>(7, 0.1)).stdDev, 0.0);
}

TEST(ChartStats, TickStepsAreOneTwoOrFiveTimesAPowerOfTenWithTheirDecimals)
{
    struct Case {
        double rough;
        bool whole;
        double step;
        int decimals;
    };
    // The rough step is rounded up to 1, 2 or 5 times a power of ten; 0.37 becomes 0.5 with one
    // decimal, 0.0123 becomes 0.02 with two and 140 becomes 200. With whole set, the step is never
    // below 1, so 0.2 gives 1 and 1.1 gives 2. A rough step of 0 or below gives 1.
    const Case cases[] = {
        {0.37, false, 0.5, 1}, {3.7, false, 5, 0}, {0.0123, false, 0.02, 2}, {140, false, 200, 0}, {0.1, false, 0.1, 1},
        {1.1, true, 2, 0},     {0.2, true, 1, 0},  {37, true, 50, 0},        {0, true, 1, 0},      {-3, false, 1, 0},
    };
    for (const Case& c : cases) {
        const double step = chartstats::NiceStep(c.rough, c.whole);
        EXPECT_DOUBLE_EQ(step, c.step) << c.rough;
        // The decimals are taken from the returned step, not from the rough one, so they match
        // what the labels will need.
        EXPECT_EQ(chartstats::StepDecimals(step), c.decimals) << c.rough;
    }
}

TEST(ChartStats, ColumnPointsAreEachRowsSeqAndOwnValue)
{
    ArchiveGridModel grid;
    auto cells = rows({{3, "1"}, {4, "2"}, {5, "0.1"}, {6, "x"}, {7, "5"}, {8, "6"}});
    // Index 3 - 3 is the row of Seq 3, since the rows start at Seq 3, and column 2 is its
    // timestamp. An unreadable timestamp drops the row even though its value "1" is a number.
    cells[3 - 3][2] = "Invalid";  // Seq 3 is skipped
    grid.ShowCells({"Seq", "Log Name", "Timestamp", "Gain"}, cells);

    // As the expected points show, this call covers the rows of Seq 3 to 7, so Seq 8 is not read.
    // The row of Seq 6 is dropped because its value is "x".
    const chartstats::Column c = chartstats::ReadColumn(grid, 0, 4, 3, 0, 2, false);
    // Row order, X the row's own Seq; "x" is no number; 0.1 as the nearest 32-bit float.
    const QList<QPointF> expected{{4, 2}, {5, static_cast<double>(0.1f)}, {7, 5}};
    EXPECT_EQ(c.points, expected);
    // The samples are the points' Y values in the same order, so the statistics follow exactly the
    // plotted points.
    EXPECT_EQ(c.samples, (std::vector<double>{2, static_cast<double>(0.1f), 5}));

    // An integer column reads "0.1" as no number.
    const chartstats::Column ints = chartstats::ReadColumn(grid, 1, 5, 3, 0, 2, true);
    // This call covers the rows of Seq 4 to 8, and with the integer flag set both "0.1" and "x"
    // are rejected.
    EXPECT_EQ(ints.points, (QList<QPointF>{{4, 2}, {7, 5}, {8, 6}}));
}

class ArchiveChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::dialogs().clear();
        // Clears the stored settings, so colours written by ColoursSurviveARestart can't carry
        // over into other tests.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "KVT515").clear();
        chart = std::make_unique<TArchiveChart>(host);
        // The tool buttons are handed over before the chart is shown, so their enabled states
        // follow the zoom history from the first plot on.
        chart->SetToolButtons(&autoScale, &fullGraph);
        // A fixed size makes the plot area, the tick counts and the clipboard picture sizes the
        // same on every run.
        chart->resize(800, 500);
        chart->show();
    }
    void TearDown() override
    {
        chart.reset();
        testenv::dialogs().clear();
    }

    // Seq 1..n with values i % 10.
    void plot(int n)
    {
        chartstats::Column c;
        for (int i = 1; i <= n; ++i) {
            c.points.append(QPointF(i, i % 10));
            c.samples.push_back(i % 10);
        }
        // Markers are shown only for 51 points or fewer; the viewer test checks the same limit by
        // selecting 51 and then 52 rows.
        chart->Plot("Archive: On Run - Column: Gain", c, n <= 51);
    }

    // Finds a popup menu action by its object name, so the tests can check whether menu entries
    // are visible.
    QAction* item(const char* name) const { return chart->PopupMenu()->findChild<QAction*>(name); }

    ScaleHost host;
    QToolButton autoScale;
    QToolButton fullGraph;
    // Declared after the host and the buttons, so it is destroyed before them; TearDown also
    // resets it explicitly.
    std::unique_ptr<TArchiveChart> chart;
};

TEST_F(ArchiveChartTest, PlotShowsTraceStatisticsAndLines)
{
    chartstats::Column c;
    for (int seq = 3; seq <= 7; ++seq) {
        c.points.append(QPointF(seq, 8 - seq));
        c.samples.push_back(8 - seq);
    }
    // Seq 3 to 7 carry values 5 down to 1.
    chart->Plot("Archive: On Run - Column: Gain", c, true);
    EXPECT_EQ(chart->TitleText(), "Archive: On Run - Column: Gain");
    EXPECT_EQ(chart->Points(), c.points);
    EXPECT_EQ(points(chart->Series(0)), c.points);
    EXPECT_TRUE(chart->Series(0)->pointsVisible());
    EXPECT_EQ(chart->FootText(), "Samples: 5     Average: 3.00000     Standard Deviation: 1.58114     %RSD: 52.70463%");
    // Mean 3, deviation sqrt(2.5) = 1.58114. Series 1 to 4 are the average, mean - sd, mean + sd
    // and %RSD = sd / mean * 100 = 52.7. Each line is a flat pair of points from the first Seq to
    // the last.
    const double s = std::sqrt(2.5);
    EXPECT_EQ(points(chart->Series(1)), (QList<QPointF>{{3, 3}, {7, 3}}));
    EXPECT_EQ(points(chart->Series(2)), (QList<QPointF>{{3, 3 - s}, {7, 3 - s}}));
    EXPECT_EQ(points(chart->Series(3)), (QList<QPointF>{{3, 3 + s}, {7, 3 + s}}));
    EXPECT_EQ(points(chart->Series(4)), (QList<QPointF>{{3, s / 3 * 100}, {7, s / 3 * 100}}));
    EXPECT_EQ(chart->Series(1)->name(), "Average");
    EXPECT_EQ(chart->Series(4)->name(), "%RSD");
    // The automatic view holds every line, the %RSD one included.
    EXPECT_EQ(chart->AxisX()->min(), 3);
    EXPECT_EQ(chart->AxisX()->max(), 7);
    EXPECT_EQ(chart->AxisY()->min(), 1);
    EXPECT_DOUBLE_EQ(chart->AxisY()->max(), s / 3 * 100);

    // One sample: no deviation, so no deviation lines; a mean of 0: no %RSD line.
    chart->Plot("t", {{{5, 2}}, {2}}, true);
    EXPECT_EQ(chart->Series(1)->count(), 2);
    EXPECT_EQ(chart->Series(2)->count(), 0);
    EXPECT_EQ(chart->Series(4)->count(), 0);
    // Values -1 and 1 have a deviation of sqrt(2) but a mean of 0, so the deviation lines are
    // drawn and %RSD is left empty.
    chart->Plot("t", {{{1, -1}, {2, 1}}, {-1, 1}}, true);
    EXPECT_EQ(chart->Series(2)->count(), 2);
    EXPECT_EQ(chart->Series(4)->count(), 0);
    // An empty column clears the points and the lines, and FirstVisibleIndex reports -1.
    chart->Plot("t", {}, false);
    EXPECT_EQ(chart->Points().size(), 0);
    EXPECT_EQ(chart->Series(1)->count(), 0);
    EXPECT_EQ(chart->FirstVisibleIndex(), -1);
}

// Seq numbers are whole: the X axis ticks them at whole steps at every zoom; values get the
// decimals their tick step needs, not eight.
TEST_F(ArchiveChartTest, TicksAreWholeSequenceNumbersAndValuesWithTheDecimalsTheyNeed)
{
    plot(100);
    // Runs after every view change. X ticks must be dynamic, whole and anchored on whole numbers,
    // with 1 to 12 intervals. Y labels must carry exactly the decimals of their tick step: a step
    // of 0.05, for example, needs two decimals, and 0.05 * 100 is whole.
    auto expectReadableTicks = [&](const char* when) {
        const QValueAxis* x = chart->AxisX();
        EXPECT_EQ(x->tickType(), QValueAxis::TicksDynamic) << when;
        EXPECT_GE(x->tickInterval(), 1) << when;
        EXPECT_EQ(x->tickInterval(), std::round(x->tickInterval())) << when;
        EXPECT_EQ(x->tickAnchor(), std::round(x->tickAnchor())) << when;
        EXPECT_EQ(x->labelFormat(), "%.0f") << when;
        // Between two and a dozen labels along the axis.
        const double xTicks = (x->max() - x->min()) / x->tickInterval();
        EXPECT_GE(xTicks, 1) << when;
        EXPECT_LE(xTicks, 12) << when;
        const QValueAxis* y = chart->AxisY();
        const int decimals = chartstats::StepDecimals(y->tickInterval());
        EXPECT_EQ(y->labelFormat(), QStringLiteral("%.%1f").arg(decimals)) << when;
        const double scaled = y->tickInterval() * std::pow(10.0, decimals);
        EXPECT_NEAR(scaled, std::round(scaled), 1e-9) << when << ": every tick shows exactly";
        EXPECT_LE(decimals, 3) << when;
    };
    expectReadableTicks("the whole plot");
    for (int zoom = 0; zoom < 4; ++zoom) {
        // Each click lands a third of the way along the current X range; each zoom halves the
        // range, so a span of about 99 shrinks to about 6 and the steps must still be whole.
        chart->ClickZoom({chart->AxisX()->min() + (chart->AxisX()->max() - chart->AxisX()->min()) / 3, 4.5});
        expectReadableTicks("zoomed in");
    }
}

TEST_F(ArchiveChartTest, ZoomAndUndoRestoreTheExactRanges)
{
    plot(100);
    const TQZoomInfo::View full = chart->CurrentView();
    EXPECT_FALSE(item("mnuUndoLastZoom")->isVisible());
    EXPECT_FALSE(fullGraph.isEnabled());

    // A zoom halves both spans and centres the new X range on the click: for a full span of 99 the
    // view becomes 40 - 24.75 to 40 + 24.75, which is what the xMin check computes.
    chart->ClickZoom({40, 5});
    const TQZoomInfo::View first = chart->CurrentView();
    EXPECT_DOUBLE_EQ(first.xMin, 40 - 0.25 * (full.xMax - full.xMin));
    EXPECT_DOUBLE_EQ(first.xMax - first.xMin, (full.xMax - full.xMin) / 2);
    EXPECT_DOUBLE_EQ(first.yMax - first.yMin, (full.yMax - full.yMin) / 2);
    // Once there is a history, the undo and show-all entries and both tool buttons become
    // available.
    EXPECT_TRUE(item("mnuUndoLastZoom")->isVisible());
    EXPECT_TRUE(item("mnuShowEntireGraph")->isVisible());
    EXPECT_TRUE(fullGraph.isEnabled());
    EXPECT_TRUE(autoScale.isEnabled());

    chart->ClickZoom({45, 4});
    const TQZoomInfo::View second = chart->CurrentView();
    // Each accepted zoom adds one level to the history.
    EXPECT_EQ(chart->ZoomInfo().GetZoomLevel(), 2);

    // Outside the axes, nothing.
    chart->ClickZoom({second.xMax + 1, 4});
    EXPECT_EQ(chart->CurrentView(), second);

    // Undo pops the views back in reverse order and restores them exactly, not recomputed.
    chart->mnuUndoLastZoomClick();
    EXPECT_EQ(chart->CurrentView(), first);
    chart->mnuUndoLastZoomClick();
    EXPECT_EQ(chart->CurrentView(), full);
    // An empty history shows the entire graph.
    chart->ClickZoom({40, 5});
    chart->mnuUndoLastZoomClick();
    // The second undo finds the history empty and falls back to the entire graph, which hides undo
    // again and disables Auto-Scale.
    chart->mnuUndoLastZoomClick();
    EXPECT_EQ(chart->CurrentView(), full);
    EXPECT_FALSE(item("mnuUndoLastZoom")->isVisible());
    EXPECT_FALSE(autoScale.isEnabled());

    chart->ClickZoom({40, 5});
    chart->ClickZoom({41, 5});
    // Show Entire Graph drops the whole history at once, to level 0, whatever the depth.
    chart->mnuShowEntireGraphClick();
    EXPECT_EQ(chart->CurrentView(), full);
    EXPECT_EQ(chart->ZoomInfo().GetZoomLevel(), 0);
    EXPECT_FALSE(item("mnuAutoScale")->isVisible());
}

TEST_F(ArchiveChartTest, MouseZoomsInZoomModeAndOpensTheMenuOtherwise)
{
    plot(100);
    const TQZoomInfo::View full = chart->CurrentView();
    // The centre of the plot area, mapped from scene to view coordinates, so every click lands on
    // the plot.
    const QPoint centre = chart->mapFromScene(chart->chart()->plotArea().center());
    QWidget* area = chart->viewport();

    // In zoom mode a left click zooms in and a right click goes back to the full view instead of
    // opening the menu.
    chart->tbtnZoomModeClick(true);
    QTest::mouseClick(area, Qt::LeftButton, {}, centre);
    EXPECT_EQ(chart->ZoomInfo().GetZoomLevel(), 1);
    EXPECT_NEAR(chart->CurrentView().xMax - chart->CurrentView().xMin, (full.xMax - full.xMin) / 2, 1e-9);
    EXPECT_FALSE(chart->PopupMenu()->isVisible());
    QTest::mouseClick(area, Qt::RightButton, {}, centre);
    EXPECT_EQ(chart->CurrentView(), full);
    EXPECT_EQ(chart->ZoomInfo().GetZoomLevel(), 0);

    // Out of zoom mode, Shift zooms; a plain right click opens the menu.
    chart->tbtnZoomModeClick(false);
    // Out of zoom mode only a Shift-left click zooms.
    QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, centre);
    EXPECT_EQ(chart->ZoomInfo().GetZoomLevel(), 1);
    chart->mnuShowEntireGraphClick();
    QTest::mouseClick(area, Qt::RightButton, {}, centre);
    EXPECT_TRUE(chart->PopupMenu()->isVisible());
    chart->PopupMenu()->hide();

    // A right drag scrolls and opens no menu.
    QTest::mousePress(area, Qt::RightButton, {}, centre);
    // QTest can't move the mouse with a button held, so the move event is built by hand with the
    // right button down. A drag of 60 pixels to the right moves the X range towards lower Seq, and
    // a release after the drag opens no menu.
    QMouseEvent move(QEvent::MouseMove, centre + QPoint(60, 0), area->mapToGlobal(centre + QPoint(60, 0)), Qt::NoButton,
                     Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(area, &move);
    QTest::mouseRelease(area, Qt::RightButton, {}, centre + QPoint(60, 0));
    EXPECT_LT(chart->AxisX()->min(), full.xMin);
    EXPECT_FALSE(chart->PopupMenu()->isVisible());
}

TEST_F(ArchiveChartTest, ManyPointsDrawTheSameLineFromFewer)
{
    chartstats::Column c;
    for (int i = 1; i <= 20000; ++i) {
        c.points.append(QPointF(i, std::sin(i / 50.0) * 100 + (i % 13)));
        c.samples.push_back(c.points.back().y());
    }
    // Widening the axes from the empty chart's 0..1 must not lay out a label per unit first.
    qsizetype mostItems = 0;
    for (QValueAxis* axis : {chart->AxisX(), chart->AxisY()})
        QObject::connect(axis, &QValueAxis::rangeChanged, chart.get(),
                         [&] { mostItems = std::max(mostItems, chart->scene()->items().size()); });
    chart->Plot("t", c, false);
    EXPECT_LT(mostItems, 500);
    // Checks the thinned line: fewer than 5000 points, each one a data point in data order (the
    // cursor only moves forward), reaching both ends of the view and keeping the exact lowest and
    // highest values that lie within the visible X range.
    auto check = [&] {
        const QList<QPointF> drawn = points(chart->Series(0));
        ASSERT_LT(drawn.size(), 5000);
        // Every drawn point is a data point, in the data's order.
        qsizetype at = 0;
        for (const QPointF& p : drawn) {
            while (at < c.points.size() && c.points[at] != p)
                ++at;
            ASSERT_LT(at, c.points.size()) << p.x();
        }
        // The line reaches both borders and keeps the extremes of what it shows.
        EXPECT_LE(drawn.front().x(), std::max(chart->AxisX()->min(), c.points.front().x()));
        EXPECT_GE(drawn.back().x(), std::min(chart->AxisX()->max(), c.points.back().x()));
        double lo = 1e9, hi = -1e9;
        for (const QPointF& p : c.points)
            if (p.x() >= chart->AxisX()->min() && p.x() <= chart->AxisX()->max()) {
                lo = std::min(lo, p.y());
                hi = std::max(hi, p.y());
            }
        double dlo = 1e9, dhi = -1e9;
        for (const QPointF& p : drawn)
            if (p.x() >= chart->AxisX()->min() && p.x() <= chart->AxisX()->max()) {
                dlo = std::min(dlo, p.y());
                dhi = std::max(dhi, p.y());
            }
        EXPECT_EQ(dlo, lo);
        EXPECT_EQ(dhi, hi);
    };
    check();
    // The checks are repeated after each of two zooms near Seq 5000.5, so the line is thinned
    // again for every view.
    chart->ClickZoom({5000.5, 0});
    check();
    chart->ClickZoom({5000.5, 0});
    check();
}

TEST_F(ArchiveChartTest, ClickZoomNeedsMoreThanThreeVisiblePoints)
{
    plot(3);
    const TQZoomInfo::View full = chart->CurrentView();
    // With only three points in view, the zoom is refused and the history stays empty.
    chart->ClickZoom({2, 2});
    EXPECT_EQ(chart->CurrentView(), full);
    EXPECT_EQ(chart->ZoomInfo().GetZoomLevel(), 0);
}

TEST_F(ArchiveChartTest, AutoScaleFitsTheVisibleData)
{
    plot(100);
    chart->ClickZoom({20, 5});
    const TQZoomInfo::View zoomed = chart->CurrentView();
    chart->tbtnAutoScaleClick();
    const TQZoomInfo::View fitted = chart->CurrentView();
    // Auto-Scale keeps the X range and only fits Y.
    EXPECT_EQ(fitted.xMin, zoomed.xMin);
    EXPECT_EQ(fitted.xMax, zoomed.xMax);
    // Values 0..9 lie in the visible Seq range: a 6 % margin around them.
    EXPECT_DOUBLE_EQ(fitted.yMin, -0.54);
    EXPECT_DOUBLE_EQ(fitted.yMax, 9.54);
    // Auto-Scale is stored in the history like a zoom, so a single undo returns to the zoomed
    // view.
    EXPECT_EQ(chart->ZoomInfo().GetZoomLevel(), 2);
    chart->mnuUndoLastZoomClick();
    EXPECT_EQ(chart->CurrentView(), zoomed);

    // Scale to Data gives the value axis back to the data.
    chart->mnuScaletoDataClick();
    EXPECT_EQ(chart->AxisY()->min(), 0);

    // No visible point: the menu's Auto-Scale does nothing.
    chart->Plot("t", {}, false);
    const TQZoomInfo::View empty = chart->CurrentView();
    chart->mnuAutoScaleClick();
    EXPECT_EQ(chart->CurrentView(), empty);
}

// Each statistics line is marked with its value where it ends in view, whole inside the plot
// (the right edge included), and not at all while it is out of view.
TEST_F(ArchiveChartTest, LineValuesStayWholeInsideThePlotAfterZoomAndAutoScale)
{
    plot(100);
    const auto check = [this](const char* step, std::vector<bool> shown) {
        QApplication::processEvents();
        // The plot area is widened by half a pixel on each side, so marks that end exactly on a
        // border still count as inside.
        const QRectF plotArea = chart->chart()->plotArea().adjusted(-0.5, -0.5, 0.5, 0.5);
        // Four marks, one for each statistics line (series 1 to 4); series 0 is the data trace and
        // has no mark.
        const QList<QGraphicsSimpleTextItem*> marks = chart->LineMarks();
        ASSERT_EQ(marks.size(), 4);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(std::string(step) + ", line " + std::to_string(i + 1));
            EXPECT_EQ(marks[i]->isVisible(), shown[static_cast<std::size_t>(i)]);
            if (!marks[i]->isVisible())
                continue;
            // A mark reads its line's Y value as QString::number formats it.
            EXPECT_EQ(marks[i]->text(), QString::number(chart->Series(i + 1)->at(0).y()));
            const QRectF box = marks[i]->mapRectToParent(marks[i]->boundingRect());
            EXPECT_TRUE(plotArea.contains(box))
                << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
        }
    };
    check("the whole graph", {true, true, true, true});
    chart->ClickZoom({90, 5});
    // Zoomed in on the right, the view no longer reaches the %RSD line, so its mark is hidden.
    check("zoomed in at the right", {true, true, true, false});
    chart->tbtnAutoScaleClick();
    check("auto-scaled", {true, true, true, false});
    chart->ClickZoom({90, 4.5});
    // Zooming in again at 4.5 leaves only the average line in view.
    check("the deviation lines out of view", {true, false, false, false});
    chart->mnuShowEntireGraphClick();
    check("the whole graph again", {true, true, true, true});
}

TEST_F(ArchiveChartTest, ManualScaleRefusesBadRanges)
{
    plot(20);
    const TQZoomInfo::View before = chart->CurrentView();
    // Disabled first, so the loop can show that refused ranges leave it disabled and the accepted
    // range enables it.
    autoScale.setEnabled(false);

    struct Case {
        QString min, max, message;
    };
    // Equal and reversed bounds, text that is not a number, and an empty field are each refused
    // with a single message.
    const Case refused[] = {
        {"5", "5", "The minimum must be less than the maximum."},
        {"10", "-1", "The minimum must be less than the maximum."},
        {"1", "abc", "'abc' is not a valid floating point value"},
        {"", "3", "'' is not a valid floating point value"},
    };
    for (const Case& c : refused) {
        // The dialog record is cleared for each case, so each case expects exactly one message.
        testenv::dialogs().clear();
        host.answer = std::make_pair(c.min, c.max);
        chart->mnuManualClick();
        EXPECT_EQ(chartMessages(), QStringList{c.message}) << c.min.toStdString() << " " << c.max.toStdString();
        EXPECT_EQ(chart->CurrentView(), before);
        EXPECT_FALSE(autoScale.isEnabled());
    }

    host.answer.reset();  // cancelled
    chart->mnuManualClick();
    EXPECT_EQ(chart->CurrentView(), before);

    host.answer = std::make_pair(QString("-2.5"), QString("12"));
    chart->mnuManualClick();
    // Only the value axis takes the typed range; X stays as it was.
    EXPECT_EQ(chart->AxisY()->min(), -2.5);
    EXPECT_EQ(chart->AxisY()->max(), 12);
    EXPECT_EQ(chart->AxisX()->min(), before.xMin);
    EXPECT_TRUE(autoScale.isEnabled());
}

TEST_F(ArchiveChartTest, PrintsOnePagePdfWithTheChart)
{
    // QProcess::execute returns a negative value when the program can't be started.
    if (QProcess::execute("pdfinfo", {"-v"}) < 0)
        GTEST_SKIP() << "pdfinfo is not installed";
    plot(30);
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("chart.pdf"));
    chart->SetPrinter(&printer);
    // Landscape and keep-proportion are set so the page checks below can tell landscape output
    // from the default.
    item("mnuPrintLandscape")->setChecked(true);
    item("mnuPrintKeepScreenProportion")->setChecked(true);

    // Cancelled at the print dialog: nothing printed.
    chart->mnuPrintChartClick();
    EXPECT_FALSE(QFile::exists(dir.filePath("chart.pdf")));
    // With no answer queued, the print dialog is recorded as shown and nothing is written.
    ASSERT_EQ(testenv::dialogs().shown().size(), 1u);
    EXPECT_EQ(testenv::dialogs().shown()[0].kind, DialogService::Kind::Dialog);
    EXPECT_EQ(testenv::dialogs().shown()[0].text, "PrintDialog");

    const TQZoomInfo::View before = chart->CurrentView();
    testenv::dialogs().answerDialog([](QDialog&) { return QDialog::Accepted; });
    chart->mnuPrintChartClick();
    EXPECT_TRUE(chartMessages().isEmpty()) << chartMessages().join("|").toStdString();
    EXPECT_EQ(chart->CurrentView(), before);
    // The printer was switched to landscape for the print and is set back to portrait afterwards.
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait) << "the orientation is restored";

    QProcess info;
    info.start("pdfinfo", {dir.filePath("chart.pdf")});
    ASSERT_TRUE(info.waitForFinished());
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QRegularExpression("Pages:\\s+1\\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+)"))) << out.toStdString();
    const QRegularExpressionMatch size = QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+)").match(out);
    // In landscape the page is wider than it is tall.
    EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble()) << "landscape";
    QProcess text;
    text.start("pdftotext", {dir.filePath("chart.pdf"), "-"});
    // pdftotext is optional: the title is only checked when it runs and exits with 0.
    if (text.waitForFinished() && text.exitCode() == 0) {
        EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains("Archive: On Run - Column: Gain"));
    }
}

TEST_F(ArchiveChartTest, PrinterErrorIsReportedAndChangesNothing)
{
    plot(30);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // A folder that can't exist, so the printer can't write the file.
    printer.setOutputFileName("/nonexistent-folder/chart.pdf");
    chart->SetPrinter(&printer);
    const TQZoomInfo::View before = chart->CurrentView();
    const QString foot = chart->FootText();
    testenv::dialogs().answerDialog([](QDialog&) { return QDialog::Accepted; });
    chart->mnuPrintChartClick();
    // The failure is reported in one message, and the view, foot text and points stay as they
    // were.
    EXPECT_EQ(chartMessages(), QStringList{"The chart could not be printed."});
    EXPECT_EQ(chart->CurrentView(), before);
    EXPECT_EQ(chart->FootText(), foot);
    EXPECT_EQ(chart->Points().size(), 30);
}

TEST_F(ArchiveChartTest, CopiesThePictureToTheClipboardAsSvgAndPng)
{
    plot(30);
    QApplication::clipboard()->clear();
    chart->mnuCopytoClipboardClick();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);

    // The vector picture: the chart's own lines and texts, at the size it has on screen.
    const QByteArray svg = data->data("image/svg+xml");
    QSvgRenderer renderer(svg);
    ASSERT_TRUE(renderer.isValid()) << svg.left(200).toStdString();
    // The SVG's view box matches the viewport on screen, so it pastes at the size it is shown.
    EXPECT_EQ(renderer.viewBox(), QRect(QPoint(0, 0), chart->viewport()->size()));
    EXPECT_TRUE(svg.contains("<path") || svg.contains("<polyline")) << "lines, not a picture of them";
    // The title is compared HTML-escaped, since SVG text escapes characters such as ampersands.
    EXPECT_TRUE(svg.contains(chart->TitleText().toHtmlEscaped().toUtf8()));
    EXPECT_FALSE(svg.contains("<image")) << "nothing drawn as pixels";

    // The picture as drawn, as PNG and as the platform's image.
    const QImage png = QImage::fromData(data->data("image/png"), "PNG");
    // The PNG and the platform image are both the size of the grabbed widget.
    EXPECT_EQ(png.size(), chart->grab().size());
    ASSERT_TRUE(data->hasImage());
    EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).size(), png.size());
}

TEST_F(ArchiveChartTest, ColoursSurviveARestart)
{
    auto pick = [](const QColor& colour) {
        // Queues the answer for the next colour dialog: it sets the colour and accepts. The fourth
        // call below has nothing queued and is cancelled.
        testenv::dialogs().answerDialog([colour](QDialog& d) {
            static_cast<QColorDialog&>(d).setCurrentColor(colour);
            return QDialog::Accepted;
        });
    };
    pick(QColor(0x11, 0x22, 0x33));
    chart->mnuSetDataTraceColorClick();
    pick(QColor(0x44, 0x55, 0x66));
    chart->mnuSetStatsTraceColorClick();
    pick(QColor(0x77, 0x88, 0x99));
    chart->mnuSetBackgroundColorClick();
    // A cancelled choice writes nothing.
    chart->mnuSetDataTraceColorClick();

    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "KVT515");
    // Colours are stored with red in the low byte: the colour 0x11, 0x22, 0x33 is stored as
    // 0x332211.
    EXPECT_EQ(settings.value("ArchiveChart/TraceColorData").toUInt(), 0x332211u);
    EXPECT_EQ(settings.value("ArchiveChart/TraceColorStats").toUInt(), 0x665544u);
    EXPECT_EQ(settings.value("ArchiveChart/BackgroundColor").toUInt(), 0x998877u);

    // Each legend entry is a piece of its series' line: its colour and its style (the average
    // solid, the deviation and %RSD lines dotted).
    auto expectLegendInSeriesColours = [&] {
        // Checks that each legend marker takes its series' pen colour and style, since the markers
        // are shaped from their series.
        EXPECT_EQ(chart->chart()->legend()->markerShape(), QLegend::MarkerShapeFromSeries);
        for (int i = 0; i < 5; ++i)
            for (const QLegendMarker* marker : chart->chart()->legend()->markers(chart->Series(i))) {
                EXPECT_EQ(marker->pen().color(), chart->Series(i)->pen().color()) << i;
                EXPECT_EQ(marker->pen().style(), chart->Series(i)->pen().style()) << i;
            }
    };
    expectLegendInSeriesColours();

    // A new chart reads the stored colours: the data colour for series 0, the stats colour for
    // series 1 to 4, and the background colour.
    chart = std::make_unique<TArchiveChart>(host);
    expectLegendInSeriesColours();
    EXPECT_EQ(chart->Series(0)->pen().color(), QColor(0x11, 0x22, 0x33));
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(chart->Series(i)->pen().color(), QColor(0x44, 0x55, 0x66)) << i;
    EXPECT_EQ(chart->Series(2)->pen().style(), Qt::DotLine);
    EXPECT_EQ(chart->chart()->backgroundBrush().color(), QColor(0x77, 0x88, 0x99));

    chart->mnuResetDefaultsClick();
    settings.sync();
    // Because red is stored in the low byte, 0x0000FF is red and 0xFF0000 is blue, which the
    // series checks below confirm.
    EXPECT_EQ(settings.value("ArchiveChart/TraceColorData").toUInt(), 0x0000FFu);
    EXPECT_EQ(settings.value("ArchiveChart/TraceColorStats").toUInt(), 0xFF0000u);
    EXPECT_EQ(settings.value("ArchiveChart/BackgroundColor").toUInt(), 0x20000000u);
    EXPECT_EQ(chart->Series(0)->pen().color(), QColor(Qt::red));
    EXPECT_EQ(chart->Series(1)->pen().color(), QColor(Qt::blue));
    expectLegendInSeriesColours();
}

// The page: the selected rows of the current column plotted on the Graph tab.
TEST(ArchiveViewerGraph, PlotsTheSelectedRowsOfTheCurrentColumn)
{
    testenv::dialogs().clear();
    // The viewer works on the shared database instance, which is released at the end of the test.
    TfraArchiveViewer viewer(testenv::pageServices(*DataBase::Instance()));
    viewer.resize(testenv::kTabSize);
    viewer.show();
    std::vector<std::pair<int, QString>> values;
    for (int seq = 1; seq <= 60; ++seq)
        values.push_back({seq, QString::number(seq * 0.5)});
    viewer.GridModel()->ShowCells({"Seq", "Log Name", "Timestamp", "Gain"}, rows(values));
    LogGridView* grid = viewer.Grid();
    auto* button = viewer.findChild<QToolButton*>("btnGraphSelCol");

    struct Case {
        int top, bottom;  // model rows
        bool markers;
    };
    // Rows 2 to 52 are 51 rows and keep their markers; rows 2 to 53 are 52 rows and lose them.
    for (const Case& c : {Case{2, 52, true}, Case{2, 53, false}}) {
        viewer.findChild<QTabWidget*>("pcViewer")->setCurrentIndex(0);
        // The current cell is in column 3 (Gain), so the graph takes that column.
        grid->setCurrentIndex(grid->model()->index(c.top, 3));
        grid->selectionModel()->select(
            QItemSelection(grid->model()->index(c.top, 3), grid->model()->index(c.bottom, 3)),
            QItemSelectionModel::ClearAndSelect);
        ASSERT_TRUE(button->isEnabled());
        // Graphing switches to the Graph tab (index 1), where the grid's tools are hidden and the
        // chart's are shown.
        button->click();

        TArchiveChart* chart = viewer.Chart();
        QList<QPointF> expected;
        for (int r = c.top; r <= c.bottom; ++r)
            expected.append(QPointF(r + 1, static_cast<float>((r + 1) * 0.5)));
        EXPECT_EQ(chart->Points(), expected);
        EXPECT_EQ(chart->Series(0)->pointsVisible(), c.markers) << c.bottom - c.top + 1 << " rows";
        EXPECT_EQ(chart->TitleText(), "Archive:  - Column: Gain");
        EXPECT_EQ(viewer.findChild<QTabWidget*>("pcViewer")->currentIndex(), 1);
        EXPECT_FALSE(button->isEnabled());
        EXPECT_FALSE(button->isVisible());
        EXPECT_TRUE(viewer.findChild<QToolButton*>("tbtnZoomMode")->isVisible());
        EXPECT_FALSE(viewer.findChild<QToolButton*>("btnAutoSizeCols")->isVisible());
    }
    // Saves a picture of the page only when KVT_GRAB_DIR is set.
    if (!qEnvironmentVariableIsEmpty("KVT_GRAB_DIR"))
        viewer.grab().save(qEnvironmentVariable("KVT_GRAB_DIR") + "/archivechart.png");
    // Back on the table, the table's tools.
    viewer.findChild<QTabWidget*>("pcViewer")->setCurrentIndex(0);
    EXPECT_TRUE(button->isVisible());
    EXPECT_FALSE(viewer.findChild<QToolButton*>("tbtnAutoScale")->isVisible());
    // Releases the shared database, so later tests start with a fresh instance.
    DataBase::ReleaseInstance();
}
