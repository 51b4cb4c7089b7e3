// The event editor's controls offscreen, without a server: the date picker,
// the participants, files and links of the form, the smart-form block and
// the script picker. Local time is Europe/Berlin.

#include "kit_choice_segments.h"
#include "kit_form_field.h"
#include "kit_section.h"
#include "models/zel_selected_workspace.h"
#include "providers/zel.h"
#include "screens/event_edit/date_time_picker.h"
#include "screens/event_edit/editor_dates.h"
#include "screens/event_edit/editor_switch.h"
#include "screens/event_edit/event_create_edit_screen.h"
#include "screens/event_edit/script_picker_widget.h"
#include "screens/event_edit/smart_form_editor_block.h"
#include "screens/event_edit/wheel_column.h"
#include "utils/clock.h"
#include "view_fixture.h"
#include "widgets/linked_actors/linked_actor_tile.h"
#include "widgets/linked_actors/linked_actors_block.h"
#include "widgets/sheets/bottom_action_sheet.h"
#include "widgets/sheets/menu_item.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_media_query.h"
#include "zel_modal_sheet.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace zel;
using namespace zeltest;

namespace {
// Drives the event editor's widgets offscreen with simulated clicks, keys and wheel turns, and
// reads the results back from the widgets and the editor's state. The helpers build the people,
// workspace, dates and scripts the tests share. Time comes from one manual clock set before the
// first test, and the app state is put back before each test, so a test may change the session
// without affecting the next. Sheets open and close through the event loop, which is why the tests
// wait for a picker or sheet before going on.
ZelUser user(qint64 id, const char *nick)
{
    ZelUser u;
    u.id = id;
    u.saId = 500 + id;
    u.nick = QString::fromLatin1(nick);
    return u;
}

// Alice's workspace has the events form in either case. Only withScripts adds the scripts form,
// and without it the editor's Add and Change buttons for the smart form are disabled.
ZelState session(bool withScripts)
{
    QList<SystemForm> forms{SystemForm{1001, QStringLiteral("events"), QStringLiteral("Events")}};
    if (withScripts)
        forms << SystemForm{1003, QStringLiteral("scripts"), QStringLiteral("Scripts")};
    return ZelState{user(1, "Alice Martin"),
                    ZelSelectedWorkspace::fromWorkspace(QStringLiteral("ws-acme"),
                                                        QStringLiteral("Acme"), nullptr, forms)};
}

QDateTime local(int y, int mo, int d, int h, int mi)
{
    return EditorDates::local(QDate(y, mo, d), QTime(h, mi));
}

// Waits for a picker to appear anywhere under the window and returns null if none does in time. It
// takes the first one found, so a picker that is still closing has to be gone before the next is
// opened.
DateTimePicker *openPicker(QWidget *window)
{
    DateTimePicker *picker = nullptr;
    (void)QTest::qWaitFor([&] {
        picker = window->findChild<DateTimePicker *>();
        return picker != nullptr;
    });
    return picker;
}

// The search test depends on these titles: three contain "report" in differing case, "Onboarding
// checklist" does not. The order matters too, since that test clicks the third tile and expects
// s3.
QCoro::Task<QList<ZelActorRef>> scripts()
{
    co_return QList<ZelActorRef>{{QStringLiteral("s1"), QStringLiteral("Weekly report")},
                                 {QStringLiteral("s2"), QStringLiteral("Incident REPORT")},
                                 {QStringLiteral("s3"), QStringLiteral("Onboarding checklist")},
                                 {QStringLiteral("s4"), QStringLiteral("Reporting desk")}};
}
} // namespace

class TstEventEditorViews : public QObject
{
    Q_OBJECT
    ManualClock m_clock;

