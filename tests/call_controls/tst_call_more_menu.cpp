// The call's more menu, opened from the bar's more control over a scripted
// engine whose room has the main agent: its entries as the state reads when
// it opens, the hand, translation and voice-assistant actions, the device
// picker and the reactions dialog, all through real clicks.
#include "call_kit_rig.h"
#include "fake_analytics_client.h"

#include "app_localizations.h"
#include "core/analytics/zel_analytics.h"
#include "core/callkit/engine/translate_controller.h"
#include "core/callkit/engine/voice_ai_controller.h"
#include "models/participant_metadata.h"
#include "screens/meeting/controls/button_more.h"
#include "screens/meeting/controls/call_reactions_dialog.h"
#include "screens/meeting/controls/translate_language.h"
#include "screens/meeting/devices/call_device_picker.h"
#include "screens/meeting/stage/call_stage_scaffold.h"
#include "screens/meeting/video/buttons_bar.h"
#include "theme/zel_media_query.h"
#include "widgets/sheets/bottom_action_sheet.h"
#include "widgets/sheets/menu_item.h"
#include "widgets/zel_icon_assets.h"
#include "widgets/zel_modal_sheet.h"
#include "zel_l10n.h"

#include "screenshot_path.h"

#include <QDir>
#include <QPushButton>
#include <QtTest>

using namespace zel;
using namespace zeltest;
using zeltest::shotPath;

namespace {

// QDir::dirName() returns the last component of the path as text and never looks at the disk, so
// an icon path ending in "/general__react.svg" gives "general__react.svg". The icon checks
// therefore don't depend on the folder.
QString fileOf(const QString &icon)
{
    return QDir(icon).dirName();
}

} // namespace

// Each test that needs the menu calls open() first, because m_window and m_bar are empty until
// then. The helpers click real widgets, and the tests then read the result back from the kit
// instead of trusting the menu's own text.
class TestCallMoreMenu : public QObject
{
    Q_OBJECT
    QStringList m_analytics;
    // Declared before m_window, so that even without cleanup() the window and its bar, which was
    // given a reference to the kit, are destroyed before the rig.
    std::unique_ptr<CallKitRig> m_rig;
    std::unique_ptr<QWidget> m_window;
    // The window owns the bar. This pointer turns null by itself when cleanup() resets the window.
    QPointer<ButtonsBar> m_bar;

    FakeRoom &room() { return *m_rig->room(); }

