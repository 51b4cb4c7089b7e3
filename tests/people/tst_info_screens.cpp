// The user and event information screens: contact addresses, the call each
// header action starts, the facts of an actor and the tab it opens on.
#include "core/app_binding.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "kit_copy_chip.h"
#include "kit_segmented_tabs.h"
#include "providers/zel.h"
#include "screens/info/event_info_screen.h"
#include "screens/info/info_actions.h"
#include "screens/info/user_info_screen.h"
#include "screens/info/widgets/actor_info.h"
#include "screens/info/widgets/app_bar.h"
#include "screens/info/widgets/info.h"
#include "utils/app_toast.h"
#include "view_fixture.h"
#include "widgets/users/actor_users.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QWheelEvent>
#include <QtTest>

using namespace zel;
using namespace zeltest;

// Drives the information screens with synthetic mouse, wheel and key events and compares labels,
// launched addresses, clipboard text and header geometry with expected values. Qt Test calls
// initTestCase before the tests; it connects the app to an in-process channel bus whose handler
// appends launched addresses to m_launched, and makes user 1 the current user. The address and
// call-option tests call their functions directly, while the screen tests build a widget in a
// ThemedWindow, show it and only then measure. m_launched lives as long as the test object, so a
// test that reads it has to clear it first.
Q_DECLARE_METATYPE(zel::ZelBrightness)

namespace {

// The same number goes into id and saId, which is why callOptions can compare both peer ids with
// one expected value.
ZelUser person(qint64 id, const QString &nick)
{
    ZelUser u;
    u.id = id;
    u.saId = id;
    u.nick = nick;
    u.type = QStringLiteral("user");
    return u;
}

// The actor is built by parsing JSON rather than by setting fields, with the owner nested as the
// user's own JSON. The workspace "ws" and the title set here are what callOptions later expects to
// find in the call options.
std::shared_ptr<ZelActor> eventOwnedBy(const ZelUser &owner, const QString &id)
{
    Json json = {{"id", id.toStdString()},  {"accId", "ws"},           {"title", "Budget review"},
                 {"createdAt", 1700000000}, {"updatedAt", 1700003600}, {"user", owner.toJson()}};
    return ZelActor::fromJson(json, Json("ws"));
}

} // namespace

// Qt Test runs the private slots that take no arguments. A slot ending in _data fills a table
// first, and the slot of the same name without the suffix then runs once per row, reading its row
// with QFETCH.
class TstInfoScreens : public QObject
{
    Q_OBJECT
    engine::ChannelBus *m_bus = nullptr;
    QStringList m_launched; // addresses handed to the URL-launching plug-in

private Q_SLOTS:
    void initTestCase()
    {
        // The bus is a child of the test object and so lives until the whole run ends. The app
        // talks to its client side and the handler below answers on its platform side, so no real
        // browser, dialer or mail program is started.
        m_bus = new engine::ChannelBus(this);
        AppBinding::setMessenger(m_bus->clientSide());
        // The MethodChannel is a temporary that is gone after this statement; the handler stays
        // reachable through the bus, as contactValuesSelectOrOpen relies on. It captures this, so
        // it must not be called after the test object is destroyed.
        engine::MethodChannel(m_bus->platformSide(), QStringLiteral("zelvaro/url_launcher"))
            .setMethodCallHandler([this](const engine::MethodCall &call,
                                         std::unique_ptr<engine::MethodResult> result) {
                // The method name is not looked at: a call on this channel counts as a launch as
                // soon as its argument map has a "url" entry. The arguments must be a map with
                // string keys, since the pointers are used without a null check.
                for (const auto &[k, v] : *call.arguments.get<engine::ValueMap>()) {
                    if (*k.get<std::string>() == "url")
                        m_launched << QString::fromStdString(*v.get<std::string>());
                }
                result->success(engine::Value(true));
            });
        ZelState state;
        // Id 1 differs from the ids 5, 6 and 9 that the screen tests give to viewed users and
        // owners, so none of those is taken for the current user.
        state.user = person(1, QStringLiteral("Me"));
        zelNotifier().setStateForTest(state);
        // A presenter that does nothing keeps toasts out of the windows under test and out of the
        // saved images.
        AppToast::setPresenter([](QWidget *, const QString &) {});
    }

