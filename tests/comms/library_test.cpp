// libPortelle.so as the program sees it: loaded by path and bound entry by entry.
#include "appcontext.h"
#include "commsettings.h"
#include "commtestsupport.h"
#include "floatformat.h"
#include "portellelibrary.h"
#include "testenv.h"
#include "unitemulator.h"

#include <gtest/gtest.h>

using commtest::Message;
using commtest::Portelle;

namespace {

// One library load is shared by all tests in the suite. Each test starts from an empty settings
// store with the spy as main form, and ends with _Cleanup so the next test finds no engine.
class LibraryTest : public ::testing::Test {
protected:
    // A failed load or a missing entry fails the suite setup, with QLibrary's error text.
    static void SetUpTestSuite()
    {
        lib = new Portelle;
        ASSERT_TRUE(lib->load()) << lib->library.errorString().toStdString();
    }
    // The library stays loaded: Qt objects it made may still be queued for deletion.
    static void TearDownTestSuite() {}

    void SetUp() override
    {
        // With the store removed, the engine that _Initialize builds reads default settings unless
        // the test stores its own first.
        commtest::removeStore(testenv::configHome());
        appcontext::setMainForm(&form_);
    }
    void TearDown() override
    {
        // Needed because lib is shared: _Initialize keeps an existing engine, so one left over
        // would be reused by the next test.
        lib->cleanup();
        appcontext::setMainForm(nullptr);
    }

    // Sends message through SendReceive into a buffer of kPortelleMaxReply bytes. It copies length
    // bytes into reply only when the status is 0 and a reply was asked for.
    int exchange(const QByteArray& message, QByteArray* reply = nullptr)
    {
        unsigned char answer[kPortelleMaxReply] = {};
        int length = -1;
        const int status = lib->sendReceive(reinterpret_cast<const unsigned char*>(message.constData()),
                                            int(message.size()), answer, &length, true);
        if (reply && status == 0)
            *reply = QByteArray(reinterpret_cast<const char*>(answer), length);
        return status;
    }

