#pragma once

#include <QtGlobal>
#include <memory>

class QThread;
class PacingProxyWorker;

// A serial server between the program and a unit: it takes the program's TCP connections on a
// loopback port, opens one to the unit behind it for each, and carries the bytes both ways at its
// serial line's pace (ten bits a byte). Requests reach the unit as they cross the line; answers
// reach the program either byte by byte as they cross, or whole once their last byte has crossed
// (a server that packs what the unit sends). The pace and the forwarding can change at any time;
// one answer can be held up on the way, every answer a random time (order kept), the nth answer
// of one type, and a stray byte can follow an answer; the line can go dead (nothing crosses either
// way while the connections stay up). It can also behave as the gateways a technician meets: one
// client at a time, refusing new connections for a while after a close; new connections held a
// while before they are passed on; one serial line to the unit that outlives the TCP connections,
// so that bytes of the line still on their way reach the next connection; the answer to the nth
// request of a type lost. It runs in its own thread, so a caller may block or pump its own.
class PacingProxy {
public:
    enum class Forwarding { ByteByByte, Whole };
    // holdAnswer's type for an answer of any type.
    static constexpr int kAnyType = -1;

    explicit PacingProxy(quint16 unitPort);
    ~PacingProxy();
    PacingProxy(const PacingProxy&) = delete;
    PacingProxy& operator=(const PacingProxy&) = delete;

    // Listens on a free loopback port; false when it cannot.
    bool start();
    quint16 port() const { return port_; }

    // The line's rate; 0 carries at once.
    void setBaudRate(int baud);
    void setForwarding(Forwarding forwarding);
    // The next answer reaches the program this much later than the line would have it (those
    // behind it wait for it, as on a TCP stream).
    void stallNextAnswer(int ms);
    // A dead line drops every byte both ways.
    void setDead(bool dead);
    // Every answer reaches the program this much later (a slow network or a cellular modem).
    void setAnswerDelay(int ms);
    // The next answer stops after half its bytes; the rest never comes.
    void cutNextAnswer();
    // The server's address stops answering: its connections end and new ones are refused.
    void setUnreachable(bool unreachable);
    // Every answer reaches the program a random time later, between minMs and maxMs, drawn from a
    // generator of this seed; the answers keep their order (a cellular link). 0, 0: none.
    void setRandomAnswerDelay(int minMs, int maxMs, quint32 seed);
    // The nth answer of this type (its message's type byte; 0xFF a refusal; kAnyType any) from
    // now on, 1 the next, reaches the program ms later (those behind it wait for it).
    void holdAnswer(int type, int nth, int ms);
    // The answer to the nth request of this type (its message's type byte) from now on, 1 the
    // next, never reaches the program (the unit took the request). Answers are matched to the
    // requests in the order they were asked, as the unit answers them.
    void loseAnswerTo(int requestType, int nth);
    // Random bytes reach every program connection, perSecond of them a second (0: none), drawn
    // from a generator of this seed: a wrong port, a noisy line, a gateway's stuck line (also on a
    // dead line).
    void setStrayBytes(int perSecond, quint32 seed);
    // One stray byte follows the next answer, afterMs after it.
    void strayByteAfterNextAnswer(int afterMs);
    // The next answer's first firstBytes bytes come at once, the rest restMs later (those behind
    // it wait for it).
    void splitNextAnswer(int firstBytes, int restMs);
    // The next answer comes twice, the copy right behind it.
    void repeatNextAnswer();
    // The next answer's byte at offset is changed to value on the way (its CRC is not mended).
    void corruptNextAnswer(int offset, quint8 value);
    // The next answer loses its byte at offset on the way.
    void dropNextAnswerByte(int offset);
    // Every answer from now on comes twice, its copy right behind it, when its number (from 1)
    // is a multiple of every (0: none).
    void repeatEveryAnswer(int every);
    // Every answer of this type (its message's type byte) whose number among them (from 1) is a
    // multiple of every comes a second time, between minMs and maxMs after the first (drawn from
    // a generator of this seed), while the answers behind it go on as before: a gateway that
    // repeats an answer late. every 0: none.
    void repeatAnswersLate(int type, int every, int minMs, int maxMs, quint32 seed);
    // How many answers repeatAnswersLate has sent a second time.
    int lateRepeats() const;

    // One TCP client at a time: a connection made while one is up is reset at once, and for
    // refuseMs after the client's connection has closed the port refuses new ones.
    void setOneClient(bool one, int refuseMs = 0);
    // A new connection is passed on (its bytes carried, the unit reached) only ms after it was
    // made: a gateway slow to accept, its connections waiting in the backlog meanwhile.
    void setAcceptDelay(int ms);
    // A serial server: one line to the unit, opened with the first connection, carries the bytes
    // of every connection and outlives them; bytes of the line still on their way when a
    // connection ends reach the next one. Set before the first connection.
    void setSerialServer(bool on);
    // Connections passed on to the unit so far, and those reset or refused by the one-client rule.
    int connectionsPassedOn() const;
    int connectionsRefused() const;
    // The milliseconds the answers were held so far by the random delays and the holds.
    long long heldMs() const;

private:
    std::unique_ptr<QThread> thread_;
    PacingProxyWorker* worker_ = nullptr;
    quint16 unitPort_ = 0;
    quint16 port_ = 0;
};