    QStringList shownTitles(const ScriptPickerWidget *picker)
    {
        QStringList titles;
        for (const LinkedActorTile *tile : picker->tiles())
            titles << tile->ref().title;
        return titles;
    }

private Q_SLOTS:
    // The clock is not moved again, so the expected texts follow from 10:00: a new event starts at
    // 10:00, its end is filled with 10:30 and an expiry switched on reads 11:00.
    void initTestCase()
    {
        ZelPlatformSettings::instance().setDisableAnimations(true);
        m_clock.setWallTime(local(2026, 3, 5, 10, 0).addSecs(17)); // seconds are dropped
    }
    // Puts the scripts form back after withoutAScriptsFormAddAndChangeAreOff, which replaces the
    // global state; otherwise Add would stay disabled in tests that run later.
    void init() { zelNotifier().setStateForTest(session(true)); }

    // ---- The date picker

    void pickerReportsOnlyATurnConfirmed_data()
    {
        QTest::addColumn<bool>("turn");
        QTest::addColumn<bool>("done");
        QTest::addColumn<bool>("reported");
        QTest::newRow("done untouched") << false << true << false;
        QTest::newRow("cancel after a turn") << true << false << false;
        QTest::newRow("done after a turn") << true << true << true;
    }
    // A row passes only if the callback fires exactly when a wheel was turned and Done confirmed
    // it. The value must be the opened one with the new hour, 14:30 turned to 16:30, and it must
    // arrive after the sheet has closed.
    void pickerReportsOnlyATurnConfirmed()
    {
        QFETCH(bool, turn);
        QFETCH(bool, done);
        QFETCH(bool, reported);
        ThemedWindow window(ZelBrightness::light, QSize(480, 720));
        auto *host = window.add(new QWidget);
        window.show();
        QList<QDateTime> calls;
        QList<bool> closedAtCall;
        // Declared before open() is called because the callback captures it by reference. A
        // QPointer turns null when its sheet is deleted, so null counts as closed both in the
        // callback and in the wait below.
        QPointer<ZelModalSheet> sheet;
        sheet = DateTimePicker::open(
            host, local(2026, 3, 5, 14, 30),
            [&](QDateTime value) {
                calls << value;
                closedAtCall << (!sheet || sheet->isClosed());
            },
            &m_clock);
        DateTimePicker *picker = openPicker(window.root.get());
        QVERIFY(picker);
        QCOMPARE(picker->shown(), local(2026, 3, 5, 14, 30));
        if (turn)
            picker->hourWheel()->turnTo(16);
        QTest::mouseClick(done ? picker->doneButton() : picker->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!sheet || sheet->isClosed());
        if (reported) {
            QCOMPARE(calls, QList<QDateTime>{local(2026, 3, 5, 16, 30)});
            QCOMPARE(closedAtCall, QList<bool>{true});
        } else {
            QVERIFY(calls.isEmpty());
        }
    }

    void pickerRangeAndWheels()
    {
        DateTimePicker picker({}, local(2026, 6, 1, 8, 5), &m_clock);
        QCOMPARE(picker.hourWheel()->count(), 24);
        QCOMPARE(picker.hourWheel()->items().first(), QStringLiteral("00"));
        QCOMPARE(picker.hourWheel()->items().last(), QStringLiteral("23"));
        QCOMPARE(picker.minuteWheel()->count(), 60);
        // Both end days have a row: 3652 days lie between them, with the leap days of 2028 and
        // 2032, which makes 3653 rows.
        QCOMPARE(picker.dateWheel()->count(), int(QDate(2025, 1, 1).daysTo(QDate(2035, 1, 1))) + 1);
        QCOMPARE(DateTimePicker::minimum(), local(2025, 1, 1, 0, 0));
        QCOMPARE(DateTimePicker::maximum(), local(2035, 1, 1, 0, 0));
        // The last day allows only its first minute.
        picker.dateWheel()->turnTo(picker.dateWheel()->count() - 1);
        // The date turn alone would give 1 January 2035 at 08:05, which is past the maximum of
        // 00:00. The value is clamped, and the hour and minute wheels must move back to 0 with it.
        QCOMPARE(*picker.picked(), DateTimePicker::maximum());
        QCOMPARE(picker.hourWheel()->currentIndex(), 0);
        QCOMPARE(picker.minuteWheel()->currentIndex(), 0);
        // Turning by the keyboard and the mouse wheel.
        picker.dateWheel()->turnTo(0);
        QTest::keyClick(picker.hourWheel(), Qt::Key_Down);
        QCOMPARE(*picker.picked(), local(2025, 1, 1, 1, 0)); // the clamp reset the time
    }

