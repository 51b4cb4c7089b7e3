// The home list header offscreen with real clicks and keys: the workspace
// switcher, bell, compose, search field, Ctrl+K and the filter chips.
#include "app_localizations.h"
#include "core/routing/zel_router.h"
#include "screens/home/home_filter_chips.h"
#include "screens/home/home_list_header.h"
#include "screens/home/home_search_field.h"
#include "screens/home/home_top_bar.h"
#include "screens/home/notification_bell_button.h"
#include "zel_icon.h"
#include "zel_l10n.h"

#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

using namespace zel;

namespace {
// Has no stream id, so its key rests on the name and two calls with one name give equal keys.
EventChip named(const QString &name)
{
    EventChip c;
    c.name = name;
    return c;
}

// Fills the chip directly, without a stream record, so a test can choose id, title and colour
// separately.
EventChip streamChip(const QString &id, const QString &title, QColor color)
{
    EventChip c;
    c.name = title;
    c.streamId = id;
    c.color = color;
    return c;
}
} // namespace

// The tests drive real widgets and read the effect in two places: callbacks append a word to
// m_calls, while navigation shows in the path of the shared ZelRouter. The init slot resets both
// before each test function and each data row, so a test can compare the complete log.
class TestHomeHeaderView : public QObject
{
    Q_OBJECT
    QStackedWidget m_routes;
    // Keeps the order of the calls, so comparing the whole list also catches a callback that ran
    // twice or one that shouldn't have run.
    QStringList m_calls;

    // Holds plain pointers and owns nothing; both are valid only as long as the window passed to
    // build().
    struct Built
    {
        QWidget *window;
        HomeListHeader *header;
    };

    // The caller keeps the window, usually on its stack, and must declare it before using the
    // result. The header is given that window as parent, so it goes away with it.
    Built build(QList<EventChip> chips, const QString &selectedKey, const QString &workspace,
                QWidget &window)
    {
        auto *topBar = new HomeTopBar(
            workspace, [this] { m_calls << "switch"; },
            QStringLiteral("packages/zelvaro_sdk/assets/icons/general__calendar_add.svg"),
            QStringLiteral("New event"), [this] { m_calls << "compose"; });
        auto *header = new HomeListHeader(
            QStringLiteral("Events"), topBar, QStringLiteral("Search events…"),
            [this] { m_calls << "search"; }, std::move(chips), selectedKey,
            [this](QWidget *pill, const EventChip &chip) {
                // The cast checks what the chip callback hands over: a tap on "Starred" logs "chip
                // Starred pill", while a widget of another type or a null pointer would log
                // "none".
                auto *p = qobject_cast<HomeFilterPill *>(pill);
                m_calls << QStringLiteral("chip %1 %2").arg(chip.name, p ? "pill" : "none");
            },
            &window);
        // The narrow width matters: the elision test needs a name that doesn't fit, and the
        // scrolling test needs a chip row wider than the window.
        window.resize(390, 260);
        // The window has no layout, so the header must be given its size by hand.
        header->setGeometry(0, 0, 390, 260);
        window.show();
        return {&window, header};
    }

private Q_SLOTS:
    void initTestCase()
    {
        ZelRouter &router = ZelRouter::instance();
        // The router is shared by the whole process, so earlier state is dropped before the routes
        // and the host are set.
        router.resetForTest();
        QList<RouteDef> routes;
        // These are the paths the tests visit: the starting point, the target of Ctrl+K and the
        // target of the bell. Blank widgets are enough, since only the path is checked.
        for (const char *path : {"/home", "/search", "/notifications"})
            routes.append(
                {QString::fromLatin1(path), {}, [](const RoutePage &) { return new QWidget; }});
        router.setRoutes(routes);
        router.setHost(&m_routes);
    }
    void init()
    {
        m_calls.clear();
        ZelRouter::instance().go(QStringLiteral("/home"));
    }
    // The router was given m_routes as its host, which belongs to this object, so it's reset
    // before that widget is destroyed.
    void cleanupTestCase() { ZelRouter::instance().resetForTest(); }