    void open()
    {
        // The meeting must start first, since the bar below is built from the room's local
        // participant.
        QVERIFY(m_rig->startMeeting());
        m_window = std::make_unique<QWidget>();
        m_window->resize(1280, 720);
        auto *stage = new CallStageBackground(nullptr, m_window.get());
        stage->setGeometry(0, 0, 1280, 720);
        // Created after the stage with the same parent and geometry, so it lies on top and
        // receives the clicks.
        m_bar = new ButtonsBar(*m_rig->kit, room().localParticipant(), m_window.get());
        m_bar->setGeometry(0, 0, 1280, 720);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Taps the more control and answers the open menu.
    BottomActionSheet *openMenu()
    {
        QTest::mouseClick(m_bar->more(), Qt::LeftButton);
        // Waits for exactly one sheet, so an earlier menu must be gone before this is called
        // again. The result is null on a timeout, and also when the sheet's content is not a
        // BottomActionSheet.
        if (!QTest::qWaitFor([&] { return ZelModalSheet::openSheets(m_window.get()).size() == 1; }))
            return nullptr;
        return qobject_cast<BottomActionSheet *>(
            ZelModalSheet::openSheets(m_window.get()).first()->content());
    }

    // Reads the panel on show, so once a submenu has opened these are the submenu's titles.
    static QStringList titles(BottomActionSheet *menu)
    {
        QStringList out;
        for (MenuItemView *entry : menu->currentPanel()->entries())
            out << entry->item().title;
        return out;
    }

    // Exact match within the current panel only. The null result also serves as the check that an
    // entry is absent.
    static MenuItemView *entry(BottomActionSheet *menu, const QString &title)
    {
        for (MenuItemView *view : menu->currentPanel()->entries())
            if (view->item().title == title)
                return view;
        return nullptr;
    }

    // Opens the menu and taps the entry of that title; true when the menu
    // closed after it.
    bool tap(const QString &title)
    {
        // A fresh menu is opened on each call, so the title must fit the state at this moment:
        // "Lower hand" is found only once the hand is up.
        BottomActionSheet *menu = openMenu();
        if (!menu)
            return false;
        MenuItemView *view = entry(menu, title);
        if (!view)
            return false;
        QTest::mouseClick(view, Qt::LeftButton);
        // Waits until no sheet at all is left. An entry that opens a submenu or another sheet
        // would time out here and give false, which is why the tests for "Translate" and "Audio &
        // video" click by hand.
        return QTest::qWaitFor([&] { return ZelModalSheet::openSheets(m_window.get()).isEmpty(); });
    }

    bool raised() { return m_rig->kit->localParticipantMetadataGet().reactions.raisedHand; }

private Q_SLOTS:
    void initTestCase()
    {
        ZelPlatformSettings::instance().setDisableAnimations(true);
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_analytics));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
    }

    void init()
    {
        // The fake client, installed once for the whole run, was given a pointer to this list, so
        // the list is emptied between tests and stays the same object.
        m_analytics.clear();
        m_rig = std::make_unique<CallKitRig>();
        // Has to be set before open() starts the meeting. It gives the room a main agent and an
        // "ok" answer for the four start and stop calls that the translation and assistant tests
        // depend on.
        m_rig->prepareRoom = [](FakeRoom &room) {
            room.addRemote(QStringLiteral("agent-1"), ParticipantKind::Agent,
                           {{QStringLiteral("role"), QStringLiteral("agent-main")}});
            for (const char *method : {"agentTranslateStart", "agentTranslateStop",
                                       "agentVoiceAiStart", "agentVoiceAiStop"})
                room.setRpcAnswer(QString::fromLatin1(method), QStringLiteral("ok"));
        };
    }

    void cleanup()
    {
        for (ZelModalSheet *sheet : ZelModalSheet::openSheets(m_window.get()))
            sheet->dismiss();
        // The reactions dialog is looked for among the top-level widgets, as it is not one of the
        // sheets closed above. Rejecting it keeps a test that failed midway from leaving it to the
        // next one.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<CallReactionsDialog *>(top))
                dialog->reject();
        m_window.reset();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // processEvents() does not by itself carry out every deleteLater(), so pending deletions
        // are forced here, while the rig that those objects may use still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_rig.reset();
    }

    // The entries, in order, as the state reads when the menu opens.
    void entriesFollowTheStateAtOpening_data()
    {
        QTest::addColumn<bool>("hand");
        QTest::addColumn<bool>("translating");
        QTest::addColumn<bool>("assistant");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nothing on") << false << false << false
                                    << QStringList{"Raise hand", "Reactions", "Audio & video",
                                                   "Translate", "Start AI assistant",
                                                   "Leave meeting"};
        // Both rows have six entries in the same positions and only three titles differ, so the
        // test can use one icon list and a fixed index for both.
        QTest::newRow("all on") << true << true << true
                                << QStringList{"Lower hand", "Reactions", "Audio & video",
                                               "Stop translation", "Stop AI assistant",
                                               "Leave meeting"};
    }
    void entriesFollowTheStateAtOpening()
    {
        QFETCH(bool, hand);
        QFETCH(bool, translating);
        QFETCH(bool, assistant);
        QFETCH(QStringList, expected);
        open();
        if (hand)
            QCoro::waitFor(m_rig->kit->localParticipantRaisedHand(true));
        if (translating)
            QCoro::waitFor(m_rig->kit->translate().start(QStringLiteral("de")));
        if (assistant)
            QCoro::waitFor(m_rig->kit->voiceAi().start());
        // Confirms the setup before the menu opens, so that a failed start shows up here and not
        // as a puzzling difference in titles.
        QCOMPARE(raised(), hand);
        QCOMPARE(m_rig->kit->translate().isActive(), translating);
        QCOMPARE(m_rig->kit->voiceAi().isOn(), assistant);

        BottomActionSheet *menu = openMenu();
        QVERIFY(menu);
        QCOMPARE(titles(menu), expected);
        const QStringList icons = {"custom_icons__hand_raise.svg", "general__react.svg",
                                   "general__settings.svg",       "custom_icons__globe.svg",
                                   "custom_icons__robot.svg",     "custom_icons__phone_hang_up.svg"};
        const auto entries = menu->currentPanel()->entries();
        // The title comparison above has already fixed the count at six, which keeps icons.at(i)
        // in range.
        for (int i = 0; i < entries.size(); ++i) {
            QCOMPARE(fileOf(entries.at(i)->item().svgIcon), icons.at(i));
            // Every icon is one the table knows.
            QVERIFY(!ZelIconAssets::resourceFor(entries.at(i)->item().svgIcon).isEmpty());
        }
        // Stopping is the only translation entry while a language is on.
        QCOMPARE(entries.at(3)->item().hasSubmenu(), !translating);
        // Gives the window time to paint before the grab. The picture is only saved, not compared,
        // and its name differs by row so that neither overwrites the other.
        QTest::qWait(50);
        QVERIFY(m_window->grab().save(shotPath(
            QStringLiteral("call_more_menu_%1.png").arg(translating ? "on" : "off"))));
    }

    // The hand entry sends the opposite of the flag read at opening, and the
    // next opening reads the new state.
    void handToggles()
    {
        open();
        QVERIFY(!raised());
        QVERIFY(tap(QStringLiteral("Raise hand")));
        QTRY_VERIFY(raised());
        QVERIFY(tap(QStringLiteral("Lower hand")));
        QTRY_VERIFY(!raised());
    }

    // "Translate" opens the four languages in order; one starts translation,
    // after which the menu offers only stopping, and then "Translate" again.
    void translationStartsAndStops()
    {
        open();
        BottomActionSheet *menu = openMenu();
        QVERIFY(menu);
        QTest::mouseClick(entry(menu, QStringLiteral("Translate")), Qt::LeftButton);
        // Depth 2 means the language panel now lies over the first one, and entry() and titles()
        // search it from here on.
        QTRY_COMPARE(menu->depth(), 2);
        QTRY_COMPARE(titles(menu),
                     (QStringList{"English", "German", "Spanish", "Ukrainian"}));
        QCOMPARE(menu->currentPanel()->titleText(), QStringLiteral("Translate into"));
        // Opening the submenu alone must not start anything.
        QVERIFY(!m_rig->kit->translate().isActive());
        QTest::mouseClick(entry(menu, QStringLiteral("German")), Qt::LeftButton);
        QTRY_COMPARE(m_rig->kit->translate().language(), QStringLiteral("de"));
        // The sheet must be gone before the next tap(), whose openMenu() waits for exactly one.
        QTRY_VERIFY(ZelModalSheet::openSheets(m_window.get()).isEmpty());

        QVERIFY(tap(QStringLiteral("Stop translation")));
        QTRY_VERIFY(!m_rig->kit->translate().isActive());
        menu = openMenu();
        QVERIFY(menu);
        QVERIFY(entry(menu, QStringLiteral("Translate")));
        QVERIFY(!entry(menu, QStringLiteral("Stop translation")));
    }

    void assistantToggles()
    {
        open();
        QVERIFY(tap(QStringLiteral("Start AI assistant")));
        // The state has to arrive before the second tap, or the new menu would still offer "Start
        // AI assistant" and the tap would fail.
        QTRY_VERIFY(m_rig->kit->voiceAi().isOn());
        QVERIFY(tap(QStringLiteral("Stop AI assistant")));
        QTRY_VERIFY(!m_rig->kit->voiceAi().isOn());
    }

    // The devices entry closes the menu and opens the picker in its place.
    void devicesOpensThePicker()
    {
        open();
        BottomActionSheet *menu = openMenu();
        QVERIFY(menu);
        // Guarded because the sheet may be deleted as it closes. A null pointer and a closed sheet
        // both count as closed below.
        QPointer<ZelModalSheet> menuSheet = ZelModalSheet::openSheets(m_window.get()).first();
        QTest::mouseClick(entry(menu, QStringLiteral("Audio & video")), Qt::LeftButton);
        QTRY_VERIFY(!menuSheet || menuSheet->isClosed());
        QTRY_VERIFY([&] {
            const auto sheets = ZelModalSheet::openSheets(m_window.get());
            return sheets.size() == 1 && sheets.first()->findChild<CallDevicePickerPanel *>();
        }());
    }

    // The six reactions in order; one tap publishes it and closes the dialog.
    void reactionsPublishOne()
    {
        open();
        // tap() succeeds although a dialog follows, since it waits only for the sheets to go.
        QVERIFY(tap(QStringLiteral("Reactions")));
        CallReactionsDialog *dialog = nullptr;
        QTRY_VERIFY([&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<CallReactionsDialog *>(top); d && d->isVisible())
                    dialog = d;
            return dialog != nullptr;
        }());
        QStringList shown;
        for (QPushButton *button : dialog->emojiButtons())
            shown << button->text();
        QStringList expected;
        for (EmojiType type : allEmojiTypes())
            expected << emojiTypeCharacter(type);
        QCOMPARE(shown, expected);
        // The expected list comes from the same source as the enumeration, so the number is pinned
        // separately: adding or dropping a type fails here.
        QCOMPARE(shown.size(), 6);
        QPointer<CallReactionsDialog> guard(dialog);
        QTest::mouseClick(dialog->emojiButtons().at(1), Qt::LeftButton);
        QTRY_VERIFY(!guard || !guard->isVisible());
        // The reaction may arrive after the dialog has closed, and it must be present before the
        // next check dereferences it.
        QTRY_VERIFY(m_rig->kit->localParticipantMetadataGet().reactions.getGlobalReaction());
        QCOMPARE(m_rig->kit->localParticipantMetadataGet().reactions.getGlobalReaction()->emoji,
                 emojiTypeCharacter(EmojiType::clap));
    }

    void languageNames_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("name");
        QTest::newRow("en") << "en" << "English" << "English";
        QTest::newRow("uk") << "uk" << "Ukrainian" << "Ukrainian";
        // "fr" is not among the four offered languages, so the name falls back to the English name
        // carried in the record.
        QTest::newRow("unknown: the record's name") << "fr" << "French" << "French";
    }
    void languageNames()
    {
        QFETCH(QString, code);
        QFETCH(QString, english);
        QFETCH(QString, name);
        QCOMPARE(translateLanguageName(ZelL10n::of(ZelLocale::fromName(QStringLiteral("en"))), TranslateLanguage{code, english}),
                 name);
        QCOMPARE(translateLanguages().size(), 4);
        QCOMPARE(translateLanguages().at(1).code, QStringLiteral("de"));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCallMoreMenu)
#include "tst_call_more_menu.moc"
