// The screen-share dialog over the real media-stack plug-in on X11: two test
// windows named in the window manager's client list show in the window tab,
// the X screen in the screen tab.

#include "core/app_binding.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "media_stack_plugin.h"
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
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char *name = "_NET_CLIENT_LIST";
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    std::vector<xcb_window_t> ids;
    for (WId w : windows)
        ids.push_back(xcb_window_t(w));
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

class TstScreenShareX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void windowsAndScreen()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ZelPlatformSettings::instance().setDisableAnimations(true);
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
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            windows << w;
        }
        setClientList({windows.at(0)->winId(), windows.at(1)->winId()});

        zeltest::ThemedWindow host(ZelBrightness::light, QSize(900, 700));
        host.show();
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await showDesktopScreenShare(host.root.get(),
                                            [](QString) -> QCoro::Task<> { co_return; });
            done = true;
        };
        auto task = run();
        auto *dialog = host.root->findChild<DesktopScreenShareDialog *>();
        QVERIFY(dialog);
        clock.advance(100);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->sources().isEmpty(), 10000);
        QCOMPARE(names(dialog->windowGrid()->tiles()), (QStringList{"Planning notes", "Report"}));
        QCOMPARE(dialog->screenGrid()->tiles().size(), QGuiApplication::screens().size());
        QVERIFY(dialog->screenGrid()->tiles().first()->hasPicture());
        QVERIFY(dialog->windowGrid()->tiles().first()->hasPicture());
        dialog->cancel();
        QTRY_VERIFY(done);
        setClientList({});
        DesktopScreenShareDialog::setClock(nullptr);
        AppBinding::setMessenger(nullptr);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstScreenShareX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screen_share_x11.moc"
