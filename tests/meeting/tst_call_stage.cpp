// The call stage kit: the status line, the audio level, the round controls in
// and out of a compact density and on and off the stage, and the header.
#include "fake_analytics_client.h"

#include "app_localizations.h"
#include "core/analytics/zel_analytics.h"
#include "screens/meeting/stage/call_audio_level.h"
#include "screens/meeting/stage/call_control_button.h"
#include "screens/meeting/stage/call_stage.h"
#include "screens/meeting/stage/call_stage_header.h"
#include "screens/meeting/stage/call_stage_scaffold.h"
#include "theme/zel_theme.h"
#include "widgets/zel_glass.h"
#include "widgets/zel_icon_assets.h"
#include "zel_l10n.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QTest>

#include <limits>

using namespace zel;

namespace {
// Fixes the language to English, so the expected texts don't depend on the machine's locale.
const AppLocalizations &en()
{
    return ZelL10n::of(ZelLocale::fromName(QStringLiteral("en")));
}
// Opaque colours give six digits and others eight with the alpha first, so 0x1FFFFFFF becomes
// #1FFFFFFF and 0xFFFFFFFF becomes #FFFFFF. Upper case is needed because QColor writes its digits
// in lower case.
QString hex(ZelColor c)
{
    return c.q().name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb).toUpper();
}
} // namespace

