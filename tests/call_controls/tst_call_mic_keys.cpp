// The mute keys: the space bar's tap and hold rule with times, the mute
// shortcut, and the keys at work over a scripted engine with real key events
// through the window and a manual clock: push-to-talk with its pill, taps,
// text fields, dialogs, key repeats, and a push-to-talk ended by a focus
// change, a window deactivation and the view's removal.
#include "call_kit_rig.h"
#include "fake_analytics_client.h"

#include "core/analytics/zel_analytics.h"
#include "core/routing/zel_router.h"
#include "screens/meeting/keys/call_mic_keys.h"
#include "screens/meeting/keys/push_to_talk_pill.h"
#include "screens/meeting/keys/space_to_talk.h"
#include "screens/meeting/stage/call_stage_scaffold.h"
#include "theme/zel_media_query.h"
#include "widgets/zel_modal_sheet.h"

#include "screenshot_path.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>

using namespace zel;
using namespace zeltest;

Q_DECLARE_METATYPE(MicKeyAction)

namespace {

using zeltest::shotPath;

using Actions = QList<MicKeyAction>;

} // namespace

class TestCallMicKeys : public QObject
{
    Q_OBJECT
    QStringList m_analytics;
    std::unique_ptr<CallKitRig> m_rig;
    std::unique_ptr<QWidget> m_window;
    QPointer<CallMicKeys> m_keys;
    QPointer<QLineEdit> m_field;
    QPointer<QWidget> m_stage;

    LocalParticipant *local() { return m_rig->room()->localParticipant(); }
    bool micOn() { return local() && local()->isMicrophoneEnabled(); }
    QWindow *handle() { return m_window->windowHandle(); }

