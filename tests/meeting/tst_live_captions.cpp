// The live captions overlay, the captions switch and the caption settings
// sheet, offscreen with real clicks, on a manual clock.
#include "screens/meeting/captions/caption_line.h"
#include "screens/meeting/captions/caption_settings_sheet.h"
#include "screens/meeting/captions/live_captions_overlay.h"

#include "core/analytics/zel_analytics.h"
#include "fake_analytics_client.h"
#include "widgets/kit_choice_segments.h"
#include "widgets/zel_modal_sheet.h"

#include <QApplication>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QVariantAnimation>
#include <QtTest>

using namespace zel;

namespace {

// The overlay gets this id as its viewer. Segments built by said() default to user 5, so they
// count as somebody else's unless a test passes kMe.
constexpr qint64 kMe = 7;

// Builds one caption update. The segment id is what ties updates together: a second call with the
// same id changes the line already there, a new id adds one. The name follows from the user id, so
// user 7 becomes "Speaker 7".
CaptionSegment said(const QString &segment, const QString &text, bool final, qint64 user = 5)
{
    return CaptionSegment{segment, text, final, user, QStringLiteral("Speaker %1").arg(user)};
}

} // namespace

// Every slot builds its own widgets, but all share one preferences file and one list of analytics
// events, so each must start from known contents. The manual clock drives the hint, the expiry and
// the long press, while the fades are Qt animations on real time that the tests move with
// setCurrentTime().
class TstLiveCaptions : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The fake analytics client writes to this list through the pointer it gets in initTestCase(),
    // so the list is emptied between tests and never replaced.
    QStringList m_analytics;

    // The overlay on a stage with everything it reads. Member order matters: settings points at
    // prefs and store refers to clock, so both are declared after what they use. The stage comes
    // later still and is destroyed before them, taking the overlay, its child, along while the
    // overlay's sources are alive.
    struct Rig
    {
        ManualClock clock;
        QSettings prefs;
        CaptionSettings settings{&prefs};
        CallTranscriptStore store{clock};
        QWidget stage;
        int taps = 0;
        int longPresses = 0;
        // Owned by the stage as its child widget; it must not be deleted here.
        LiveCaptionsOverlay *overlay;

        explicit Rig(const QString &file)
            : prefs(file, QSettings::IniFormat)
        {
            // Clears what an earlier test left in the shared file. This has to come before load(),
            // or those old choices would become this test's starting state.
            prefs.clear();
            // Blocks until the coroutine is finished, so the overlay is built on loaded settings.
            QCoro::waitFor(settings.load());
            stage.resize(900, 600);
            // Both callbacks capture this, so a Rig has to stay where it was built; the tests keep
            // it as a local variable.
            overlay = new LiveCaptionsOverlay(
                &store, &settings, kMe, [this] { ++taps; }, [this] { ++longPresses; }, 6000, clock,
                &stage);
            stage.show();
        }
    };
    // The same path for every test, so values persist from one to the next unless the test clears
    // or overwrites them.
    QString prefsFile() const { return m_dir.filePath(QStringLiteral("prefs.ini")); }

