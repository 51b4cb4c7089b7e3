// The screen-share source dialog against a fake capture channel and a manual
// clock: the first fetch after 100 ms, rescans every 3 s, the three events,
// one selection for both tabs, and what reaches the call engine.

#include "core/app_binding.h"
#include "engine/binary_messenger.h"
#include "engine/engine.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "screen_share_dialog.h"
#include "utils/logger.h"
#include "view_fixture.h"
#include "zel_media_query.h"
#include "zel_modal_sheet.h"

#include <QApplication>
#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

using namespace zel;
using namespace zeltest;

namespace {
// The second field is the id in upper case, so "w1" is shown as "W1". The thumbnail is empty by
// default, and a tile built from such a source has no picture until an event brings one.
DesktopCapturerSource source(const QString &id, DesktopSourceType type, QByteArray thumb = {})
{
    return {id, id.toUpper(), thumb, type};
}

// Keeps the grid's tile order, so comparing with a list checks the order of the tiles as well as
// which sources are there.
QStringList ids(const QList<ScreenShareTile *> &tiles)
{
    QStringList out;
    for (ScreenShareTile *t : tiles)
        out << t->source().id;
    return out;
}
} // namespace

// The test plays the platform side of the channel bus and the dialog under test talks to it from
// the client side. The method handler writes into m_calls, the log listener into m_log, and the
// stream handler hands over m_sink, through which a test sends events back. Time moves only
// through m_clock, while answers on the bus need the event loop, so a test advances the clock
// first and then waits with a QTRY macro.
class TstScreenShare : public QObject
{
    Q_OBJECT
    engine::ChannelBus *m_bus = nullptr;
    // Shared by the tests and not set back between them, so the tests reason in steps since their
    // own dialog opened. The dialog class holds its address until cleanupTestCase().
    ManualClock m_clock;
    QStringList m_calls;
    QList<DesktopCapturerSource> m_listing;
    bool m_failListing = false;
    // Set while the client listens on the event channel and null otherwise, so the tests also read
    // it to learn whether the dialog has subscribed or unsubscribed.
    std::unique_ptr<engine::EventSink> m_sink;
    QStringList m_log;
    int m_logListener = 0;

