/*
 * Checks that Communications binds the entries of libPortelle.so found in a folder, forwards each
 * call to them, and turns their statuses into exceptions or error texts. FakePortelle opens the
 * same library file with QLibrary and resolves its control entries. Through these a test scripts
 * the status and reply of the next exchange, then reads back the last request, the last flag
 * passed and per-entry call counts. The tests rely on both bindings reaching the same library
 * globals, and that state outlives each test. Each test builds its own Communications from
 * FAKE_PORTELLE_DIR, except the last, which installs one for the whole process.
 */
#include "communications.h"
#include "commdbpointfacade.h"
#include "dialogservice.h"
#include "testenv.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <QDir>
#include <QLibrary>
#include <QTemporaryDir>

namespace {

// The scripted stand-in library, built as libPortelle.so in a folder of its own.
class FakePortelle {
public:
    // A failed load is recorded as a test failure with Qt's error text, but construction and the
    // test go on.
    FakePortelle() : lib_(QDir(FAKE_PORTELLE_DIR).absoluteFilePath("libPortelle.so"))
    {
        if (!lib_.load())
            ADD_FAILURE() << lib_.errorString().toStdString();
        script_ = reinterpret_cast<void (*)(int, const unsigned char*, int)>(lib_.resolve("FakePortelleScript"));
        lastRequest_ = reinterpret_cast<int (*)(unsigned char*, bool*)>(lib_.resolve("FakePortelleLastRequest"));
        setConnect_ = reinterpret_cast<void (*)(int)>(lib_.resolve("FakePortelleSetConnectResult"));
        lastFlag_ = reinterpret_cast<bool (*)()>(lib_.resolve("FakePortelleLastFlag"));
        calls_ = reinterpret_cast<int (*)(const char*)>(lib_.resolve("FakePortelleCalls"));
    }

    // With a nonzero status the library's SendReceive returns that status at once and copies
    // nothing. With zero it copies the reply and reports its size as the answer length, so an
    // empty reply scripts a success with no answer bytes.
    void script(int status, const QByteArray& reply = {})
    {
        script_(status, reinterpret_cast<const unsigned char*>(reply.constData()), static_cast<int>(reply.size()));
    }
    QByteArray lastRequest(bool* notify = nullptr)
    {
        unsigned char buf[1024];
        bool n = false;
        // The library copies the whole last request into buf and returns its length; the requests
        // in these tests are a few bytes.
        const int len = lastRequest_(buf, &n);
        if (notify)
            *notify = n;
        return QByteArray(reinterpret_cast<const char*>(buf), len);
    }
    void setConnectResult(int r) { setConnect_(r); }
    // CommDisconnect and SetUserCancel both store their argument in the same library flag, so this
    // reports whichever of them ran last.
    bool lastFlag() { return lastFlag_(); }
    int calls(const char* entry) { return calls_(entry); }

private:
    QLibrary lib_;
    void (*script_)(int, const unsigned char*, int) = nullptr;
    int (*lastRequest_)(unsigned char*, bool*) = nullptr;
    void (*setConnect_)(int) = nullptr;
    bool (*lastFlag_)() = nullptr;
    int (*calls_)(const char*) = nullptr;
};

class CommunicationsTest : public ::testing::Test {
protected:
    // The dialog record is shared state; clearing it first lets each test check only the dialogs
    // its own Communications showed.
    void SetUp() override { testenv::dialogs().clear(); }

    FakePortelle fake;
};

// Returns the status carried by the CommStatusError that SendReceive throws, or -1 when it returns
// normally, so a success is told apart from any expected status.
int statusOf(Communications& comms, const QByteArray& msg, std::uint8_t* answer, int capacity)
{
    try {
        comms.SendReceive(reinterpret_cast<const std::uint8_t*>(msg.constData()), answer, capacity, true);
    } catch (const CommStatusError& e) {
        return e.status;
    }
    return -1;
}

}  // namespace

