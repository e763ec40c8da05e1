/*
 * Sets up the I/O status page from its designer form, then hooks each point-bound control's
 * OnDBPointValueChanged so the page, not the control, renders the value. Analog boxes get
 * iostatus::analogText and clear the show flag. Lamps get a picture chosen from their on/off
 * state, and the two power lamps also rewrite their captions. ForgetUnitState restores those
 * captions and empties the analog boxes. ScanOrder fixes the order of control names that ScanList
 * resolves. Every write goes through the quiet:: helpers.
 */
#include "iostatuspage.h"

#include "dbbitimage.h"
#include "dbcontrols.h"
#include "iostatusformat.h"
#include "lamps.h"
#include "quietupdate.h"
#include "scanorder.h"
#include "ui_iostatuspage.h"

#include <QRegularExpression>

namespace {

// Small lamps use the alarm lamp pictures, large ones the system lamp pictures.
void showSmall(QLabel* lamp, int index)
{
    quiet::setAlarmLamp(lamp, index);
}
void showLarge(QLabel* lamp, int index)
{
    quiet::setSystemLamp(lamp, index);
}

// The lamps of the bit-watching kind, and those of the plain kind.
void bitLampChanged(QWidget* sender)
{
    if (auto* image = qobject_cast<QTImage16*>(sender))
        showSmall(image, iostatus::lampIndex(image->IsOn()));
}

// Returns null for a QTImage16, so a bit-watching lamp never runs a plain lamp's handler.
TQImage* plainImage(QWidget* sender)
{
    if (qobject_cast<QTImage16*>(sender))
        return nullptr;
    return qobject_cast<TQImage*>(sender);
}

void plainLampChanged(QWidget* sender)
{
    if (TQImage* image = plainImage(sender))
        showSmall(image, iostatus::lampIndex(image->IsOn()));
}

}  // namespace

const PageDecl TfrmIOStatus::kDecl = {
    .frameName = "frmIOStatus",
    .sheetName = "TabSheetIOStatus",
    .caption = "Status ",
    .tab = 1,
    .scan = {.number = 15, .useAlternate = true},
    .entry =
        {.setsMode = true, .enterRoutine = true, .read = "ExpressRead", .polls = true, .closing = EntryClose::Busy},
    .splash = "Loading Sentrel515 Desktop...Status",
};