    void topBarAndSearchCallTheirOwner()
    {
        QWidget window;
        const Built b = build({named("All")}, EventChip(named("All")).key(), "Acme Studio", window);
        // Showing a window is asynchronous, so the clicks wait until it's really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        HomeTopBar *bar = b.header->topBar();
        QCOMPARE(bar->switcher()->monogramLabel()->text(), QStringLiteral("A"));
        QCOMPARE(bar->switcher()->accessibleName(),
                 QStringLiteral("Switch workspace, current Acme Studio"));
        // Workspace names are free text; plain format keeps a name with markup characters from
        // being rendered as rich text.
        QCOMPARE(bar->switcher()->nameLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(bar->composeButton()->toolTip(), QStringLiteral("New event"));
        QCOMPARE(b.header->titleLabel()->text(), QStringLiteral("Events"));
        QCOMPARE(b.header->searchField()->accessibleName(), QStringLiteral("Search events…"));

        QTest::mouseClick(bar->switcher(), Qt::LeftButton);
        QTest::mouseClick(bar->composeButton(), Qt::LeftButton);
        QTest::mouseClick(b.header->searchField(), Qt::LeftButton);
        // One entry per click, in click order: each control called its own callback once and no
        // other.
        QCOMPARE(m_calls, (QStringList{"switch", "compose", "search"}));
        // The keyboard reaches the switcher too.
        bar->switcher()->setFocus();
        QTest::keyClick(bar->switcher(), Qt::Key_Space);
        QCOMPARE(m_calls, (QStringList{"switch", "compose", "search", "switch"}));
        // The bell gets no callback in build(), so its click shows in the router's path and not in
        // m_calls.
        QTest::mouseClick(bar->bell(), Qt::LeftButton);
        QCOMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/notifications"));
    }

    void longNameIsElided()
    {
        QWidget window;
        const QString name = QStringLiteral("A workspace with a very long name that never fits");
        const Built b = build({}, QString(), name, window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QLabel *label = b.header->topBar()->switcher()->nameLabel();
        // The text is shortened to the width the label gets from the layout, which may come after
        // the first show, so the check is repeated until the ellipsis appears.
        QTRY_VERIFY(label->text().endsWith(QChar(0x2026)));
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
        // Only the label is shortened; the switcher keeps the full name.
        QCOMPARE(b.header->topBar()->switcher()->name(), name);
    }

    void ctrlKOpensTheSearch_data()
    {
        // Modifiers travel through the table as int and are turned back into Qt::KeyboardModifiers
        // when the key is sent.
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("path");
        QTest::newRow("ctrl+k") << int(Qt::ControlModifier) << "/search";
        // Ctrl+K must match exactly: with Shift or Alt added, the path stays at /home, where
        // init() put it.
        QTest::newRow("ctrl+shift+k") << int(Qt::ControlModifier | Qt::ShiftModifier) << "/home";
        QTest::newRow("ctrl+alt+k") << int(Qt::ControlModifier | Qt::AltModifier) << "/home";
        QTest::newRow("k") << int(Qt::NoModifier) << "/home";
    }
    void ctrlKOpensTheSearch()
    {
        QFETCH(int, modifiers);
        QFETCH(QString, path);
        QWidget window;
        const Built b = build({named("All")}, QString(), "Acme", window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        // Being exposed isn't enough here: Qt's window shortcuts react only in the active window.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Focus goes to the title, so the shortcut has to work from outside the search field.
        b.header->titleLabel()->setFocus();
        QTest::keyClick(&window, Qt::Key_K, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(ZelRouter::instance().screenPath(), path);
    }

    void chipsShowTheSelection()
    {
        EventChip live = named("Live");
        live.icon = QStringLiteral("packages/zelvaro_sdk/assets/icons/custom_icons__live.svg");
        live.color = QColor(Qt::red); // an icon wins over a colour
        EventChip gear;
        // The gear has no name, so its accessible name, checked below, must come from somewhere
        // else.
        gear.icon = QStringLiteral("packages/zelvaro_sdk/assets/icons/general__settings.svg");
        gear.manageStreams = true;
        gear.action = [] {};
        const EventChip design1 = streamChip("s-1", "Design", QColor("#30A0E0"));
        const EventChip design2 = streamChip("s-2", "Design", QColor("#E0A030"));
        QWidget window;
        // The pills come in this order: 0 and 2 share the name "All", 3 and 4 share the title
        // "Design", and 5 is the gear. The selected key belongs to 4.
        const Built b = build({named("All"), live, named("All"), design1, design2, gear},
                              design2.key(), "Acme", window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QList<HomeFilterPill *> pills = b.header->chipRow()->pills();
        QCOMPARE(pills.size(), 6);
        QList<bool> selected;
        for (HomeFilterPill *p : pills)
            selected << p->selected();
        // Only the selected stream; its twin by title stays unselected.
        QCOMPARE(selected, (QList<bool>{false, false, false, false, true, false}));
        QVERIFY(pills[1]->findChild<ZelIcon *>());
        // This chip has an icon and a colour. findChildren also searches nested widgets, so a
        // colour mark added as a widget would make three.
        QCOMPARE(pills[1]->findChildren<QWidget *>().size(), 2); // icon and label only
        QVERIFY(!pills[3]->findChild<ZelIcon *>());
        QVERIFY(pills[5]->iconOnly());
        // A pill with only an icon has no label widget, so label() must be checked for null before
        // its text or font is used.
        QVERIFY(!pills[5]->label());
        QCOMPARE(pills[5]->accessibleName(), QStringLiteral("Manage streams"));
        QCOMPARE(pills[0]->label()->text(), QStringLiteral("All"));
        QCOMPARE(pills[0]->height(), 32);
        // Selection shows twice, in the background and in the font weight. Pills 3 and 4 also
        // differ in colour, so the weights below are the clearer sign.
        QVERIFY(pills[4]->background() != pills[3]->background());
        QCOMPARE(pills[4]->label()->font().weight(), QFont::DemiBold);
        QCOMPARE(pills[3]->label()->font().weight(), QFont::Medium);

        // Same names show selected together.
        QWidget other;
        const Built twins = build({named("All"), named("Live"), named("All")},
                                  EventChip(named("All")).key(), "Acme", other);
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QVERIFY(twins.header->chipRow()->pills()[0]->selected());
        QVERIFY(!twins.header->chipRow()->pills()[1]->selected());
        QVERIFY(twins.header->chipRow()->pills()[2]->selected());

        // The gear is never selected, even for its empty name.
        QWidget third;
        // The gear's own key is passed as the selected one, so comparing keys alone would mark it.
        // The pill must stay unselected all the same.
        const Built empty = build({named("All"), gear}, EventChip(gear).key(), "Acme", third);
        QVERIFY(QTest::qWaitForWindowExposed(&third));
        QVERIFY(!empty.header->chipRow()->pills()[1]->selected());

        QImage shot = window.grab().toImage();
        // Saved under a fixed name, so each run replaces the last picture, and the test fails if
        // the temp folder can't be written.
        QVERIFY(shot.save(QDir::temp().filePath("zel_home_header.png")));
    }

    void chipTapsHandThePillOverAndScroll()
    {
        QList<EventChip> chips;
        for (const char *name : {"All", "Live", "Meetings", "To Sign", "To Do", "Starred"})
            chips << named(QString::fromLatin1(name));
        QWidget window;
        // The list is copied into build(), so the same chips can be passed to setChips() at the
        // end.
        const Built b = build(chips, EventChip(named("All")).key(), "Acme", window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        HomeFilterChips *row = b.header->chipRow();
        HomeFilterPill *starred = row->pills().last();
        // The row is wider than the window: the last pill starts off screen.
        QTRY_VERIFY(row->scrollArea()->horizontalScrollBar()->maximum() > 0);
        // Scrolls to the far end first, because a click can reach "Starred" only when it's inside
        // the visible part.
        row->scrollArea()->horizontalScrollBar()->setValue(
            row->scrollArea()->horizontalScrollBar()->maximum());
        QTest::mouseClick(starred, Qt::LeftButton);
        QCOMPARE(m_calls, QStringList{"chip Starred pill"});
        // With 0 the move is finished when the call returns, so the value can be read at once. The
        // bar stops at its maximum: a pill at x 70 with a maximum of 50 gives 50.
        row->scrollToPill(row->pills()[1], 0);
        QCOMPARE(
            row->scrollArea()->horizontalScrollBar()->value(),
            std::min(row->pills()[1]->x(), row->scrollArea()->horizontalScrollBar()->maximum()));
        row->scrollToPill(row->pills()[0], 300);
        // With 300 the bar moves over time, so the value is polled until it arrives.
        QTRY_COMPARE(row->scrollArea()->horizontalScrollBar()->value(), row->pills()[0]->x());

        // A new selection comes as a new row; the old one goes after the tap.
        b.header->setChips(chips, EventChip(named("Live")).key());
        // Only the address of the old row is compared. It's on its way out after setChips(), so
        // neither it nor the pills taken from it may be used from here on.
        QVERIFY(b.header->chipRow() != row);
        QVERIFY(b.header->chipRow()->pills()[1]->selected());
        // setChips() takes no callback, so this tap shows that the new row still calls the one
        // given when the header was built.
        QTest::mouseClick(b.header->chipRow()->pills()[2], Qt::LeftButton);
        QCOMPARE(m_calls.last(), QStringLiteral("chip Meetings pill"));
    }
};

// The macro creates the application before the test object. That order is needed because m_routes
// is a widget member, and no widget may exist before the application.
QTEST_MAIN(TestHomeHeaderView)
#include "tst_home_header_view.moc"
