/*
 * Checks whether the system's message bus answers: it connects to the bus socket named by
 * DBUS_SYSTEM_BUS_ADDRESS or the default address, authenticates with the EXTERNAL mechanism, then
 * sends BEGIN and a Hello call built by hand. start sets things going; onReadyRead follows the
 * exchange; finish reports one Result through the finished signal. None means no usable address, a
 * socket error or a refused authentication, Silent means the timer ran out, Answered means bytes
 * arrived after authentication. The done_ flag makes finish report only once.
 */
#include "systembusprobe.h"

#include <unistd.h>
#include <QLocalSocket>
#include <QtEndian>

namespace {

constexpr char kDefaultAddress[] = "unix:path=/var/run/dbus/system_bus_socket";

void align(QByteArray& message, int boundary)
{
    // Pads with nul bytes to the next multiple; e.g. 13 bytes with boundary 8 gain 3 to reach 16.
    while (message.size() % boundary)
        message.append('\0');
}

void appendUint32(QByteArray& message, quint32 value)
{
    // Integers sit on a 4-byte boundary and are written little-endian, matching the byte-order
    // mark of helloMessage.
    align(message, 4);
    char bytes[4];
    qToLittleEndian(value, bytes);
    message.append(bytes, 4);
}

// A header field: its code, the one-letter signature of its value, and the value (a string or an
// object path, which are written alike).
void appendField(QByteArray& message, char code, char type, const char* value)
{
    // Each field starts on an 8-byte boundary.
    align(message, 8);
    message.append(code);
    // Signature of length 1, its one letter, then its terminating nul.
    message.append('\1');
    message.append(type);
    message.append('\0');
    // Length, the text, and a nul not counted in the length; e.g. "Hello" is written as 5, five
    // bytes and a nul.
    appendUint32(message, quint32(qstrlen(value)));
    message.append(value);
    message.append('\0');
}

}  // namespace

SystemBusProbe::SystemBusProbe(QObject* parent) : QObject(parent)
{
    // One timer run per probe; its timeout ends the probe as Silent unless finish has already
    // stopped it.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { finish(Result::Silent); });
}

SystemBusProbe::~SystemBusProbe()
{
    // A probe destroyed mid-exchange drops its connection at once.
    if (socket_)
        socket_->abort();
}

QString SystemBusProbe::address()
{
    const QByteArray named = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    // An unset or empty variable falls back to the default address.
    return QString::fromUtf8(named.isEmpty() ? QByteArray(kDefaultAddress) : named);
}

QString SystemBusProbe::socketName(const QString& address, bool* abstract)
{
    // Entries are tried in order; the first unix: entry with a non-empty path or abstract value
    // wins.
    for (const QString& entry : address.split(u';', Qt::SkipEmptyParts)) {
        if (!entry.startsWith(QLatin1String("unix:")))
            continue;
        for (const QString& pair : entry.mid(5).split(u',')) {
            const QString key = pair.section(u'=', 0, 0);
            // Values are percent-decoded; e.g. "path=/run/a%20b" gives "/run/a b".
            const QString value = QString::fromUtf8(QByteArray::fromPercentEncoding(pair.section(u'=', 1).toUtf8()));
            if ((key == QLatin1String("path") || key == QLatin1String("abstract")) && !value.isEmpty()) {
                *abstract = key == QLatin1String("abstract");
                return value;
            }
        }
    }
    // Empty when no entry fits, e.g. an address listing only tcp: entries.
    return {};
}

QByteArray SystemBusProbe::helloMessage()
{
    // Little-endian, a method call, no flags, version 1, no body, serial 1.
    QByteArray message("l\1\0\1", 4);
    appendUint32(message, 0);
    appendUint32(message, 1);
    // Placeholder: the 16-byte fixed header ends here, and its last four bytes get the fields'
    // length once they are written.
    appendUint32(message, 0);  // the fields' length, filled in below
    const int fieldsStart = message.size();
    appendField(message, 1, 'o', "/org/freedesktop/DBus");
    appendField(message, 6, 's', "org.freedesktop.DBus");
    appendField(message, 2, 's', "org.freedesktop.DBus");
    appendField(message, 3, 's', "Hello");
    // Patches the placeholder just before fieldsStart with the length, padding between fields
    // included.
    qToLittleEndian(quint32(message.size() - fieldsStart), message.data() + fieldsStart - 4);
    // The body would start on an 8-byte boundary; with no body the message just ends padded.
    align(message, 8);
    return message;
}

void SystemBusProbe::start(int waitMs)
{
    bool abstract = false;
    const QString name = socketName(address(), &abstract);
    if (name.isEmpty()) {
        // With no socket to try, the result is still reported from the event loop, not inside
        // start.
        QTimer::singleShot(0, this, [this] { finish(Result::None); });
        return;
    }
    // A child of the probe, so it goes with the probe if never finished.
    socket_ = new QLocalSocket(this);
    if (abstract)
        socket_->setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    connect(socket_, &QLocalSocket::connected, this, [this] {
        // A nul byte first (the credentials go with it), then the user's id in hexadecimal digits
        // of its decimal text.
        const QByteArray uid = QByteArray::number(quint64(::getuid())).toHex();
        socket_->write(QByteArray(1, '\0') + "AUTH EXTERNAL " + uid + "\r\n");
    });
    connect(socket_, &QLocalSocket::readyRead, this, &SystemBusProbe::onReadyRead);
    connect(socket_, &QLocalSocket::errorOccurred, this, [this] { finish(Result::None); });
    // Started before connecting, so a connection or answer that never comes ends as Silent after
    // waitMs.
    timer_.start(waitMs);
    socket_->connectToServer(name);
}

void SystemBusProbe::onReadyRead()
{
    // Data may arrive in pieces, so it is gathered until a full line is there.
    received_ += socket_->readAll();
    if (authenticated_) {
        // Once authenticated, any bytes at all count as the bus's answer to Hello.
        finish(Result::Answered);
        return;
    }
    const qsizetype end = received_.indexOf("\r\n");
    if (end < 0)
        return;
    // Only a reply line starting with "OK " accepts the authentication; anything else ends as
    // None.
    if (!received_.startsWith("OK ")) {
        finish(Result::None);
        return;
    }
    authenticated_ = true;
    received_ = received_.mid(end + 2);
    // BEGIN ends the authentication and the Hello call goes out in the same write.
    socket_->write(QByteArray("BEGIN\r\n") + helloMessage());
    // Bytes already behind the OK line are taken as the answer too.
    if (!received_.isEmpty())
        finish(Result::Answered);
}

void SystemBusProbe::finish(Result result)
{
    // Timeout, error and reading can each call here; only the first result counts.
    if (done_)
        return;
    done_ = true;
    timer_.stop();
    if (socket_) {
        // Disconnected first, so aborting fires none of this probe's slots.
        socket_->disconnect(this);
        socket_->abort();
        // deleteLater rather than delete, since finish may be running inside one of the socket's
        // own signals.
        socket_->deleteLater();
        socket_ = nullptr;
    }
    // Those told may delete the probe.
    QMetaObject::invokeMethod(
        this, [this, result] { emit finished(result); }, Qt::QueuedConnection);
}