TfrmIOStatus::TfrmIOStatus(const PageServices& services, QWidget* parent)
        : TPageFrame(kDecl, services, parent), ui_(std::make_unique<Ui::IOStatusPage>())
{
    ui_->setupUi(this);
    setObjectName("frmIOStatus");

    // Matches edtAO0Desc to edtAO9Desc. Setting show to false keeps the control from writing the
    // raw value over the formatted text.
    for (auto* edit : findChildren<TQLabeledEdit*>(QRegularExpression("^edtAO\\dDesc$")))
        edit->OnDBPointValueChanged = [edit](QWidget*, const QString& v, bool& show) {
            quiet::setText(edit->Edit(), iostatus::analogText(v));
            show = false;
        };
    for (auto* edit : findChildren<TQEdit*>(QRegularExpression("^edAIR\\d$")))
        edit->OnDBPointValueChanged = [edit](QWidget*, const QString& v, bool& show) {
            quiet::setText(edit, iostatus::analogText(v));
            show = false;
        };

    // Bit kind: R0State to R9State, imgS0 to imgS9 and Lat1. Plain kind: Lat2 to Lat6, Lat9, Lat10
    // to Lat16, and D0State to D9State. Both start grey.
    const QRegularExpression bitLamps("^(R\\dState|imgS\\d|Lat1)$");
    const QRegularExpression plainLamps("^(Lat([2-6]|9|1[0-6])|D\\dState)$");
    for (auto* image : findChildren<TQImage*>()) {
        const QString name = image->objectName();
        if (bitLamps.match(name).hasMatch()) {
            image->OnDBPointValueChanged = [](QWidget* sender, const QString&, bool&) { bitLampChanged(sender); };
            showSmall(image, iostatus::kLampGrey);
        } else if (plainLamps.match(name).hasMatch()) {
            image->OnDBPointValueChanged = [](QWidget* sender, const QString&, bool&) { plainLampChanged(sender); };
            showSmall(image, iostatus::kLampGrey);
        }
    }
    // The two system alarm images use the large pictures, indexed by systemAlarmIndex.
    for (TQImage* image : {ui_->SystemAlarm, ui_->QImage1}) {
        image->OnDBPointValueChanged = [](QWidget* sender, const QString&, bool&) {
            if (TQImage* alarm = plainImage(sender))
                showLarge(alarm, iostatus::systemAlarmIndex(alarm->IsOn()));
        };
    }
    // Grey until the unit has told, as on the Alarms page: green would claim "no alarm" off line.
    showLarge(ui_->QImage1, lamps::SystemBlueGrey);
    struct Power {
        TQImage* lamp;
        QLabel* label;
        const char* word;
    };
    // The design captions are saved before any point value can rewrite them; ForgetUnitState puts
    // them back.
    powerCaptions_ = {std::pair{ui_->labACPower, ui_->labACPower->text()},
                      std::pair{ui_->labDCPower, ui_->labDCPower->text()}};
    for (const Power& p :
         {Power{ui_->ACPowerStatus, ui_->labACPower, "AC"}, Power{ui_->DCPowerStatus, ui_->labDCPower, "DC"}}) {
        showSmall(p.lamp, iostatus::kLampGrey);
        // The Power entry is captured by value, so its label and "AC" or "DC" word outlive the
        // loop. powerLamp gives both the picture index and the caption text.
        p.lamp->OnDBPointValueChanged = [p](QWidget* sender, const QString&, bool&) {
            TQImage* lamp = plainImage(sender);
            if (!lamp)
                return;
            const auto shown = iostatus::powerLamp(QString::fromLatin1(p.word), lamp->IsOn());
            showSmall(lamp, shown.index);
            quiet::setText(p.label, shown.text);
        };
    }
}

TfrmIOStatus::~TfrmIOStatus() = default;

void TfrmIOStatus::ForgetUnitState()
{
    // The base class resets first; the page then restores what only it changes.
    TPageFrame::ForgetUnitState();
    for (const auto& [label, design] : powerCaptions_)
        quiet::setText(label, design);
    // The last mA values, left in their white boxes, would look live: the next read fills them.
    for (auto* edit : findChildren<TQLabeledEdit*>(QRegularExpression("^edtAO\\dDesc$")))
        quiet::setText(edit->Edit(), QString());
    for (auto* edit : findChildren<TQEdit*>(QRegularExpression("^edAIR\\d$")))
        quiet::setText(edit, QString());
}

const QStringList& TfrmIOStatus::ScanOrder()
{
    // Built once, on the first call. For example, range("labAO%1", 1, 6) adds labAO1 to labAO6.
    static const QStringList order = [] {
        QStringList o{"streamNo", "SystemAlarm"};
        auto range = [&o](const char* pattern, int from, int to) {
            for (int n = from; n <= to; ++n)
                o << QString::fromLatin1(pattern).arg(n);
        };
        range("labAO%1", 1, 6);
        range("edtAO%1Desc", 1, 6);
        range("edAIR%1", 1, 4);
        range("lblRelay%1", 1, 6);
        o << "R1State";  // one point for all fourteen bit lamps
        range("Lat%1", 1, 6);
        range("Lat%1", 9, 16);
        range("DI%1Desc", 1, 8);
        range("D%1State", 1, 8);
        range("Sol%1Desc", 1, 8);
        range("labAIDesc%1", 1, 4);
        range("AIUnit%1", 1, 4);
        o << "DCPowerStatus"
          << "ACPowerStatus";
        return o;
    }();
    return order;
}

TPageFrame::ScanIds TfrmIOStatus::ScanList() const
{
    // Looks up the page's controls by these names, in this order.
    return controlsInOrder(this, ScanOrder());
}
