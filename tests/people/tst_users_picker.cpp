// The users picker with a loader whose deliveries the test releases, the
// multi pick with real clicks, the access dialog and the users popup.
#include "api/api_failure.h"
#include "kit_empty_state.h"
#include "providers/zel.h"
#include "user_card.h"
#include "utils/detached.h"
#include "view_fixture.h"
#include "widgets/access/access_dialog.h"
#include "widgets/access/users_popups.h"
#include "widgets/users/users_menu_group.h"
#include "widgets/users/users_multi_widget.h"
#include "widgets/users/users_widget.h"
#include "zel_modal_sheet.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QToolButton>
#include <QtTest>

using namespace zel;
using namespace zeltest;

// Registered so that QVariant can carry the type. QTest::addColumn and QFETCH need this for the
// privs column of accessDialog.
Q_DECLARE_METATYPE(zel::AccessUserPrivs)

class Gate : public QObject
{
    Q_OBJECT
public:
    // Read by the loader's coroutine once it resumes; true makes that load end with an exception.
    bool fail = false;
    // True until the first release. The FakeLoader destructor reads it to find the loads it still
    // has to end.
    bool open = true;
    // Both flags are set before the signal goes out, so a coroutine resumed by it already sees how
    // the load ended.
    void release(bool failing = false)
    {
        fail = failing;
        open = false;
        Q_EMIT released();
    }
Q_SIGNALS:
    // Carries no data. The loader's coroutine awaits it, and the outcome travels in the fail flag.
    void released();
};

namespace {

// The one number serves as both id and saId, so rowFor, the excluded ids and the signed-in user
// can all be matched with the same value. The type stays "user" unless a test needs "group" or
// "api".
ZelUser person(qint64 id, const QString &nick, const QString &type = QStringLiteral("user"))
{
    ZelUser u;
    u.id = id;
    u.saId = id;
    u.nick = nick;
    u.type = type;
    return u;
}

// A loader that keeps every load open until the test releases it.
struct FakeLoader
{
    // One record for each run of the loader, in the order the runs began: calls[0] is the first
    // load, calls[1] the one begun by a switch to groups.
    struct Call
    {
        QString accId;
        bool groups = false;
        // The test calls this itself, before or without a release and more than once if it likes.
        // Delivering and ending a load are separate steps here.
        LoadDataService::Deliver<ZelUser> deliver;
        // Shared with the coroutine that awaits it, so the gate lives until both the record and
        // the coroutine have let go of it.
        std::shared_ptr<Gate> gate;
    };
    QList<Call> calls;

    // Loads the test left open end now, so no coroutine outlives the test.
    ~FakeLoader()
    {
        // Gates already released are skipped, so no load is ended twice. The tests declare the
        // loader before the window, which means this runs after the window and its widgets are
        // gone.
        for (const Call &call : std::as_const(calls))
            if (call.gate->open)
                call.gate->release();
    }

