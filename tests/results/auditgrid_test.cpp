// The event grids without a unit: rows from framed memory and from 9-byte slots, the usage
// figures, the table's comment column and filters, report files and exports, and the Event Log
// window over hand-made buffers.
#include "auditgrid.h"
#include "archivegridmodel.h"
#include "auditform.h"
#include "auditview.h"
#include "database.h"
#include "gridtools.h"
#include "loggridview.h"
#include "memoryimage.h"
#include "pagehost.h"
#include "testenv.h"
#include "timestamptoken.h"
#include "toolkitdate.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>

using memimage::Bytes;
using memimage::concat;
using memimage::eventFrame;
using memimage::token;

namespace {

// Builds the toolkit date number for a calendar time and formats it with the grid's own time-stamp
// formatter, so expectations match the Timestamp column exactly, including the date-only form at
// midnight.
QString timeText(int year, int month, int day, int hour, int minute, int second)
{
    return ArchiveGridModel::TimeText(toolkitdate::fromDateTime(QDate(year, month, day), QTime(hour, minute, second)));
}

// Reads every one of the kColumns cells of row r as shown text, so whole rows of two models can be
// compared at once.
QStringList row(const AuditGridModel& model, int r)
{
    QStringList cells;
    for (int c = 0; c < AuditGridModel::kColumns; ++c)
        cells << model.CellText(r, c);
    return cells;
}

// The nine bytes of one event record as the Event Log window reads them: token, type, sub-code,
// condition and the CRC, low byte first; crcDelta spoils the CRC.
Bytes slot(std::uint32_t t, std::uint8_t type, std::uint8_t subCode, std::uint8_t condition, std::uint16_t crcDelta = 0)
{
    // Token first, then the three code bytes: seven bytes in all, and the CRC is taken over
    // exactly these seven.
    Bytes data;
    memimage::putU32(data, t);
    data.insert(data.end(), {type, subCode, condition});
    // The CRC-16/Modbus of the seven bytes is XORed with crcDelta; any non-zero delta flips CRC
    // bits, so the slot is read but counted as bad, while zero leaves a valid record.
    memimage::putU16(data, static_cast<std::uint16_t>(Crc16Modbus::compute(data.data(), data.size()) ^ crcDelta));
    return data;
}

// Looks the action up by object name among the popup menu's children; Qt's findChild gives nullptr
// when the name is absent, so a renamed action makes the trigger call dereference null.
QAction* menuItem(TAuditView* view, const char* name)
{
    return view->PopupMenu()->findChild<QAction*>(name);
}

// Keeps only the texts of message dialogs, leaving out file and text prompts, so error reports can
// be counted alone.
QStringList messages()
{
    QStringList texts;
    for (const auto& shown : testenv::dialogs().shown())
        if (shown.kind == DialogService::Kind::Message)
            texts << shown.text;
    return texts;
}

}  // namespace