    void anInitialValueOutsideTheRangeIsShownClampedAndKept()
    {
        ThemedWindow window(ZelBrightness::light, QSize(480, 720));
        auto *host = window.add(new QWidget);
        window.show();
        int calls = 0;
        // 2020 lies before the minimum of 1 January 2025, so the picker shows the minimum but
        // holds no picked value. Done without a turn therefore reports nothing, and the caller's
        // older date is not silently replaced by the clamped one.
        DateTimePicker::open(
            host, local(2020, 5, 1, 9, 0), [&](QDateTime) { ++calls; }, &m_clock);
        DateTimePicker *picker = openPicker(window.root.get());
        QCOMPARE(picker->shown(), DateTimePicker::minimum());
        QVERIFY(!picker->picked());
        QTest::mouseClick(picker->doneButton(), Qt::LeftButton);
        QTRY_VERIFY(!window.root->findChild<DateTimePicker *>());
        QCOMPARE(calls, 0);
    }

    // On 29 March 2026 Berlin clocks jump from 02:00 to 03:00, so 02:30 does not exist that night.
    // Read with the winter offset it is 01:30 UTC, which is 03:30 in summer time.
    void aSkippedHourMovesForward()
    {
        // Read from text and written by the wheels alike.
        QCOMPARE(EditorDates::parse(QStringLiteral("29.03.2026 02:30"))->toSecsSinceEpoch(),
                 local(2026, 3, 29, 3, 30).toSecsSinceEpoch());
        QCOMPARE(EditorDates::format(*EditorDates::parse(QStringLiteral("29.03.2026 02:30"))),
                 QStringLiteral("29.03.2026 03:30"));
        // A day that does not exist gives no value; it is not rolled over into March the way the
        // missing hour is moved forward.
        QVERIFY(!EditorDates::parse(QStringLiteral("31.02.2026 10:00")));
        QVERIFY(!EditorDates::parse(QString()));
        DateTimePicker picker({}, local(2026, 3, 29, 1, 30), &m_clock);
        picker.hourWheel()->turnTo(2);
        QCOMPARE(EditorDates::format(*picker.picked()), QStringLiteral("29.03.2026 03:30"));
        // The wheel was turned to 2 and has to follow the corrected value to 3, or it would show a
        // time other than the one picked.
        QCOMPARE(picker.hourWheel()->currentIndex(), 3);
    }

    // ---- The editor's controls

