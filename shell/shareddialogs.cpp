/*
 * Builds the shared dialogs (start-up splash, about box, date range, Y-axis scale) and two
 * helpers, one opening a document of the data directory and one showing the suspend warning.
 * Pictures come from SVG resources through Rendered, which draws them at the screen's device pixel
 * ratio onto a ground of one colour; SplashPicture adds the analyzer on top of the splash
 * background. The splash is made once and advanced with Step as start-up proceeds. The date and
 * scale dialogs keep their widgets between uses, and callers read the result afterwards through
 * Start/End or Range.
 */
#include "shareddialogs.h"

#include "dialogservice.h"
#include "floatformat.h"
#include "numbertext.h"
#include "securitychk.h"

#include <QDateEdit>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSvgRenderer>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// OK/Cancel buttons wired to the dialog's accept and reject.
QDialogButtonBox* okCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    // The labels are set explicitly, so the buttons read the same whatever Qt's own labels would
    // be.
    buttons->button(QDialogButtonBox::Ok)->setText("OK");
    buttons->button(QDialogButtonBox::Cancel)->setText("Cancel");
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// A picture drawn at the screen's pixel ratio on a ground of one colour.
QPixmap Rendered(const QString& picture, const QSize& size, qreal ratio, const QColor& ground)
{
    // The pixmap holds device pixels: at ratio 2 a 445×323 picture is 890×646 pixels, while the
    // painter below still works in 445×323 logical units.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(ground);
    {
        // The painter lives in its own scope so painting has ended before the pixmap is returned.
        QPainter painter(&pixmap);
        QSvgRenderer(picture).render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    return pixmap;
}
}  // namespace

TfrmSplash::TfrmSplash(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmSplash");
    setWindowTitle("Sentrel515 Analyzer Graphical User Interface");
    // A tool window with a title bar only and no close or resize buttons, kept above the other
    // windows.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setFixedSize(kWidth, kHeight);
    // A box of the start-up ("Unable to load libPanekit.so.") is not hidden behind it.
    DialogService::stepsBackForBoxes(this);
    // The picture fills the client area; the bar and the line of text lie on its light band.
    auto* picture = new QLabel(this);
    picture->setObjectName("Image1");
    picture->setGeometry(rect());
    // Drawn for the screen's pixel ratio so the picture stays sharp on high-density displays.
    picture->setPixmap(SplashPicture(size(), devicePixelRatioF()));
    bar_ = new QProgressBar(this);
    bar_->setObjectName("ProgressBar1");
    // Twenty steps; Step stops at the maximum, so extra calls leave the bar full.
    bar_->setRange(0, 20);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    // With kBandTop 262 and kMargin 12, the bar spans y 270 to 284 and 421 px across.
    bar_->setGeometry(kMargin, kBandTop + 8, kWidth - 2 * kMargin, 14);
    label_ = new QLabel("Loading Sentrel515 Desktop...", this);
    label_->setObjectName("Label1");
    // The longest step ("...Initialize COMM. It may take a few seconds.") may be wider than the
    // window: it wraps onto a second line, for which the band keeps room.
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Below the bar from y 287, 34 px tall (323 − 262 − 27), room for two wrapped lines.
    label_->setGeometry(kMargin, kBandTop + 25, kWidth - 2 * kMargin, kHeight - kBandTop - 27);
    QPalette text = label_->palette();
    // Dark text, readable on the light band.
    text.setColor(QPalette::WindowText, QColor(11, 37, 69));
    label_->setPalette(text);
}

QPixmap TfrmSplash::SplashPicture(const QSize& size, qreal ratio)
{
    QPixmap pixmap = Rendered(QStringLiteral(":/pictures/splash.svg"), size, ratio, Qt::white);
    QPainter painter(&pixmap);
    // The analyzer stands on the left, as tall as the dark part leaves room for.
    QSvgRenderer analyzer(QStringLiteral(":/pictures/analyzer.svg"));
    // Scaled to fit 150×186 keeping its proportions; e.g. a 300×400 picture becomes 139.5×186,
    // height being the tighter limit.
    const QSizeF drawn = QSizeF(analyzer.defaultSize()).scaled(QSizeF(150, 186), Qt::KeepAspectRatio);
    analyzer.render(&painter, QRectF(QPointF(22, 50), drawn));
    return pixmap;
}

