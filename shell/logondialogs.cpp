/*
 * Builds three small modal dialogs: a password prompt, a choice between read-only and update work,
 * and a form for changing the update password. Each constructor first calls fixedDialog, which
 * sets the object name and caption, widens the dialog to fit the caption and makes it modal.
 * TfrmLogon is used in two steps: Ask sets the caption, clears the field and runs the dialog
 * through modal::exec, and only then does Password read what was typed.
 */
#include "logondialogs.h"

#include "dialogservice.h"
#include "modalrun.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Masked line edit carrying the given object name, so code can find it by name while its text
// never shows on screen.
QLineEdit* maskedEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// Push button carrying the given object name, so it can be found by name like the edits.
QPushButton* button(const char* name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// The window manager cuts a caption its title bar has no room for ("Selec... de..."): a dialog
// whose controls are narrower than its caption is widened to the caption, in the title bar's bold
// face, plus room for the bar's icon and its three buttons.
void fitCaption(QDialog* dialog, const QString& caption)
{
    QFont bold = dialog->font();
    bold.setBold(true);
    // Width of the caption in the bold face, plus eight line heights for the bar's icon and
    // buttons; e.g. a caption 120 px wide in a face 15 px tall asks for 120 + 120 = 240 px.
    const int titleBar = QFontMetrics(bold).horizontalAdvance(caption) + 8 * QFontMetrics(bold).height();
    // Only the minimum width is set, so a dialog whose controls are already wider keeps its own
    // width.
    dialog->setMinimumWidth(titleBar);
}

void fixedDialog(QDialog* dialog, const char* name, const QString& caption)
{
    dialog->setObjectName(name);
    dialog->setWindowTitle(caption);
    fitCaption(dialog, caption);
    dialog->setModal(true);
    // The title bar then offers no context-help button.
    dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

}  // namespace

TfrmLogon::TfrmLogon(QWidget* parent) : QDialog(parent)
{
    fixedDialog(this, "frmLogon", "Factory Logon");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    password_ = maskedEdit("ledPassword", this);
    // Entries longer than 64 characters are cut off as they are typed.
    password_->setMaxLength(64);
    form->addRow(new QLabel("Password:", this), password_);
    layout->addLayout(form);
    auto* row = new QHBoxLayout;
    auto* ok = button("OKBtn", "OK", this);
    // Return in the password field presses OK and accepts the dialog.
    ok->setDefault(true);
    auto* cancel = button("CancelBtn", "Cancel", this);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmLogon::Ask(const QString& caption)
{
    // Each call may bring its own caption, so the width is fitted again for it.
    setWindowTitle(caption);
    fitCaption(this, caption);
    // An earlier entry never carries over into a later prompt.
    password_->clear();
    password_->setFocus();
    // modal::exec either runs the dialog's own event loop or, when a runner is installed, hands
    // the dialog to it with the result preset to Rejected; only OK counts as true.
    return modal::exec(*this) == QDialog::Accepted;
}

QString TfrmLogon::Password() const
{
    return password_->text();
}

TUpdModeDlg::TUpdModeDlg(QWidget* parent) : QDialog(parent)
{
    // No Cancel button: the dialog ends through one of its two buttons or the window's close.
    fixedDialog(this, "UpdModeDlg", "Select Mode...");
    auto* layout = new QHBoxLayout(this);
    readOnly_ = button("btnReadOnly", "Read Only", this);
    readOnly_->setDefault(true);
    update_ = button("btnUpdate", "Update", this);
    layout->addWidget(readOnly_);
    layout->addWidget(update_);
    // done() ends the dialog with No or Yes, so the value returned by its exec tells which button
    // was pressed.
    connect(readOnly_, &QPushButton::clicked, this, [this] { done(No); });
    connect(update_, &QPushButton::clicked, this, [this] { done(Yes); });
}

TSetUpdPwdDlg::TSetUpdPwdDlg(QWidget* parent) : QDialog(parent)
{
    fixedDialog(this, "SetUpdPwdDlg", "Update Password Dialog");
    auto* layout = new QVBoxLayout(this);
    old_ = maskedEdit("edOldPwd", this);
    new1_ = maskedEdit("edNewPwd1", this);
    new2_ = maskedEdit("edNewPwd2", this);
    layout->addWidget(new QLabel("Enter Old Password:", this));
    layout->addWidget(old_);
    layout->addWidget(new QLabel("Enter New Password (twice):", this));
    layout->addWidget(new1_);
    layout->addWidget(new2_);
    auto* row = new QHBoxLayout;
    ok_ = button("OKBtn", "OK", this);
    ok_->setDefault(true);
    auto* cancel = button("CancelBtn", "Cancel", this);
    row->addStretch();
    row->addWidget(ok_);
    row->addWidget(cancel);
    layout->addLayout(row);
    // OK goes through OKBtnClick, which checks the fields, rather than straight to accept.
    connect(ok_, &QPushButton::clicked, this, &TSetUpdPwdDlg::OKBtnClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TSetUpdPwdDlg::OKBtnClick()
{
    bool complete = true;
    // The new password must be typed the same way twice.
    if (new1_->text() != new2_->text()) {
        QApplication::beep();
        DialogService::ask(QMessageBox::Critical, "Error", "New password doesn't match", QMessageBox::Ok);
        complete = false;
    }
    // Checked separately from the match, so with mismatched and empty fields both error boxes
    // appear in turn.
    if (new1_->text().isEmpty() || new2_->text().isEmpty() || old_->text().isEmpty()) {
        QApplication::beep();
        DialogService::ask(QMessageBox::Critical, "Error", "Please complete all fields", QMessageBox::Ok);
        complete = false;
    }
    // The dialog stays open after any error, keeping the texts so the user can correct them.
    if (complete)
        accept();
}