    // Needs a listening client, so callers wait for m_sink first. A failing QVERIFY here returns
    // from this helper alone; the calling test is marked as failed but runs on.
    void emitEvent(const char *kind, const DesktopCapturerSource &s)
    {
        QVERIFY(m_sink && m_sink->isActive());
        engine::ValueMap map;
        map.emplace_back(engine::Value("event"), engine::Value(kind));
        map.emplace_back(engine::Value("source"), s.toValue());
        m_sink->success(engine::Value(std::move(map)));
    }
    // One window with its dialog and what came of it. The coroutines below keep a pointer to it,
    // so it must stay where it is until they end, and the tests wait for `done` before it leaves
    // scope.
    struct Shown
    {
        ThemedWindow window{ZelBrightness::light, QSize(800, 700)};
        bool done = false;
        QStringList published;
        bool failPublish = false;
        // Declared last, so it is destroyed before the window and the flags that the coroutine
        // points at.
        QCoro::Task<> task;
        DesktopScreenShareDialog *dialog() const
        {
            return window.root->findChild<DesktopScreenShareDialog *>();
        }
        // Sends the click to the native window at the widget's centre instead of to the widget
        // itself. It thus takes the usual route: a disabled button does not react, and a tile has
        // to be on the visible tab to be hit.
        void click(QWidget *w)
        {
            QTest::mouseClick(window.root->windowHandle(), Qt::LeftButton, {},
                              w->mapTo(window.root.get(), w->rect().center()));
        }
    };
    // The throw comes before the id is noted, so a failed publication leaves `published` empty.
    // Because co_return makes this a coroutine, the exception is kept in the task and appears
    // where the task is awaited.
    static QCoro::Task<> publishTo(Shown *s, QString id)
    {
        if (s->failPublish)
            throw std::runtime_error("no track");
        s->published << id;
        co_return;
    }
    // `done` is set after the dialog has closed and the publication, if there was one, has ended.
    // An exception leaving showDesktopScreenShare() would skip that line, so `done` also shows
    // that failures were dealt with inside.
    static QCoro::Task<> share(Shown *s)
    {
        co_await showDesktopScreenShare(s->window.root.get(),
                                        [s](QString id) { return publishTo(s, id); });
        s->done = true;
    }
    // The window is shown first because keys and clicks go to its native handle. The coroutine
    // then runs at once up to its first suspension, which is why tests can ask for dialog() right
    // after this call.
    void open(Shown &s)
    {
        s.window.show();
        s.task = share(&s);
    }

private Q_SLOTS:
    void initTestCase()
    {
        ZelPlatformSettings::instance().setDisableAnimations(true);
        DesktopScreenShareDialog::setClock(&m_clock);
        m_bus = new engine::ChannelBus(this);
        AppBinding::setMessenger(m_bus->clientSide());
        // The channel object is a temporary. The handler stays registered with the bus's platform
        // side after it is gone, and the tests depend on that.
        engine::MethodChannel(m_bus->platformSide(), QStringLiteral("zelvaro/media_stack"))
            .setMethodCallHandler([this](const engine::MethodCall &call,
                                         std::unique_ptr<engine::MethodResult> result) {
                // Noted before the method is looked at, so refused and unknown calls are counted
                // too.
                m_calls << call.method;
                if (call.method == QLatin1String("desktopCapturer.getSources")) {
                    if (m_failListing) {
                        result->error(QStringLiteral("capture"), QStringLiteral("refused"));
                        // Leaves before the success answer below, so a request is answered once.
                        return;
                    }
                    engine::ValueList list;
                    for (const auto &s : m_listing)
                        list.push_back(s.toValue());
                    result->success(engine::Value(std::move(list)));
                } else if (call.method == QLatin1String("desktopCapturer.updateSources")) {
                    result->success();
                } else {
                    result->notImplemented();
                }
            });
        // Listening stores the sink and cancelling drops it; nullopt reports to the client that
        // neither step failed.
        engine::EventChannel(m_bus->platformSide(),
                             QStringLiteral("zelvaro/media_stack/desktop_capturer"))
            .setStreamHandler(
                {[this](const engine::Value &, std::unique_ptr<engine::EventSink> sink)
                     -> std::optional<engine::StreamError> {
                     m_sink = std::move(sink);
                     return std::nullopt;
                 },
                 [this](const engine::Value &) -> std::optional<engine::StreamError> {
                     m_sink.reset();
                     return std::nullopt;
                 }});
        m_logListener = Logger::addListener([this](const LogRecord &r) { m_log << r.message; });
    }
    // Qt Test runs this before each test function and each data row. It restores the listing and
    // the records, but neither the clock nor m_sink, so a test that leaves its dialog subscribed
    // would affect the next.
    void init()
    {
        m_calls.clear();
        m_log.clear();
        m_failListing = false;
        m_listing = {source("w1", DesktopSourceType::window),
                     source("w2", DesktopSourceType::window),
                     source("s1", DesktopSourceType::screen)};
    }
    // The listener captures `this` and the clock is a member, so both registrations have to end
    // before the test object is destroyed.
    void cleanupTestCase()
    {
        Logger::removeListener(m_logListener);
        DesktopScreenShareDialog::setClock(nullptr);
        AppBinding::setMessenger(nullptr);
    }