    void endTapAndModeFillTheEndOnce()
    {
        ThemedWindow window(ZelBrightness::light, QSize(600, 900));
        auto *editor = window.add(new EventCreateEditScreen(nullptr, nullptr, &m_clock));
        window.show();
        QCOMPARE(editor->startText()->text(), QStringLiteral("05.03.2026 10:00"));
        QVERIFY(editor->endText()->text().isEmpty());
        // The mode switch fills the end, once.
        QTest::mouseClick(editor->modeSwitch()->segment(1), Qt::LeftButton);
        QVERIFY(editor->state().scheduleMeeting);
        // Half an hour after the start of 10:00. Switching back to the first mode must then leave
        // the end alone, so a date typed in between is kept.
        QCOMPARE(editor->endText()->text(), QStringLiteral("05.03.2026 10:30"));
        editor->endText()->setText(QStringLiteral("06.03.2026 12:00"));
        QTest::mouseClick(editor->modeSwitch()->segment(0), Qt::LeftButton);
        QVERIFY(!editor->state().scheduleMeeting);
        QCOMPARE(editor->endText()->text(), QStringLiteral("06.03.2026 12:00"));
        // Tapping an empty end fills it before the picker opens at it.
        editor->endText()->clear();
        QTest::mouseClick(editor->endField()->editor(), Qt::LeftButton);
        QCOMPARE(editor->endText()->text(), QStringLiteral("05.03.2026 10:30"));
        DateTimePicker *picker = openPicker(window.root.get());
        QVERIFY(picker);
        QCOMPARE(picker->shown(), local(2026, 3, 5, 10, 30));
        // Done without a turn leaves the field as it was.
        QTest::mouseClick(picker->doneButton(), Qt::LeftButton);
        // The old picker must be gone, because openPicker would otherwise find it again when the
        // start field is tapped.
        QTRY_VERIFY(!window.root->findChild<DateTimePicker *>());
        QCOMPARE(editor->endText()->text(), QStringLiteral("05.03.2026 10:30"));
        // A turn and Done write the field.
        QTest::mouseClick(editor->startField()->editor(), Qt::LeftButton);
        picker = openPicker(window.root.get());
        picker->minuteWheel()->turnTo(45);
        QTest::mouseClick(picker->doneButton(), Qt::LeftButton);
        QTRY_COMPARE(editor->startText()->text(), QStringLiteral("05.03.2026 10:45"));
        // The end stays at 10:30 although the start is now 10:45: writing one field does not move
        // the other, even when the start passes the end.
        QCOMPARE(editor->endText()->text(), QStringLiteral("05.03.2026 10:30"));
    }

    // Calls the editor's handlers directly and follows the share list through them. The creator
    // stays first, guests follow in the order invited, and the smart form's participants come from
    // the same list.
    void participantsRights()
    {
        ThemedWindow window(ZelBrightness::light, QSize(600, 900));
        auto *editor = window.add(new EventCreateEditScreen(nullptr, nullptr, &m_clock));
        window.show();
        const ZelUser me = user(1, "Alice Martin");
        const ZelUser bruno = user(2, "Bruno Keller");
        const ZelUser chiara = user(3, "Chiara Rossi");
        // Empty rights remove a guest, as they do Bruno further down, but not the creator: the
        // entry stays and keeps VMR.
        editor->onUserPrivs(me, AccessUserPrivs{});
        QCOMPARE(editor->state().shareList.size(), 1);
        QCOMPARE(editor->state().shareList.first().privs, AccessUserPrivs::VMR());
        editor->onInvited({bruno, chiara}, AccessUserPrivs::V());
        QCOMPARE(editor->shareChips().size(), 3);
        QCOMPARE(editor->shareChips()[1]->toolTip(), QStringLiteral("Viewer"));
        // The new rights replace Bruno's entry in place, so he keeps position 1. The first and
        // fourth flags together read as "Signer", where V reads as "Viewer".
        editor->onUserPrivs(bruno, AccessUserPrivs{true, false, false, true, false});
        QCOMPARE(editor->state().shareList[1].user.id, qint64(2));
        QCOMPARE(editor->shareChips()[1]->toolTip(), QStringLiteral("Signer"));
        QCOMPARE(editor->shareChips()[1]->findChild<QLabel *>("share-user-name")->text(),
                 QStringLiteral("Bruno Keller"));
        editor->onUserPrivs(bruno, AccessUserPrivs{});
        QCOMPARE(editor->state().shareList.size(), 2);
        QCOMPARE(editor->state().shareList[1].user.id, qint64(3));
        // The smart form offers the share list.
        QCOMPARE(editor->smartFormParticipants().size(), 2);
        QCOMPARE(editor->smartFormParticipants()[1].name, QStringLiteral("Chiara Rossi"));
    }