TEST_F(CommunicationsTest, BindsTheLibraryAndInitializesAndCleansUpOnce)
{
    // Call counts accumulate in the library across all tests in the process, so the test measures
    // the change: one _Initialize on construction, and one _Cleanup only once the object leaves
    // scope.
    const int inits = fake.calls("_Initialize");
    const int cleanups = fake.calls("_Cleanup");
    {
        Communications comms(FAKE_PORTELLE_DIR);
        EXPECT_TRUE(comms.IsLoaded());
        EXPECT_EQ(fake.calls("_Initialize"), inits + 1);
        EXPECT_EQ(fake.calls("_Cleanup"), cleanups);
    }
    EXPECT_EQ(fake.calls("_Cleanup"), cleanups + 1);
    EXPECT_TRUE(testenv::dialogs().shown().empty());
}

TEST_F(CommunicationsTest, ExchangeSendsTheMessageAndCopiesTheAnswerBack)
{
    Communications comms(FAKE_PORTELLE_DIR);
    const QByteArray request = QByteArray::fromHex("04013412");
    // fromHex skips the space, so the scripted answer is the six bytes 06 02 34 12 78 56.
    fake.script(0, QByteArray::fromHex("0602341278 56"));
    std::uint8_t answer[230];
    std::memset(answer, 0xAA, sizeof answer);
    const int length = comms.SendReceive(reinterpret_cast<const std::uint8_t*>(request.constData()), answer, 230, true);
    bool notify = false;
    EXPECT_EQ(fake.lastRequest(&notify), request);  // exactly L bytes, L taken from the message
    EXPECT_TRUE(notify);
    ASSERT_EQ(length, 6);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(answer), 6), QByteArray::fromHex("060234127856"));
    // Only the answer's six bytes are written: byte 6 keeps the 0xAA fill, and the returned length
    // is the answer's size, not the capacity of 230.
    EXPECT_EQ(answer[6], 0xAA);

    // The notify argument is passed through as given, so false here reaches the library as false.
    comms.SendReceive(reinterpret_cast<const std::uint8_t*>(request.constData()), answer, 230, false);
    fake.lastRequest(&notify);
    EXPECT_FALSE(notify);
}

TEST_F(CommunicationsTest, ANonZeroStatusIsRaisedAndNothingIsCopied)
{
    Communications comms(FAKE_PORTELLE_DIR);
    std::uint8_t answer[230];
    // Each nonzero status comes back as a CommStatusError holding that same value, and the
    // scripted reply is never copied, so answer[0] keeps its fill.
    for (int status : {2, 3, 4, 5, 6}) {
        std::memset(answer, 0xAA, sizeof answer);
        fake.script(status, QByteArray::fromHex("0203"));
        EXPECT_EQ(statusOf(comms, QByteArray::fromHex("020e"), answer, 230), status);
        EXPECT_EQ(answer[0], 0xAA);
    }
}

