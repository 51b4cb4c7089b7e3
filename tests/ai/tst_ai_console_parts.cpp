// The AI console's send button and history rows, offscreen: what assistive
// technology is told, the send button's fade, the history dates.
#include "screens/ai_console/ai_console_parts.h"
#include "widgets/actor_row/zel_date_skeletons.h"
#include "zel_media_query.h"

#include <QAccessible>
#include <QLocale>
#include <QTest>
#include <QVariantAnimation>

using namespace zel;

// Builds the send button and the history sheet on their own, with no console around them, and
// reads back what they expose: the accessible interface, the opacity and the row descriptions. The
// fade is stepped by hand, not waited for. The fade and history tests change process-wide state,
// the animation setting and the default locale, and set it again before they end because later
// cases run in the same process.
class TstAiConsoleParts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sendButtonIsAButton()
    {
        int taps = 0;
        AiSendButton button([&taps] { ++taps; });
        button.show();
        QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(&button);
        QVERIFY(a11y);
        QCOMPARE(a11y->role(), QAccessible::Button);
        QVERIFY(!a11y->state().disabled);
        a11y->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(taps, 1);
        button.setEnabled(false);
        QVERIFY(a11y->state().disabled);
        // The same press on the disabled button has to leave the count at 1, so the accessible
        // action follows the enabled state too.
        a11y->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(taps, 1);
    }

    void sendButtonFadesOverOneHundredFiftyMilliseconds()
    {
        ZelPlatformSettings::instance().setDisableAnimations(false);
        AiSendButton button([] {});
        button.show();
        QCOMPARE(button.opacity(), 1.0);
        button.setEnabled(false);
        QVariantAnimation *fade = button.fade();
        QCOMPARE(fade->state(), QAbstractAnimation::Running);
        QCOMPARE(fade->duration(), 150);
        // Paused, the animation no longer follows real time, so setCurrentTime() alone decides the
        // opacity read on the next line.
        fade->pause();
        fade->setCurrentTime(75);
        QVERIFY(button.opacity() > 0.4 && button.opacity() < 1.0);
        fade->setCurrentTime(150);
        QCOMPARE(button.opacity(), 0.4);
        // Back to enabled from there.
        button.setEnabled(true);
        // Enabling starts the fade again, so it needs a new pause. Time 0 must show 0.4, the
        // opacity it left off at.
        fade->pause();
        fade->setCurrentTime(0);
        QCOMPARE(button.opacity(), 0.4);
        fade->setCurrentTime(150);
        QCOMPARE(button.opacity(), 1.0);
        // Without animations the change is at once.
        ZelPlatformSettings::instance().setDisableAnimations(true);
        button.setEnabled(false);
        QCOMPARE(button.opacity(), 0.4);
        ZelPlatformSettings::instance().setDisableAnimations(false);
    }

    void historyDatesInTheLocalesMediumForm_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        // The English medium date happens to read as the fixed pattern did;
        // other locales order and write it their own way.
        QTest::newRow("English") << "en_US"
                                 << "Mar 5, 2025";
        // An empty expected text selects the other check: the date must differ from the fixed
        // English pattern.
        QTest::newRow("German") << "de_DE" << QString();
        QTest::newRow("Japanese") << "ja_JP" << QString();
    }
    void historyDatesInTheLocalesMediumForm()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        AiConversation c;
        c.id = QStringLiteral("c1");
        c.title = QStringLiteral("Trip plan");
        c.at = QDateTime(QDate(2025, 3, 5), QTime(9, 30));
        AiHistorySheet sheet({c}, [](const QString &) {});
        // Restored before the first comparison, because a failing QCOMPARE returns at once and
        // would leave the row's locale as the default.
        QLocale::setDefault(before);
        QCOMPARE(sheet.rows().size(), 1);
        QCOMPARE(sheet.rows().first()->accessibleDescription(),
                 ZelDateSkeletons::format(QStringLiteral("yMMMd"), c.at, locale));
        const QString shown = sheet.rows().first()->accessibleDescription();
        if (!expected.isEmpty())
            QCOMPARE(shown, expected);
        else
            QVERIFY2(shown != QLocale(locale).toString(c.at.date(), QStringLiteral("MMM d, yyyy")),
                     qPrintable(shown));
    }
};

QTEST_MAIN(TstAiConsoleParts)
#include "tst_ai_console_parts.moc"