    void filesAndLinks()
    {
        QTemporaryDir dir;
        // Neither file is written to disk. Picking a file only records it, so a path and a size
        // are enough here.
        const QString path = dir.filePath(QStringLiteral("notes.txt"));
        ThemedWindow window(ZelBrightness::light, QSize(600, 900));
        auto *editor = window.add(new EventCreateEditScreen(nullptr, nullptr, &m_clock));
        window.show();
        editor->onFilePicked(FilePickerResult{});
        QVERIFY(editor->fileRows().isEmpty());
        editor->onFilePicked(FilePickerResult::of(path, 12));
        editor->onFilePicked(FilePickerResult::of(dir.filePath(QStringLiteral("b.txt")), 3));
        QCOMPARE(editor->fileRows().size(), 2);
        QTest::mouseClick(editor->fileRows().first(), Qt::LeftButton);
        BottomActionSheet *sheet = nullptr;
        // The sheet may exist before its panel has entries, so the wait covers both; taking the
        // first entry earlier would read from an empty list.
        QTRY_VERIFY((sheet = window.root->findChild<BottomActionSheet *>()) &&
                    sheet->currentPanel() && !sheet->currentPanel()->entries().isEmpty());
        QCOMPARE(sheet->levels().first().items.first().title, QStringLiteral("Remove"));
        QTest::mouseClick(sheet->currentPanel()->entries().first(), Qt::LeftButton);
        QTRY_COMPARE(editor->fileRows().size(), 1);
        QCOMPARE(editor->state().pickedFiles.first().name(), QStringLiteral("b.txt"));

        const ZelActorRef contact{QStringLiteral("c1"), QStringLiteral("Berlin office")};
        editor->onActorPicked(contact);
        editor->onActorPicked(contact);
        QCOMPARE(editor->state().wantedLinks.size(), 1);
        QCOMPARE(editor->linksBlock()->tiles().size(), 1);
        QVERIFY(editor->linksBlock()->fields().onRemove);
    }

    // ---- The smart-form block

    void expiryOnIsAnHourFromNow()
    {
        std::optional<SmartFormDraft> got;
        SmartFormDraft draft;
        draft.appId = QStringLiteral("s1");
        draft.title = QStringLiteral("Weekly report");
        // The block hands a changed draft to its callback. The date text is checked on a second
        // block built from that draft, so the test also shows that a draft alone is enough to
        // restore the switch and the date.
        SmartFormEditorBlock block(
            draft, {}, [&](auto next) { got = next; }, [] {}, &m_clock);
        QVERIFY(!block.expiryText());
        QTest::mouseClick(block.expirySwitch(), Qt::LeftButton);
        QVERIFY(got && got->expires);
        QCOMPARE(SmartFormEditorBlock::formatExpiry(*got->expires),
                 QStringLiteral("05.03.2026 11:00"));
        SmartFormEditorBlock again(
            *got, {}, {}, [] {}, &m_clock);
        QCOMPARE(again.expiryText()->text(), QStringLiteral("05.03.2026 11:00"));
        QVERIFY(again.changeDateButton());
        QVERIFY(again.expirySwitch()->isChecked());
    }

    void sectionTitleHasTheDocumentIcon()
    {
        // "Smart form" with the document icon before it, card or flat.
        SmartFormEditorBlock block(
            SmartFormDraft{}, {}, {}, [] {}, &m_clock);
        block.resize(480, 200);
        // The icon's isVisible() is true only once the block around it is shown, so the check
        // below depends on this call.
        block.show();
        auto *section = block.findChild<KitSection *>();
        QVERIFY(section);
        QCOMPARE(section->iconPath(), zelIconPath("files__file_document.svg"));
        auto *icon = section->findChild<ZelIcon *>(QStringLiteral("kitSectionIcon"));
        QVERIFY(icon);
        QCOMPARE(icon->assetPath(), zelIconPath("files__file_document.svg"));
        QCOMPARE(icon->iconSize(), 16.0);
        QVERIFY(icon->isVisible());
        QVERIFY(!ZelIconAssets::resourceFor(icon->assetPath()).isEmpty());
        QVERIFY(block.grab().save(QDir::temp().filePath(QStringLiteral("smart_form_block.png"))));
    }

