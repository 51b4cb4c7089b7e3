// The chip records of the home lists, the destinations of the home screen and
// the workspace monogram: pure values, no views shown.
#include "api/rpc/api_config.h"
#include "app_localizations.h"
#include "models/zel_actor.h"
#include "models/zel_selected_workspace.h"
#include "screens/home/event_chip.h"
#include "screens/home/home_top_bar.h"
#include "screens/workspaces/home_nav_destination.h"
#include "zel_l10n.h"

#include <QTest>

using namespace zel;

namespace {
// Returns a reference, so callers rely on ZelL10n::of handing back an object that outlives the
// temporary locale passed to it.
const AppLocalizations &english()
{
    return ZelL10n::of(ZelLocale{QStringLiteral("en")});
}

// Builds the record through fromJson, so tests get a stream parsed from JSON. The colour is the
// same for each one, which leaves id and title as the only differences between two streams.
std::shared_ptr<ZelActor> stream(const char *id, const char *title)
{
    return ZelActor::fromJson(Json{{"id", id}, {"title", title}, {"color", "#E0A030"}},
                              Json("ws-acme"));
}
} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills a table for the slot of
// the same name, which then runs once per row and reads the columns with QFETCH, so column names
// and types must match on both sides.
class TestEventChip : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fixedChipsOfTheLists()
    {
        const QList<EventChip> events = homeEventsChips();
        QStringList names;
        for (const EventChip &c : events)
            names << c.name;
        // Comparing the whole list fixes both order and count. The checks below, and those in
        // filterIds and labels, address chips by position, so inserting a chip shifts their
        // indexes.
        QCOMPARE(names, (QStringList{"All", "Live", "Meetings", "To Sign", "To Do", "Starred"}));
        QVERIFY(events[0].all);
        // The filter is compared as dumped text, so key order and spacing count too. This one
        // excludes exactly the two chat types that the "All" chip of the chats list includes
        // further down, so no record matches both.
        QCOMPARE(events[0].filter->dump(), R"({"chatType":{"$nin":["p2p","group"]}})");
        // value_or turns a missing icon into an empty string, so the comparison fails normally
        // instead of reading an empty optional.
        QCOMPARE(events[1].icon.value_or(QString()),
                 QStringLiteral("packages/zelvaro_sdk/assets/icons/custom_icons__live.svg"));
        QCOMPARE(events[2].filter->dump(), R"({"scheduleMeeting":true})");
        // The signing and to-do chips select by reaction name. Note that "To Do" carries
        // "execute", so the reaction name can't be derived from the chip name.
        QCOMPARE(events[3].reactionName.value_or(QString()), QStringLiteral("sign"));
        QVERIFY(!events[3].filter);
        QCOMPARE(events[4].reactionName.value_or(QString()), QStringLiteral("execute"));
        QVERIFY(events[5].starred);
        // Starts at 1 because chip 0 is the "All" chip. The comparison with i == 5 lets "Starred"
        // alone carry the starred flag.
        for (int i = 1; i < events.size(); ++i) {
            QVERIFY(!events[i].all);
            QCOMPARE(events[i].starred, i == 5);
            QVERIFY(!events[i].streamId && !events[i].action && !events[i].manageStreams);
        }

        const QList<EventChip> chats = homeChipsFor(SmartListType::chats);
        QCOMPARE(chats.size(), 3);
        QVERIFY(chats[0].all);
        QCOMPARE(chats[0].filter->dump(), R"({"chatType":{"$in":["p2p","group"]}})");
        QCOMPARE(chats[1].filter->dump(), R"({"chatType":"p2p"})");
        QCOMPARE(chats[2].filter->dump(), R"({"chatType":"group"})");
        // Asking by list type must give the events chips for events as well, hence the same count
        // of six as above.
        QCOMPARE(homeChipsFor(SmartListType::events).size(), 6);
    }

    void filterIds_data()
    {
        QTest::addColumn<int>("list"); // 0 events, 1 chats
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("id");
        // Ids are unique only within one list: "all" appears here and again for the chats.
        QTest::newRow("all") << 0 << 0 << "all";
        QTest::newRow("live") << 0 << 1 << "live";
        QTest::newRow("meetings") << 0 << 2 << "meetings";
        // The id is the chip name in lower case with the blank replaced, so "To Sign" gives
        // "to_sign".
        QTest::newRow("to sign") << 0 << 3 << "to_sign";
        QTest::newRow("to do") << 0 << 4 << "to_do";
        QTest::newRow("starred") << 0 << 5 << "starred";
        QTest::newRow("chats all") << 1 << 0 << "all";
        QTest::newRow("direct") << 1 << 1 << "direct";
        QTest::newRow("groups") << 1 << 2 << "groups";
    }
    void filterIds()
    {
        QFETCH(int, list);
        QFETCH(int, index);
        QFETCH(QString, id);
        // 0 picks the events; any other number in the column picks the chats.
        const auto chips = list == 0 ? homeEventsChips() : homeChatsChips();
        QCOMPARE(chips[index].filterId(), id);
    }

    void streamAndGearChips()
    {
        // The title has two blanks in a row on purpose: the chip must keep the name exactly as
        // given.
        const auto s = stream("s-1", "Road Map  2026");
        const EventChip chip = homeStreamChip(*s);
        QCOMPARE(chip.name, QStringLiteral("Road Map  2026"));
        QCOMPARE(chip.streamId.value_or(QString()), QStringLiteral("s-1"));
        QCOMPARE(chip.color.value_or(QColor()), QColor("#E0A030"));
        // A stream chip selects through its streamId alone, so the other ways of selecting stay
        // unset, and without labelOf the title is shown untranslated.
        QVERIFY(!chip.filter && !chip.reactionName && !chip.starred && !chip.labelOf);
        // Whatever the title, a stream chip reports "stream".
        QCOMPARE(chip.filterId(), QStringLiteral("stream"));

        bool opened = false;
        // The lambda holds a reference to the local variable above, so the gear's action may be
        // called only while this function runs.
        const EventChip gear = homeManageStreamsChip([&] { opened = true; });
        QVERIFY(gear.manageStreams && gear.name.isEmpty() && gear.action);
        // The gear has an empty name, so its id can't come from the name as it does for a plain
        // chip.
        QCOMPARE(gear.filterId(), QStringLiteral("manage_streams"));
        gear.action();
        QVERIFY(opened);

        // A plain name with blanks: every blank becomes "_".
        EventChip spaced;
        spaced.name = QStringLiteral("Due  This Week");
        // Blanks are replaced one by one and not merged: the two after "Due" become two
        // underscores.
        QCOMPARE(spaced.filterId(), QStringLiteral("due__this_week"));
    }

    void streamsWithOneTitleStayTwoSelections()
    {
        // The shared pointer from stream() ends with this statement, so the chip must hold its own
        // values and not refer back to the record.
        const EventChip a = homeStreamChip(*stream("s-1", "Design"));
        const EventChip b = homeStreamChip(*stream("s-2", "Design"));
        QVERIFY(a.key() != b.key());
        // The key follows the stream id, so renaming a stream doesn't lose the user's selection.
        QCOMPARE(a.key(), homeStreamChip(*stream("s-1", "Renamed")).key());
        // Chips without a stream are told apart by their names.
        EventChip named;
        named.name = QStringLiteral("Design");
        // A plain chip and a stream chip with the same text must still differ, so the key can't be
        // the bare name for both kinds.
        QVERIFY(named.key() != a.key());
        EventChip sameName;
        sameName.name = QStringLiteral("Design");
        sameName.icon = QStringLiteral("packages/zelvaro_sdk/assets/icons/custom_icons__team.svg");
        // The icon isn't part of the key: two plain chips with one name are one selection even
        // when they look different.
        QCOMPARE(named.key(), sameName.key());
    }

    void labels()
    {
        const AppLocalizations &l10n = english();
        QCOMPARE(homeEventsChips()[3].label(l10n), l10n.homeFilterToSign());
        EventChip plain;
        plain.name = QStringLiteral("Product");
        QCOMPARE(plain.label(l10n), QStringLiteral("Product"));
        // An empty optional from labelOf means there is no translation, and the label falls back
        // to the name. A value, as in the next case, wins over it.
        plain.labelOf = [](const AppLocalizations &) { return std::optional<QString>(); };
        QCOMPARE(plain.label(l10n), QStringLiteral("Product"));
        plain.labelOf = [](const AppLocalizations &) { return std::optional<QString>("Own"); };
        QCOMPARE(plain.label(l10n), QStringLiteral("Own"));
    }

    void streamQueries()
    {
        // A stream's type may be a plain string or an object with a "value", and both forms are
        // matched. Streams without a type count as events, which is why the chats query has no
        // $exists branch.
        QCOMPARE(homeStreamsQuery(SmartListType::events).dump(),
                 R"({"$or":[{"type":"events"},{"type":{"$in":[{"value":"events"}]}},)"
                 R"({"type":{"$exists":false}}]})");
        QCOMPARE(homeStreamsQuery(SmartListType::chats).dump(),
                 R"({"$or":[{"type":"chats"},{"type":{"$in":[{"value":"chats"}]}}]})");
    }

    void tabFromQuery_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<int>("index");
        QTest::newRow("chats") << "chats" << 1;
        QTest::newRow("events") << "events" << 0;
        QTest::newRow("empty") << "" << 0;
        // "ai" falls back to the events tab here, although homeTabName gives index 2 that very
        // name.
        QTest::newRow("ai") << "ai" << 0;
        // The match is case-sensitive, so "Chats" is treated like any unknown value and gives 0.
        QTest::newRow("other") << "Chats" << 0;
    }
    void tabFromQuery()
    {
        QFETCH(QString, tab);
        QFETCH(int, index);
        QCOMPARE(homeTabFromQuery(tab), index);
    }

    void destinations_data()
    {
        QTest::addColumn<QString>("aiRef");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("no ai console") << "" << QStringList{"events", "chats", "settings"};
        QTest::newRow("ai console")
            << "ai-console" << QStringList{"events", "chats", "ai", "settings"};
    }
    void destinations()
    {
        QFETCH(QString, aiRef);
        QFETCH(QStringList, ids);
        auto config = std::make_shared<ApiConfig>();
        // An empty reference leaves the "ai" destination out; a non-empty one puts it between
        // chats and settings.
        config->widgetAiConsoleRef = aiRef;
        const auto ws = ZelSelectedWorkspace::fromWorkspace("ws", "W", config, {});
        const auto list = homeNavDestinations(&ws, english());
        QStringList got;
        for (const auto &d : list)
            got << d.id;
        QCOMPARE(got, ids);
        QCOMPARE(list.first().tabIndex, std::optional<int>(0));
        QCOMPARE(list.first().label, english().homeTabEvents());
        // Settings is listed but isn't a tab, so its index is empty. That differs from the events
        // destination, whose index is set and happens to be 0.
        QCOMPARE(list.last().tabIndex, std::optional<int>());
        QCOMPARE(list.last().icon,
                 QStringLiteral("packages/zelvaro_sdk/assets/icons/general__settings.svg"));
        QCOMPARE(homeTabName(0), QStringLiteral("events"));
        QCOMPARE(homeTabName(1), QStringLiteral("chats"));
        // The name of index 2 doesn't depend on the workspace: this holds in the row without an AI
        // console too.
        QCOMPARE(homeTabName(2), QStringLiteral("ai"));
    }

    void monogram_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letter");
        QTest::newRow("plain") << "acme studio"
                               << "A";
        QTest::newRow("leading blanks") << "   north\tlab"
                                        << "N";
        // With no character to show, either for an empty name or for one made only of blanks, a
        // middle dot stands in for the letter.
        QTest::newRow("empty") << ""
                               << "·";
        QTest::newRow("blanks only") << " \t\n "
                                     << "·";
        QTest::newRow("accented") << "émile works"
                                  << "É";
        QTest::newRow("cyrillic") << "жёлтый"
                                  << "Ж";
        // This letter takes two UTF-16 units in a QString. Taking just the first QChar would give
        // half a character, and upper-casing has to treat the pair as one.
        QTest::newRow("outside the basic plane") << "𐐨ello"
                                                 << "𐐀";
    }
    void monogram()
    {
        QFETCH(QString, name);
        QFETCH(QString, letter);
        QCOMPARE(HomeWorkspaceSwitcher::monogram(name), letter);
    }
};

// The class with Q_OBJECT lives in a .cpp file, so the generated .moc must be included after it.
QTEST_MAIN(TestEventChip)
#include "tst_event_chip.moc"
