/*
 * Builds the proxy settings dialog in code and moves a SocksInfo into and out of its fields. load
 * fills the fields, OK checks the port through Port() before accepting, and store writes the
 * fields back. A caller therefore loads, runs the dialog, then stores once it is accepted. Port
 * parses the text as a 64-bit number and keeps only values from 0 to 65535.
 */
#include "frmproxy.h"

#include "dialogservice.h"
#include "numbertext.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {
QLineEdit* edit(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}
}  // namespace

TfrmProxy::TfrmProxy(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmProxy"));
    setWindowTitle(QStringLiteral("Proxy Settings"));
    auto* form = new QFormLayout(this);
    form->setSizeConstraint(QLayout::SetFixedSize);
    ledAddress = edit("ledAddress", this);
    form->addRow(QStringLiteral("Address"), ledAddress);
    ledPort = edit("ledPort", this);
    // The pattern allows only digits, including none at all, so an empty field still reaches OK
    // and gets its own message there.
    ledPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), ledPort));
    form->addRow(QStringLiteral("Port"), ledPort);
    ledUsername = edit("ledUsername", this);
    form->addRow(QStringLiteral("Username"), ledUsername);
    ledPW = edit("ledPW", this);
    ledPW->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Password"), ledPW);
    cbSocksVer = new QComboBox(this);
    cbSocksVer->setObjectName(QStringLiteral("cbSocksVer"));
    // The item order is the stored version minus one: Socks4 stands for 1 and Socks5 for 3,
    // matching load and store.
    cbSocksVer->addItems({QStringLiteral("Socks4"), QStringLiteral("Socks4a"), QStringLiteral("Socks5")});
    cbSocksVer->setCurrentIndex(0);
    form->addRow(QStringLiteral("Socks Version"), cbSocksVer);
    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    form->addRow(buttons);
    // A port that is no 16-bit number is said, not replaced by the old one without a word.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (!Port()) {
            // Digits such as 70000 pass the validator and get the range message; a blank or
            // all-space text gets the enter-a-value message.
            DialogService::warn(ledPort->text().trimmed().isEmpty()
                                    ? QStringLiteral("Port: Please enter a value.")
                                    : QStringLiteral("Port: Please enter a value between 0 and 65535."));
            ledPort->setFocus();
            ledPort->selectAll();
            return;
        }
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmProxy::load(const SocksInfo& socks)
{
    ledAddress->setText(socks.address);
    ledPort->setText(QString::number(socks.port));
    ledUsername->setText(socks.userCode);
    ledPW->setText(socks.password);
    // A version outside 1 to 3, such as 0, sets index -1 so that no item shows, and store then
    // writes 0 back as -1 + 1.
    cbSocksVer->setCurrentIndex(socks.version >= 1 && socks.version <= 3 ? socks.version - 1 : -1);
}

std::optional<quint16> TfrmProxy::Port() const
{
    const std::optional<std::int64_t> port = numtext::tryStrToInt64(ledPort->text());
    // Port 0 counts as valid, because OK tests whether the optional holds a value, not whether
    // that value is nonzero.
    if (!port || *port < 0 || *port > 0xFFFF)
        return std::nullopt;
    return static_cast<quint16>(*port);
}

void TfrmProxy::store(SocksInfo& socks) const
{
    socks.address = ledAddress->text();
    if (const std::optional<quint16> port = Port())
        socks.port = *port;
    socks.userCode = ledUsername->text();
    socks.password = ledPW->text();
    socks.version = cbSocksVer->currentIndex() + 1;
}