    void chipsChooseWhoSeesTheForm()
    {
        const QList<SmartFormParticipant> people{{1, QStringLiteral("Alice"), false},
                                                 {101, QStringLiteral("R&D"), true}};
        SmartFormDraft draft;
        draft.appId = QStringLiteral("s1");
        std::optional<SmartFormDraft> got;
        SmartFormEditorBlock block(
            draft, people, [&](auto next) { got = next; }, {}, &m_clock);
        QCOMPARE(block.availability()->text(), QStringLiteral("Available to all participants"));
        QCOMPARE(block.chips().size(), 2);
        // The group's name is shown with its "&", and binds no Alt key.
        QVERIFY(QKeySequence::mnemonic(block.chips()[1]->text()).isEmpty());
        // In a button text Qt reads a single "&" as the mark of an Alt key, so the chip holds
        // "R&&D" and shows "R&D". The doubled sign is undone before comparing.
        QCOMPARE(block.chips()[1]->text().replace(QStringLiteral("&&"), QStringLiteral("&")),
                 QStringLiteral("R&D"));
        QTest::mouseClick(block.chips()[0], Qt::LeftButton);
        QCOMPARE(got->users, QList<qint64>{1});
        // Each tap reports a draft that the next block is built from. The selection goes from none
        // to user 1 and back to none, and an empty selection means all participants, not nobody.
        SmartFormEditorBlock selected(
            *got, people, [&](auto next) { got = next; }, {}, &m_clock);
        QCOMPARE(selected.availability()->text(),
                 QStringLiteral("Available to selected participants"));
        QVERIFY(selected.chips()[0]->isChecked());
        QTest::mouseClick(selected.chips()[0], Qt::LeftButton);
        SmartFormEditorBlock back(*got, people, {}, {}, &m_clock);
        QCOMPARE(back.availability()->text(), QStringLiteral("Available to all participants"));
    }

    void pickingAScriptKeepsOrResets()
    {
        SmartFormDraft current;
        current.appId = QStringLiteral("s1");
        current.title = QStringLiteral("Weekly report");
        current.autorun = false;
        current.fullWidth = true;
        current.users = {2};
        current.expires = local(2026, 4, 1, 9, 0);
        // The appId decides: the same script keeps autorun, full width, users and expiry, while s2
        // starts again from the defaults with nothing carried over.
        const SmartFormDraft same = EventEditorState::draftForScript(
            current, ZelActorRef{QStringLiteral("s1"), QStringLiteral("Weekly report")});
        QCOMPARE(same.autorun, false);
        QCOMPARE(same.fullWidth, true);
        QCOMPARE(same.users, QList<qint64>{2});
        QVERIFY(same.expires);
        const SmartFormDraft other = EventEditorState::draftForScript(
            current, ZelActorRef{QStringLiteral("s2"), QStringLiteral("Incident REPORT")});
        QCOMPARE(other.appId, QStringLiteral("s2"));
        QCOMPARE(other.title, QStringLiteral("Incident REPORT"));
        QVERIFY(other.autorun && !other.fullWidth && other.users.isEmpty() &&
                other.groups.isEmpty() && !other.expires);
        // Through the editor's section.
        ThemedWindow window(ZelBrightness::light, QSize(600, 900));
        auto *editor = window.add(new EventCreateEditScreen(nullptr, nullptr, &m_clock));
        window.show();
        QVERIFY(editor->smartFormBlock()->addButton()->isEnabled());
        editor->onScriptPicked(
            ZelActorRef{QStringLiteral("s2"), QStringLiteral("Incident REPORT")});
        QCOMPARE(editor->smartFormBlock()->scriptTitle()->text(),
                 QStringLiteral("Incident REPORT"));
        QTest::mouseClick(editor->smartFormBlock()->removeButton(), Qt::LeftButton);
        QTRY_VERIFY(!editor->state().currentSmartForm);
        QVERIFY(editor->smartFormBlock()->addButton());
    }

