/*
 * Checks the shared dialogs without the main window: their titles, object names and fixed texts,
 * how the splash picture lies under its bar and text, and that the wait icon animates only while
 * it is shown. It also covers how the date range and scale dialogs read their fields, and the
 * warnings for a missing manual and a suspended unit. Each dialog is built fresh inside its test.
 * The test that sets up the SecurityChk singleton releases it at its end.
 */
#include "shareddialogs.h"
#include "aniicon.h"
#include "securitychk.h"
#include "testenv.h"
#include "waitwindow.h"

#include <gtest/gtest.h>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

TEST(SharedDialogs, TextsAndNames)
{
    TAboutForm about;
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_EQ(about.findChild<QLabel*>("txtVer")->text(), "v1.09a");
    EXPECT_EQ(about.findChild<QLabel*>("ReleaseTime")->text(), "Nov.13,2019");

    TfrmSplash splash;
    EXPECT_EQ(splash.windowTitle(), "Sentrel515 Analyzer Graphical User Interface");
    EXPECT_EQ(splash.ProgressBar1()->maximum(), 20);
    // There are 25 steps against a maximum of 20, so the bar stops at 20. Steps given an empty
    // text leave the first step's text in the label.
    for (int i = 0; i < 25; ++i)
        splash.Step(i == 0 ? "Loading Sentrel515 Desktop...Analysis" : QString());
    EXPECT_EQ(splash.ProgressBar1()->value(), 20);
    EXPECT_EQ(splash.Label1()->text(), "Loading Sentrel515 Desktop...Analysis");

    TWait wait;
    EXPECT_EQ(wait.windowTitle(), "Information");
    EXPECT_EQ(wait.objectName(), "Wait");
    ASSERT_NE(wait.findChild<QProgressBar*>("Progress"), nullptr);
    ASSERT_NE(wait.findChild<AniIcon*>("AniIcon1"), nullptr);
}

TEST(SharedDialogs, TheSplashPictureFillsTheWindowUnderItsBarAndText)
{
    TfrmSplash splash;
    const QRect client(0, 0, 445, 323);
    ASSERT_EQ(splash.rect(), client);
    auto* picture = splash.findChild<QLabel*>("Image1");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->geometry(), client);
    const QImage image = picture->pixmap().toImage();
    // The pixmap is held in device pixels, so a 445 by 323 client at a ratio of 2 holds an 890 by
    // 646 image.
    ASSERT_EQ(image.size(), client.size() * picture->pixmap().devicePixelRatio());
    EXPECT_NE(image.pixelColor(20, 20), image.pixelColor(20, 300)) << "a drawn picture, not a plain fill";
    // The bar and the text lie on the picture's lower band, above it in the stacking order, and
    // the longest step's text fits there whole.
    for (QWidget* over : {static_cast<QWidget*>(splash.ProgressBar1()), static_cast<QWidget*>(splash.Label1())}) {
        EXPECT_TRUE(client.contains(over->geometry())) << over->objectName().toStdString();
        EXPECT_GE(over->y(), TfrmSplash::kBandTop) << over->objectName().toStdString();
        // Later children are painted over earlier ones, so a higher index in children() puts the
        // bar and the text above the picture.
        EXPECT_GT(splash.children().indexOf(over), splash.children().indexOf(picture));
    }
    splash.Step("Loading Sentrel515 Desktop...Initialize COMM. It may take a few seconds.");
    // The label's wrapped height at its own width must not exceed the height it has, or the
    // longest text would be cut off.
    EXPECT_LE(splash.Label1()->heightForWidth(splash.Label1()->width()), splash.Label1()->height());

    TAboutForm about;
    auto* aboutPicture = about.findChild<QLabel*>("Image1");
    ASSERT_NE(aboutPicture, nullptr);
    const QImage analyzer = aboutPicture->pixmap().toImage();
    ASSERT_FALSE(analyzer.isNull());
    // An alpha of 255 at the centre shows the picture is opaque there.
    EXPECT_EQ(analyzer.pixelColor(analyzer.width() / 2, analyzer.height() / 2).alpha(), 255);
}

TEST(SharedDialogs, TheWaitIconAnimatesOnlyWhileItIsShown)
{
    TWait wait;
    AniIcon* icon = wait.AniIcon1();
    EXPECT_FALSE(icon->Animating());
    wait.ShowAnimated();
    EXPECT_TRUE(icon->Animating());
    const int first = icon->Frame();
    // The frame must change within two seconds with no call to Advance, so the icon's own timer
    // drives it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return icon->Frame() != first; }, 2000));
    // After kFrameCount advances, the frame index still lies below kFrameCount, so it wraps round
    // instead of running past the last frame.
    for (int i = 0; i < AniIcon::kFrameCount; ++i)
        icon->Advance();
    EXPECT_LT(icon->Frame(), AniIcon::kFrameCount) << "the frames go round";
    wait.ShowProgress(10);  // the logon's bar: the icon is hidden
    EXPECT_FALSE(icon->Animating());
    wait.ShowAnimated();
    // Hiding the window must stop the animation, just as showing the progress bar does.
    wait.hide();
    EXPECT_FALSE(icon->Animating());
}

TEST(SharedDialogs, DateRangeOrdersTheDatesAndScaleKeepsItsTexts)
{
    TfrmDateRangeDlg range;
    EXPECT_EQ(range.windowTitle(), "Select Date Range");
    range.DateTime1()->setDate(QDate(2024, 5, 9));
    // The second date is earlier than the first, yet Start and End still return the two dates in
    // order.
    range.DateTime2()->setDate(QDate(2024, 5, 1));
    EXPECT_EQ(range.Start(), QDate(2024, 5, 1));
    EXPECT_EQ(range.End(), QDate(2024, 5, 9));

    TfrmScaleDlg scale;
    EXPECT_EQ(scale.windowTitle(), "Set Scale for Y-axis");
    double lo = 0, hi = 0;
    // With untouched fields the scale dialog reads a range of 0 to 100.
    ASSERT_TRUE(scale.Range(lo, hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    scale.ledMinY()->setText("-2.5");
    scale.ledMaxY()->setText("abc");
    // One unreadable field makes Range fail, even though the other field, -2.5, is a valid number.
    EXPECT_FALSE(scale.Range(lo, hi));
}

TEST(SharedDialogs, MissingDocumentAndSuspendWarning)
{
    // The singleton's data directory is set before the manual is opened.
    SecurityChk::Instance()->SetDataDirectory();
    testenv::dialogs().clear();
    EXPECT_FALSE(helpdocs::OpenDocument(helpdocs::kManual));
    ASSERT_EQ(testenv::dialogs().texts().size(), 1);
    EXPECT_TRUE(testenv::dialogs().texts()[0].contains("515 manual - Rev 8 Feb 27 2012.pdf"));

    testenv::dialogs().clear();
    ShowSuspendWarning();
    ASSERT_EQ(testenv::dialogs().shown().size(), 1u);
    EXPECT_EQ(testenv::dialogs().shown()[0].caption, "Attention");
    EXPECT_EQ(testenv::dialogs().shown()[0].text,
              "Sentrel515 found power suspended, click OK button to continue.\n If the communication has problem, "
              "please recycle the communication port.");
    SecurityChk::ReleaseInstance();
}
