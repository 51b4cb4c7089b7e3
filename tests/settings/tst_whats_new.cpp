// What's new: the policy tables, the controller with the real sheet shown
// offscreen, and the paged view with real clicks and keys.
#include "core/analytics/zel_analytics.h"
#include "core/storage/storage.h"
#include "fake_analytics_client.h"
#include "screens/settings/whats_new_controller.h"
#include "screens/settings/whats_new_view.h"
#include "theme/zel_media_query.h"
#include "theme/zel_theme.h"
#include "theme/zel_theme_context.h"
#include "zel_localization_scope.h"
#include "zel_modal_sheet.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QPushButton>
#include <QTest>

using namespace zel;

// Checks which release note is picked and when it is shown, then drives the controller and the
// paged view in a real window. Before each test, init() resets the stored version, the event log,
// the app version, the call flag and the window, so tests do not depend on each other. The
// controller tests start a coroutine that stays suspended while the sheet is open, operate the
// sheet with clicks or keys, and then compare the stored version and the events that the fake
// analytics client wrote to the log.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(zel::WhatsNewReason)

namespace {
// Tests read and write this settings key directly, so it must match the key that
// SharedPrefsWhatsNewStore uses.
const QString kSeen = QStringLiteral("whats_new_seen_version");

// Every note borrows the pages of the first real release note, so the results differ by version
// only. The version text is not checked, which lets a test pass "bad".
QList<ReleaseNote> notes(std::initializer_list<const char *> versions)
{
    QList<ReleaseNote> out;
    for (const char *v : versions)
        out.append({QString::fromLatin1(v), releaseNotes().first().pages});
    return out;
}

// Matches by prefix and keeps the log order. A name that begins another event's name would pick up
// both.
QStringList events(const QStringList &log, const QString &name)
{
    QStringList out;
    for (const QString &line : log)
        if (line.startsWith(QStringLiteral("capture ") + name))
            out << line;
    return out;
}

ZelModalSheet *openSheet(QWidget &window)
{
    const auto sheets = ZelModalSheet::openSheets(&window);
    // A closed sheet can still be in the list, so it is skipped. The result is null when no sheet
    // is open.
    for (ZelModalSheet *s : sheets)
        if (!s->isClosed())
            return s;
    return nullptr;
}

WhatsNewView *openView(QWidget &window)
{
    ZelModalSheet *sheet = openSheet(window);
    // Null both without a sheet and when the sheet holds some other content, so tests can poll
    // this until the view appears.
    return sheet ? qobject_cast<WhatsNewView *>(sheet->content()) : nullptr;
}
} // namespace

class TestWhatsNew : public QObject
{
    Q_OBJECT
    QStringList m_log;
    QString m_version = QStringLiteral("1.0.49");
    bool m_call = false;
    std::unique_ptr<QWidget> m_window;

    // The version and call lambdas read the members when the controller asks, not when it is
    // built. They capture this, so the controller must not outlive the test object.
    std::unique_ptr<WhatsNewController> make()
    {
        return std::make_unique<WhatsNewController>(WhatsNewController::Deps{
            releaseNotes(), std::make_shared<SharedPrefsWhatsNewStore>(),
            [this]() -> QCoro::Task<QString> {
                // A copy: QCoro 0.8 moves from a non-const lvalue handed to co_return.
                co_return QString(m_version);
            },
            [this] { return m_call; }, [] { return false; }, showWhatsNewSheet});
    }

