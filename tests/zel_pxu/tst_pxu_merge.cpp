#include "core/view_updater.h"

#include <QtTest>

using namespace pxu;

namespace {
QString merged(const char *schema, const char *changes)
{
    Json s = Json::parse(schema);
    ViewUpdater::applyChanges(s, Json::parse(changes));
    return QString::fromStdString(s.dump());
}

// Changes c<i> -> fanOut copies of {"id": "c<i+1>"} for i below links: each
// change brings in the nodes of the next, so the tree grows as fanOut^links.
Json chain(int links, int fanOut)
{
    Json changes = Json::array();
    for (int i = 0; i < links; ++i) {
        Json forms = Json::array();
        for (int f = 0; f < fanOut; ++f)
            forms.push_back(Json{{"id", "c" + std::to_string(i + 1)}});
        changes.push_back(Json{{"id", "c" + std::to_string(i)}, {"forms", forms}});
    }
    return changes;
}

QString norm(const char *json)
{
    return QString::fromStdString(Json::parse(json).dump());
}
} // namespace

class TstPxuMerge : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cases_data();
    void cases();
    void selfReferenceEnds();
    void broughtInNodesTakeOtherChanges();
    void deepSchemaStops();
    void deepChangeStops();
    void mergingTwice();
    void nonTextIdFails();
    void fanOutChainStops_data();
    void fanOutChainStops();
    void wideMergeWithinBudget();
    void manyMembersIntoOneNode();
    void indexedMembersReplaced();
    void repeatedOverwritesStop();
    void tooManyChangesRefused();
};