    // The returned function keeps a raw pointer to this object, so the FakeLoader has to outlive
    // every widget that was given the loader.
    UsersLoader loader()
    {
        // The parameters are taken by value so that the coroutine has its own copies, which stay
        // valid across the suspension.
        return [this](QString accId, bool groups,
                      LoadDataService::Deliver<ZelUser> deliver) -> QCoro::Task<> {
            auto gate = std::make_shared<Gate>();
            // The members are touched only before the suspension. After it the body uses nothing
            // but its own gate, so it does not matter whether the function object still exists by
            // then.
            calls.append({accId, groups, deliver, gate});
            // The load stays pending here until the test calls release. Lists handed over through
            // deliver do not pass this point.
            co_await qCoro(gate.get(), &Gate::released);
            // Thrown after the wait, so a test can first deliver part of a list and then let the
            // same load fail.
            if (gate->fail)
                throw ApiFailure(ApiFailureKind::server, QStringLiteral("internal"),
                                 QStringLiteral("page failed"));
        };
    }
};

// Keeps the order, so comparing the result checks the sorting or the picking order as well as the
// content.
QStringList nicks(const QList<ZelUser> &users)
{
    QStringList out;
    for (const ZelUser &u : users)
        out << u.nick;
    return out;
}

void click(QWidget *w)
{
    // QVERIFY in a helper returns from the helper only: a null widget marks the test as failed and
    // is not clicked, but the calling test runs on.
    QVERIFY(w);
    // The event goes to this widget itself, whatever may lie above it.
    // pickingKeepsTheRowsUnderThePointer looks up the target by position for that reason.
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

} // namespace

// Each test slot builds its own loader and window, so the slots depend on each other only through
// the state set once in initTestCase.
class TstUsersPicker : public QObject
{
    Q_OBJECT
    QStringList m_uncaught;

private Q_SLOTS:
    void initTestCase()
    {
        // Id 1 becomes the signed-in user before any picker exists;
        // showsSectionsAndLeavesOutMeAndApi relies on this number to see that user left out.
        ZelState state;
        state.user = person(1, QStringLiteral("Me Myself"));
        zelNotifier().setStateForTest(state);
        // Only the source name of an uncaught exception is noted. The handler captures the test
        // object, which lives until the last slot has run.
        setUncaughtHandler(
            [this](const std::exception_ptr &, const QString &source) { m_uncaught << source; });
    }

    // Of the six people delivered, 1 is the signed-in user, 4 has the type "api" and 5 is in the
    // excluded ids. That leaves ann under A, bob under B and 1st, whose nick starts with a digit,
    // under "_", which comes last.
    void showsSectionsAndLeavesOutMeAndApi()
    {
        FakeLoader fake;
        ThemedWindow window;
        QList<ZelUser> selected;
        auto *w = window.add(new UsersWidget(
            QStringLiteral("ws"), {5}, {}, [&](const ZelUser &u) { selected << u; }, {}, true,
            fake.loader()));
        window.show();
        QCOMPARE(fake.calls.size(), 1);
        QVERIFY(w->isLoading());
        // The meta object reports the name with its namespace, and QCOMPARE compares the two C
        // strings by content.
        QCOMPARE(w->emptyView()->metaObject()->className(), "zel::KitSkeletonRows");
        fake.calls[0].deliver({person(1, "Me Myself"), person(2, "bob"), person(3, "ann"),
                               person(4, "bot", "api"), person(5, "excluded"), person(6, "1st")});
        // The first delivery ends the loading state although the load itself is still open. This
        // test never releases it and leaves that to the FakeLoader destructor.
        QVERIFY(!w->isLoading());
        QCOMPARE(w->sectionKeys(), (QStringList{"A", "B", "_"}));
        QCOMPARE(nicks(w->shownUsers()), (QStringList{"ann", "bob", "1st"}));
        // The row is found by user id, and the callback must receive the whole user, from which
        // the nick is read.
        click(w->rowFor(2));
        QCOMPARE(nicks(selected), QStringList{"bob"});
    }

