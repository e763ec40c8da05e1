#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class QLocalSocket;

// Asks the system bus, without waiting on it, whether it answers: its socket is reached, the
// bus's own greeting (EXTERNAL authentication, then the Hello every client sends first) is
// spoken, and whatever comes first of an answer, a refusal or the end of the wait decides.
// Qt's own connection to the system bus blocks the thread that asks until the bus answers, so
// the window reaches for it only once a bus has been heard. Only a bus at a Unix socket
// address (the form every system bus has) is asked; any other address counts as no bus.
class SystemBusProbe : public QObject {
    Q_OBJECT
public:
    enum class Result { Answered, None, Silent };

    explicit SystemBusProbe(QObject* parent = nullptr);
    ~SystemBusProbe() override;

    // The address named by DBUS_SYSTEM_BUS_ADDRESS, or the system's well-known socket.
    static QString address();
    // The first Unix socket address of the list: its path (or abstract name), empty when none.
    static QString socketName(const QString& address, bool* abstract);
    // The bus's Hello call, the first message a client sends after BEGIN.
    static QByteArray helloMessage();

    // Starts asking; finished comes once, from the event loop, at most waitMs later.
    void start(int waitMs);

signals:
    void finished(SystemBusProbe::Result result);

private:
    void onReadyRead();
    void finish(Result result);

    QLocalSocket* socket_ = nullptr;
    QTimer timer_;
    QByteArray received_;
    bool authenticated_ = false;
    bool done_ = false;
};
