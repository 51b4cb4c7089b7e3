// The screen-share dialog over the real media-stack plug-in on X11: two test
// windows named in the window manager's client list show in the window tab,
// the X screen in the screen tab; a share captures a window's or the screen's
// picture.

#include "core/app_binding.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "engine/texture_registrar.h"
#include "media_stack_plugin.h"
#include "screen_capture.h"
#include "screen_share_dialog.h"
#include "view_fixture.h"
#include "zel_media_query.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QTest>

#include <xcb/xcb.h>

using namespace zel;

namespace {
// Plays the window manager's part: lists the windows on the root window.
void setClientList(const QList<WId> &windows)
{
    // A connection of its own, apart from Qt's, opened and closed within this call.
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char *name = "_NET_CLIENT_LIST";
    // The 0 for only_if_exists creates the atom when nothing has named it yet, as on a server
    // without a window manager.
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    std::vector<xcb_window_t> ids;
    // WId can be wider than an X window id, while the property is written in units of 32 bits, so
    // each id is narrowed first.
    for (WId w : windows)
        ids.push_back(xcb_window_t(w));
    // Replace mode drops the former list, so an empty argument leaves an empty property.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, reply->atom, XCB_ATOM_WINDOW, 32,
                        uint32_t(ids.size()), ids.data());
    free(reply);
    // A round trip, not only a flush: the server has applied the change before
    // the capture side, on its own connection, reads the list.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

QStringList names(const QList<ScreenShareTile *> &tiles)
{
    QStringList out;
    for (ScreenShareTile *t : tiles)
        out << t->source().name;
    return out;
}
} // namespace

// The first test runs the whole path: dialog, channel bus, plug-in and X server, with only the
// dialog's timer replaced by a manual clock. The capture tests leave out dialog and bus and drive
// ScreenCapture directly, reading its frames from a texture registrar.
class TstScreenShareX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void windowsAndScreen()
    {
        // On another Qt platform winId() would not be an X window id, and the client list would
        // mean nothing.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ZelPlatformSettings::instance().setDisableAnimations(true);
        // The clock, the bus and the plug-in are locals that are registered by address or
        // reference, which is why the clock and the messenger are unset at the end of the test.
        ManualClock clock;
        DesktopScreenShareDialog::setClock(&clock);
        engine::ChannelBus bus;
        AppBinding::setMessenger(bus.clientSide());
        zel_plugins::MediaStackPlugin plugin;
        engine::MethodChannel(bus.platformSide(), QStringLiteral("zelvaro/media_stack"))
            .setMethodCallHandler([&plugin](const engine::MethodCall &call,
                                            std::unique_ptr<engine::MethodResult> result) {
                plugin.handle(call, std::move(result));
            });

        QList<std::shared_ptr<QLabel>> windows;
        for (const QString &title : {QStringLiteral("Planning notes"), QStringLiteral("Report")}) {
            auto w = std::make_shared<QLabel>(title);
            w->setWindowTitle(title);
            w->resize(300, 200);
            w->show();
            // A window has to be on the screen before its picture can be taken for the tile.
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            windows << w;
        }
        // The dialog's own host window is left out of this list, and the exact comparison of names
        // below also shows that it is not offered.
        setClientList({windows.at(0)->winId(), windows.at(1)->winId()});

        zeltest::ThemedWindow host(ZelBrightness::light, QSize(900, 700));
        host.show();
        bool done = false;
        // The coroutine reaches `host` and `done` through the closure, so the lambda is kept in a
        // named variable that outlives the task. Calling a temporary lambda would leave the
        // coroutine with dangling captures.
        auto run = [&]() -> QCoro::Task<> {
            co_await showDesktopScreenShare(host.root.get(),
                                            [](QString) -> QCoro::Task<> { co_return; });
            done = true;
        };
        auto task = run();
        auto *dialog = host.root->findChild<DesktopScreenShareDialog *>();
        QVERIFY(dialog);
        clock.advance(100);
        // Real time is allowed here: the clock only starts the fetch, and the plug-in then has to
        // ask the X server.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->sources().isEmpty(), 10000);
        QCOMPARE(names(dialog->windowGrid()->tiles()), (QStringList{"Planning notes", "Report"}));
        QCOMPARE(dialog->screenGrid()->tiles().size(), QGuiApplication::screens().size());
        QVERIFY(dialog->screenGrid()->tiles().first()->hasPicture());
        QVERIFY(dialog->windowGrid()->tiles().first()->hasPicture());
        dialog->cancel();
        QTRY_VERIFY(done);
        // The property stays on the root window after the test's windows are gone, so their ids
        // are taken out again.
        setClientList({});
        DesktopScreenShareDialog::setClock(nullptr);
        AppBinding::setMessenger(nullptr);
    }

    void captureOfAWindow()
    {
        // One solid colour fills the window, so the expected pixel stays known after scaling.
        auto window = std::make_unique<QLabel>();
        window->setAutoFillBackground(true);
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, QColor(200, 30, 40));
        window->setPalette(palette);
        window->resize(300, 200);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();

        engine::TextureRegistrar textures;
        const QString source = QStringLiteral("window:%1").arg(window->winId());
        auto capture = std::make_unique<zel_plugins::ScreenCapture>(&textures);
        // Asked for at most 150 x 150: scaled down, the aspect kept.
        QVERIFY(capture->open(source, QSize(150, 150), 15));
        const int64_t texture = capture->textureId();
        QVERIFY(textures.contains(texture));
        const QImage first = textures.frame(texture);
        // 300 x 200 fitted into 150 x 150 is halved by its width, giving 150 x 100; the pixel at
        // (75, 50) is its middle.
        QCOMPARE(first.size(), QSize(150, 100));
        QCOMPARE(first.pixelColor(75, 50), QColor(200, 30, 40));
        // Frames keep coming at the asked rate.
        QTRY_VERIFY_WITH_TIMEOUT(capture->framesGrabbed() >= 3, 5000);

        // A window that closes leaves its last picture.
        window.reset();
        // At 15 frames a second this spans about three frames, time enough for grabs to be due
        // after the window has gone.
        QTest::qWait(200);
        QCOMPARE(textures.frame(texture).size(), QSize(150, 100));
        // Destroying the capture must take its texture out of the registrar, which therefore has
        // to outlive it.
        capture.reset();
        QVERIFY(!textures.contains(texture));
    }

    // A source is written as a kind, a colon and a number. The failing rows each break one part:
    // the kind, the colon, the number, or the existence of what the number names.
    void captureSources_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("opens");
        QTest::newRow("first screen") << "screen:0" << true;
        QTest::newRow("screen that is not there") << "screen:9" << false;
        QTest::newRow("window zero") << "window:0" << false;
        QTest::newRow("window not a number") << "window:abc" << false;
        QTest::newRow("unknown kind") << "camera:0" << false;
        QTest::newRow("no kind") << "12" << false;
    }
    void captureSources()
    {
        QFETCH(QString, source);
        QFETCH(bool, opens);
        engine::TextureRegistrar textures;
        zel_plugins::ScreenCapture capture(&textures);
        QCOMPARE(capture.open(source, QSize(1920, 1080), 15), opens);
        // The texture id stays 0 when opening fails, so it doubles as the sign of a running
        // capture.
        QCOMPARE(capture.textureId() != 0, opens);
        if (opens) {
            // The 1280 x 800 screen fits the share's size as it is.
            QCOMPARE(textures.frame(capture.textureId()).size(), QSize(1280, 800));
        }
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstScreenShareX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screen_share_x11.moc"