void TfrmSplash::Step(const QString& text)
{
    // Clamped, so with the bar at 20 another step leaves it at 20.
    bar_->setValue(std::min(bar_->maximum(), bar_->value() + 1));
    if (!text.isEmpty())
        label_->setText(text);
    // repaint paints at once instead of waiting for the event loop, so each step shows even while
    // the caller keeps working.
    repaint();
}

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("AboutForm");
    setWindowTitle("About");
    auto* picture = new QLabel(this);
    picture->setObjectName("Image1");
    // 54×72 on a transparent ground, so the dialog's own background shows around the analyzer.
    picture->setPixmap(AnalyzerPicture(QSize(54, 72), devicePixelRatioF()));
    picture->setAlignment(Qt::AlignTop);
    auto* version = new QLabel("v1.09a", this);
    version->setObjectName("txtVer");
    auto* release = new QLabel("Nov.13,2019", this);
    release->setObjectName("ReleaseTime");
    auto* texts = new QFormLayout;
    texts->addRow(new QLabel("Sentrel515 Analyzer Graphical User Interface ", this), version);
    texts->addRow(new QLabel("Release ID:", this), release);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(picture);
    // Stretch 1 lets the texts take any extra width, keeping the picture at its own size.
    row->addLayout(texts, 1);
    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    ok->button(QDialogButtonBox::Ok)->setText("OK");
    connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(ok);
}

QPixmap TAboutForm::AnalyzerPicture(const QSize& size, qreal ratio)
{
    return Rendered(QStringLiteral(":/pictures/analyzer.svg"), size, ratio, Qt::transparent);
}

TfrmDateRangeDlg::TfrmDateRangeDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmDateRangeDlg");
    setWindowTitle("Select Date Range");
    auto* layout = new QVBoxLayout(this);
    date1_ = new QDateEdit(QDate::currentDate(), this);
    date1_->setObjectName("DateTime1");
    date2_ = new QDateEdit(QDate::currentDate(), this);
    date2_->setObjectName("DateTime2");
    for (QDateEdit* d : {date1_, date2_}) {
        d->setCalendarPopup(true);
        // Dates are shown in the system's long format.
        d->setDisplayFormat(QLocale::system().dateFormat(QLocale::LongFormat));
        layout->addWidget(d);
    }
    layout->addWidget(okCancel(this));
}

QDate TfrmDateRangeDlg::Start() const
{
    // The earlier of the two, so the user may pick the dates in either order; equal dates give a
    // one-day range.
    return std::min(date1_->date(), date2_->date());
}
QDate TfrmDateRangeDlg::End() const
{
    return std::max(date1_->date(), date2_->date());
}

TfrmScaleDlg::TfrmScaleDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmScaleDlg");
    setWindowTitle("Set Scale for Y-axis");
    auto* layout = new QFormLayout(this);
    min_ = new QLineEdit("0", this);
    min_->setObjectName("ledMinY");
    max_ = new QLineEdit("100", this);
    max_->setObjectName("ledMaxY");
    for (QLineEdit* e : {min_, max_}) {
        // Parented to its edit, so it is deleted with it.
        auto* validator = new QDoubleValidator(e);
        // The C locale accepts only a point as the decimal sign, matching what Range parses,
        // whatever the system locale uses.
        validator->setLocale(QLocale::c());
        e->setValidator(validator);
    }
    layout->addRow("Minimum:", min_);
    layout->addRow("Maximum:", max_);
    layout->addRow(okCancel(this));
}

void TfrmScaleDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // After the base handler, so each showing puts the cursor in the minimum.
    min_->setFocus();
}

bool TfrmScaleDlg::Range(double& minimum, double& maximum) const
{
    const std::optional<double> low = numtext::tryStrToFloat(min_->text());
    const std::optional<double> high = numtext::tryStrToFloat(max_->text());
    // Both outputs are always written, 0 for a text that does not parse, so callers must check the
    // result before using them.
    minimum = low.value_or(0);
    maximum = high.value_or(0);
    return low && high;
}

namespace helpdocs {
bool OpenDocument(const QString& fileName)
{
    // The name is resolved in the data directory given by SecurityChk.
    const QString path = SecurityChk::Instance()->DataFilePath(fileName);
    if (!QFileInfo::exists(path)) {
        // The message shows the full path, so the user can see where the document was looked for.
        DialogService::showMessage(QStringLiteral("The document \"%1\" was not found.").arg(path));
        return false;
    }
    // The viewer's launch outcome as reported by QDesktopServices.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
}  // namespace helpdocs

void ShowSuspendWarning()
{
    // Only an OK button is offered, and the answer is not used.
    DialogService::ask(QMessageBox::NoIcon, "Attention",
                       "Sentrel515 found power suspended, click OK button to continue.\n If the communication has "
                       "problem, please recycle the communication port.",
                       QMessageBox::Ok);
}