class TestCallStage : public QObject
{
    Q_OBJECT
    QStringList m_analytics;

private Q_SLOTS:
    void initTestCase()
    {
        // The fake writes what it receives into m_analytics, so it must be in place before the
        // start-up call below. Tests that look for an event clear the list first, as it is shared
        // by the whole run.
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_analytics));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
    }

    // Below an hour the minutes are not padded; from an hour on they take two digits. 3729 seconds
    // is 3600 + 2 * 60 + 9, so 1:02:09. The rows at 59:59 and 3600 sit on either side of that
    // change, and a count of one takes the singular.
    void statusLine_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::addRow("zero alone") << qint64(0) << 1 << QStringLiteral("0:00 · 1 person");
        QTest::addRow("65 s") << qint64(65) << 2 << QStringLiteral("1:05 · 2 people");
        QTest::addRow("4:07") << qint64(247) << 3 << QStringLiteral("4:07 · 3 people");
        QTest::addRow("59:59") << qint64(59 * 60 + 59) << 1 << QStringLiteral("59:59 · 1 person");
        QTest::addRow("an hour") << qint64(3600) << 2 << QStringLiteral("1:00:00 · 2 people");
        QTest::addRow("1:02:09") << qint64(3729) << 5 << QStringLiteral("1:02:09 · 5 people");
        QTest::addRow("negative is zero") << qint64(-5) << 1 << QStringLiteral("0:00 · 1 person");
    }
    void statusLine()
    {
        QFETCH(qint64, seconds);
        QFETCH(int, count);
        QFETCH(QString, expected);
        QCOMPARE(callStatusLine(seconds, count, en()), expected);
    }

    // The number of lit bars is five times the level, rounded: 0.1 gives 0.5 and rounds up to 1,
    // 0.5 gives 2.5 and so 3, 0.69 gives 3.45 and stays at 3. Finite values above one are held at
    // five bars, but infinity counts as no valid level and lights none, like NaN.
    void audioLevelLit_data()
    {
        QTest::addColumn<double>("level");
        QTest::addColumn<int>("lit");
        QTest::addRow("zero") << 0.0 << 0;
        QTest::addRow("nan") << std::numeric_limits<double>::quiet_NaN() << 0;
        QTest::addRow("infinity") << std::numeric_limits<double>::infinity() << 0;
        QTest::addRow("negative") << -0.4 << 0;
        QTest::addRow("0.1 half rounds up") << 0.1 << 1;
        QTest::addRow("0.5") << 0.5 << 3;
        QTest::addRow("0.69") << 0.69 << 3;
        QTest::addRow("one") << 1.0 << 5;
        QTest::addRow("seven") << 7.0 << 5;
    }
    void audioLevelLit()
    {
        QFETCH(double, level);
        QFETCH(int, lit);
        QCOMPARE(CallAudioLevel::lit(level), lit);
    }

    // Bars and their colours from the dark table, the accessible value in English.
    void audioLevelPaintsLitBars()
    {
        CallAudioLevel level(0.5, 20, 4, true);
        level.resize(level.sizeHint());
        // Five bars 4 wide with a gap of 1 between them: four steps of 5 and a last bar without a
        // gap, so 24 across.
        QCOMPARE(level.sizeHint(), QSize(5 * 4 + 4, 20));
        QCOMPARE(hex(level.litColor()), QStringLiteral("#5FB36A"));
        QCOMPARE(hex(level.unlitColor()), QStringLiteral("#96999C"));
        QCOMPARE(level.accessibleDescription(), QStringLiteral("3 of 5"));
        const QImage image = level.grab().toImage();
        // The third bar is lit, the fourth is not (sampled in their middles).
        QCOMPARE(image.pixelColor(2 * 5 + 2, 14).name().toUpper(), QStringLiteral("#5FB36A"));
        // Bars start every 5 pixels, so the third covers 10 to 13 and the fourth 15 to 18. Adding
        // 2 to each start gives the sampled columns 12 and 17.
        QCOMPARE(image.pixelColor(3 * 5 + 2, 14).name().toUpper(), QStringLiteral("#96999C"));
        // The first bar is only a fifth of the height: nothing of it higher up.
        QVERIFY(image.pixelColor(2, 10).name().toUpper() != QStringLiteral("#96999C"));
        // The description must follow a level set later, not only the one given at construction.
        level.setLevel(1.0);
        QCOMPARE(level.accessibleDescription(), QStringLiteral("5 of 5"));
    }

    // A compact density shrinks a control of 50 to 44 but leaves one of 56 at its size, while the
    // icon drops from 24 to 20 in both.
    void controlSizes_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("expectedSize");
        QTest::addColumn<int>("expectedIcon");
        QTest::addRow("50 compact") << 50 << true << 44 << 20;
        QTest::addRow("56 compact") << 56 << true << 56 << 20;
        QTest::addRow("50 regular") << 50 << false << 50 << 24;
        QTest::addRow("56 regular") << 56 << false << 56 << 24;
    }
    // Through a real density above the control, and with the density flipped later.
    void controlSizes()
    {
        QFETCH(int, size);
        QFETCH(bool, compact);
        QFETCH(int, expectedSize);
        QFETCH(int, expectedIcon);
        auto *button =
            new CallControlButton(zelIconPath("media__camera_video.svg"), QStringLiteral("Camera"),
                                  CallButtonTone::neutral, {}, size, 24);
        CallControlDensity density(button, compact);
        // The density is looked up from the button itself, so this confirms that the button sits
        // beneath it before its sizes are checked.
        QCOMPARE(CallControlDensity::compactOf(button), compact);
        QCOMPARE(button->currentMetrics().size, expectedSize);
        QCOMPARE(button->currentMetrics().iconSize, expectedIcon);
        QCOMPARE(button->size(), QSize(expectedSize, expectedSize));
        // The existing button must take on the new sizes when the density changes. The expected
        // value comes from the static metrics() with the same size and icon, so both directions of
        // the flip are covered by the four rows.
        density.setCompact(!compact);
        QCOMPARE(button->currentMetrics(), CallControlButton::metrics(size, 24, !compact));
        // Outside any density nothing changes.
        CallControlButton alone(QString(), QString(), CallButtonTone::neutral, {}, size, 24);
        // No density above means the sizes given at construction hold, just as in a regular one.
        QCOMPARE(alone.currentMetrics().size, size);
        QCOMPARE(alone.currentMetrics().iconSize, 24);
    }

    // On the stage the colours are either fixed or come from the dark table; off the stage they
    // come from the theme passed in. The colours travel as text and the tone as an int, types
    // QtTest can store and print without further registration.
    void controlTones_data()
    {
        QTest::addColumn<int>("tone");
        QTest::addColumn<bool>("stage");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("foreground");
        QTest::addColumn<QString>("highlight");
        const ZelColors &light = ZelColors::light();
        const ZelColors &dark = ZelColors::dark();
        auto add = [](const char *name, CallButtonTone tone, bool stage, ZelColor bg, ZelColor fg,
                      ZelColor hl) {
            QTest::addRow("%s", name) << int(tone) << stage << hex(bg) << hex(fg) << hex(hl);
        };
        // The neutral stage button is white at low opacity, so the stage shines through: alpha
        // 0x1F is 31 of 255, about 12 percent, and the highlight's 0x33 is 51 of 255, or 20
        // percent.
        add("neutral stage", CallButtonTone::neutral, true, ZelColor(0x1FFFFFFF),
            ZelColor(0xFFFFFFFF), ZelColor(0x33FFFFFF));
        add("neutral themed", CallButtonTone::neutral, false, light.color(8), light.color(2),
            light.color(9));
        // Expected from the dark table although the test passes in the light one. The row would
        // fail if a stage button took its colours from the theme around it.
        add("off stage", CallButtonTone::off, true, dark.error.at(1), dark.error.at(14),
            dark.error.at(2));
        add("off themed", CallButtonTone::off, false, light.error.at(1), light.error.at(14),
            light.error.at(2));
        add("danger stage", CallButtonTone::danger, true, ZelColor(0xFFB8323D),
            ZelColor(0xFFFFFFFF), ZelColor(0xFF982A33));
        add("danger themed", CallButtonTone::danger, false, light.error.at(7), light.error.at(10),
            light.error.at(8));
        add("active stage", CallButtonTone::active, true, ZelColor(0xFF1973E8),
            ZelColor(0xFFFFFFFF), ZelColor(0xFF145FC5));
        add("active themed", CallButtonTone::active, false, light.primary.at(7),
            light.primary.at(10), light.primary.at(8));
    }
    void controlTones()
    {
        QFETCH(int, tone);
        QFETCH(bool, stage);
        QFETCH(QString, background);
        QFETCH(QString, foreground);
        QFETCH(QString, highlight);
        // Every row passes the light colours, so the stage flag alone decides whether they are
        // used.
        const CallControlButton::Colors colors =
            CallControlButton::colorsFor(CallButtonTone(tone), stage, ZelColors::light());
        QCOMPARE(hex(colors.background), background);
        QCOMPARE(hex(colors.foreground), foreground);
        QCOMPARE(hex(colors.highlight), highlight);
    }

    // A real click on a leave button runs its action; the stage's danger fill is painted.
    void controlClickAndPaint()
    {
        int taps = 0;
        CallControlButton leave(
            zelIconPath("media__camera_video.svg"), QStringLiteral("Leave"), CallButtonTone::danger,
            [&taps] { ++taps; }, 56, 24, true, false);
        leave.show();
        QVERIFY(QTest::qWaitForWindowExposed(&leave));
        // The pointer may happen to rest where the window opens, which would show the highlight. A
        // leave event sent by hand puts the button in its resting state first.
        QEvent out(QEvent::Leave);
        QCoreApplication::sendEvent(&leave, &out);
        // Column 28 is the middle of the 56 wide button, and row 4 lies inside its edge but above
        // the 24 high icon, so the sample meets only the fill.
        QCOMPARE(leave.grab().toImage().pixelColor(28, 4).name().toUpper(),
                 QStringLiteral("#B8323D"));
        QTest::mouseClick(&leave, Qt::LeftButton, {}, QPoint(28, 28));
        QCOMPARE(taps, 1);
        QCOMPARE(leave.accessibleDescription(), QStringLiteral("off"));
        // Under the mouse it shows its highlight.
        QEvent in(QEvent::Enter);
        // Entering is sent by hand too, so the check does not depend on the real pointer. The same
        // pixel must now show the darker fill.
        QCoreApplication::sendEvent(&leave, &in);
        QCOMPARE(leave.grab().toImage().pixelColor(28, 4).name().toUpper(),
                 QStringLiteral("#982A33"));
    }

    // Only the start inset depends on the back button: 4 with it and 16 without. The other three
    // sides stay the same.
    void headerInsets_data()
    {
        QTest::addColumn<bool>("withBack");
        QTest::addColumn<int>("start");
        QTest::addRow("no back") << false << 16;
        QTest::addRow("back") << true << 4;
    }
    void headerInsets()
    {
        QFETCH(bool, withBack);
        QFETCH(int, start);
        // The list still holds events from earlier tests and rows, and an old back event would
        // satisfy the check at the end.
        m_analytics.clear();
        int backs = 0;
        auto *action = new QLabel(QStringLiteral("A"));
        // An empty function stands for no back action, and the header then has no back button at
        // all. The row without one checks this through backButton() being null.
        CallStageHeader header(QStringLiteral("Design"), QStringLiteral("1:05 · 2 people"), nullptr,
                               withBack ? std::function<void()>([&backs] { ++backs; })
                                        : std::function<void()>(),
                               {action});
        header.resize(400, 60);
        header.show();
        QVERIFY(QTest::qWaitForWindowExposed(&header));
        QCOMPARE(CallStageHeader::pillPadding(withBack), QMargins(start, 4, 20, 4));
        // The static pillPadding() is only a calculation, so the layout is asked as well to show
        // that the header applies it.
        QCOMPARE(header.pill()->layout()->contentsMargins().left(), start);
        QCOMPARE(bool(header.backButton()), withBack);
        QCOMPARE(header.titleLabel()->text(), QStringLiteral("Design"));
        QCOMPARE(header.statusLabel()->text(), QStringLiteral("1:05 · 2 people"));
        QCOMPARE(header.indicator()->size(), QSize(6, 6));
        // The action views follow the pill.
        QVERIFY(action->geometry().left() >= header.pill()->geometry().right());
        if (withBack) {
            QCOMPARE(header.backButton()->toolTip(), QStringLiteral("Back"));
            // The back button comes first in the pill.
            QVERIFY(header.backButton()->mapTo(&header, QPoint(0, 0)).x() <
                    header.titleLabel()->mapTo(&header, QPoint(0, 0)).x());
            QTest::mouseClick(header.backButton(), Qt::LeftButton);
            QCOMPARE(backs, 1);
            // The click's action has run by now, but the analytics event may arrive later, hence
            // the retry. The whole entry must match, including the screen name.
            QTRY_VERIFY(m_analytics.contains(
                QStringLiteral("capture ui_control screen=meeting,control=back")));
        }
    }

    // The scaffold is dark whatever the application's theme: the top of its
    // gradient and the stage's base colour.
    void scaffoldPaintsTheStage()
    {
        CallStageScaffold scaffold(new QLabel(QStringLiteral("head")), new QWidget);
        scaffold.resize(300, 400);
        scaffold.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scaffold));
        const QImage image = scaffold.grab().toImage();
        // Row 0 is where the gradient begins, so its first colour is expected exactly.
        QCOMPARE(image.pixelColor(1, 0).name().toUpper(), QStringLiteral("#1B2A44"));
        // The last row of 400 lies just short of the gradient's end, so the blend may be one step
        // away from the final colour. Red and blue are therefore allowed a difference of 1.
        const QColor bottom = image.pixelColor(1, 399);
        QVERIFY2(qAbs(bottom.red() - 0x0B) <= 1 && qAbs(bottom.blue() - 0x20) <= 1,
                 qPrintable(bottom.name()));
        // The dark theme must also reach the content, which was given as a plain widget, so that
        // whatever is put on the stage picks its colours from the dark table.
        QVERIFY(ZelThemeContext::isDark(scaffold.body()));
    }

    void glassButtonReportsItsControl()
    {
        m_analytics.clear();
        int taps = 0;
        // The label and the control name are separate arguments: the first is the text for people,
        // the last is what goes into analytics.
        CallGlassIconButton button(
            zelIconPath("interface__list_bulleted.svg"), QStringLiteral("Live transcript"),
            [&taps] { ++taps; }, QStringLiteral("transcript"));
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QCOMPARE(button.button()->size(), QSize(44, 44));
        // The click goes to the inner button, whose size was checked above, and not to the glass
        // around it.
        QTest::mouseClick(button.button(), Qt::LeftButton);
        QCOMPARE(taps, 1);
        // The event carries the control name and not the visible label, so a change of wording or
        // language does not alter it. It may arrive after the click returns, so the check retries.
        QTRY_VERIFY(m_analytics.contains(
            QStringLiteral("capture ui_control screen=meeting,control=transcript")));
    }
};

QTEST_MAIN(TestCallStage)
#include "tst_call_stage.moc"