    void searchHidesSwitchAndHeadersAndKeepsAcrossDeliveries()
    {
        FakeLoader fake;
        ThemedWindow window;
        auto *w =
            window.add(new UsersWidget(QStringLiteral("ws"), {}, {}, {}, {}, true, fake.loader()));
        window.show();
        // Stored list at once.
        fake.calls[0].deliver({person(2, "Marta"), person(3, "Zed")});
        QCOMPARE(nicks(w->shownUsers()), (QStringList{"Marta", "Zed"}));
        QTest::keyClicks(w->searchEditor(), QStringLiteral("mar"));
        // While a search is typed, the switch is hidden and all matches share the single key "_"
        // in place of letter sections.
        QVERIFY(!w->typeSwitch()->isVisible());
        QCOMPARE(w->sectionKeys(), QStringList{"_"});
        QCOMPARE(nicks(w->shownUsers()), QStringList{"Marta"});
        // The fresh list replaces the stored one; the search still applies.
        fake.calls[0].deliver({person(4, "Maria"), person(2, "Marta"), person(5, "Omar")});
        // The match ignores case and may lie anywhere in the nick: "mar" finds Omar as well as
        // Maria and Marta.
        QCOMPARE(nicks(w->shownUsers()), (QStringList{"Maria", "Marta", "Omar"}));
        // The letters are added to the text already there, so the search is now "marqqqq" and
        // matches nobody.
        QTest::keyClicks(w->searchEditor(), QStringLiteral("qqqq"));
        QVERIFY(w->shownUsers().isEmpty());
        auto *empty = qobject_cast<KitEmptyState *>(w->emptyView());
        QVERIFY(empty);
        QCOMPARE(empty->titleLabel()->text(), QStringLiteral("No users"));
        w->searchEditor()->clear();
        QVERIFY(w->typeSwitch()->isVisible());
        // With the search cleared, the second delivery comes back in full: Maria and Marta under
        // M, Omar under O. Zed, who was only in the first list, is gone.
        QCOMPARE(w->sectionKeys(), (QStringList{"M", "O"}));
        fake.calls[0].gate->release();
    }

    // The order of the answers is turned round on purpose: the groups arrive first, then the users
    // of the load they replaced. Only the groups may be shown.
    void switchingToGroupsDropsTheLateUsers()
    {
        FakeLoader fake;
        ThemedWindow window;
        auto *w =
            window.add(new UsersWidget(QStringLiteral("ws"), {}, {}, {}, {}, true, fake.loader()));
        window.show();
        click(w->groupsChip());
        QCOMPARE(w->filter(), UsersWidget::Filter::groups);
        QCOMPARE(fake.calls.size(), 2);
        // The second load was asked for groups, so the chip changes the request and not just the
        // display.
        QVERIFY(fake.calls[1].groups);
        QCOMPARE(w->searchEditor()->placeholderText(), QStringLiteral("Search groups"));
        fake.calls[1].deliver({person(20, "Design", "group")});
        fake.calls[0].deliver({person(2, "Late user")});
        fake.calls[0].gate->release(true); // a failure of the replaced load changes nothing
        QCOMPARE(nicks(w->shownUsers()), QStringList{"Design"});
        // Clicking the selected chip does nothing.
        click(w->groupsChip());
        QCOMPARE(fake.calls.size(), 2);
        fake.calls[1].gate->release();
    }

    // The load fails after it has delivered. What has arrived must stay on show and must not give
    // way to the empty state.
    void partialGroupsStayAfterAFailure()
    {
        FakeLoader fake;
        ThemedWindow window;
        auto *w =
            window.add(new UsersWidget(QStringLiteral("ws"), {}, {}, {}, {}, true, fake.loader()));
        window.show();
        click(w->groupsChip());
        m_uncaught.clear();
        // Index 1 is the groups load; index 0, the users load begun when the picker opened, is
        // still pending and is released at the end.
        fake.calls[1].deliver({person(20, "Design", "group"), person(21, "Ops", "group")});
        fake.calls[1].gate->release(true);
        QTRY_VERIFY(!w->isLoading());
        QCOMPARE(nicks(w->shownUsers()), (QStringList{"Design", "Ops"}));
        fake.calls[0].gate->release();
    }

    // Here the failure is the only thing that happens, so the skeleton rows must give way to the
    // same "No users" state that a search without matches shows.
    void failureWithNothingDeliveredShowsTheEmptyState()
    {
        FakeLoader fake;
        ThemedWindow window;
        auto *w =
            window.add(new UsersWidget(QStringLiteral("ws"), {}, {}, {}, {}, false, fake.loader()));
        window.show();
        fake.calls[0].gate->release(true);
        // Waits with the event loop running, because the end of the load need not reach the widget
        // within release itself.
        QTRY_VERIFY(!w->isLoading());
        auto *empty = qobject_cast<KitEmptyState *>(w->emptyView());
        QVERIFY(empty);
        QCOMPARE(empty->titleLabel()->text(), QStringLiteral("No users"));
    }