    static Portelle* lib;
    commtest::MainFormSpy form_;
};
Portelle* LibraryTest::lib = nullptr;

TEST_F(LibraryTest, EntriesAreSafeWithoutAnEngine)
{
    // Round one runs before any engine exists. Round two runs after the initialize and double
    // cleanup at its end, so a second _Cleanup with no engine is covered too.
    for (int round = 0; round < 2; ++round) {
        // Before the first _Initialize, then after _Cleanup.
        EXPECT_EQ(*lib->comm, nullptr);
        // With no engine, SendReceive gives 5 ("Com port not open.") and CommConnect gives 1.
        EXPECT_EQ(exchange(commtest::bytes({0x02, 0x0E})), 5);
        EXPECT_EQ(lib->commConnect(), 1);
        EXPECT_FALSE(lib->isOnline());
        lib->commDisconnect(false);
        lib->setUserCancel(true);
        lib->showCommSetup();
        lib->writeToCommLog("text");
        lib->writeToCommLog(nullptr);
        lib->setGUILogonState(4);
        EXPECT_FALSE(lib->isOnline());
        // None of these calls posts anything to the main form.
        EXPECT_TRUE(form_.received.empty());
        lib->initialize();
        lib->cleanup();
        lib->cleanup();
    }
}

TEST_F(LibraryTest, StatusTexts)
{
    const char* expected[] = {"Success.",
                              "Currently waiting for response to communication.",
                              "Invalid response was received.",
                              "The unit has reported an error with the request that was sent.",
                              "No Response from unit.",
                              "Com port not open.",
                              "Cancelled by user."};
    // Statuses 0 to 6 index expected directly.
    for (int status = 0; status <= 6; ++status)
        EXPECT_STREQ(lib->getCommErrText(status), expected[status]) << status;
    // SendReceive's own statuses for an answer of another type and one that did not confirm a
    // change have their texts as well; the program's own (20) is not the library's.
    EXPECT_STREQ(lib->getCommErrText(21), "Unexpected response type received.");
    EXPECT_STREQ(lib->getCommErrText(23), "The unit did not confirm the request: it may have taken it.");
    // Statuses without a text give an empty string, not null, which lets EXPECT_STREQ compare
    // against "".
    EXPECT_STREQ(lib->getCommErrText(7), "");
    EXPECT_STREQ(lib->getCommErrText(20), "");
    EXPECT_STREQ(lib->getCommErrText(-1), "");
}

TEST_F(LibraryTest, InitializeKeepsTheFirstEngineAndLinkStateFollows)
{
    lib->initialize();
    // comm points at the exported _Comm, so dereferencing it reads the library's current engine.
    QWidget* first = *lib->comm;
    ASSERT_NE(first, nullptr);
    lib->initialize();
    EXPECT_EQ(*lib->comm, first);
    EXPECT_EQ(first->objectName(), QStringLiteral("Comm"));

    // Logon state 4 makes IsOnline true. CommDisconnect(true) then drops it and posts exactly one
    // WM_COMMSTATE 0,0.
    lib->setGUILogonState(4);
    EXPECT_TRUE(lib->isOnline());
    lib->commDisconnect(true);
    EXPECT_FALSE(lib->isOnline());
    EXPECT_EQ(form_.received, (std::vector<Message>{{winmsg::WM_COMMSTATE, 0, 0}}));
    EXPECT_FALSE(lib->isUpdateMode());
    EXPECT_FALSE(lib->isFactoryMode());

    // ShowCommSetup shows the engine widget itself.
    lib->showCommSetup();
    EXPECT_TRUE(first->isVisible());
    // _Cleanup also clears the exported pointer.
    lib->cleanup();
    EXPECT_EQ(*lib->comm, nullptr);
}

TEST_F(LibraryTest, FloatEntries)
{
    // Each result is compared with floatfmt, the program's own formatter, so the library has to
    // agree with it for zero, fractions, a negative, a tiny value and one near the float maximum.
    const float values[] = {0.0f, 1.5f, -12345.678f, 1e-7f, 3.4e38f};
    for (float v : values) {
        EXPECT_EQ(lib->isValidFlt(&v), floatfmt::isValidFlt(v)) << v;
        char text[64];
        const std::string expected = floatfmt::formatFlt(v);
        EXPECT_EQ(lib->formatFlt(v, text, sizeof text), int(expected.size()));
        EXPECT_EQ(std::string(text), expected);
    }
    EXPECT_FALSE(lib->isValidFlt(nullptr));
    // A short buffer gets a cut, terminated text and the whole length as the result.
    char small[4];
    const std::string whole = floatfmt::formatFlt(-12345.678f);
    // With 4 bytes the buffer takes 3 characters and the terminator, yet the result is the full
    // length.
    EXPECT_EQ(lib->formatFlt(-12345.678f, small, sizeof small), int(whole.size()));
    EXPECT_EQ(std::string(small), whole.substr(0, 3));
    // A null buffer of size 0 still reports the length needed.
    EXPECT_EQ(lib->formatFlt(1.0f, nullptr, 0), int(floatfmt::formatFlt(1.0f).size()));
}

TEST_F(LibraryTest, ExchangeOverTcpWithMessagesToTheMainForm)
{
    UnitEmulator unit(std::make_unique<commtest::EchoTypeHandler>(), 1);
    ASSERT_TRUE(unit.start());
    // Settings go to the store before initialize, because the engine reads them when it is built.
    commtest::loopbackSettings(unit.tcpPort()).store();
    lib->initialize();
    lib->setUserCancel(false);
    // Clears the cancel flag so neither the connect nor the exchange ends with status 6.
    ASSERT_EQ(lib->commConnect(), 0);
    EXPECT_TRUE(lib->isOnline());
    QByteArray reply;
    EXPECT_EQ(exchange(commtest::bytes({0x03, 0x01, 0x05}), &reply), 0);
    EXPECT_EQ(reply, commtest::bytes({0x02, 0x02}));
    // Connecting posts WM_COMMSTATE 1,0 first. The exchange adds one WM_COMMSTATE 2,0 and one
    // WM_COMMPROGRESS 1,1.
    EXPECT_EQ(form_.received.front(), (Message{winmsg::WM_COMMSTATE, 1, 0}));
    EXPECT_EQ(form_.count(winmsg::WM_COMMSTATE, 2, 0), 1);
    EXPECT_EQ(form_.count(winmsg::WM_COMMPROGRESS, 1, 1), 1);
    lib->commDisconnect(false);
    EXPECT_FALSE(lib->isOnline());
    lib->cleanup();
}

TEST_F(LibraryTest, CleanupDuringAnExchangeEndsItSafely)
{
    UnitEmulator unit(std::make_unique<commtest::EchoTypeHandler>(), 1);
    ASSERT_TRUE(unit.start());
    // A silent unit keeps the exchange waiting, so the 2,0 state arrives while it is still in
    // progress.
    unit.silence(5);
    commtest::loopbackSettings(unit.tcpPort()).store();
    lib->initialize();
    // The program tears the engine down from a handler that runs inside the exchange's wait.
    form_.onMessage = [](const Message& m) {
        if (m == Message{winmsg::WM_COMMSTATE, 2, 0})
            lib->cleanup();
    };
    EXPECT_EQ(exchange(commtest::bytes({0x02, 0x0E})), 6);
    // Cleared so that later messages cannot run cleanup again. The next exchange finds no engine
    // and gets 5.
    form_.onMessage = nullptr;
    EXPECT_EQ(*lib->comm, nullptr);
    EXPECT_EQ(exchange(commtest::bytes({0x02, 0x0E})), 5);
}

}  // namespace