void TstPxuMerge::cases_data()
{
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QString>("changes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("content replaced, header kept")
        << R"({"forms": [{"sections": [{"id": "s1", "header": [{"class": "label"}], "content": [1]}]}]})"
        << R"([{"id": "s1", "content": [2, 3]}])"
        << R"({"forms": [{"sections": [{"id": "s1", "header": [{"class": "label"}], "content": [2, 3]}]}]})";
    QTest::newRow("nested map merged key by key")
        << R"({"id": "f1", "value": {"a": 1, "b": 2}})"
        << R"([{"id": "f1", "value": {"b": 3, "c": 4}}])"
        << R"({"id": "f1", "value": {"a": 1, "b": 3, "c": 4}})";
    QTest::newRow("two changes in order") << R"({"id": "x", "v": 0})"
                                          << R"([{"id": "x", "v": 1, "w": 1}, {"id": "x", "v": 2}])"
                                          << R"({"id": "x", "v": 2, "w": 1})";
    QTest::newRow("ignored elements") << R"({"id": "x", "v": 0})"
                                      << R"([1, "x", {"v": 5}, {"id": null, "v": 6}, []])"
                                      << R"({"id": "x", "v": 0})";
    QTest::newRow("nested id unchanged") << R"({"id": "x", "value": {"id": "inner", "k": 1}})"
                                         << R"([{"id": "x", "value": {"id": "other", "k": 2}}])"
                                         << R"({"id": "x", "value": {"id": "inner", "k": 2}})";
    QTest::newRow("every matching node")
        << R"({"a": {"id": "n", "v": 0}, "b": [{"id": "n", "v": 0}]})"
        << R"([{"id": "n", "v": 9}])"
        << R"({"a": {"id": "n", "v": 9}, "b": [{"id": "n", "v": 9}]})";
    QTest::newRow("unknown id") << R"({"id": "x"})"
                                << R"([{"id": "y", "v": 1}])"
                                << R"({"id": "x"})";
    QTest::newRow("null stored") << R"({"id": "x", "v": 1})"
                                 << R"([{"id": "x", "v": null}])"
                                 << R"({"id": "x", "v": null})";
    QTest::newRow("map replaces plain") << R"({"id": "x", "v": 1})"
                                        << R"([{"id": "x", "v": {"a": 1}}])"
                                        << R"({"id": "x", "v": {"a": 1}})";
    QTest::newRow("numeric id never matched") << R"({"items": [{"id": 5, "v": 0}]})"
                                              << R"([{"id": "5", "v": 1}])"
                                              << R"({"items": [{"id": 5, "v": 0}]})";
    QTest::newRow("empty change list") << R"({"id": "x"})"
                                       << R"([])"
                                       << R"({"id": "x"})";
}

void TstPxuMerge::cases()
{
    QFETCH(QString, schema);
    QFETCH(QString, changes);
    QFETCH(QString, expected);
    QCOMPARE(merged(schema.toUtf8().constData(), changes.toUtf8().constData()),
             norm(expected.toUtf8().constData()));
}

void TstPxuMerge::selfReferenceEnds()
{
    // The change brings in a map with its own id: it is not applied inside it again.
    QCOMPARE(
        merged(R"({"forms": [{"id": "a"}]})", R"([{"id": "a", "child": {"id": "a", "x": 1}}])"),
        norm(R"({"forms": [{"id": "a", "child": {"id": "a", "x": 1}}]})"));
    // Also through a list and a nested merge.
    QCOMPARE(merged(R"({"id": "a", "m": {"k": 0}})",
                    R"([{"id": "a", "m": {"sub": [{"id": "a", "y": 2}]}}])"),
             norm(R"({"id": "a", "m": {"k": 0, "sub": [{"id": "a", "y": 2}]}})"));
}

void TstPxuMerge::broughtInNodesTakeOtherChanges()
{
    // Values a change brings in are walked: another change still applies there.
    QCOMPARE(merged(R"({"id": "a"})",
                    R"([{"id": "a", "child": {"id": "b", "v": 0}}, {"id": "b", "v": 1}])"),
             norm(R"({"id": "a", "child": {"id": "b", "v": 1}})"));
}

void TstPxuMerge::deepSchemaStops()
{
    Json schema = Json::object();
    Json *cur = &schema;
    for (int i = 0; i < 10000; ++i) {
        (*cur)["id"] = "n";
        cur = &(*cur)["child"];
        *cur = Json::object();
    }
    QVERIFY_THROWS_EXCEPTION(
        PxuMergeError, ViewUpdater::applyChanges(schema, Json::parse(R"([{"id": "n", "v": 1}])")));
    // Refused whole: nothing was merged.
    QVERIFY(!schema.contains("v"));
}

void TstPxuMerge::deepChangeStops()
{
    // Built in place: copying a value this deep would itself recurse deeply.
    Json changes = Json::array({Json::object({{"id", "x"}})});
    Json *cur = &changes[0]["v"];
    for (int i = 0; i < 1000; ++i) {
        *cur = Json::object();
        cur = &(*cur)["k"];
    }
    Json schema = Json::parse(R"({"id": "x"})");
    QVERIFY_THROWS_EXCEPTION(PxuMergeError, ViewUpdater::applyChanges(schema, changes));
    QVERIFY(!schema.contains("v"));
}

void TstPxuMerge::mergingTwice()
{
    const char *changes = R"([{"id": "s", "content": [1], "meta": {"a": 1}, "v": "x"}])";
    Json s = Json::parse(R"({"id": "s", "content": [0], "meta": {"b": 2}})");
    ViewUpdater::applyChanges(s, Json::parse(changes));
    const std::string once = s.dump();
    ViewUpdater::applyChanges(s, Json::parse(changes));
    QCOMPARE(QString::fromStdString(s.dump()), QString::fromStdString(once));
}

void TstPxuMerge::nonTextIdFails()
{
    Json s = Json::parse(R"({"id": "x"})");
    QVERIFY_THROWS_EXCEPTION(PxuTypeError,
                             ViewUpdater::applyChanges(s, Json::parse(R"([{"id": 5}])")));
}

void TstPxuMerge::fanOutChainStops_data()
{
    QTest::addColumn<int>("links");
    QTest::addColumn<int>("fanOut");
    QTest::newRow("14 links of 3") << 14 << 3;
    QTest::newRow("10 links of 5") << 10 << 5;
    QTest::newRow("16 links of 3") << 16 << 3;
    QTest::newRow("40 links of 2") << 40 << 2;
}

void TstPxuMerge::fanOutChainStops()
{
    // Unbounded, these build millions of nodes (and the last two never end).
    QFETCH(int, links);
    QFETCH(int, fanOut);
    Json schema = Json::parse(R"({"id": "c0", "forms": []})");
    QVERIFY_THROWS_EXCEPTION(PxuMergeError,
                             ViewUpdater::applyChanges(schema, chain(links, fanOut)));
}

void TstPxuMerge::wideMergeWithinBudget()
{
    // One change copied into many nodes is a legitimate merge: 3,000 rows that
    // each take a list of 20 cells (over 60,000 nodes brought in).
    Json schema = Json::object({{"rows", Json::array()}});
    for (int i = 0; i < 3000; ++i)
        schema["rows"].push_back(Json{{"id", "row"}, {"n", i}});
    Json cells = Json::array();
    for (int i = 0; i < 20; ++i)
        cells.push_back(Json{{"v", i}});
    ViewUpdater::applyChanges(schema, Json::array({Json{{"id", "row"}, {"cells", cells}}}));
    QCOMPARE(schema["rows"][2999]["cells"], cells);
    QCOMPARE(schema["rows"][0]["n"], Json(0));
    // A short chain with a fan-out stays within the budget and is merged whole.
    Json small = Json::parse(R"({"id": "c0", "forms": []})");
    ViewUpdater::applyChanges(small, chain(5, 3));
    QCOMPARE(small["forms"].size(), size_t(3));
    QCOMPARE(small["forms"][2]["forms"][2]["forms"][2]["forms"][2]["forms"][2]["id"], Json("c5"));
}

void TstPxuMerge::manyMembersIntoOneNode()
{
    // 400 changes of 100 members each to one node: every member lands once,
    // in the order first given, with the last change's value, and a nested
    // map merges into the member it names.
    Json schema = Json::parse(R"({"forms": [{"id": "n", "keep": 1, "meta": {"a": 0}}]})");
    Json changes = Json::array();
    for (int c = 0; c < 400; ++c) {
        Json change{{"id", "n"}};
        for (int m = 0; m < 100; ++m)
            change["k" + std::to_string((c * 37 + m) % 5000)] = c;
        change["meta"] = Json{{"m" + std::to_string(c % 50), c}};
        changes.push_back(change);
    }
    ViewUpdater::applyChanges(schema, changes);
    const Json &node = schema["forms"][0];
    // 5,000 distinct keys, plus id, keep and meta.
    QCOMPARE(node.size(), size_t(5003));
    QCOMPARE(node["keep"], Json(1));
    QCOMPARE(node["meta"].size(), size_t(51));
    QCOMPARE(node["meta"]["a"], Json(0));
    QCOMPARE(node["meta"]["m7"], Json(357));
    // k(c*37+m) was last written by the highest c that names it.
    for (int key : {0, 36, 4999, 1234}) {
        int last = -1;
        for (int c = 0; c < 400; ++c)
            for (int m = 0; m < 100; ++m)
                if ((c * 37 + m) % 5000 == key)
                    last = c;
        QCOMPARE(node["k" + std::to_string(key)], last < 0 ? Json() : Json(last));
    }
    auto it = node.begin();
    QCOMPARE(it.key(), std::string("id"));
    QCOMPARE((++it).key(), std::string("keep"));
    QCOMPARE((++it).key(), std::string("meta"));
    QCOMPARE((++it).key(), std::string("k0"));
}

void TstPxuMerge::indexedMembersReplaced()
{
    // A large map is merged into, replaced by a plain value and then by a new
    // map: each step sees the member as the one before left it.
    Json wide = Json::object();
    for (int i = 0; i < 40; ++i)
        wide["w" + std::to_string(i)] = i;
    Json schema = Json::parse(R"({"id": "n", "m": {}})");
    for (int i = 0; i < 30; ++i)
        schema["p" + std::to_string(i)] = i;
    Json changes = Json::array();
    changes.push_back(Json{{"id", "n"}, {"m", wide}});
    changes.push_back(Json{{"id", "n"}, {"m", {{"w5", "x"}, {"new", 1}}}});
    changes.push_back(Json{{"id", "n"}, {"p3", "three"}});
    changes.push_back(Json{{"id", "n"}, {"m", 5}});
    changes.push_back(Json{{"id", "n"}, {"m", {{"w5", "y"}}}});
    changes.push_back(Json{{"id", "n"}, {"m", {{"z", 1}}}});
    ViewUpdater::applyChanges(schema, changes);
    QCOMPARE(QString::fromStdString(schema["m"].dump()), QStringLiteral(R"({"w5":"y","z":1})"));
    QCOMPARE(schema["p3"], Json("three"));
    QCOMPARE(schema.size(), size_t(32));
}

void TstPxuMerge::repeatedOverwritesStop()
{
    // 100 changes each give 3,000 rows a list of 50 cells: the walk sees only
    // the last list of each row, but 15 million nodes are copied on the way.
    Json schema = Json::object({{"rows", Json::array()}});
    for (int i = 0; i < 3000; ++i)
        schema["rows"].push_back(Json{{"id", "row"}});
    Json changes = Json::array();
    for (int c = 0; c < 100; ++c) {
        Json cells = Json::array();
        for (int i = 0; i < 50; ++i)
            cells.push_back(c);
        changes.push_back(Json{{"id", "row"}, {"cells", cells}});
    }
    QVERIFY_THROWS_EXCEPTION(PxuMergeError, ViewUpdater::applyChanges(schema, changes));
    // The same rows taking one such change are merged whole.
    ViewUpdater::applyChanges(schema, Json::array({changes[99]}));
    QCOMPARE(schema["rows"][2999]["cells"].size(), size_t(50));
}

void TstPxuMerge::tooManyChangesRefused()
{
    // One answer of more changes than the cap is refused before anything merges.
    Json schema = Json::parse(R"({"id": "n"})");
    Json changes = Json::array();
    for (int i = 0; i <= ViewUpdater::kMaxChanges; ++i)
        changes.push_back(Json{{"id", "n"}, {"k" + std::to_string(i), i}});
    QVERIFY_THROWS_EXCEPTION(PxuMergeError, ViewUpdater::applyChanges(schema, changes));
    QCOMPARE(schema.size(), size_t(1));
    changes.erase(changes.end() - 1);
    ViewUpdater::applyChanges(schema, changes);
    QCOMPARE(schema.size(), size_t(ViewUpdater::kMaxChanges + 1));
}

QTEST_GUILESS_MAIN(TstPxuMerge)
#include "tst_pxu_merge.moc"