    // The menu entry is looked up by type among the picker's children, and its link is clicked as
    // a user would. The callback must run exactly once.
    void menuGroupRunsItsCallback()
    {
        FakeLoader fake;
        ThemedWindow window;
        int taps = 0;
        auto *w = window.add(new UsersWidget(
            QStringLiteral("ws"), {}, {}, {}, [&] { ++taps; }, false, fake.loader()));
        window.show();
        auto *entry = w->findChild<UsersMenuGroup *>();
        QVERIFY(entry);
        click(entry->link());
        QCOMPARE(taps, 1);
        fake.calls[0].gate->release();
    }

    // Clicks on rows only add: the second click on Bob neither removes him nor adds him twice, so
    // the picks are Bob, Ann in the order of the first clicks. Removing goes through the chips'
    // own buttons, and the done button is enabled only while somebody is picked.
    void multiPickWithClicks()
    {
        FakeLoader fake;
        ThemedWindow window;
        // One entry for each run of the callback, so the size shows that the done button answered
        // once.
        QList<QList<ZelUser>> done;
        auto *m = window.add(new UsersMultiWidget(
            QStringLiteral("ws"), {}, [&](QList<ZelUser> u) { done << u; }, {}, fake.loader()));
        window.show();
        QCOMPARE(m->doneButton()->text(), QStringLiteral("Continue"));
        QVERIFY(!m->doneButton()->isEnabled());
        fake.calls[0].deliver({person(2, "Ann"), person(3, "Bob")});
        click(m->list()->rowFor(3));
        click(m->list()->rowFor(2));
        click(m->list()->rowFor(3));
        QCOMPARE(nicks(m->picked()), (QStringList{"Bob", "Ann"}));
        QVERIFY(m->doneButton()->isEnabled());
        QVERIFY(m->list()->rowFor(2)->checkBox());
        QCOMPARE(shownToolTip(m->removeButtonFor(2)->toolTip()), QStringLiteral("Remove Ann"));
        click(m->removeButtonFor(3));
        click(m->removeButtonFor(2));
        QVERIFY(m->picked().isEmpty());
        QVERIFY(!m->doneButton()->isEnabled());
        click(m->list()->rowFor(2));
        click(m->doneButton());
        QCOMPARE(done.size(), 1);
        QCOMPARE(nicks(done.first()), QStringList{"Ann"});
        fake.calls[0].gate->release();
    }