    // Closed within 100 ms: never fetched, nothing published.
    void closedEarlyNeverFetches()
    {
        Shown s;
        open(s);
        m_clock.advance(60);
        QTest::keyClick(s.window.root->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(s.done);
        // From 60 ms this runs far past the fetch at 100 ms and the rescan due 3 s later, so a
        // timer that survived the closing would show in m_calls.
        m_clock.advance(5000);
        QCoreApplication::processEvents();
        QVERIFY(!m_calls.contains(QStringLiteral("desktopCapturer.getSources")));
        QVERIFY(m_log.contains(QStringLiteral("cancelled screenshare")));
        QVERIFY(s.published.isEmpty());
        // The unsubscription crosses the bus and may arrive after `done`, hence the wait.
        QTRY_VERIFY(!m_sink);
    }

    // The client's window, and the engine with it, went while the dialog was
    // open: closing the dialog afterwards leaves the gone channel alone, and a
    // later dialog listens on the channel bound then.
    void closedAfterTheEngineWent()
    {
        // For the first half the binding takes its messenger from this engine in place of m_bus;
        // once the engine is destroyed, messenger() is null.
        auto engine = std::make_unique<engine::Engine>(engine::EngineProject{});
        AppBinding::ensureInitialized(engine.get());
        {
            Shown s;
            open(s);
            QTRY_VERIFY(s.dialog());
            QVERIFY(DesktopCapturer::instance().isListening());
            engine.reset();
            QVERIFY(!AppBinding::messenger());
            QTest::keyClick(s.window.root->windowHandle(), Qt::Key_Escape);
            QTRY_VERIFY(s.done);
            // The listening state has to end even though there is no messenger left to carry the
            // cancel call.
            QVERIFY(!DesktopCapturer::instance().isListening());
        }
        AppBinding::ensureInitialized(nullptr);
        // Bound after the engine's binding has been cleared, so that the bus is what remains, for
        // the second dialog here and for the tests that follow.
        AppBinding::setMessenger(m_bus->clientSide());

        Shown s;
        open(s);
        QTRY_VERIFY(m_sink && m_sink->isActive());
        QTest::keyClick(s.window.root->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(s.done);
        QTRY_VERIFY(!m_sink);
    }

    // The first fetch after 100 ms fills the tabs by kind; every 3 s a rescan;
    // added, removed and thumbnail events keep the map current.
    void fetchRescanAndEvents()
    {
        Shown s;
        open(s);
        DesktopScreenShareDialog *d = s.dialog();
        QVERIFY(d);
        m_clock.advance(99);
        // Gives a call sent too early the chance to arrive; without this the empty list would
        // prove nothing. The next step of 1 ms reaches exactly 100.
        QCoreApplication::processEvents();
        QVERIFY(m_calls.isEmpty());
        m_clock.advance(1);
        QTRY_COMPARE(d->sources().size(), 3);
        QCOMPARE(ids(d->windowGrid()->tiles()), (QStringList{"w1", "w2"}));
        QCOMPARE(ids(d->screenGrid()->tiles()), (QStringList{"s1"}));
        QCOMPARE(m_calls, QStringList{"desktopCapturer.getSources"});
        m_clock.advance(3000);
        QTRY_COMPARE(m_calls.count(QStringLiteral("desktopCapturer.updateSources")), 1);
        m_clock.advance(3000);
        // The first rescan is awaited before the clock moves on, so the counts 1 and 2 belong to
        // one interval each.
        QTRY_COMPARE(m_calls.count(QStringLiteral("desktopCapturer.updateSources")), 2);

        QTRY_VERIFY(m_sink);
        emitEvent("added", source("w3", DesktopSourceType::window));
        QTRY_COMPARE(ids(d->windowGrid()->tiles()), (QStringList{"w1", "w2", "w3"}));
        emitEvent("removed", source("w1", DesktopSourceType::window));
        QTRY_COMPARE(ids(d->windowGrid()->tiles()), (QStringList{"w2", "w3"}));
        QImage red(16, 9, QImage::Format_RGB32);
        red.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
        // The listing came with empty thumbnails, so the picture found after the event can only
        // stem from the event's PNG bytes.
        QVERIFY(!d->screenGrid()->tiles().first()->hasPicture());
        emitEvent("thumbnailChanged", source("s1", DesktopSourceType::screen, png));
        QTRY_VERIFY(d->screenGrid()->tiles().first()->hasPicture());
        // Renders the window into a file in the temp directory for looking at; the test checks
        // only that saving works, and a later run overwrites it.
        QVERIFY(s.window.root->grab().toImage().save(
            QDir::temp().filePath(QStringLiteral("zel_screen_share.png"))));
        d->cancel();
        QTRY_VERIFY(s.done);
        // No more rescans after the dialog closed.
        const int rescans = m_calls.count(QStringLiteral("desktopCapturer.updateSources"));
        // Three rescan intervals, so a timer still running would raise the count.
        m_clock.advance(9000);
        QCoreApplication::processEvents();
        QCOMPARE(m_calls.count(QStringLiteral("desktopCapturer.updateSources")), rescans);
    }

    // Share stays disabled until a tap; a screen selected, then the window
    // tab: no window marked, share enabled, and confirming shares the screen.
    void oneSelectionForBothTabs()
    {
        Shown s;
        open(s);
        DesktopScreenShareDialog *d = s.dialog();
        m_clock.advance(100);
        QTRY_COMPARE(d->sources().size(), 3);
        QVERIFY(!d->shareButton()->isEnabled());
        // A click on the disabled button must neither close the dialog nor share.
        s.click(d->shareButton());
        QVERIFY(!s.done);
        // Index 1 is the screen tab and 0 the window tab. The tab has to be in front before its
        // tile is clicked, since clicks go by position.
        d->tabBar()->setCurrentIndex(1);
        s.click(d->screenGrid()->tiles().first());
        QVERIFY(d->shareButton()->isEnabled());
        QVERIFY(d->screenGrid()->tiles().first()->isSelectedSource());
        d->tabBar()->setCurrentIndex(0);
        for (ScreenShareTile *t : d->windowGrid()->tiles())
            QVERIFY(!t->isSelectedSource());
        QVERIFY(d->shareButton()->isEnabled());
        s.click(d->shareButton());
        QTRY_VERIFY(s.done);
        QCOMPARE(s.published, QStringList{"s1"});
        QVERIFY(ZelModalSheet::openSheets(s.window.root.get()).isEmpty());
    }

    // A selected source that disappears stays selected and is shared.
    void removedSelectionStillShares()
    {
        Shown s;
        open(s);
        DesktopScreenShareDialog *d = s.dialog();
        m_clock.advance(100);
        QTRY_COMPARE(d->sources().size(), 3);
        // The second window tile, w2, which the event below removes from the grid. Publishing "w2"
        // at the end shows that the selection does not depend on the tile being there.
        s.click(d->windowGrid()->tiles().at(1));
        QTRY_VERIFY(m_sink);
        emitEvent("removed", source("w2", DesktopSourceType::window));
        QTRY_COMPARE(ids(d->windowGrid()->tiles()), QStringList{"w1"});
        QVERIFY(d->shareButton()->isEnabled());
        s.click(d->shareButton());
        QTRY_VERIFY(s.done);
        QCOMPARE(s.published, QStringList{"w2"});
    }

    // Cancel logs and shares nothing; a failing publication is logged with its
    // error; a failed listing leaves the grids empty and no rescans.
    void outcomes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("line");
        QTest::newRow("cancel button") << "cancel"
                                       << "cancelled screenshare";
        QTest::newRow("close button") << "close"
                                      << "cancelled screenshare";
        QTest::newRow("barrier") << "barrier"
                                 << "cancelled screenshare";
        // The tail "no track" is the text of the exception thrown by publishTo(). The log is
        // searched for whole messages, so the line has to match exactly.
        QTest::newRow("publication fails") << "fail"
                                           << "could not publish screen sharing: no track";
    }
    void outcomes()
    {
        QFETCH(QString, how);
        QFETCH(QString, line);
        Shown s;
        s.failPublish = how == QLatin1String("fail");
        open(s);
        DesktopScreenShareDialog *d = s.dialog();
        m_clock.advance(100);
        QTRY_COMPARE(d->sources().size(), 3);
        if (how == QLatin1String("cancel")) {
            s.click(d->cancelButton());
        } else if (how == QLatin1String("close")) {
            s.click(d->closeButton());
        } else if (how == QLatin1String("barrier")) {
            // A point in the corner of the 800 x 700 window, outside the dialog, so the barrier
            // takes the click.
            QTest::mouseClick(s.window.root->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        } else {
            s.click(d->windowGrid()->tiles().first());
            s.click(d->shareButton());
        }
        QTRY_VERIFY(s.done);
        QVERIFY2(m_log.contains(line), qPrintable(m_log.join('\n')));
        QVERIFY(s.published.isEmpty());
    }

    void failedListing()
    {
        m_failListing = true;
        Shown s;
        open(s);
        DesktopScreenShareDialog *d = s.dialog();
        m_clock.advance(100);
        // Waiting for the log line proves that the refusal has arrived. The sources are empty from
        // the start, so checking them alone would pass too early.
        QTRY_VERIFY(m_log.contains(QStringLiteral("could not list capture sources")));
        QVERIFY(d->sources().isEmpty());
        m_clock.advance(9000);
        QCoreApplication::processEvents();
        QCOMPARE(m_calls.count(QStringLiteral("desktopCapturer.updateSources")), 0);
        QVERIFY(!d->shareButton()->isEnabled());
        d->cancel();
        QTRY_VERIFY(s.done);
    }
};

int main(int argc, char **argv)
{
    // Widgets need the application object, so it is created before the test and, as a local,
    // destroyed after it.
    QApplication app(argc, argv);
    TstScreenShare test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screen_share.moc"