    void contactAddresses_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("expected"); // empty: nothing is opened
        // Spaces become %20 while the leading plus stays a plus, so "+1 555 0100" turns into
        // "+1%20555%200100".
        QTest::newRow("phone") << u"tel"_qs << u"+1 555 0100"_qs << u"tel:+1%20555%200100"_qs;
        // The question mark has to become %3F, or everything after it would be parsed as a query
        // of the tel address. The equals sign has no special meaning inside a path and stays as it
        // is.
        QTest::newRow("phone with a query stays one path")
            << u"tel"_qs << u"+1 555 0100?body=x"_qs << u"tel:+1%20555%200100%3Fbody=x"_qs;
        QTest::newRow("mail") << u"mailto"_qs << u"ann@example.org"_qs
                              << u"mailto:ann@example.org"_qs;
        QTest::newRow("cc adds no recipient") << u"mailto"_qs << u"ann@example.org?cc=eve@x.org"_qs
                                              << u"mailto:ann@example.org%3Fcc=eve@x.org"_qs;
        QTest::newRow("ampersand and fragment")
            << u"mailto"_qs << u"a@b.org&to=c@d.org#x"_qs << u"mailto:a@b.org%26to=c@d.org%23x"_qs;
        // A line break makes the function refuse the whole login; it is neither encoded nor
        // stripped.
        QTest::newRow("control character") << u"tel"_qs << u"+1 555\n0100"_qs << QString();
        QTest::newRow("empty") << u"mailto"_qs << QString() << QString();
    }
    void contactAddresses()
    {
        QFETCH(QString, scheme);
        QFETCH(QString, login);
        QFETCH(QString, expected);
        const std::optional<QString> address = contactAddress(scheme, login);
        // A refused login comes back as an empty optional, which value_or turns into the empty
        // string used in the table.
        QCOMPARE(address.value_or(QString()), expected);
        if (address) {
            // The address is parsed again as a check on the encoding: there must be no query or
            // fragment, and the decoded path must give back the login character by character.
            const QUrl url(*address);
            QCOMPARE(url.scheme(), scheme);
            QVERIFY(!url.hasQuery() && !url.hasFragment());
            QCOMPARE(url.path(QUrl::FullyDecoded), login);
        }
    }

    void callOptions_data()
    {
        QTest::addColumn<qint64>("ownerId");
        QTest::addColumn<bool>("isCall");
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<qint64>("peer"); // -1: none
        // The owner 9 is someone else, yet a meeting still names no peer and starts with the
        // microphone off.
        QTest::newRow("meeting") << qint64(9) << false << false << qint64(-1);
        QTest::newRow("call names the owner") << qint64(9) << true << true << qint64(9);
        // The owner equals the current user id passed as the third argument, so the peer is left
        // out; the microphone is on all the same, because it follows isCall alone.
        QTest::newRow("own event: no call to oneself") << qint64(1) << true << true << qint64(-1);
        QTest::newRow("own event meeting") << qint64(1) << false << false << qint64(-1);
    }
    void callOptions()
    {
        QFETCH(qint64, ownerId);
        QFETCH(bool, isCall);
        QFETCH(bool, microphone);
        QFETCH(qint64, peer);
        auto actor = eventOwnedBy(person(ownerId, QStringLiteral("Owner")), QStringLiteral("ev-1"));
        const CallOptions o = eventCallOptions(*actor, isCall, 1);
        QCOMPARE(o.actorId, QStringLiteral("ev-1"));
        QCOMPARE(o.workspaceId, QStringLiteral("ws"));
        QCOMPARE(o.title, QStringLiteral("Budget review"));
        // Neither a call id nor the camera depends on the row: the id is empty and the camera off
        // for meetings and calls alike.
        QVERIFY(o.callId.isEmpty());
        QVERIFY(!o.cameraOn);
        QCOMPARE(o.microphoneOn, microphone);
        // An unset optional reads as -1, the table's mark for no peer. Both ids must be set
        // together or missing together.
        QCOMPARE(o.peerUserId.value_or(-1), peer);
        QCOMPARE(o.peerSaId.value_or(-1), peer);
    }

    // The id chip shows the whole id (a part before a "-" would read as the
    // workspace) and copies it whole; the owner's nick is one line in the
    // same type as the other values.
    void actorIdAndOwnerReadLikeTheOtherValues_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("nick");
        QTest::newRow("workspace-prefixed") << u"acme-chat-unread"_qs << u"Olga"_qs;
        QTest::newRow("no dash") << u"abcdef"_qs << u"Olga"_qs;
        QTest::newRow("long nick")
            << u"5f0c-77aa"_qs << u"Olga Maria Wilhelmina Fernanda Kowalczyk-Brandt"_qs;
        // Meant to be too wide for the 360 pixel window, so that the chip has to cut its text
        // while the copied id stays complete.
        QTest::newRow("id wider than the row")
            << u"ws-acme-3f2a9c1e-77aa-4b1c-9d2e-5a6b7c8d9e0f"_qs << u"Olga"_qs;
    }
    void actorIdAndOwnerReadLikeTheOtherValues()
    {
        QFETCH(QString, id);
        QFETCH(QString, nick);
        ThemedWindow window(ZelBrightness::light, QSize(360, 560));
        auto *info = window.add(new ActorInfo(eventOwnedBy(person(9, nick), id)));
        window.show();
        // The checks below rely on this order of rows: index 1 holds the title and index 4 the
        // owner.
        QCOMPARE(info->box()->rows().size(), 5);
        auto *shown = info->idChip()->findChild<QLabel *>();
        QVERIFY(shown);
        // Whole, or cut at the row's end with an ellipsis when wider than it.
        if (shown->fontMetrics().horizontalAdvance(id) < shown->width()) {
            QCOMPARE(shown->text(), id);
        } else {
            // U+2026 is the single ellipsis character. Without it the rest must be the beginning
            // of the id, so the cut may happen at the end only, not in the middle.
            QVERIFY2(shown->text().endsWith(QChar(0x2026)), qPrintable(shown->text()));
            QVERIFY(id.startsWith(shown->text().chopped(1)));
        }
        // The chip sits in nested widgets, so its corner and the box's right edge are both mapped
        // into the coordinates of info before they are compared.
        const QRect chip(info->idChip()->mapTo(info, QPoint()), info->idChip()->size());
        QVERIFY(chip.right() < info->box()->mapTo(info, QPoint(info->box()->width(), 0)).x());
        // The clipboard outlives a row, and text left over from an earlier copy could make the
        // comparison below pass without the click doing anything.
        QApplication::clipboard()->clear();
        QTest::mouseClick(info->idChip(), Qt::LeftButton, {}, info->idChip()->rect().center());
        // The copy must be the full id even where the label shows a shortened one, so it cannot be
        // taken from the label's text.
        QCOMPARE(QApplication::clipboard()->text(), id);

        auto *owner = info->findChild<QLabel *>(QStringLiteral("actorOwner"));
        QVERIFY(owner);
        // The title's label serves as the reference for font and text colour, so a change of style
        // passes as long as both values change together.
        auto *title = qobject_cast<QLabel *>(info->box()->rows().at(1)->value());
        QVERIFY(title);
        QCOMPARE(owner->font(), title->font());
        QCOMPARE(owner->palette().color(QPalette::WindowText),
                 title->palette().color(QPalette::WindowText));
        // One line, cut at the row's end when it does not fit.
        QVERIFY2(owner->height() < 2 * owner->fontMetrics().height(),
                 qPrintable(QString::number(owner->height())));
        QVERIFY(owner->geometry().right() <= info->box()->rows().at(4)->width());
        // The nick's full width in the label's font decides which outcome is right: wider than the
        // label needs an ellipsis, otherwise the text must be unchanged.
        if (owner->fontMetrics().horizontalAdvance(nick) > owner->width())
            QVERIFY2(owner->text().endsWith(QChar(0x2026)), qPrintable(owner->text()));
        else
            QCOMPARE(owner->text(), nick);
        // The row's name keeps the images apart; "long nick" gives actor_info_long_nick.png.
        QString file = QStringLiteral("actor_info_%1.png").arg(QTest::currentDataTag());
        file.replace(QLatin1Char(' '), QLatin1Char('_'));
        QVERIFY(window.root->grab().save(QDir::temp().filePath(file)));
    }

    void userScreenShowsPhoneAndMail()
    {
        // The markup in the nick shows whether the title treats names as plain text. A QLabel left
        // to detect the format itself would draw a bold "Eve" and hide the tags.
        ZelUser u = person(5, QStringLiteral("<b>Eve</b>"));
        // The phone label must show this login as entered; the percent encoding belongs to the
        // launched address and not to the screen.
        u.logins = {{QStringLiteral("+1 555 0100?body=x"), ZelUserLoginType::phone},
                    {QStringLiteral("eve@example.org"), ZelUserLoginType::email}};
        ThemedWindow window(ZelBrightness::light, QSize(480, 640));
        auto *screen = window.add(new UserInfoScreen(u, NavUserInfoQ()));
        window.show();
        QCOMPARE(screen->header()->titleLabel()->text(), u.nick);
        QCOMPARE(screen->header()->titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(screen->phoneLabel()->text(), QStringLiteral("+1 555 0100?body=x"));
        QCOMPARE(screen->emailLabel()->text(), QStringLiteral("eve@example.org"));
        QStringList labels;
        for (HeaderAction *a : screen->header()->actions())
            labels << a->label();
        QCOMPARE(labels, (QStringList{"Chat", "Meeting", "Call"}));
        QCOMPARE(screen->header()->tint(), PageInfoAppBar::tintFor(u.nick));
        // The tint has to depend on the nick alone, so that a repeated call gives the same colour.
        QCOMPARE(PageInfoAppBar::tintFor(u.nick), PageInfoAppBar::tintFor(u.nick));
    }

    // The phone and the e-mail address can be selected and copied: a click
    // opens them, a drag or a double click selects without opening.
    void contactValuesSelectOrOpen_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("opens");
        QTest::newRow("click") << "click" << true;
        QTest::newRow("drag across") << "drag" << false;
        QTest::newRow("double click") << "double" << false;
    }
    void contactValuesSelectOrOpen()
    {
        QFETCH(QString, gesture);
        QFETCH(bool, opens);
        ZelUser u = person(5, QStringLiteral("Eve"));
        u.logins = {{QStringLiteral("+1 555 0100"), ZelUserLoginType::phone},
                    {QStringLiteral("eve@example.org"), ZelUserLoginType::email}};
        ThemedWindow window(ZelBrightness::light, QSize(480, 640));
        auto *screen = window.add(new UserInfoScreen(u, NavUserInfoQ()));
        window.show();
        // The list still holds launches from earlier rows, and the counts below start from zero.
        m_launched.clear();
        // The phone comes first, so its click must bring the count to 1 and the mail click to 2.
        for (QLabel *label : {screen->phoneLabel(), screen->emailLabel()}) {
            QVERIFY(label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
            // Both points lie two pixels inside the label, so a drag between them runs across
            // nearly its full width. The clicks go four pixels further right to land on the text
            // itself.
            const QPoint left(2, label->height() / 2);
            const QPoint right(label->width() - 2, label->height() / 2);
            if (gesture == QLatin1String("click")) {
                QTest::mouseClick(label, Qt::LeftButton, {}, left + QPoint(4, 0));
            } else if (gesture == QLatin1String("drag")) {
                QTest::mousePress(label, Qt::LeftButton, {}, left);
                // The move event is built by hand with the left button listed as held, because a
                // label extends its selection only while that button is down.
                QMouseEvent move(QEvent::MouseMove, QPointF(right),
                                 label->mapToGlobal(QPointF(right)), Qt::LeftButton, Qt::LeftButton,
                                 Qt::NoModifier);
                QApplication::sendEvent(label, &move);
                QTest::mouseRelease(label, Qt::LeftButton, {}, right);
            } else {
                QTest::mouseDClick(label, Qt::LeftButton, {}, left + QPoint(4, 0));
            }
            // The opening is delayed until a double click is ruled out, hence the polling
            // comparison here; a selection exists as soon as the events have been delivered.
            if (opens) // after the time a second click could come in
                QTRY_COMPARE(m_launched.size(), label == screen->phoneLabel() ? 1 : 2);
            else
                QVERIFY(label->hasSelectedText());
        }
        if (opens) {
            // These are the encoded forms from contactAddress, in the order in which the labels
            // were clicked.
            QCOMPARE(m_launched, (QStringList{"tel:+1%20555%200100", "mailto:eve@example.org"}));
        } else {
            // Past the time a click waits for a second one.
            QTest::qWait(QApplication::doubleClickInterval() + 100);
            QCOMPARE(m_launched, QStringList());
        }
    }

    void userWithoutContactsShowsAnEmptyBox()
    {
        ThemedWindow window;
        // A user without logins still gets a box, only without rows.
        auto *screen = window.add(new UserInfoScreen(person(6, "Nobody"), NavUserInfoQ()));
        window.show();
        QVERIFY(screen->box());
        QVERIFY(screen->box()->rows().isEmpty());
        // Without a user the screen shows a loading widget and header() returns null, so callers
        // must check it before use.
        auto *none = new UserInfoScreen(std::nullopt, NavUserInfoQ());
        window.add(none);
        QVERIFY(none->findChild<QWidget *>(QStringLiteral("userInfoLoading")));
        QVERIFY(!none->header());
    }

    void eventScreenOpensOnUsers()
    {
        ThemedWindow window(ZelBrightness::light, QSize(480, 720));
        auto actor = eventOwnedBy(person(9, "Olga"), QStringLiteral("abc-def"));
        auto *screen = window.add(new EventInfoScreen(actor, NavEventInfoQ()));
        window.show();
        // The kit's tab strip, not the platform's tab bar.
        QCOMPARE(screen->tabs()->tabs(),
                 (QStringList{QStringLiteral("Info"), QStringLiteral("Users"),
                              QStringLiteral("Attachments")}));
        // Index 1 is "Users", so the screen does not open on its first tab. The page stack has to
        // follow the strip, which is checked here for the start and below after a click.
        QCOMPARE(screen->tabs()->currentIndex(), 1);
        QVERIFY(!screen->findChild<QTabBar *>());
        QCOMPARE(screen->pages()->currentWidget(), screen->people());
        QTest::mouseClick(screen->tabs(), Qt::LeftButton, {}, screen->tabs()->tabRect(0).center());
        QVERIFY(qobject_cast<ActorInfo *>(screen->pages()->currentWidget()));
    }

    // One wheel notch over a widget, as the window system delivers it.
    static void wheel(QWidget *target, int notches)
    {
        // Having parameters, this helper is not run as a test by Qt Test even though it stands
        // among the slots.
        const QPointF at = QRectF(target->rect()).center();
        // One notch is 120 units of angle delta, and positive values turn the wheel up, so -1
        // scrolls down by one notch. The pixel delta stays empty, as with an ordinary mouse wheel.
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent returns after the event has been handled, so callers can read heights and
        // scroll values right away.
        QApplication::sendEvent(target, &event);
    }

    void headerFoldsWithTheWheel()
    {
        ZelUser u = person(5, QStringLiteral("Eve Adams"));
        u.logins = {{QStringLiteral("eve@example.org"), ZelUserLoginType::email}};
        ThemedWindow window(ZelBrightness::light, QSize(420, 560));
        auto *screen = window.add(new UserInfoScreen(u, NavUserInfoQ()));
        window.show();
        PageInfoAppBar *header = screen->header();
        auto *scroll = screen->findChild<QScrollArea *>();
        QCOMPARE(header->height(), PageInfoAppBar::kExpandedHeight);
        // Down over the content: the header folds, the short content stays.
        wheel(scroll->viewport(), -1);
        // One notch folds the header by three single steps, Qt's usual three lines per notch. With
        // a single step of 20 pixels, for instance, it would lose 60.
        QCOMPARE(header->height(),
                 PageInfoAppBar::kExpandedHeight - 3 * scroll->verticalScrollBar()->singleStep());
        QVERIFY(header->actions().first()->isVisible());
        // Ten more notches are meant to overshoot, which shows that folding stops at the toolbar
        // height.
        for (int i = 0; i < 10; ++i)
            wheel(scroll->viewport(), -1);
        QCOMPARE(header->height(), PageInfoAppBar::kToolbarHeight);
        // collapse() counts the pixels folded away: 0 when fully open, kCollapseRange when only
        // the toolbar is left. The height moves the opposite way.
        QCOMPARE(header->collapse(), PageInfoAppBar::kCollapseRange);
        QVERIFY(header->titleLabel()->isVisible());
        QVERIFY(!header->actions().first()->isVisible());
        // The content below moves up into the room the header left.
        QTRY_COMPARE(scroll->geometry().top(), PageInfoAppBar::kToolbarHeight);
        // Up at the content's top: the header unfolds; over the header itself too.
        wheel(scroll->viewport(), 2);
        // A single event of two notches counts as six single steps, taken off the full collapse
        // range.
        QCOMPARE(header->collapse(),
                 PageInfoAppBar::kCollapseRange - 6 * scroll->verticalScrollBar()->singleStep());
        for (int i = 0; i < 10; ++i)
            wheel(header, 1);
        QCOMPARE(header->height(), PageInfoAppBar::kExpandedHeight);
        QVERIFY(header->actions().first()->isVisible());
    }

    void headerTakesTheWayDownBeforeTheList()
    {
        // Thirty members: the people tab is longer than its page.
        auto actor = eventOwnedBy(person(9, "Olga"), QStringLiteral("abc-def"));
        ZelActor::Changes changes;
        QList<AccessUser> access;
        // Ids from 100 upwards stay clear of the owner 9 and the current user 1, so the thirty
        // members are distinct people.
        for (int i = 0; i < 30; ++i)
            access.append({100 + i, 100 + i, QStringLiteral("Member %1").arg(i), u"user"_qs,
                           AccessUserPrivs::V()});
        changes.access = access;
        // The access list is in place before the screen is created, so the people tab is built
        // with its full length.
        actor->update(changes);
        ThemedWindow window(ZelBrightness::light, QSize(420, 640));
        auto *screen = window.add(new EventInfoScreen(actor, NavEventInfoQ()));
        window.show();
        PageInfoAppBar *header = screen->header();
        auto *list = screen->people()->findChild<QScrollArea *>();
        QScrollBar *bar = list->verticalScrollBar();
        // The list must have more to scroll than the header can fold; otherwise a page key could
        // be used up by the header and the checks on the list would prove nothing.
        QVERIFY(bar->maximum() > PageInfoAppBar::kCollapseRange);
        // A page down with the keyboard folds the header first; the list stays at its top.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_PageDown);
        // The header takes a full page step but no more than its range: a step of 400 with a range
        // of 150 would fold 150.
        QCOMPARE(header->collapse(), std::min(bar->pageStep(), PageInfoAppBar::kCollapseRange));
        // The second page first uses up whatever fold is left and then has to move the list, hence
        // a value above 0 below.
        QTest::keyClick(list, Qt::Key_PageDown);
        QCOMPARE(header->collapse(), PageInfoAppBar::kCollapseRange);
        QVERIFY(bar->value() > 0);
        // Pinned: the tabs sit right under the toolbar and keep working.
        QTRY_COMPARE(screen->tabs()->geometry().top(), PageInfoAppBar::kToolbarHeight);
        const int scrolled = bar->value();
        QTest::keyClick(list, Qt::Key_PageDown);
        QVERIFY(bar->value() > scrolled);
        QCOMPARE(header->collapse(), PageInfoAppBar::kCollapseRange);
        // Up: the list comes back first, then the header unfolds at its top.
        wheel(list->viewport(), 1);
        QVERIFY(bar->value() < bar->maximum());
        QCOMPARE(header->collapse(), PageInfoAppBar::kCollapseRange);
        // Moving the bar to the top directly leaves the next upward notch nothing to scroll, so it
        // has to go to the header.
        bar->setValue(0);
        wheel(list->viewport(), 1);
        QVERIFY(header->collapse() < PageInfoAppBar::kCollapseRange);
        QVERIFY(window.root->grab().save(QDir::temp().filePath("event_info_folding.png")));
    }

    void screenshots_data()
    {
        // An enum can be a column type here because of the metatype declaration at the top; QFETCH
        // needs it to read the value back.
        QTest::addColumn<ZelBrightness>("brightness");
        QTest::newRow("light") << ZelBrightness::light;
        QTest::newRow("dark") << ZelBrightness::dark;
    }
    void screenshots()
    {
        QFETCH(ZelBrightness, brightness);
        const QString suffix = brightness == ZelBrightness::dark ? u"dark"_qs : u"light"_qs;
        ZelUser u = person(5, QStringLiteral("Eve Adams"));
        u.logins = {{QStringLiteral("eve@example.org"), ZelUserLoginType::email}};
        {
            // The braces destroy this window before the next one is created, so two themed windows
            // never exist side by side.
            ThemedWindow window(brightness, QSize(420, 560));
            window.add(new UserInfoScreen(u, NavUserInfoQ()));
            window.show();
            QVERIFY(
                window.root->grab().save(QDir::temp().filePath("user_info_" + suffix + ".png")));
        }
        {
            ThemedWindow window(brightness, QSize(420, 640));
            auto actor = eventOwnedBy(person(9, "Olga"), QStringLiteral("abc-def"));
            window.add(new EventInfoScreen(actor, NavEventInfoQ()));
            window.show();
            // save() returns false when the image cannot be written, so an unwritable temporary
            // directory fails the test.
            QVERIFY(
                window.root->grab().save(QDir::temp().filePath("event_info_" + suffix + ".png")));
        }
    }
};

// QTEST_MAIN creates a QApplication, which widgets, clipboard and fonts need. The moc output is
// included below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TstInfoScreens)
#include "tst_info_screens.moc"