TEST(AuditUsage, PercentTextAndBar)
{
    struct Case {
        std::size_t used, total;
        const char* text;
        // Expected bar widths truncate toward zero and never exceed the image: 237 × 0.403 = 95.5
        // gives 95, 237 × 999/1000 = 236.8 gives 236, and 7/5 is capped at 237.
        int bar;  // in a 237-pixel image
    };
    // Edge cases: a zero total gives 0.00% and no bar rather than a division fault, and used above
    // total shows 100.00%.
    const Case cases[] = {
        {406, 1000, "40.60%", 96}, {403, 1000, "40.30%", 95}, {2, 3, "66.70%", 158},
        {1, 1, "100.00%", 237},    {0, 1000, "0.00%", 0},     {45678, 100000, "45.70%", 108},
        {1, 3000, "0.03%", 0},     {7, 5, "100.00%", 237},    {999, 1000, "99.90%", 236},
        {0, 0, "0.00%", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(auditrows::PercentText(auditrows::Percent(c.used, c.total)), c.text) << c.used << "/" << c.total;
        EXPECT_EQ(auditrows::BarWidth(237, c.used, c.total), c.bar) << c.used << "/" << c.total;
    }
}

TEST(AuditRows, FramedMemoryInTimeOrderWithWhatItOccupies)
{
    // A wrapped memory: the newest events first, then the older ones; one token and one CRC need
    // escapes, one frame has a bad CRC, and the rest of the memory is blank.
    const std::uint32_t t1 = token(2012, 2, 27, 10, 15, 30);  // low byte 0xDE: escaped
    const std::uint32_t t2 = token(2012, 2, 27, 11, 0, 0);
    const std::uint32_t t3 = token(2012, 2, 28, 0, 0, 0);
    ASSERT_EQ(t1 & 0xFF, 0xDEu);
    // Four frames written newest first. The second frame's CRC is spoiled with 0x0101 and must be
    // dropped. The last frame repeats t2 with other codes, so the good rows are the frames for t1,
    // t2 and t3.
    Bytes memory = concat({eventFrame(t3, 9, 2, 250), eventFrame(t2, 200, 21, 1, 0x0101), eventFrame(t1, 4, 10, 0),
                           eventFrame(t2, 10, 15, 1)});
    const std::size_t occupied = memory.size();
    // Pads to 1000 bytes with 0xFF to stand for never-written memory, which the reader must not
    // turn into rows.
    memory.resize(1000, 0xFF);

    const auditrows::Framed framed = auditrows::FromFrames(memory.data(), memory.size(), nullptr);
    ASSERT_EQ(framed.rows.size(), 3u);
    // Occupancy counts only good frames: 3 × 10 + 1 escape for t1 = 31. The spoiled frame's ten
    // bytes are excluded, though all four frames take 41.
    EXPECT_EQ(framed.used, 31u);  // three frames and the one escape of a good frame
    EXPECT_EQ(occupied, 10u * 4 + 1);
    // Rows come back sorted by time, oldest first, not in memory order where the newest came
    // first.
    const std::vector<std::array<QString, 4>> expected = {
        {timeText(2012, 2, 27, 10, 15, 30), "Alarm", "Battery", "Condition On"},
        {timeText(2012, 2, 27, 11, 0, 0), "Latch change", "Latch 16", "Condition Off"},
        {timeText(2012, 2, 28, 0, 0, 0), "Run initiated", "Stream 3", "Unset"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const AuditGridRow& r = framed.rows[i];
        EXPECT_EQ(ArchiveGridModel::TimeText(r.date), expected[i][0]) << i;
        EXPECT_EQ(r.eventText, expected[i][1]) << i;
        EXPECT_EQ(r.description1, expected[i][2]) << i;
        EXPECT_EQ(r.description2, expected[i][3]) << i;
    }
    EXPECT_EQ(expected[2][0], "2/28/2012");  // midnight shows the date alone
    // 31 used of 1000 bytes gives 3.1, shown with two decimals.
    EXPECT_EQ(auditrows::PercentText(auditrows::Percent(framed.used, memory.size())), "3.10%");
}

TEST(AuditRows, NineByteSlots)
{
    // The worked record: 27 February 2012 10:15:30, "Alarm", "Battery", "Condition On".
    const Bytes worked{0xDE, 0xA3, 0xB6, 0x30, 0x04, 0x0A, 0x00, 0xBC, 0x25};
    // The hand-written nine bytes must equal what slot() builds, which ties the helper's byte
    // order and CRC to a fixed reference.
    EXPECT_EQ(worked, slot(token(2012, 2, 27, 10, 15, 30), 4, 10, 0));
    struct Case {
        const char* name;
        Bytes memory;
        std::size_t slotCount, good;
        QStringList events;
    };
    // Type 200 has no known name and is shown as "Unknown". Slots are counted whole: 20 bytes give
    // two slots and the two spare bytes are ignored, and eight bytes give none.
    const Case cases[] = {
        {"one good slot", worked, 1, 1, {"Alarm"}},
        {"good, bad CRC, good",
         concat({slot(token(2020, 1, 2, 3, 4, 5), 0, 0, 0), slot(5, 3, 0, 0, 0x8000), slot(1, 200, 99, 9)}),
         3,
         2,
         {"Power Up", "Unknown"}},
        {"two slots and two bytes left over", concat({worked, worked, Bytes{0xDE, 0xAD}}), 2, 2, {"Alarm", "Alarm"}},
        {"fewer than nine bytes", Bytes(8, 0), 0, 0, {}},
        {"empty", Bytes{}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        const auditrows::Slots s = auditrows::FromSlots(c.memory.data(), c.memory.size());
        EXPECT_EQ(s.slotCount, c.slotCount) << c.name;
        EXPECT_EQ(s.good, c.good) << c.name;
        QStringList events;
        for (const AuditGridRow& r : s.rows)
            events << r.eventText;
        EXPECT_EQ(events, c.events) << c.name;
    }
    // Buffer order is kept: the window does not sort.
    const Bytes later = concat({slot(token(2020, 5, 1, 0, 0, 0), 1, 0, 0), slot(token(2020, 1, 1, 0, 0, 0), 0, 0, 0)});
    const auditrows::Slots s = auditrows::FromSlots(later.data(), later.size());
    ASSERT_EQ(s.rows.size(), 2u);
    EXPECT_EQ(s.rows[0].eventText, "Time Changed");
    EXPECT_EQ(s.rows[1].eventText, "Power Up");
}

TEST(AuditGridModel, NumbersRowsTakesCommentsOnlyAndFilters)
{
    AuditGridModel model;
    std::vector<AuditGridRow> rows;
    const double day = toolkitdate::fromDateTime(QDate(2026, 3, 1));
    // Six rows half a day apart from 1 March midnight: odd i are Alarm (Seq 2, 4, 6) and even i
    // are Power Up. Rows 2 and 3 (Seq 3, 4) fall on 2 March.
    for (int i = 0; i < 6; ++i)
        rows.push_back({day + i * 0.5, ArchiveGridModel::TimeText(day + i * 0.5),
                        i % 2 ? QStringLiteral("Alarm") : QStringLiteral("Power Up"), QStringLiteral("Battery"),
                        QString()});
    model.ShowEvents(std::move(rows));
    ASSERT_EQ(model.rowCount(), 6);
    EXPECT_EQ(model.HeaderText(0), "Seq");
    EXPECT_EQ(model.HeaderText(1), "Timestamp");
    EXPECT_EQ(model.HeaderText(3), "Description 1");
    // The comment column has an empty header; the CSV test relies on this for its trailing comma.
    EXPECT_EQ(model.HeaderText(5), "");
    EXPECT_EQ(model.CellText(5, 0), "6");

    // Only the comment column is editable: setData on Event is refused, while on Comment it
    // returns true.
    EXPECT_FALSE(model.flags(model.index(0, AuditGridModel::colEvent)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, AuditGridModel::colEvent), "x"));
    EXPECT_TRUE(model.setData(model.index(1, AuditGridModel::colComment), "checked by JS"));

    // The comment follows its row through a filter.
    model.SetColumnFilter(AuditGridModel::colEvent, "Alarm");
    ASSERT_EQ(model.rowCount(), 3);
    // The filtered row 0 is Seq 2, the row commented above, so comments are kept per underlying
    // row, not per visible position.
    EXPECT_EQ(model.CellText(0, AuditGridModel::colSeq), "2");
    EXPECT_EQ(model.CellText(0, AuditGridModel::colComment), "checked by JS");
    // Filtered row 2 is Seq 6, which is why "sixth" shows at row 5 once the "*" filter shows all
    // rows again.
    EXPECT_TRUE(model.setData(model.index(2, AuditGridModel::colComment), "sixth"));
    model.SetColumnFilter(AuditGridModel::colEvent, "*");
    EXPECT_EQ(model.CellText(5, AuditGridModel::colComment), "sixth");

    // Dates filter as dates: the second day holds rows 3 and 4.
    model.SetColumnFilter(AuditGridModel::colTS,
                          gridfilter::RangeCondition(gridfilter::CustomRange(QDate(2026, 3, 2), QDate(2026, 3, 2))));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.CellText(0, 0), "3");
    EXPECT_EQ(model.CellText(1, 0), "4");
}

TEST(AuditGridModel, ReportFileRoundTripAndRefusals)
{
    QTemporaryDir dir;
    AuditGridModel model;
    const double when = toolkitdate::fromDateTime(QDate(2026, 3, 1), QTime(8, 30, 5));
    model.ShowEvents({{when, ArchiveGridModel::TimeText(when), "Alarm", "Stream 1 H2S Deviation", "Condition On"},
                      {when + 1, ArchiveGridModel::TimeText(when + 1), "Bypass", "", "Condition Off"}});
    // The comment mixes tab, comma, quote and newline to check that the report file format carries
    // any text unchanged.
    model.setData(model.index(0, AuditGridModel::colComment), "tab\there, comma, \"quote\"\nline");

    const QString path = dir.filePath("events.tvau");
    QString error;
    ASSERT_TRUE(gridfile::Save(path, model, &error)) << error.toStdString();
    std::optional<gridfile::Cells> cells = gridfile::Load(path, &error);
    ASSERT_TRUE(cells) << error.toStdString();
    EXPECT_TRUE(auditrows::ReportProblem(cells->headers, cells->rows).isEmpty());
    AuditGridModel loaded;
    loaded.ShowCells(cells->headers, std::move(cells->rows));
    ASSERT_EQ(loaded.rowCount(), 2);
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(row(loaded, r), row(model, r)) << r;
    // Time stamps of a loaded report still filter as dates.
    loaded.SetColumnFilter(AuditGridModel::colTS, ">=3/2/2026");
    ASSERT_EQ(loaded.rowCount(), 1);
    EXPECT_EQ(loaded.CellText(0, AuditGridModel::colEvent), "Bypass");

    // An archive grid file is no event log report.
    ArchiveGridModel archive;
    archive.ShowCells({"Seq", "Log Name", "Timestamp"}, {{"1", "On Run", "3/1/26"}});
    const QString archivePath = dir.filePath("archive.tvar");
    ASSERT_TRUE(gridfile::Save(archivePath, archive, &error));
    cells = gridfile::Load(archivePath, &error);
    ASSERT_TRUE(cells);
    // The archive model saves its own full column set, so a header count other than six is
    // rejected with the count named.
    EXPECT_EQ(auditrows::ReportProblem(cells->headers, cells->rows),
              "the file holds 11 columns, an event log report holds 6");
    // Six columns with the wrong headers are refused too, so the check looks at the names as well
    // as the count.
    EXPECT_EQ(auditrows::ReportProblem({"a", "b", "c", "d", "e", "f"}, {}), "the file is no event log report");
}

TEST(AuditGridExport, CsvQuotesWhatNeedsIt)
{
    AuditGridModel model;
    model.ShowEvents({{0.5, "12:00:00 PM", "Alarm", "Analog Input 1 > limit", "Condition On"}});
    model.setData(model.index(0, AuditGridModel::colComment), "a, \"b\"");
    // Lines end in CRLF. A field holding a comma or quote is wrapped in quotes with inner quotes
    // doubled; other fields are written plainly.
    EXPECT_EQ(gridexport::EncodeCsv(model, {0, 1, 2, 3, 4, 5}),
              "Seq,Timestamp,Event,Description 1,Description 2,\r\n"
              "1,12:00:00 PM,Alarm,Analog Input 1 > limit,Condition On,\"a, \"\"b\"\"\"\r\n");
    // Only the listed columns are written, in the given order.
    EXPECT_EQ(gridexport::EncodeCsv(model, {0, 2}), "Seq,Event\r\n1,Alarm\r\n");
}

class AuditFormTest : public ::testing::Test {
protected:
    // DataBase is a shared singleton, so its event memory is cleared before and after each test to
    // keep the tests independent of run order.
    void SetUp() override
    {
        testenv::dialogs().clear();
        DataBase::Instance()->eventMemory.clear();
    }
    void TearDown() override
    {
        DataBase::Instance()->eventMemory.clear();
        testenv::dialogs().clear();
    }

    void setMemory(const Bytes& bytes) { DataBase::Instance()->eventMemory = bytes; }

    TAuditForm form{*DataBase::Instance(), PageHost::None()};
    QTemporaryDir dir;
};

TEST_F(AuditFormTest, ActivationReadsTheSlotsAndTheUsage)
{
    TAuditView* view = form.View();
    EXPECT_EQ(form.windowTitle(), "Event Log");
    EXPECT_EQ(view->PercentLabel()->text(), "0.00%");

    // Fewer than nine bytes: no rows, the bar as it was.
    setMemory(Bytes(5, 0));
    form.FormActivate();
    EXPECT_EQ(view->Model()->rowCount(), 0);
    EXPECT_EQ(view->PercentLabel()->text(), "0.00%");

    const Bytes worked{0xDE, 0xA3, 0xB6, 0x30, 0x04, 0x0A, 0x00, 0xBC, 0x25};
    // Three slots with the middle one's CRC spoiled: two good rows of three slots, so usage shows
    // 66.70%.
    setMemory(concat({worked, slot(9, 4, 10, 0, 0x0001), slot(token(2012, 2, 28, 0, 0, 0), 7, 0, 1)}));
    form.FormActivate();
    const AuditGridModel& model = *view->Model();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(row(model, 0),
              (QStringList{"1", timeText(2012, 2, 27, 10, 15, 30), "Alarm", "Battery", "Condition On", ""}));
    EXPECT_EQ(row(model, 1), (QStringList{"2", "2/28/2012", "Direct Control", "", "Condition Off", ""}));
    EXPECT_EQ(view->PercentLabel()->text(), "66.70%");
    const QImage bar = view->Image()->pixmap().toImage();
    // In a 251-pixel image, two thirds gives 167 green pixels, so x = 80 lies inside the bar and x
    // = 230 shows the button background.
    ASSERT_EQ(bar.width(), 251);
    EXPECT_EQ(bar.pixelColor(80, 7), QColor(0, 255, 0));  // inside the bar (167 pixels)
    EXPECT_EQ(bar.pixelColor(230, 7), form.palette().color(QPalette::Button));

    // With KVT_GRAB_DIR set, the window is saved there to look at.
    if (const QString grabs = qEnvironmentVariable("KVT_GRAB_DIR"); !grabs.isEmpty())
        form.grab().save(grabs + "/event_log_window.png");

    // Each activation reads the memory afresh: comments and loaded files go.
    view->Model()->setData(view->Model()->index(0, AuditGridModel::colComment), "note");
    // Activation reloads from memory and drops the comment just typed.
    form.FormActivate();
    EXPECT_EQ(view->Model()->CellText(0, AuditGridModel::colComment), "");
}

TEST_F(AuditFormTest, FiltersFilesAndExports)
{
    // Three events: Alarm, Bypass, then Alarm again with another sub-code, so an Event filter of
    // "Alarm" keeps two rows.
    setMemory(concat({slot(token(2012, 2, 27, 10, 15, 30), 4, 10, 0), slot(token(2012, 2, 27, 11, 0, 0), 2, 0, 1),
                      slot(token(2012, 2, 27, 12, 0, 0), 4, 21, 1)}));
    form.FormActivate();
    TAuditView* view = form.View();
    LogGridView* grid = view->Grid();
    AuditGridModel* model = view->Model();

    // "[Custom]" on Event: the typed condition becomes the filter and is offered next time.
    testenv::dialogs().answerText("Alarm");
    // Index 1 is "[Custom]": it asks for a condition through the text dialog, whose queued answer
    // becomes the column filter.
    grid->ChooseFilter(AuditGridModel::colEvent, 1);
    ASSERT_EQ(model->rowCount(), 2);
    ASSERT_FALSE(testenv::dialogs().shown().empty());
    EXPECT_EQ(testenv::dialogs().shown().back().caption, "Set Filter (<,>,=,*,&,^)");
    EXPECT_EQ(model->ColumnFilter(AuditGridModel::colEvent), "Alarm");
    grid->ChooseFilter(AuditGridModel::colEvent, 0);  // "[All]"
    EXPECT_EQ(model->rowCount(), 3);

    // "Today" on the Timestamp column: none of these old events.
    grid->ChooseFilter(AuditGridModel::colTS, 2);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(model->ColumnFilter(AuditGridModel::colTS),
              ">=" + toolkitdate::dateToStr(toolkitdate::fromDateTime(today)) + " & <" +
                  toolkitdate::dateToStr(toolkitdate::fromDateTime(today.addDays(1))));
    EXPECT_EQ(model->rowCount(), 0);
    grid->ChooseFilter(AuditGridModel::colTS, 0);
    EXPECT_EQ(model->rowCount(), 3);

    // "[Custom]" on the Timestamp column with the date-range dialog cancelled keeps the filter.
    const QString tenToEleven = ">=2/27/2012 10:00:00 AM & <2/27/2012 11:00:00 AM";
    model->SetColumnFilter(AuditGridModel::colTS, tenToEleven);
    ASSERT_EQ(model->rowCount(), 1);
    // No answer is queued for the date-range dialog, so it counts as cancelled and the filter set
    // above stays.
    grid->ChooseFilter(AuditGridModel::colTS, 1);
    EXPECT_EQ(model->ColumnFilter(AuditGridModel::colTS), tenToEleven);
    EXPECT_EQ(model->rowCount(), 1);
    model->ClearFilters();

    // Save to File, then a load over a changed grid gives the saved cells back.
    model->setData(model->index(2, AuditGridModel::colComment), "reset by operator");
    const QString report = dir.filePath("report");
    // The name has no extension; saving appends ".tvau", as the exists check shows.
    testenv::dialogs().answerText(report);
    menuItem(view, "mnuSaveFile")->trigger();
    ASSERT_TRUE(QFile::exists(report + ".tvau"));
    EXPECT_EQ(testenv::dialogs().shown().back().text, "Snetrel Event Log(*.tvau *.TVAU)");
    setMemory(Bytes{});
    // Both the memory and the grid are emptied so that three rows after loading can only come from
    // the file.
    model->Clear();
    testenv::dialogs().answerText(report + ".tvau");
    menuItem(view, "mnuLoadFile")->trigger();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->CellText(2, AuditGridModel::colComment), "reset by operator");
    EXPECT_EQ(model->CellText(1, AuditGridModel::colEvent), "Bypass");
    EXPECT_TRUE(messages().isEmpty()) << messages().join(" | ").toStdString();

    // A bad file changes nothing and says why.
    const QString bad = dir.filePath("bad.tvau");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The header announces five rows and holds none; the load must fail without touching the three
    // rows shown.
    file.write("KVT515 Grid File 1\n6\t5\nSeq\n");
    file.close();
    testenv::dialogs().answerText(bad);
    menuItem(view, "mnuLoadFile")->trigger();
    EXPECT_EQ(model->rowCount(), 3);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages()[0], "Error opening file \"" + bad + "\": 5 rows announced, 0 found");

    // CSV and spreadsheet of the shown rows; a place that cannot be written is reported.
    testenv::dialogs().clear();
    testenv::dialogs().answerText(dir.filePath("events.csv"));
    menuItem(view, "SaveasCSV")->trigger();
    QFile csv(dir.filePath("events.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // One header line and three data lines, each ending in a newline.
    EXPECT_EQ(csv.readAll().count('\n'), 4);
    testenv::dialogs().answerText(dir.filePath("events"));
    menuItem(view, "mnuSaveasXLS")->trigger();
    QFile xlsx(dir.filePath("events.xlsx"));
    ASSERT_TRUE(xlsx.open(QIODevice::ReadOnly));
    // An .xlsx file is a ZIP archive, which begins with the bytes "PK".
    EXPECT_EQ(xlsx.read(2), "PK");
    // The directory "missing" does not exist, so the write fails and the message starts with the
    // path.
    const QString nowhere = dir.filePath("missing/events.tvau");
    testenv::dialogs().answerText(nowhere);
    menuItem(view, "mnuSaveFile")->trigger();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith("The file \"" + nowhere + "\" could not be written: "))
        << messages()[0].toStdString();

    // Copies: the selected cells as text, the window as a picture.
    grid->selectionModel()->select(QItemSelection(model->index(0, 2), model->index(1, 3)), QItemSelectionModel::Select);
    menuItem(view, "CopySelectiontoClipboard1")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "Alarm\tBattery\nBypass\t\n");
    menuItem(view, "mnuCopyImagetoClipboard")->trigger();
    // The image copy is a grab of the whole window, so its size equals the form's size.
    EXPECT_EQ(QApplication::clipboard()->pixmap().size(), form.size());
}