TEST_F(CommunicationsTest, AnEmptyAnswerCopiesNothingAndRaisesNothing)
{
    Communications comms(FAKE_PORTELLE_DIR);
    std::uint8_t answer[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    fake.script(0, {});
    EXPECT_EQ(comms.SendReceive(reinterpret_cast<const std::uint8_t*>("\x02\x0e"), answer, 4, true), 0);
    EXPECT_EQ(answer[0], 0xAA);
}

TEST_F(CommunicationsTest, AnAnswerLongerThanTheDestinationRaises21AndCopiesNothing)
{
    Communications comms(FAKE_PORTELLE_DIR);
    std::uint8_t answer[240];
    std::memset(answer, 0xAA, sizeof answer);
    // 231 bytes against a capacity of 230 is one too many, and the whole answer is refused rather
    // than cut. The 240-byte buffer lets the test see that byte 230, just past the capacity, was
    // not written.
    fake.script(0, QByteArray(231, '\x01'));
    EXPECT_EQ(statusOf(comms, QByteArray::fromHex("023c"), answer, 230), commstatus::kUnexpectedResponse);
    EXPECT_EQ(answer[0], 0xAA);
    EXPECT_EQ(answer[230], 0xAA);
}

TEST_F(CommunicationsTest, ErrorTextsByStatus)
{
    Communications comms(FAKE_PORTELLE_DIR);
    // The library gives text only for statuses 0 to 6, so 7, 19 and -1 give empty text. 20, 21 and
    // 23 have texts of their own, and 22 gets "unknown error".
    EXPECT_EQ(comms.GetErrorText(4), "fake text 4");  // Portelle's own below 20
    EXPECT_EQ(comms.GetErrorText(7), "");
    EXPECT_EQ(comms.GetErrorText(-1), "");
    EXPECT_EQ(comms.GetErrorText(19), "");
    EXPECT_EQ(comms.GetErrorText(20), "Entry index of response doesn't match request.");
    EXPECT_EQ(comms.GetErrorText(21), "Unexpected response type received.");
    EXPECT_EQ(comms.GetErrorText(22), "unknown error");
    // A write the unit did not confirm.
    EXPECT_EQ(comms.GetErrorText(23), "The unit did not confirm the request: it may have taken it.");
}

TEST_F(CommunicationsTest, ForwardsConnectDisconnectCancelAndSetup)
{
    Communications comms(FAKE_PORTELLE_DIR);
    fake.setConnectResult(1);
    EXPECT_EQ(comms.CommConnect(), 1);
    fake.setConnectResult(0);
    EXPECT_EQ(comms.CommConnect(), 0);
    comms.CommDisconnect(true);
    EXPECT_TRUE(fake.lastFlag());
    comms.SetUserCancel(false);
    EXPECT_FALSE(fake.lastFlag());
    const int setups = fake.calls("ShowCommSetup");
    comms.ShowCommSetup();
    EXPECT_EQ(fake.calls("ShowCommSetup"), setups + 1);
}

TEST_F(CommunicationsTest, WithoutTheLibraryEveryCallFailsCleanly)
{
    // An empty temporary folder holds no library, so loading fails and two dialogs are shown, the
    // second naming the file.
    QTemporaryDir empty;
    Communications comms(empty.path());
    EXPECT_FALSE(comms.IsLoaded());
    const auto& shown = testenv::dialogs().shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_FALSE(shown[0].text.isEmpty());
    EXPECT_EQ(shown[1].text, "Unable to load libPortelle.so.");

    std::uint8_t answer[8] = {};
    // Without the library, SendReceive raises kPortNotOpen and CommConnect returns 1. The
    // remaining calls simply return, and GetErrorText still answers 5 and 21 with texts of its
    // own.
    EXPECT_EQ(statusOf(comms, QByteArray::fromHex("020e"), answer, 8), commstatus::kPortNotOpen);
    EXPECT_EQ(comms.CommConnect(), 1);
    comms.CommDisconnect(false);
    comms.SetUserCancel(true);
    comms.ShowCommSetup();
    EXPECT_EQ(comms.GetErrorText(5), "Com port not open.");
    EXPECT_EQ(comms.GetErrorText(21), "Unexpected response type received.");
}

TEST_F(CommunicationsTest, TheFacadeSendsThroughTheProcessWideBinding)
{
    // InstallInstance makes this Communications the process-wide binding. The facade is released
    // first, so Instance gives one obtained after the install, and Reboot's two-byte request 02 0E
    // reaches the library. Both are released at the end, facade first, so no later test inherits
    // them.
    Communications::InstallInstance(std::make_unique<Communications>(FAKE_PORTELLE_DIR));
    CommDBPointFacade::ReleaseInstance();
    fake.script(0, QByteArray::fromHex("020f"));
    CommDBPointFacade::Instance()->Reboot();
    EXPECT_EQ(fake.lastRequest(), QByteArray::fromHex("020e"));
    CommDBPointFacade::ReleaseInstance();
    Communications::ReleaseInstance();
}