    void withoutAScriptsFormAddAndChangeAreOff()
    {
        zelNotifier().setStateForTest(session(false));
        ThemedWindow window(ZelBrightness::light, QSize(600, 900));
        auto *editor = window.add(new EventCreateEditScreen(nullptr, nullptr, &m_clock));
        window.show();
        QVERIFY(!editor->smartFormBlock()->addButton()->isEnabled());
        SmartFormDraft draft;
        draft.appId = QStringLiteral("s1");
        // A form can already be on the event even though none can be picked here. Changing it is
        // off, but its switches and its removal still have to work.
        editor->setSmartForm(draft);
        SmartFormEditorBlock *block = editor->smartFormBlock();
        QVERIFY(!block->changeButton()->isEnabled());
        QVERIFY(block->removeButton()->isEnabled());
        QTest::mouseClick(block->fullWidthSwitch(), Qt::LeftButton);
        QTRY_VERIFY(editor->state().currentSmartForm &&
                    editor->state().currentSmartForm->fullWidth);
        // The block is asked for again because the pointer above was taken before the switch
        // changed the draft, and the editor may have built a new one since.
        QTest::mouseClick(editor->smartFormBlock()->removeButton(), Qt::LeftButton);
        QTRY_VERIFY(!editor->state().currentSmartForm);
    }

    // ---- The script picker

    void scriptSearchIgnoresCase()
    {
        ThemedWindow window(ZelBrightness::light, QSize(480, 720));
        QStringList picked;
        auto *picker = window.add(
            new ScriptPickerWidget(scripts, [&](const ZelActorRef &ref) { picked << ref.id; }));
        window.show();
        QTRY_COMPARE(picker->body(), ScriptPickerWidget::Body::list);
        QCOMPARE(shownTitles(picker).size(), 4);
        QTest::keyClicks(picker->searchEditor(), QStringLiteral("Report"));
        QTRY_COMPARE(shownTitles(picker),
                     (QStringList{"Weekly report", "Incident REPORT", "Reporting desk"}));
        picker->searchEditor()->setText(QStringLiteral("nothing like it"));
        QTRY_COMPARE(picker->body(), ScriptPickerWidget::Body::noneFound);
        QCOMPARE(picker->messageText(), QStringLiteral("No scripts found"));
        picker->searchEditor()->clear();
        QTRY_COMPARE(shownTitles(picker).size(), 4);
        // The search has to be cleared first: with "Report" still typed the third tile would be
        // s4, not s3.
        QTest::mouseClick(picker->tiles()[2], Qt::LeftButton);
        QCOMPARE(picked, QStringList{"s3"});
    }

    void aFailedLoadOffersRetry()
    {
        int calls = 0;
        // A plain function, not a coroutine, as its body has no co_return or co_await: the first
        // call throws before any task exists, and the picker has to treat that as a failed load
        // too. The second call hands on the task of scripts().
        auto loader = [&calls]() -> QCoro::Task<QList<ZelActorRef>> {
            if (++calls == 1)
                throw std::runtime_error("down");
            return scripts();
        };
        ThemedWindow window(ZelBrightness::light, QSize(480, 720));
        auto *picker = window.add(new ScriptPickerWidget(loader, {}));
        window.show();
        QTRY_COMPARE(picker->body(), ScriptPickerWidget::Body::failed);
        QCOMPARE(picker->messageText(), QStringLiteral("Could not load scripts"));
        QVERIFY(picker->retryButton());
        QCOMPARE(picker->retryButton()->text(), QStringLiteral("Retry"));
        QTest::mouseClick(picker->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(picker->body(), ScriptPickerWidget::Body::list);
        // Two calls in all: the failed one and the one from Retry, with no repeat started by the
        // picker itself.
        QCOMPARE(calls, 2);
    }
};

int main(int argc, char **argv)
{
    // Set before QApplication and before the tests build any local time, so that the results do
    // not depend on the zone of the machine.
    qputenv("TZ", "Europe/Berlin");
    QApplication app(argc, argv);
    TstEventEditorViews test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_event_editor_views.moc"
