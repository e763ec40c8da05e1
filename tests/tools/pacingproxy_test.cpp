// The pacing proxy as the gateways a technician meets, seen from a plain TCP client: one client at a
// time with a refusal after a close, connections held before they are passed on, a serial server
// whose one line outlives its connections, the answer to the nth request of a type lost. Bytes
// cross unchanged both ways.
#include "pacingproxy.h"
#include "crc16.h"
#include "messagehandler.h"
#include "unitemulator.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>
#include <memory>

namespace {

QByteArray framed(const QByteArray& message)
{
    QByteArray frame = QByteArray::fromHex("0112") + message;
    const std::uint16_t crc = Crc16Modbus::compute(reinterpret_cast<const std::uint8_t*>(frame.constData()),
                                                   static_cast<std::size_t>(frame.size()));
    frame.append(static_cast<char>(crc & 0xFF));
    frame.append(static_cast<char>(crc >> 8));
    return frame;
}

// Answers a request of type t with [3][t + 1][its third byte]: the answer names its request.
class NamingHandler : public MessageHandler {
public:
    std::optional<QByteArray> handleMessage(const QByteArray& message) override
    {
        return QByteArray(1, '\x03') + char(std::uint8_t(message[1]) + 1) + (message.size() > 2 ? message[2] : '\0');
    }
};

QByteArray request(int type, int tag)
{
    return framed(QByteArray(1, '\x03') + char(type) + char(tag));
}
QByteArray answer(int type, int tag)
{
    return framed(QByteArray(1, '\x03') + char(type + 1) + char(tag));
}

class Gateways : public ::testing::Test {
protected:
    void SetUp() override
    {
        emulator_ = std::make_unique<UnitEmulator>(std::make_unique<NamingHandler>(), 1);
        ASSERT_TRUE(emulator_->start());
        proxy_ = std::make_unique<PacingProxy>(emulator_->tcpPort());
        ASSERT_TRUE(proxy_->start());
    }
    // A connection to the proxy; null when it was refused or reset at once.
    std::unique_ptr<QTcpSocket> connectClient()
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QStringLiteral("127.0.0.1"), proxy_->port());
        if (!socket->waitForConnected(2000))
            return nullptr;
        // A reset comes right behind the handshake.
        socket->waitForReadyRead(150);
        if (socket->state() != QAbstractSocket::ConnectedState)
            return nullptr;
        return socket;
    }
    static QByteArray receive(QTcpSocket& socket, int count, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        QByteArray out;
        while (out.size() < count && clock.elapsed() < timeoutMs) {
            if (socket.bytesAvailable() == 0)
                socket.waitForReadyRead(20);
            out += socket.readAll();
        }
        return out;
    }
    static void send(QTcpSocket& socket, const QByteArray& bytes)
    {
        socket.write(bytes);
        socket.waitForBytesWritten(1000);
    }

    std::unique_ptr<UnitEmulator> emulator_;
    std::unique_ptr<PacingProxy> proxy_;
};

}  // namespace

TEST_F(Gateways, OneClientAtATimeAndARefusalAfterAClose)
{
    proxy_->setOneClient(true, 300);
    auto first = connectClient();
    ASSERT_TRUE(first);
    EXPECT_FALSE(connectClient()) << "a second client while the first is up";
    EXPECT_EQ(proxy_->connectionsRefused(), 1);
    send(*first, request(0x20, 1));
    EXPECT_EQ(receive(*first, 7, 2000), answer(0x20, 1));
    first->disconnectFromHost();
    first.reset();
    QThread::msleep(50);
    EXPECT_FALSE(connectClient()) << "a connection right after the close";
    QThread::msleep(400);
    auto again = connectClient();
    ASSERT_TRUE(again) << "refused after the refusal's time";
    send(*again, request(0x20, 2));
    EXPECT_EQ(receive(*again, 7, 2000), answer(0x20, 2));
    EXPECT_EQ(proxy_->connectionsPassedOn(), 2);
}

TEST_F(Gateways, AConnectionHeldBeforeItIsPassedOn)
{
    proxy_->setAcceptDelay(600);
    QElapsedTimer clock;
    clock.start();
    auto client = connectClient();
    ASSERT_TRUE(client) << "the handshake is the system's: the client is connected at once";
    send(*client, request(0x20, 3));
    EXPECT_EQ(receive(*client, 7, 3000), answer(0x20, 3));
    EXPECT_GE(clock.elapsed(), 550) << "answered before the connection was passed on";
}

// The serial server's line outlives the connection: an answer held past the close reaches the next
// connection, and the answer to the second request of a type is lost.
TEST_F(Gateways, ASerialServersLineOutlivesItsConnections)
{
    proxy_->setSerialServer(true);
    proxy_->setBaudRate(9600);
    auto first = connectClient();
    ASSERT_TRUE(first);
    send(*first, request(0x20, 4));
    EXPECT_EQ(receive(*first, 7, 2000), answer(0x20, 4));
    proxy_->holdAnswer(0x21, 1, 500);
    send(*first, request(0x20, 5));
    QThread::msleep(100);
    first->disconnectFromHost();
    first.reset();
    auto second = connectClient();
    ASSERT_TRUE(second);
    EXPECT_EQ(receive(*second, 7, 2000), answer(0x20, 5)) << "the line's late answer on the next connection";
    proxy_->loseAnswerTo(0x20, 2);
    QByteArray got;
    for (int tag = 6; tag < 9; ++tag) {
        send(*second, request(0x20, tag));
        got += receive(*second, 7, tag == 7 ? 400 : 2000);
    }
    EXPECT_EQ(got, answer(0x20, 6) + answer(0x20, 8));
    EXPECT_EQ(proxy_->connectionsPassedOn(), 2);
    EXPECT_EQ(emulator_->connectionsAccepted(), 1) << "one line to the unit";
    // Byte for byte: the unit received the requests as they were sent.
    const auto frames = emulator_->frames();
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[4].bytes, request(0x20, 8));
}