    // A user aims at the rows where they are on the screen: picking one (the
    // first, or one that opens a further line of chips) leaves every row
    // where it was, so a click at the next row's old place picks that row.
    void pickingKeepsTheRowsUnderThePointer()
    {
        FakeLoader fake;
        // The window is small enough that forty rows do not fit, which the scrolling part below
        // needs.
        ThemedWindow window(ZelBrightness::light, QSize(420, 640));
        auto *m = window.add(new UsersMultiWidget(
            QStringLiteral("ws"), {}, [](QList<ZelUser>) {}, {}, fake.loader()));
        window.show();
        QList<ZelUser> users;
        // Four people share each first letter: i = 0 to 3 give A, i = 5 gives "B Person 5" and i =
        // 39 gives J. The id is 10 + i.
        for (int i = 0; i < 40; ++i)
            users << person(10 + i, QStringLiteral("%1 Person %2").arg(QChar('A' + i / 4)).arg(i));
        fake.calls[0].deliver(users);
        QWidget *root = window.root.get();
        // Handling one layout event can post another, so the queue is run several times before
        // positions are read.
        auto settle = [] {
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
        };
        // Positions are taken in the coordinates of the root, so they can be compared after the
        // list or the chips area has changed.
        auto centreOf = [root](QWidget *w) { return w->mapTo(root, w->rect().center()); };
        // What a click at that point of the window reaches, as the pointer would.
        auto clickAt = [root](QPoint at) {
            // childAt gives the innermost visible child, which may be a part of the card and not
            // the card itself. The point is then mapped into that child.
            QWidget *target = root->childAt(at);
            QVERIFY(target);
            QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(root, at));
        };
        settle();
        // A QPointer turns null when its widget is deleted. If the list built new rows after a
        // pick, the check below would report it and not touch a dead card.
        QPointer<UserCard> first = m->list()->rowFor(10);
        QPointer<UserCard> second = m->list()->rowFor(11);
        QVERIFY(first && second);
        // Noted before the first pick, because the chips take their room above the list from then
        // on.
        const QPoint secondAt = centreOf(second);
        clickAt(centreOf(first));
        settle();
        QCOMPARE(nicks(m->picked()), QStringList{users[0].nick});
        QVERIFY2(first && second, "the rows were built anew");
        QVERIFY(first->isSelected());
        QCOMPARE(centreOf(second), secondAt);
        // Clicks the noted point and not the row's present centre, so a row that had slid away
        // would lead to a wrong pick.
        clickAt(secondAt);
        settle();
        QCOMPARE(nicks(m->picked()), (QStringList{users[0].nick, users[1].nick}));

        // Down the list, then as many picks as open a second line of chips.
        QScrollBar *bar = m->list()->scrollArea()->verticalScrollBar();
        // Halfway down, the list has room to scroll in both directions.
        bar->setValue(bar->maximum() / 2);
        settle();
        const int chipsHeight = m->chipsArea()->height();
        // Starts at 2 because users 0 and 1 are picked already, and stops as soon as the area
        // grows. At i = 39 the next row would have id 50, which no user has; the null check covers
        // that.
        for (int i = 2; i < 40 && m->chipsArea()->height() == chipsHeight; ++i) {
            UserCard *row = m->list()->rowFor(10 + i);
            UserCard *next = m->list()->rowFor(11 + i);
            // A row whose centre is scrolled out of sight is passed over, since a click at that
            // point would land on something else.
            if (!row || !next ||
                !row->visibleRegion().boundingRect().contains(row->rect().center()))
                continue;
            const QPoint nextAt = centreOf(next);
            clickAt(centreOf(row));
            settle();
            QCOMPARE(centreOf(next), nextAt);
        }
        // Without this, the loop could run out of rows and the test would pass without having met
        // the case it is for.
        QVERIFY2(m->chipsArea()->height() > chipsHeight, "no second line of chips");
        QVERIFY(window.root->grab().save(QDir::temp().filePath("users_pick_in_place.png")));
        fake.calls[0].gate->release();
    }

    // Nicks are other people's text: a chip's tooltips show them as written.
    void chipTooltipsShowNicksAsWritten_data()
    {
        // The last row is 207 characters long, 200 letters and 7 of tags, so that a nick can be
        // both marked up and too long for its chip.
        QTest::addColumn<QString>("nick");
        QTest::newRow("bold tags") << QStringLiteral("<b>Bob</b>");
        QTest::newRow("an image") << QStringLiteral("<img src=x> Eve");
        QTest::newRow("long, with markup") << QStringLiteral("<i>%1</i>").arg(QString(200, 'w'));
    }
    void chipTooltipsShowNicksAsWritten()
    {
        QFETCH(QString, nick);
        FakeLoader fake;
        ThemedWindow window(ZelBrightness::light, QSize(420, 640));
        auto *m = window.add(new UsersMultiWidget(
            QStringLiteral("ws"), {}, [](QList<ZelUser>) {}, {}, fake.loader()));
        window.show();
        fake.calls[0].deliver({person(7, nick)});
        click(m->list()->rowFor(7));
        QCOMPARE(shownToolTip(m->removeButtonFor(7)->toolTip()), QStringLiteral("Remove ") + nick);
        QTRY_VERIFY(m->chipsArea()->widget()->findChild<QLabel *>(QStringLiteral("usersChipNick")));
        auto *label =
            m->chipsArea()->widget()->findChild<QLabel *>(QStringLiteral("usersChipNick"));
        // Two outcomes are right: a label that shows the whole nick has no tooltip, and one that
        // cuts it offers the full nick, tags included, as its tooltip.
        if (label->text() != nick)
            QCOMPARE(shownToolTip(label->toolTip()), nick);
        else
            QVERIFY(label->toolTip().isEmpty());
        fake.calls[0].gate->release();
    }