    // A call with the microphone as given, and the keys around a stage with a
    // text field in an active window.
    void open(bool microphone)
    {
        QVERIFY(m_rig->startMeeting());
        QCoro::waitFor(m_rig->kit->setMicrophoneEnabledFixIOS(microphone));
        QTRY_COMPARE(micOn(), microphone);
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 600);
        auto *box = new QVBoxLayout(m_window.get());
        box->setContentsMargins(0, 0, 0, 0);
        auto *stage = new CallStageBackground;
        m_stage = stage;
        auto *column = new QVBoxLayout(stage);
        m_field = new QLineEdit;
        m_field->setObjectName(QStringLiteral("chatField"));
        column->addWidget(m_field, 0, Qt::AlignBottom);
        m_keys = new CallMicKeys(stage, *m_rig->kit, m_rig->clock);
        box->addWidget(m_keys);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // Nothing has the keyboard but the window.
        m_window->setFocus();
        m_analytics.clear();
    }

    // Through the window, as the platform delivers them.
    void press(Qt::Key k, Qt::KeyboardModifiers mods = {}) { QTest::keyPress(handle(), k, mods); }
    void release(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyRelease(handle(), k, mods);
    }
    // The repeats a held key sends: a release and a press, both marked.
    void repeat(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        const QString text = k == Qt::Key_Space ? QStringLiteral(" ") : QString();
        QKeyEvent up(QEvent::KeyRelease, k, mods, text, true);
        QCoreApplication::sendEvent(handle(), &up);
        QKeyEvent down(QEvent::KeyPress, k, mods, text, true);
        QCoreApplication::sendEvent(handle(), &down);
    }

    QStringList controls()
    {
        QStringList out;
        for (const QString &line : m_analytics)
            if (line.startsWith(QStringLiteral("capture ui_control")))
                out << line.section(u' ', 2);
        return out;
    }
    // Lets detached microphone requests and analytics run.
    void settle()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase()
    {
        ZelPlatformSettings::instance().setDisableAnimations(true);
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_analytics));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
        ZelRouter::instance().resetForTest();
    }

    void init()
    {
        m_analytics.clear();
        m_rig = std::make_unique<CallKitRig>();
    }

    void cleanup()
    {
        for (ZelModalSheet *sheet : ZelModalSheet::openSheets(m_window.get()))
            sheet->dismiss();
        m_window.reset();
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_rig.reset();
    }

    // SpaceToTalk's answers, operation by operation: "down <ms> on|off",
    // "up <ms>", "cancel".
    void spaceToTalk_data()
    {
        QTest::addColumn<QStringList>("ops");
        QTest::addColumn<Actions>("expected");
        using A = MicKeyAction;
        QTest::addRow("muted press starts")
            << QStringList{"down 0 off"} << Actions{A::pushToTalkStart};
        QTest::addRow("muted up after 349 ms: the microphone stays on")
            << QStringList{"down 0 off", "up 349"} << Actions{A::pushToTalkStart, A::none};
        QTest::addRow("muted up after exactly 350 ms ends")
            << QStringList{"down 0 off", "up 350"} << Actions{A::pushToTalkStart, A::pushToTalkEnd};
        QTest::addRow("muted held 1 s ends") << QStringList{"down 1000 off", "up 2000"}
                                             << Actions{A::pushToTalkStart, A::pushToTalkEnd};
        QTest::addRow("unmuted tap toggles at the release")
            << QStringList{"down 0 on", "up 100"} << Actions{A::none, A::toggle};
        QTest::addRow("unmuted 349 ms is a tap")
            << QStringList{"down 0 on", "up 349"} << Actions{A::none, A::toggle};
        QTest::addRow("unmuted hold does nothing")
            << QStringList{"down 0 on", "up 350"} << Actions{A::none, A::none};
        QTest::addRow("a second down while pending")
            << QStringList{"down 0 off", "down 10 on", "up 400"}
            << Actions{A::pushToTalkStart, A::none, A::pushToTalkEnd};
        QTest::addRow("up without a press") << QStringList{"up 5"} << Actions{A::none};
        QTest::addRow("cancel with push-to-talk ends it")
            << QStringList{"down 0 off", "cancel", "up 500"}
            << Actions{A::pushToTalkStart, A::pushToTalkEnd, A::none};
        QTest::addRow("cancel without push-to-talk forgets the press")
            << QStringList{"down 0 on", "cancel", "up 50"} << Actions{A::none, A::none, A::none};
        QTest::addRow("cancel with nothing pending") << QStringList{"cancel"} << Actions{A::none};
        QTest::addRow("a new press after a tap")
            << QStringList{"down 0 off", "up 100", "down 200 on", "up 250"}
            << Actions{A::pushToTalkStart, A::none, A::none, A::toggle};
    }
    void spaceToTalk()
    {
        QFETCH(QStringList, ops);
        QFETCH(Actions, expected);
        SpaceToTalk space;
        Actions got;
        for (const QString &op : ops) {
            const QStringList parts = op.split(u' ');
            if (parts[0] == QLatin1String("down"))
                got << space.down(parts[1].toLongLong(), parts[2] == QLatin1String("on"));
            else if (parts[0] == QLatin1String("up"))
                got << space.up(parts[1].toLongLong());
            else
                got << space.cancel();
        }
        QCOMPARE(got, expected);
        QVERIFY(!space.pending() || ops.last().startsWith(QLatin1String("down")));
    }

    void muteShortcut_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<bool>("apple");
        QTest::addColumn<bool>("expected");
        const int press = QEvent::KeyPress;
        const int ctrl = Qt::ControlModifier;
        QTest::addRow("Ctrl+D") << press << int(Qt::Key_D) << ctrl << false << false << true;
        QTest::addRow("Ctrl+Shift+D")
            << press << int(Qt::Key_D) << int(ctrl | Qt::ShiftModifier) << false << false << true;
        QTest::addRow("Ctrl+Alt+D")
            << press << int(Qt::Key_D) << int(ctrl | Qt::AltModifier) << false << false << true;
        QTest::addRow("D alone") << press << int(Qt::Key_D) << 0 << false << false << false;
        QTest::addRow("Alt+D") << press << int(Qt::Key_D) << int(Qt::AltModifier) << false << false
                               << false;
        QTest::addRow("Ctrl+E") << press << int(Qt::Key_E) << ctrl << false << false << false;
        QTest::addRow("Ctrl+D released")
            << int(QEvent::KeyRelease) << int(Qt::Key_D) << ctrl << false << false << false;
        QTest::addRow("Ctrl+D repeated")
            << press << int(Qt::Key_D) << ctrl << true << false << false;
        QTest::addRow("Apple: Meta+D")
            << press << int(Qt::Key_D) << int(Qt::MetaModifier) << false << true << true;
        QTest::addRow("Apple: Ctrl+D") << press << int(Qt::Key_D) << ctrl << false << true << false;
    }
    void muteShortcut()
    {
        QFETCH(int, type);
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(bool, repeat);
        QFETCH(bool, apple);
        QFETCH(bool, expected);
        QKeyEvent event(QEvent::Type(type), key, Qt::KeyboardModifiers(mods), QString(), repeat);
        QCOMPARE(isMuteShortcut(event, apple), expected);
    }

    // Muted, Space held 1 s: on at the press with the pill, off at the release.
    void pushToTalkHeld()
    {
        open(false);
        press(Qt::Key_Space);
        QTRY_VERIFY(micOn());
        QVERIFY(m_keys->pill());
        QCOMPARE(m_keys->pill()->text(), QStringLiteral("Talking — release Space to mute"));
        QCOMPARE(m_keys->pill()->y(), CallMicKeys::kPillTop);
        QVERIFY(std::abs(m_keys->pill()->geometry().center().x() - m_keys->width() / 2) <= 1);
        QVERIFY(m_keys->grab().save(shotPath(QStringLiteral("push_to_talk_pill.png"))));
        // Key repeats while held change nothing.
        for (int i = 0; i < 5; ++i)
            repeat(Qt::Key_Space);
        m_rig->clock.advance(1000);
        release(Qt::Key_Space);
        QTRY_VERIFY(!micOn());
        QVERIFY(!m_keys->pill());
        settle();
        QTRY_COMPARE(controls(), (QStringList{"screen=meeting,control=mic_key_hold,state=on",
                                              "screen=meeting,control=mic_key_hold,state=off"}));
        // The space never reached the text field.
        QCOMPARE(m_field->text(), QString());
    }

    // Muted, a 100 ms tap: on at the press, and it stays on.
    void mutedTapLeavesTheMicrophoneOn()
    {
        open(false);
        press(Qt::Key_Space);
        QTRY_VERIFY(micOn());
        QVERIFY(m_keys->pill());
        m_rig->clock.advance(100);
        release(Qt::Key_Space);
        QVERIFY(!m_keys->pill());
        settle();
        QVERIFY(micOn());
        QTRY_COMPARE(controls(), QStringList{"screen=meeting,control=mic_key_hold,state=on"});
    }

    // Unmuted: a tap mutes at the release; a hold does nothing.
    void unmutedTapAndHold()
    {
        open(true);
        press(Qt::Key_Space);
        settle();
        QVERIFY(micOn());
        QVERIFY(!m_keys->pill());
        m_rig->clock.advance(500);
        release(Qt::Key_Space);
        settle();
        QVERIFY(micOn());
        QCOMPARE(controls(), QStringList());
        press(Qt::Key_Space);
        m_rig->clock.advance(120);
        release(Qt::Key_Space);
        QTRY_VERIFY(!micOn());
        QTRY_COMPARE(controls(), QStringList{"screen=meeting,control=mic_key,state=off"});
    }

    // Space into a focused text field types a space and touches nothing.
    void spaceIntoATextField()
    {
        open(false);
        m_field->setFocus();
        QTRY_VERIFY(m_field->hasFocus());
        QVERIFY(m_keys->textFieldFocused());
        press(Qt::Key_Space);
        m_rig->clock.advance(1000);
        release(Qt::Key_Space);
        press(Qt::Key_D, Qt::ControlModifier);
        release(Qt::Key_D, Qt::ControlModifier);
        settle();
        QCOMPARE(m_field->text(), QStringLiteral(" "));
        QVERIFY(!micOn());
        QCOMPARE(controls(), QStringList());
        // A read-only field does not count.
        m_field->setReadOnly(true);
        QVERIFY(!m_keys->textFieldFocused());
    }

    // A dialog over the meeting: neither key works.
    void dialogOverTheMeeting()
    {
        open(false);
        QPointer<ZelModalSheet> sheet =
            ZelModalSheet::open(m_keys, new QLabel(QStringLiteral("Audio & video")), {});
        QVERIFY(sheet);
        QVERIFY(!m_keys->routeIsCurrent());
        press(Qt::Key_D, Qt::ControlModifier);
        release(Qt::Key_D, Qt::ControlModifier);
        press(Qt::Key_Space);
        m_rig->clock.advance(1000);
        release(Qt::Key_Space);
        settle();
        QVERIFY(!micOn());
        QVERIFY(!m_keys->pill());
        QCOMPARE(controls(), QStringList());
        sheet->dismiss();
        QTRY_VERIFY(!sheet);
        QVERIFY(m_keys->routeIsCurrent());
        // The keyboard focus went on to the text field as the sheet closed.
        m_window->setFocus();
        QVERIFY(!m_keys->textFieldFocused());
        press(Qt::Key_D, Qt::ControlModifier);
        QTRY_VERIFY(micOn());
    }

    // A page over the meeting's in the router: the keys rest; a push-to-talk
    // in progress ends as the page comes.
    void pageOverTheMeeting()
    {
        open(false);
        ZelRouter &router = ZelRouter::instance();
        router.resetForTest();
        QStackedWidget host;
        QPointer<QWidget> meeting;
        router.setRoutes({
            {QStringLiteral("/meeting"), {}, [&](const RoutePage &) { return meeting.data(); }},
            {QStringLiteral("/other"), {}, [](const RoutePage &) { return new QLabel("other"); }},
        });
        // The keys' window stands for the meeting page.
        meeting = new QWidget;
        router.setHost(&host);
        router.go(QStringLiteral("/meeting"));
        m_keys->setParent(meeting);
        m_keys->show();
        // The window's keys go nowhere now; the route rule alone is checked.
        QVERIFY(m_keys->routeIsCurrent());
        router.push(QStringLiteral("/other"));
        QVERIFY(!m_keys->routeIsCurrent());
        router.pop();
        QVERIFY(m_keys->routeIsCurrent());
        router.resetForTest();
        m_keys = nullptr;
    }

    // Ctrl+D and Ctrl+Shift+D toggle once each; a held D toggles once.
    void muteShortcutToggles()
    {
        open(false);
        press(Qt::Key_D, Qt::ControlModifier);
        release(Qt::Key_D, Qt::ControlModifier);
        QTRY_VERIFY(micOn());
        press(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        release(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(!micOn());
        press(Qt::Key_D, Qt::ControlModifier);
        for (int i = 0; i < 6; ++i)
            repeat(Qt::Key_D, Qt::ControlModifier);
        release(Qt::Key_D, Qt::ControlModifier);
        settle();
        QTRY_VERIFY(micOn());
        QTRY_COMPARE(controls(), (QStringList{"screen=meeting,control=mic_key,state=on",
                                              "screen=meeting,control=mic_key,state=off",
                                              "screen=meeting,control=mic_key,state=on"}));
    }

    // Focus moving into a text field during a hold: the release is not
    // consumed and the push-to-talk ends.
    void focusIntoATextFieldEndsPushToTalk()
    {
        open(false);
        press(Qt::Key_Space);
        QTRY_VERIFY(micOn());
        m_rig->clock.advance(600);
        m_field->setFocus();
        QTRY_VERIFY(m_field->hasFocus());
        release(Qt::Key_Space);
        QTRY_VERIFY(!micOn());
        QVERIFY(!m_keys->pill());
        QVERIFY(!m_keys->spaceToTalk().pending());
        QTRY_COMPARE(controls(), (QStringList{"screen=meeting,control=mic_key_hold,state=on",
                                              "screen=meeting,control=mic_key_hold,state=off"}));
    }

    // Another window taking the keyboard during a hold ends it.
    void deactivatingTheWindowEndsPushToTalk()
    {
        open(false);
        press(Qt::Key_Space);
        QTRY_VERIFY(micOn());
        QVERIFY(m_keys->pill());
        QWidget other;
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTRY_VERIFY(!micOn());
        QVERIFY(!m_keys->pill());
        QVERIFY(!m_keys->spaceToTalk().pending());
        // The release, whenever it comes, changes nothing.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        release(Qt::Key_Space);
        settle();
        QVERIFY(!micOn());
        QTRY_COMPARE(controls(), (QStringList{"screen=meeting,control=mic_key_hold,state=on",
                                              "screen=meeting,control=mic_key_hold,state=off"}));
    }

    // Removing the view during a hold ends it; a plain press is forgotten.
    void removingTheViewEndsPushToTalk()
    {
        open(false);
        press(Qt::Key_Space);
        QTRY_VERIFY(micOn());
        delete m_keys;
        QTRY_VERIFY(!micOn());
        QTRY_COMPARE(controls(), (QStringList{"screen=meeting,control=mic_key_hold,state=on",
                                              "screen=meeting,control=mic_key_hold,state=off"}));
    }

    void removingTheViewForgetsAPlainPress()
    {
        open(true);
        press(Qt::Key_Space);
        delete m_keys;
        settle();
        QVERIFY(micOn());
        QCOMPARE(controls(), QStringList());
        // The keys are gone: Ctrl+D does nothing now.
        press(Qt::Key_D, Qt::ControlModifier);
        settle();
        QVERIFY(micOn());
    }
};

QTEST_MAIN(TestCallMicKeys)
#include "tst_call_mic_keys.moc"