    bool showWindow(QSize size)
    {
        // Assigning destroys the previous window, which lets a test call this again with another
        // size. The theme scope is created on the window before it is shown.
        m_window = std::make_unique<QWidget>();
        new ZelThemeScope(m_window.get(), ZelTheme::light());
        m_window->resize(size);
        m_window->show();
        return QTest::qWaitForWindowExposed(m_window.get());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The client must be set before initialisation. It keeps writing to m_log through the
        // pointer, so init() clears that list rather than replacing it.
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_log));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
    }
    void init()
    {
        // Without the key the store reports nothing as seen, which is the state of a first start.
        Storage::settings().remove(kSeen);
        m_log.clear();
        m_version = QStringLiteral("1.0.49");
        m_call = false;
        // Set again before every test, because skipFadesOnTheLastPage switches it off for its
        // animated row.
        ZelPlatformSettings::instance().setDisableAnimations(true);
        // At 400 wide the notes open as a bottom sheet, since the dialog starts at 600.
        QVERIFY(showWindow({400, 700}));
    }
    void cleanup() { m_window.reset(); }

    void newestNote_data()
    {
        QTest::addColumn<std::optional<QString>>("current");
        QTest::addColumn<QString>("note"); // empty: none
        QTest::newRow("exact") << std::optional<QString>("1.0.49") << "1.0.49";
        // The newest note not above the app version wins: among 1.0.49 and 1.0.50, version 1.0.60
        // gets 1.0.50.
        QTest::newRow("between") << std::optional<QString>("1.0.60") << "1.0.50";
        QTest::newRow("above all") << std::optional<QString>("1.0.67") << "1.0.50";
        QTest::newRow("below all") << std::optional<QString>("1.0.48") << "";
        // A pre-release sorts below its release, so 1.0.49-rc1 is still older than the 1.0.49 note
        // and gets none.
        QTest::newRow("pre-release of the note") << std::optional<QString>("1.0.49-rc1") << "";
        // A version that is unparsable or absent sets no upper limit, so the newest note of all is
        // returned.
        QTest::newRow("unparsable: any") << std::optional<QString>("abc") << "1.0.50";
        QTest::newRow("none: any") << std::optional<QString>() << "1.0.50";
    }
    void newestNote()
    {
        QFETCH(std::optional<QString>, current);
        QFETCH(QString, note);
        // The unparsable note sits in the middle to show that it is skipped without ending the
        // search. The zel:: prefix is needed because the slot of the same name hides the function.
        const auto found = zel::newestNote(current, notes({"1.0.49", "bad", "1.0.50"}));
        QCOMPARE(found ? found->version : QString(), note);
    }

    void decideWhatsNew_data()
    {
        QTest::addColumn<bool>("call");
        QTest::addColumn<std::optional<QString>>("seen");
        QTest::addColumn<std::optional<QString>>("current");
        QTest::addColumn<bool>("gate");
        QTest::addColumn<WhatsNewReason>("reason");
        const std::optional<QString> none;
        QTest::newRow("show") << false << none << std::optional<QString>("1.0.67") << false
                              << WhatsNewReason::show;
        // This row and the next also set the call and gate flags, to prove the order of the
        // checks: version, note, seen, gate, call. The first one that applies gives the reason.
        QTest::newRow("no version")
            << true << none << std::optional<QString>("x") << true << WhatsNewReason::noVersion;
        QTest::newRow("no note") << true << none << std::optional<QString>("1.0.48") << true
                                 << WhatsNewReason::noNote;
        // The seen version is compared with the note, not with the app: 1.0.49 covers the 1.0.49
        // note even though the app is at 1.0.67.
        QTest::newRow("seen equal")
            << true << std::optional<QString>("1.0.49") << std::optional<QString>("1.0.67") << true
            << WhatsNewReason::alreadySeen;
        QTest::newRow("seen older")
            << false << std::optional<QString>("1.0.48") << std::optional<QString>("1.0.67")
            << false << WhatsNewReason::show;
        // A stored value that cannot be parsed counts as not seen, so the note is shown.
        QTest::newRow("seen unparsable")
            << false << std::optional<QString>("junk") << std::optional<QString>("1.0.67") << false
            << WhatsNewReason::show;
        QTest::newRow("gate before call") << true << none << std::optional<QString>("1.0.67")
                                          << true << WhatsNewReason::updateGate;
        QTest::newRow("call") << true << none << std::optional<QString>("1.0.67") << false
                              << WhatsNewReason::callActive;
    }
    void decideWhatsNew()
    {
        QFETCH(bool, call);
        QFETCH(std::optional<QString>, seen);
        QFETCH(std::optional<QString>, current);
        QFETCH(bool, gate);
        QFETCH(WhatsNewReason, reason);
        const WhatsNewDecision d = zel::decideWhatsNew(call, seen, current, gate);
        QCOMPARE(d.reason, reason);
        QCOMPARE(d.note.has_value(), reason == WhatsNewReason::show);
        if (d.note)
            QCOMPARE(d.toString(), QStringLiteral("WhatsNewDecision(show 1.0.49)"));
    }

    // Shown once: closing with either button stores the note's version.
    void autoShowsOnceAndStores_data()
    {
        QTest::addColumn<bool>("done");
        QTest::newRow("done") << true;
        QTest::newRow("skip") << false;
    }
    void autoShowsOnceAndStores()
    {
        QFETCH(bool, done);
        auto controller = make();
        // The outer optional tells whether the coroutine has finished, the inner one whether
        // maybeShowAuto returned a decision. A single level could not tell "still open" from
        // "returned none".
        std::optional<std::optional<WhatsNewDecision>> result;
        auto run = [&]() -> QCoro::Task<> {
            result = co_await controller->maybeShowAuto(m_window.get());
        };
        // The coroutine reaches its captures through the run object, so run has to stay alive
        // while the body is suspended. A temporary lambda would leave it with dangling references.
        auto task = run();
        QTRY_VERIFY(openView(*m_window));
        WhatsNewView *view = openView(*m_window);
        QVERIFY(controller->isPresenting());
        // While the sheet is open a second check returns none.
        QVERIFY(!QCoro::waitFor(controller->maybeShowAuto(m_window.get())).has_value());
        if (done) {
            // Four clicks go from page 0 to page 4, the last of five. Only there does the button
            // read "Done", and the fifth click closes the sheet.
            for (int i = 0; i < 4; ++i)
                QTest::mouseClick(view->mainButton(), Qt::LeftButton);
            QCOMPARE(view->mainButton()->text(), QStringLiteral("Done"));
            QTest::mouseClick(view->mainButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(view->skipButton(), Qt::LeftButton);
        }
        // The result arrives only after the sheet has closed, so the presenting flag and the
        // stored version are compared after this wait.
        QTRY_VERIFY(result.has_value());
        QVERIFY(result->has_value());
        QCOMPARE((*result)->reason, WhatsNewReason::show);
        QVERIFY(!controller->isPresenting());
        QCOMPARE(Storage::settings().value(kSeen).toString(), QStringLiteral("1.0.49"));
        QCOMPARE(events(m_log, "whats_new_shown"),
                 (QStringList{"capture whats_new_shown version=1.0.49,trigger=auto"}));
        QCOMPARE(events(m_log, "whats_new_closed"),
                 (QStringList{done ? "capture whats_new_closed action=done,pages_seen=5"
                                   : "capture whats_new_closed action=skip,pages_seen=1"}));
        // The next start's check: already seen, no sheet.
        const auto next = QCoro::waitFor(controller->maybeShowAuto(m_window.get()));
        QCOMPARE(next->reason, WhatsNewReason::alreadySeen);
        QVERIFY(!openSheet(*m_window));
    }

    // Each row first makes the automatic check decline, then opens the notes from settings. That
    // entry ignores the call, the seen version and an unparsable app version; only a missing note
    // stops it.
    void settingsEntry_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("call");
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<WhatsNewReason>("autoReason");
        QTest::addColumn<bool>("shows");
        QTest::addColumn<QString>("storedAfter");
        const std::optional<QString> none;
        QTest::newRow("1.0.48: nothing")
            << "1.0.48" << false << none << WhatsNewReason::noNote << false << "";
        QTest::newRow("unparsable: note 1.0.49")
            << "unknown" << false << none << WhatsNewReason::noVersion << true << "1.0.49";
        QTest::newRow("call: still shows")
            << "1.0.67" << true << none << WhatsNewReason::callActive << true << "1.0.49";
        // The stored version never moves backwards: closing the 1.0.49 note leaves 2.0.0 in place.
        QTest::newRow("seen above stays") << "1.0.67" << false << std::optional<QString>("2.0.0")
                                          << WhatsNewReason::alreadySeen << true << "2.0.0";
    }
    void settingsEntry()
    {
        QFETCH(QString, version);
        QFETCH(bool, call);
        QFETCH(std::optional<QString>, stored);
        QFETCH(WhatsNewReason, autoReason);
        QFETCH(bool, shows);
        QFETCH(QString, storedAfter);
        m_version = version;
        m_call = call;
        // Left unset otherwise, since init() has already removed the key.
        if (stored)
            Storage::settings().setValue(kSeen, *stored);
        auto controller = make();
        const auto decision = QCoro::waitFor(controller->maybeShowAuto(m_window.get()));
        QCOMPARE(decision->reason, autoReason);
        QVERIFY(!openSheet(*m_window));

        bool finished = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await controller->showFromSettings(m_window.get());
            finished = true;
        };
        auto task = run();
        if (shows) {
            QTRY_VERIFY(openView(*m_window));
            // value(0) gives an empty string when no event was logged, so a missing event fails
            // the comparison instead of reading out of range.
            QCOMPARE(events(m_log, "whats_new_shown").value(0),
                     QStringLiteral("capture whats_new_shown version=1.0.49,trigger=settings"));
            QTest::mouseClick(openView(*m_window)->skipButton(), Qt::LeftButton);
        }
        // With no note to show, as for 1.0.48, the coroutine must finish on its own without
        // opening a sheet.
        QTRY_VERIFY(finished);
        QVERIFY(!openSheet(*m_window));
        QCOMPARE(Storage::settings().value(kSeen).toString(), storedAfter);
    }

    // Every showing of a page is an event; "pages_seen" counts distinct pages.
    void pagingBackAndForth()
    {
        auto controller = make();
        auto task = controller->showFromSettings(m_window.get());
        QTRY_VERIFY(openView(*m_window));
        WhatsNewView *view = openView(*m_window);
        // The pager handles the arrow keys, so it gets the focus before they are sent.
        view->pager()->setFocus();
        QTest::keyClick(view->pager(), Qt::Key_Right);
        QTest::keyClick(view->pager(), Qt::Key_Left);
        QTest::keyClick(view->pager(), Qt::Key_Right);
        // The keys went 0, 1, 0, 1 and this click reaches page 2. That makes five page events but
        // only three distinct pages in the closing event.
        QTest::mouseClick(view->mainButton(), Qt::LeftButton);
        QCOMPARE(view->currentPage(), 2);
        QCOMPARE(events(m_log, "whats_new_page"),
                 (QStringList{"capture whats_new_page index=0", "capture whats_new_page index=1",
                              "capture whats_new_page index=0", "capture whats_new_page index=1",
                              "capture whats_new_page index=2"}));
        QTest::mouseClick(view->skipButton(), Qt::LeftButton);
        QTRY_VERIFY(!openSheet(*m_window));
        QCOMPARE(events(m_log, "whats_new_closed"),
                 (QStringList{"capture whats_new_closed action=skip,pages_seen=3"}));
        // Lets the coroutine finish before the controller and window go away. A task cannot be
        // copied, so it is moved in.
        QCoro::waitFor(std::move(task));
    }

    void sheetOrDialogByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("kind");
        // The two rows on either side of the limit show that 600 itself already counts as wide.
        QTest::newRow("599: sheet") << 599 << "whatsNewSheet";
        QTest::newRow("600: dialog") << 600 << "whatsNewDialog";
        QTest::newRow("1280: dialog") << 1280 << "whatsNewDialog";
    }
    void sheetOrDialogByWidth()
    {
        QFETCH(int, width);
        QFETCH(QString, kind);
        // Replaces the 400-wide window from init(), and must come before the sheet is opened on
        // it.
        QVERIFY(showWindow({width, 800}));
        auto controller = make();
        auto task = controller->showFromSettings(m_window.get());
        QTRY_VERIFY(openSheet(*m_window));
        ZelModalSheet *sheet = openSheet(*m_window);
        QCOMPARE(sheet->objectName(), kind);
        // A dialog is capped at 420 however wide the window is, while a sheet fills the full
        // width, 599 in its row.
        if (kind == QLatin1String("whatsNewDialog"))
            QVERIFY(sheet->panel()->width() <= 420);
        else
            QCOMPARE(sheet->panel()->width(), width);
        // The file is named after the kind, so both dialog rows write the same picture and the
        // 1280 one remains.
        const QString shot = QDir::temp().filePath(kind + QStringLiteral(".png"));
        m_window->grab().save(shot);
        // Tapping outside pops it; the session then closes with skip.
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(2, 2));
        QTRY_VERIFY(!openSheet(*m_window));
        // Polled, because the closing event may be logged a little after the sheet counts as
        // closed.
        QTRY_COMPARE(events(m_log, "whats_new_closed"),
                     (QStringList{"capture whats_new_closed action=skip,pages_seen=1"}));
        QCoro::waitFor(std::move(task));
    }

    // Skip fades out on the last page: at once with reduced motion, over
    // 200 ms otherwise; it takes no taps there.
    void skipFadesOnTheLastPage_data()
    {
        QTest::addColumn<bool>("reduce");
        QTest::newRow("reduced motion") << true;
        QTest::newRow("animated") << false;
    }
    void skipFadesOnTheLastPage()
    {
        QFETCH(bool, reduce);
        ZelPlatformSettings::instance().setDisableAnimations(reduce);
        int closes = 0;
        // The view is built without a controller or sheet here, so its close callback only counts
        // and nothing removes the view when it fires.
        WhatsNewView view(
            releaseNotes().first(), [](int) {}, [&](WhatsNewCloseAction) { ++closes; });
        // Declared after the view, so it is destroyed before the widget it was built on.
        ZelThemeScope scope(&view, ZelTheme::light());
        view.resize(400, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.pager()->page(0)->accessibleName(), QStringLiteral("Page 1 of 5"));
        QCOMPARE(view.dots()->accessibleName(), QStringLiteral("Page 1 of 5"));
        for (int i = 0; i < 4; ++i)
            QTest::mouseClick(view.mainButton(), Qt::LeftButton);
        QCOMPARE(view.currentPage(), 4);
        // The spoken label counts from one while currentPage() counts from zero, so index 4 reads
        // as page 5.
        QCOMPARE(view.dots()->accessibleName(), QStringLiteral("Page 5 of 5"));
        if (reduce) {
            QCOMPARE(view.skipOpacity(), 0.0);
            QVERIFY(view.skipButton()->isHidden());
        } else {
            // Still visible right after the last click, which proves a gradual fade. This must run
            // before the 200 ms are over; the next line then waits for the end.
            QVERIFY(view.skipOpacity() > 0.0);
            QTRY_COMPARE(view.skipOpacity(), 0.0);
        }
        // Sent straight to the button, faded or hidden, to show that it no longer reports a close.
        QTest::mouseClick(view.skipButton(), Qt::LeftButton);
        QCOMPARE(closes, 0);
        // Back one page: Skip returns.
        view.pager()->goTo(3, false);
        QTRY_COMPARE(view.skipOpacity(), 1.0);
        QVERIFY(view.skipButton()->isVisible());
        QCOMPARE(view.mainButton()->text(), QStringLiteral("Next"));
    }
};

QTEST_MAIN(TestWhatsNew)
#include "tst_whats_new.moc"