    void chipsWrapInLines()
    {
        FakeLoader fake;
        ThemedWindow window(ZelBrightness::light, QSize(420, 640));
        auto *m = window.add(new UsersMultiWidget(
            QStringLiteral("ws"), {}, [](QList<ZelUser>) {}, {}, fake.loader()));
        window.show();
        QList<ZelUser> users;
        for (int i = 0; i < 14; ++i)
            users << person(10 + i, QStringLiteral("Person %1").arg(i));
        // Id 40 lies outside the 10 to 23 of the short nicks, and its 300 letters are far wider
        // than the window.
        users << person(40, QString(300, QLatin1Char('w')));
        fake.calls[0].deliver(users);
        // Looks the chip up by object name at each use and gives null while there is none, which
        // the waiting checks below rely on.
        auto chip = [m](qint64 id) {
            return m->chipsArea()->widget()->findChild<QWidget *>(
                QStringLiteral("usersChip-%1").arg(id));
        };
        click(m->list()->rowFor(10));
        click(m->list()->rowFor(11));
        // Two short chips share one line, in picking order, and the area is one line high.
        QTRY_VERIFY(chip(11) && chip(11)->isVisible());
        QCOMPARE(chip(11)->y(), chip(10)->y());
        QVERIFY(chip(11)->x() > chip(10)->geometry().right());
        // With a single line the area adds no height of its own to that of a chip.
        QCOMPARE(m->chipsArea()->height(), chip(10)->height());
        QVERIFY(m->list()->geometry().top() >= m->chipsArea()->geometry().bottom());
        for (int i = 2; i < 14; ++i)
            click(m->list()->rowFor(10 + i));
        click(m->list()->rowFor(40));
        // Many chips wrap onto several lines; each line reads in picking order.
        QTRY_VERIFY(chip(40) && chip(40)->isVisible());
        // Holds the top of each line found so far. A chip lower than the last top opens a new
        // line; any other has to stand to the right of the chip picked before it.
        QList<int> lineTops;
        for (int i = 0; i < 14; ++i) {
            QWidget *c = chip(10 + i);
            QVERIFY(c->geometry().right() < m->chipsArea()->viewport()->width());
            if (lineTops.isEmpty() || c->y() > lineTops.last())
                lineTops << c->y();
            else
                QVERIFY(c->x() > chip(10 + i - 1)->geometry().right());
        }
        QVERIFY2(lineTops.size() >= 3, qPrintable(QString::number(lineTops.size())));
        // Fourteen lines for fourteen chips would mean that no two share a line.
        QVERIFY(lineTops.size() < 14);
        // The long nick is cut inside its own line; the area stops at its cap and scrolls.
        QVERIFY(chip(40)->y() > lineTops.last());
        auto *nick = chip(40)->findChild<QLabel *>(QStringLiteral("usersChipNick"));
        // U+2026 is the ellipsis, which shows that the text was shortened; the tooltip then has to
        // give all 300 letters.
        QVERIFY(nick->text().endsWith(QChar(0x2026)));
        QCOMPARE(shownToolTip(nick->toolTip()), users.last().nick);
        // The conversion gives both sides the type int, as QCOMPARE expects.
        QCOMPARE(m->chipsArea()->height(), int(UsersMultiWidget::kChipsMaxHeight));
        // The list starts below the chips, not under them.
        QVERIFY(m->list()->geometry().top() >= m->chipsArea()->geometry().bottom());
        QVERIFY(window.root->grab().save(QDir::temp().filePath("users_chips.png")));
        // Removing a chip closes the gap: the next one moves up into its place.
        const QPoint place = chip(10)->pos();
        click(m->removeButtonFor(10));
        QTRY_COMPARE(chip(11)->pos(), place);
    }

