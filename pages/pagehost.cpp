/*
 * Shared behaviour of every page host: change failures and logon refusals go to a warning dialog,
 * and a host that does nothing stands in when there is no main window.
 */
#include "pagehost.h"

#include "dialogservice.h"

#include <QAbstractButton>
#include <QSignalBlocker>

namespace {

class NoHost : public PageHost {
public:
    void SetStreamDisplay(const QString&) override {}
    void WriteSinglePoint(int, const std::string&) override {}
    void Queue(const char*, const std::string&) override {}
    bool LoggedOn() const override { return false; }
};

}  // namespace

void PageHost::TellChangeFailure(const QString& text)
{
    DialogService::warn(text);
}

bool PageHost::RequireLogon() const
{
    if (LoggedOn())
        return true;
    DialogService::warn(QStringLiteral("Please logon first, then do this."));
    return false;
}

bool PageHost::RequireLogon(QAbstractButton* flipped) const
{
    if (RequireLogon())
        return true;
    // The blocker keeps the switch's signals quiet while it goes back, so its handlers never see
    // the undo.
    const QSignalBlocker quiet(flipped);
    flipped->setChecked(!flipped->isChecked());
    return false;
}

PageHost& PageHost::None()
{
    // One instance for the whole run, made on the first call.
    static NoHost none;
    return none;
}