private Q_SLOTS:
    void initTestCase()
    {
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_analytics));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
    }
    // Qt Test runs this before every test function and every data row, so an event from an earlier
    // one cannot satisfy a later contains() check.
    void init() { m_analytics.clear(); }

    void waitingHintForFourSeconds()
    {
        Rig rig(prefsFile());
        QVERIFY(rig.overlay->showsNothing());
        rig.settings.toggleVisible();
        QVERIFY(rig.overlay->showsHint());
        QVERIFY(rig.overlay->isVisible());
        // Tests the boundary from both sides: at 3999 ms the hint is still there, and one more
        // millisecond makes 4000 and ends it.
        rig.clock.advance(3999);
        QVERIFY(rig.overlay->showsHint());
        rig.clock.advance(1);
        // showsNothing() speaks of the content and turns true at once; the widget itself stays
        // visible until the fade has run to its end.
        QVERIFY(rig.overlay->showsNothing());
        // The hint fades out, then the overlay is gone.
        rig.overlay->switchAnimation()->setCurrentTime(LiveCaptionsOverlay::kSwitchMs);
        QVERIFY(!rig.overlay->isVisible());

        // A caption arriving while the hint shows replaces it at once.
        rig.settings.toggleVisible();
        // Captions were still on after the hint ran out, so the first toggle turns them off and
        // this one turns them on again, which starts a new hint.
        rig.settings.toggleVisible();
        QVERIFY(rig.overlay->showsHint());
        rig.store.applyCaption(said(QStringLiteral("s1"), QStringLiteral("hi"), false));
        QVERIFY(!rig.overlay->showsHint());
        QCOMPARE(rig.overlay->lines().size(), 1);
    }

    void linesAndFading_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QStringList>("shown");
        // With room for one line only the newest caption is left, even though it is not final yet.
        QTest::newRow("1") << 1 << QStringList{QStringLiteral("three")};
        QTest::newRow("3") << 3
                           << QStringList{QStringLiteral("one"), QStringLiteral("two"),
                                          QStringLiteral("three")};
    }
    void linesAndFading()
    {
        QFETCH(int, lines);
        QFETCH(QStringList, shown);
        Rig rig(prefsFile());
        rig.settings.update(CaptionSettings::Update{.lines = lines});
        rig.settings.toggleVisible();
        rig.store.applyCaption(said(QStringLiteral("s1"), QStringLiteral("one"), true));
        rig.store.applyCaption(said(QStringLiteral("s2"), QStringLiteral("two"), true, 6));
        rig.store.applyCaption(said(QStringLiteral("s3"), QStringLiteral("three"), false));
        QStringList texts;
        const auto views = rig.overlay->lines();
        for (int i = 0; i < views.size(); ++i) {
            texts << views.at(i)->entry().text;
            QCOMPARE(views.at(i)->faded(), i + 1 < views.size());
            // fade() is null for a line that never had to fade. Where there is one, it is moved to
            // its end so that the opacity below is the resting value and not one on the way.
            if (QVariantAnimation *fade = views.at(i)->fade())
                fade->setCurrentTime(CaptionLine::kFadeMs);
            QCOMPARE(views.at(i)->opacity(), i + 1 < views.size() ? 0.6 : 1.0);
        }
        QCOMPARE(texts, shown);
    }

    void ownLinesFollowShowMine()
    {
        Rig rig(prefsFile());
        rig.settings.toggleVisible();
        rig.store.applyCaption(said(QStringLiteral("s1"), QStringLiteral("others"), false));
        rig.store.applyCaption(said(QStringLiteral("s2"), QStringLiteral("mine"), true, kMe));
        // The user's own caption is the newer of the two, yet it is left out, as showing one's own
        // lines is off after the preferences were cleared.
        QCOMPARE(rig.overlay->lines().size(), 1);
        QCOMPARE(rig.overlay->lines().constFirst()->entry().text, QStringLiteral("others"));
        rig.settings.update(CaptionSettings::Update{.showMine = true});
        // No new caption arrives here: the own line was in the store all along and appears as soon
        // as the setting changes.
        QCOMPARE(rig.overlay->lines().size(), 2);
        QCOMPARE(rig.overlay->lines().constLast()->shownName(), QStringLiteral("Speaker 7 (you)"));
    }

    void finalLineExpiresAfterItsHold()
    {
        Rig rig(prefsFile());
        rig.settings.toggleVisible();
        rig.clock.advance(5000); // the hint is over
        rig.store.applyCaption(said(QStringLiteral("s1"), QStringLiteral("hello"), false));
        rig.clock.advance(2000);
        // The same segment id, so the text changes in place and the count stays at one line.
        rig.store.applyCaption(said(QStringLiteral("s1"), QStringLiteral("hello there"), true));
        QVERIFY(rig.overlay->expiryPending());
        rig.clock.advance(4049); // 6.049 s after the first arrival
        QCOMPARE(rig.overlay->lines().size(), 1);
        // The hold counts from the first arrival, not from the final text: 2000 + 4049 + 1 = 6050
        // ms. Counted from the final text, the line would still be showing now.
        rig.clock.advance(1);
        QVERIFY(rig.overlay->showsNothing());

        // Turning captions off cancels the expiry timer at once.
        rig.store.applyCaption(said(QStringLiteral("s2"), QStringLiteral("again"), true));
        QVERIFY(rig.overlay->expiryPending());
        rig.settings.toggleVisible();
        QVERIFY(!rig.overlay->expiryPending());
        QVERIFY(rig.overlay->showsNothing());
    }

    void contentSwitchesAnimate_data()
    {
        QTest::addColumn<bool>("top");
        QTest::newRow("bottom") << false;
        QTest::newRow("top") << true;
    }
    void contentSwitchesAnimate()
    {
        // Nothing -> hint -> lines -> nothing: each change fades the panel in
        // or out over 300 ms while the height moves, from the edge it sits at.
        QFETCH(bool, top);
        Rig rig(prefsFile());
        if (top)
            rig.settings.update(CaptionSettings::Update{.position = CaptionPosition::top});
        // Fetched once and used for all three switches below, which relies on the overlay
        // restarting the same animation object each time.
        QVariantAnimation *change = rig.overlay->switchAnimation();
        // The edge that must stay still while the height changes. QRect::bottom() is one less than
        // top plus height, which does no harm because an edge is only compared with an earlier
        // reading of itself.
        const auto edge = [&] {
            return top ? rig.overlay->geometry().top() : rig.overlay->geometry().bottom();
        };
        rig.settings.toggleVisible();
        QVERIFY(rig.overlay->showsHint());
        QCOMPARE(change->state(), QAbstractAnimation::Running);
        QCOMPARE(change->duration(), 300);
        // Paused so that real time cannot move the animation between the checks; setCurrentTime()
        // still works on it.
        change->pause();
        change->setCurrentTime(150);
        // Halfway, only a range is checked, so the test does not depend on the easing curve.
        QVERIFY(rig.overlay->panelOpacity() > 0.0 && rig.overlay->panelOpacity() < 1.0);
        const int halfHeight = rig.overlay->height();
        const int halfEdge = edge();
        change->setCurrentTime(300);
        QCOMPARE(rig.overlay->panelOpacity(), 1.0);
        QVERIFY2(halfHeight < rig.overlay->height(),
                 qPrintable(QStringLiteral("%1 %2").arg(halfHeight).arg(rig.overlay->height())));
        QCOMPARE(edge(), halfEdge);

        // The hint gives way to a caption: the panel comes in again.
        rig.store.applyCaption(said(QStringLiteral("s1"), QStringLiteral("hello"), true));
        // Moving the animation to 300 ms stopped it, so a running state here proves that the
        // caption started it afresh.
        QCOMPARE(change->state(), QAbstractAnimation::Running);
        change->pause();
        change->setCurrentTime(100);
        QVERIFY(rig.overlay->panelOpacity() < 1.0);
        change->setCurrentTime(300);
        const int full = rig.overlay->height();

        // Captions off: the lines fade out and the overlay shrinks to its edge.
        rig.settings.toggleVisible();
        // The lines are gone from the content at once, while the widget remains visible for the
        // fade that follows.
        QVERIFY(rig.overlay->showsNothing());
        QVERIFY(rig.overlay->isVisible());
        change->pause();
        change->setCurrentTime(150);
        QVERIFY(rig.overlay->panelOpacity() > 0.0 && rig.overlay->panelOpacity() < 1.0);
        QVERIFY(rig.overlay->height() < full);
        // Still compared with the reading from the hint's switch, so the edge has to hold through
        // all three changes.
        QCOMPARE(edge(), halfEdge);
        change->setCurrentTime(300);
        QVERIFY(!rig.overlay->isVisible());
    }

    void olderLinesFadeOverThreeHundredMilliseconds()
    {
        // The newest line becomes an older one: 1.0 to 0.6 over 300 ms.
        Rig rig(prefsFile());
        rig.settings.update(CaptionSettings::Update{.lines = 3});
        rig.settings.toggleVisible();
        rig.store.applyCaption(said(QStringLiteral("s1"), QStringLiteral("one"), true));
        QCOMPARE(rig.overlay->lines().constFirst()->opacity(), 1.0);
        rig.store.applyCaption(said(QStringLiteral("s2"), QStringLiteral("two"), false, 6));
        // Fetched after the second caption, since that caption is what turns the first line into
        // an older one.
        CaptionLine *older = rig.overlay->lines().constFirst();
        QCOMPARE(older->entry().text, QStringLiteral("one"));
        QVERIFY(older->fade());
        QCOMPARE(older->fade()->duration(), 300);
        older->fade()->pause();
        // Rewinds whatever real time passed before the pause, so the start value is exact.
        older->fade()->setCurrentTime(0);
        QCOMPARE(older->opacity(), 1.0);
        older->fade()->setCurrentTime(150);
        QVERIFY(older->opacity() > 0.6 && older->opacity() < 1.0);
        older->fade()->setCurrentTime(300);
        QCOMPARE(older->opacity(), 0.6);
        // A line that arrives as the newest is at full strength at once.
        QCOMPARE(rig.overlay->lines().constLast()->opacity(), 1.0);
        QVERIFY(!rig.overlay->lines().constLast()->fade());
    }

    void positionMovesAtOnce()
    {
        Rig rig(prefsFile());
        rig.settings.toggleVisible();
        rig.store.applyCaption(said(QStringLiteral("s1"), QStringLiteral("where am I"), false));
        // The stage is 600 px high, so the overlay sits near its lower edge. The check works while
        // the overlay is still growing, because that edge does not move.
        QVERIFY(rig.overlay->geometry().bottom() > 500);
        QCOMPARE(rig.overlay->width(), LiveCaptionsOverlay::kMaxWidth);
        rig.settings.update(CaptionSettings::Update{.position = CaptionPosition::top});
        // Neither the clock nor an animation is advanced after update(), so the move has to happen
        // within that call.
        QCOMPARE(rig.overlay->geometry().top(), LiveCaptionsOverlay::kMargin);
        rig.settings.update(CaptionSettings::Update{.solidBackground = false});
        QVERIFY(!rig.overlay->solidPanel());
    }

    void tapAndLongPress()
    {
        Rig rig(prefsFile());
        rig.settings.toggleVisible();
        rig.store.applyCaption(said(QStringLiteral("s1"), QStringLiteral("press me"), false));
        // Brings the panel to its full height first, so that the point (20, 20) used for the
        // clicks lies inside it.
        rig.overlay->switchAnimation()->setCurrentTime(LiveCaptionsOverlay::kSwitchMs);
        QVERIFY(rig.overlay->height() > 40);
        QTest::mouseClick(rig.overlay, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(rig.taps, 1);
        QTest::mousePress(rig.overlay, Qt::LeftButton, {}, QPoint(20, 20));
        // The press is timed by the manual clock, so holding the button costs no real time. The
        // release that follows must not count as a tap as well: taps stays at 1.
        rig.clock.advance(LiveCaptionsOverlay::kLongPressMs);
        QTest::mouseRelease(rig.overlay, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(rig.longPresses, 1);
        QCOMPARE(rig.taps, 1);
    }

    void toggleButton()
    {
        QSettings prefs(prefsFile(), QSettings::IniFormat);
        CaptionSettings settings(&prefs);
        CaptionsToggleButton button(&settings);
        button.show();
        QCOMPARE(button.toolTip(), QStringLiteral("Turn on captions"));
        QTest::mouseClick(&button, Qt::LeftButton);
        QVERIFY(settings.visible());
        QVERIFY(button.isOn());
        QCOMPARE(button.toolTip(), QStringLiteral("Turn off captions"));
        // The event may arrive after the click has returned, so the check is retried while the
        // event loop runs.
        QTRY_VERIFY(m_analytics.contains(
            QStringLiteral("capture captions_toggled state=on,via=cc_button")));
    }

    void sheetSliderAndSegments()
    {
        QSettings prefs(prefsFile(), QSettings::IniFormat);
        prefs.clear();
        CaptionSettings settings(&prefs);
        QCoro::waitFor(settings.load());
        CaptionSettingsSheet sheet(&settings);
        sheet.resize(480, 760);
        sheet.show();
        // The slider holds the index of a step and not the scale itself: 1 is 100 %, 2 is 115 %,
        // and 3 is the stored scale 1.3 in the test after this one.
        QCOMPARE(sheet.sizeSlider()->value(), 1);
        QCOMPARE(sheet.sizeLabel(), QStringLiteral("100 %"));
        const double before = sheet.preview()->textView()->fontSize();
        sheet.sizeSlider()->setValue(2);
        QCOMPARE(settings.scale(), 1.15);
        QCOMPARE(sheet.sizeLabel(), QStringLiteral("115 %"));
        QVERIFY(sheet.preview()->textView()->fontSize() > before);

        // The selected segment changes nothing and tracks nothing.
        m_analytics.clear();
        QWidget *bottom = sheet.positionChoice()->segment(0);
        QTest::mouseClick(bottom, Qt::LeftButton);
        QCOMPARE(settings.position(), CaptionPosition::bottom);
        // Lets the event loop run before checking that something is absent; a late event would
        // otherwise be missed and the check would pass for the wrong reason.
        QTest::qWait(20);
        QVERIFY(!m_analytics.join(u'\n').contains(QLatin1String("caption_setting_changed")));
        QTest::mouseClick(sheet.positionChoice()->segment(1), Qt::LeftButton);
        QCOMPARE(settings.position(), CaptionPosition::top);
        QTest::mouseClick(sheet.backgroundChoice()->segment(0), Qt::LeftButton);
        QVERIFY(!settings.solidBackground());
        QVERIFY(!sheet.previewSolid());
        // Segments count from zero and lines from one, so index 2 selects three lines.
        QTest::mouseClick(sheet.linesChoice()->segment(2), Qt::LeftButton);
        QCOMPARE(settings.lines(), 3);
        QTest::mouseClick(sheet.onJoinSwitch(), Qt::LeftButton);
        QVERIFY(!settings.onJoin());
        QVERIFY(!settings.visible()); // takes effect at the next call
        QTest::mouseClick(sheet.showMineSwitch(), Qt::LeftButton);
        QVERIFY(settings.showMine());
        QVERIFY(sheet.showMineSwitch()->isOn());
    }

    void sheetBeforeAnyCallShowsStoredSettings()
    {
        QSettings prefs(prefsFile(), QSettings::IniFormat);
        // Overwrites the one key that holds all caption settings as JSON, so no clear() is needed.
        // The settings object is deliberately not loaded here: the sheet has to show these values
        // without the test calling load().
        prefs.setValue(QLatin1String(CaptionSettings::kPreference),
                       QStringLiteral("{\"lines\":3,\"scale\":1.3,\"solid\":false}"));
        CaptionSettings settings(&prefs);
        QWidget window;
        window.resize(800, 900);
        window.show();
        auto showing = showCaptionSettings(&window, &settings);
        CaptionSettingsSheet *sheet = nullptr;
        // The sheet may appear only after some turns of the event loop, so the lookup is repeated.
        // The inner parentheses hold an assignment whose result is the condition.
        QTRY_VERIFY((sheet = window.findChild<CaptionSettingsSheet *>()));
        QCOMPARE(sheet->sizeSlider()->value(), 3);
        QCOMPARE(sheet->linesChoice()->selectedIndex(), 2);
        QVERIFY(!sheet->previewSolid());
        // Its first change keeps the stored choices.
        QTest::mouseClick(sheet->chatPopupsSwitch(), Qt::LeftButton);
        // Changing one switch writes the whole JSON value again. The stored three lines must
        // survive that, or opening the sheet before a call would reset the user's other choices.
        const QString stored = prefs.value(QLatin1String(CaptionSettings::kPreference)).toString();
        QVERIFY(stored.contains(QLatin1String("\"lines\":3")));
        QVERIFY(stored.contains(QLatin1String("\"chatPopups\":false")));
        // The task completes when the sheet closes.
        bool done = false;
        // The flag is passed as a parameter and not captured. Parameters are copied into the
        // coroutine's frame, while captures would live in the temporary lambda, which is gone
        // after this statement although the coroutine is still waiting.
        auto waiting = [](QCoro::Task<> task, bool *flag) -> QCoro::Task<> {
            co_await std::move(task);
            *flag = true;
        }(std::move(showing), &done);
        QVERIFY(!done);
        ZelModalSheet::of(sheet)->dismiss();
        QTRY_VERIFY(done);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstLiveCaptions)
#include "tst_live_captions.moc"