    void accessDialog_data()
    {
        // False opens the dialog without any rights, as for somebody who has no access yet; the
        // privs column is not used in that case.
        QTest::addColumn<bool>("withPrivs");
        QTest::addColumn<AccessUserPrivs>("privs");
        QTest::addColumn<int>("toggle"); // chip to toggle, -1: none
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<bool>("red");
        // The expected state of the five chips, left to right. Index 0 is view and index 3 is
        // sign, as the checks on the saved rights show.
        QTest::addColumn<QList<bool>>("chips");
        QTest::newRow("new user") << false << AccessUserPrivs{} << -1 << u"Add"_qs << false
                                  << QList<bool>{true, false, false, false, false};
        // A new user starts with view alone, so toggling chip 0 leaves no right at all. The
        // confirm button then reads "Remove" and counts as removing.
        QTest::newRow("view off") << false << AccessUserPrivs{} << 0 << u"Remove"_qs << true
                                  << QList<bool>{false, false, false, false, false};
        QTest::newRow("view and sign")
            << true << AccessUserPrivs{true, false, false, true, false} << -1 << u"Done"_qs << false
            << QList<bool>{true, false, false, true, false};
        // Starts from view only and toggles chip 3, so view and sign are expected together.
        QTest::newRow("sign added to view")
            << true << AccessUserPrivs::V() << 3 << u"Done"_qs << false
            << QList<bool>{true, false, false, true, false};
    }
    void accessDialog()
    {
        QFETCH(bool, withPrivs);
        QFETCH(AccessUserPrivs, privs);
        QFETCH(int, toggle);
        QFETCH(QString, confirm);
        QFETCH(bool, red);
        QFETCH(QList<bool>, chips);
        ThemedWindow window;
        window.show();
        QList<AccessUserPrivs> saved;
        AccessDialog *d = showSingleUserAccessPopup(
            window.root.get(), [&](AccessUserPrivs p) { saved << p; },
            withPrivs ? std::optional(privs) : std::nullopt, person(7, "Grace"));
        // Lets the end of the test see that the dialog has been deleted after the confirm click.
        QPointer<AccessDialog> guard(d);
        QVERIFY(d->isVisible());
        if (toggle >= 0)
            click(d->chips().at(toggle));
        // Read after the toggle and before the confirm click, while the dialog still exists.
        QList<bool> shown;
        for (QPushButton *chip : d->chips())
            shown << chip->isChecked();
        QCOMPARE(shown, chips);
        QCOMPARE(d->confirmButton()->text(), confirm);
        QCOMPARE(d->confirmRemoves(), red);
        click(d->confirmButton());
        // Exactly one save, also in the row where every right is off: removing goes through the
        // same callback with nothing set.
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().view, chips.at(0));
        QCOMPARE(saved.first().sign, chips.at(3));
        QTRY_VERIFY(!guard);
    }

    void accessChipsWrap()
    {
        // On a narrow dialog the five rights go onto further lines, 8 px
        // apart, each whole and inside the dialog.
        ThemedWindow window;
        window.show();
        AccessDialog *d = showSingleUserAccessPopup(
            window.root.get(), [](AccessUserPrivs) {}, std::nullopt, person(7, "Grace"));
        QPointer<AccessDialog> guard(d);
        // Drops the dialog's own minimum size, which could otherwise keep the resize from going
        // down to 280.
        d->setMinimumSize(0, 0);
        d->resize(280, 420);
        // Lays the chips out at once for the new size, so the rectangles read below are not the
        // old ones.
        d->layout()->activate();
        QCoreApplication::processEvents();
        QSet<int> rows;
        for (QPushButton *chip : d->chips()) {
            const QRect r(chip->mapTo(d, QPoint(0, 0)), chip->size());
            QVERIFY2(d->rect().contains(r), qPrintable(chip->text()));
            // A chip as wide as its size hint is neither squeezed to fit nor stretched to fill the
            // line.
            QCOMPARE(chip->width(), chip->sizeHint().width());
            // Chips on one line share a top, so the number of different tops is the number of
            // lines.
            rows.insert(r.top());
        }
        QVERIFY(rows.size() > 1);
        QVERIFY(d->grab().save(QDir::temp().filePath(QStringLiteral("access_chips.png"))));
        d->reject();
        QTRY_VERIFY(!guard);
    }

    void accessDialogCancelSavesNothing()
    {
        ThemedWindow window;
        window.show();
        int saves = 0;
        AccessDialog *d = showSingleUserAccessPopup(
            window.root.get(), [&](AccessUserPrivs) { ++saves; },
            AccessUserPrivs{true, false, false, true, false}, person(7, "Grace"));
        QPointer<AccessDialog> guard(d);
        // Changes a right first, so that there is something the cancel button must throw away.
        click(d->chips().at(1));
        click(d->cancelButton());
        // The counter is read only once the dialog is gone, so a save made while closing would be
        // noticed too.
        QTRY_VERIFY(!guard);
        QCOMPARE(saves, 0);
    }

    // The sheet asks who, then an access dialog asks which rights, and a single callback brings
    // both answers. Person 3 is in the ids passed in and must not be offered again.
    void multiUsersPopupCallsBackAfterBothAnswers()
    {
        FakeLoader fake;
        ThemedWindow window;
        window.show();
        QList<QPair<QStringList, AccessUserPrivs>> answers;
        ZelModalSheet *sheet = showMultiUsersAccessPopup(
            window.root.get(), {3},
            [&](QList<ZelUser> users, AccessUserPrivs privs) {
                answers.append({nicks(users), privs});
            },
            QStringLiteral("ws"), fake.loader());
        QVERIFY(sheet);
        auto *multi = sheet->findChild<UsersMultiWidget *>();
        QVERIFY(multi);
        // Waits for the load, because it need not have begun by the time the sheet is returned.
        QTRY_COMPARE(fake.calls.size(), 1);
        QCOMPARE(multi->doneButton()->text(), QStringLiteral("Add"));
        fake.calls[0].deliver({person(2, "Ann"), person(3, "Has access"), person(4, "Cy")});
        QCOMPARE(nicks(multi->list()->shownUsers()), (QStringList{"Ann", "Cy"}));
        // Picks through the widget's method, since clicks on rows are covered by
        // multiPickWithClicks.
        multi->pick(person(2, "Ann"));
        multi->pick(person(4, "Cy"));
        click(multi->doneButton());
        // Closing the first step must not answer yet: the rights are still unknown.
        QVERIFY(answers.isEmpty());
        auto *dialog = window.root->findChild<AccessDialog *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("Add"));
        click(dialog->chips().at(3));
        click(dialog->confirmButton());
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.first().first, (QStringList{"Ann", "Cy"}));
        // Only chip 3 was clicked, so view comes from the default for new access.
        QVERIFY(answers.first().second.view && answers.first().second.sign);
        sheet->dismiss();
        fake.calls[0].gate->release();
    }
};

QTEST_MAIN(TstUsersPicker)
#include "tst_users_picker.moc"
