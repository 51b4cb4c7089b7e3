// Sharing one screen of several shares only that screen: under a virtual X
// server with two screens painted in different colours, the capture of
// "screen:<n>" (the share dialog's identifier of the application's n-th
// screen) reaches the peer in that screen's colour only; an index the dialog
// never offered is refused.
#include "call_media_link.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

#include <xcb/xcb.h>

using namespace zel::media;
using zeltest::Link;
using zeltest::near;

namespace {

constexpr int kNegotiationMs = 30000;

// Fills each X screen's root window with a colour (0xRRGGBB), as a desktop
// whose screens show different pictures.
bool paintScreens(const QList<quint32> &colours)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return false;
    int i = 0;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
         it.rem && i < colours.size(); xcb_screen_next(&it), ++i) {
        // A 24-bit TrueColor root takes the RGB word as its pixel.
        const uint32_t pixel = colours.at(i);
        xcb_change_window_attributes(c, it.data->root, XCB_CW_BACK_PIXEL, &pixel);
        xcb_clear_area(c, 0, it.data->root, 0, 0, 0, 0);
    }
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    return i == colours.size();
}

VideoSendOptions screen(const QString &id)
{
    VideoSendOptions o;
    o.kind = VideoSendOptions::Kind::Screen;
    o.deviceId = id;
    o.width = 320;
    o.height = 240;
    o.fps = 15;
    return o;
}

SessionConfig displayScreens()
{
    SessionConfig config = zeltest::testConfig();
    config.screensFromDisplay = true;
    return config;
}

} // namespace

class TstCallMediaScreenX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QCOMPARE(QGuiApplication::screens().size(), 2);
        QVERIFY(paintScreens({0xff0000, 0x0000ff}));
    }

    void onlyTheChosenScreenIsShared_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("first screen") << "screen:0" << QColor(255, 0, 0);
        QTest::newRow("second screen") << "screen:1" << QColor(0, 0, 255);
    }
    void onlyTheChosenScreenIsShared()
    {
        QFETCH(QString, source);
        QFETCH(QColor, colour);
        Link link;
        QVERIFY(link.open(displayScreens()));
        QString error;
        const int track = link.alice->addVideo(screen(source), &error);
        QVERIFY2(track > 0, qPrintable(error));
        link.alice->createOffer();
        QTRY_VERIFY_WITH_TIMEOUT(!link.alice->midOf(track).isEmpty(), kNegotiationMs);
        const QString remote = QStringLiteral("remote:") + link.alice->midOf(track);
        QTRY_VERIFY_WITH_TIMEOUT(!link.bruno->latestFrame(remote).isNull(), kNegotiationMs);
        // The whole picture is the chosen screen's: corners and centre.
        QTRY_VERIFY2_WITH_TIMEOUT(near(link.centreOf(remote), colour),
                                  qPrintable(link.centreOf(remote).name()), 15000);
        const QImage frame = link.bruno->latestFrame(remote);
        for (const QPoint p :
             {QPoint(8, 8), QPoint(frame.width() - 9, 8), QPoint(8, frame.height() - 9),
              QPoint(frame.width() - 9, frame.height() - 9)})
            QVERIFY2(near(frame.pixelColor(p), colour),
                     qPrintable(frame.pixelColor(p).name() + QLatin1Char(' ') +
                                QString::number(p.x()) + QLatin1Char(',') +
                                QString::number(p.y())));
    }

    void unknownScreenIsRefused_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("past the last screen") << "screen:2";
        QTest::newRow("negative") << "screen:-1";
        QTest::newRow("not a number") << "screen:first";
        QTest::newRow("no kind") << "";
    }
    void unknownScreenIsRefused()
    {
        QFETCH(QString, source);
        Link link;
        QVERIFY(link.open(displayScreens()));
        QString error;
        QCOMPARE(link.alice->addVideo(screen(source), &error), 0);
        QCOMPARE(error, QStringLiteral("noSource"));
        QCOMPARE(link.alice->captureCount(), 0);
    }
};

QTEST_MAIN(TstCallMediaScreenX11)
#include "tst_call_media_screen_x11.moc"
