// Outside JSON is read with a bound on nesting: values the client can copy and
// print are kept, deeper ones are refused like malformed text.
#include "utils/bounded_json.h"

#include <QTest>

#include <string>

using namespace zel;

namespace {

// depth lists inside each other around a scalar: "[[[1]]]" for 3.
std::string nestedLists(int depth)
{
    return std::string(size_t(depth), '[') + '1' + std::string(size_t(depth), ']');
}

// depth objects inside each other: {"a":{"a":1}} for 2.
std::string nestedObjects(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += R"({"a":)";
    return text + '1' + std::string(size_t(depth), '}');
}

} // namespace

class TstBoundedJson : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void depths_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("kept");
        const auto row = [](const char *name, const std::string &text, bool kept) {
            QTest::newRow(name) << QByteArray::fromStdString(text) << kept;
        };
        row("scalar", "7.0", true);
        row("one list", "[1, 2]", true);
        row("lists at the bound", nestedLists(kMaxJsonDepth), true);
        row("objects at the bound", nestedObjects(kMaxJsonDepth), true);
        row("lists one past the bound", nestedLists(kMaxJsonDepth + 1), false);
        row("objects one past the bound", nestedObjects(kMaxJsonDepth + 1), false);
        row("lists 100,000 deep", nestedLists(100000), false);
        row("objects 100,000 deep", nestedObjects(100000), false);
        row("deep list in an object", R"({"ok":1,"x":)" + nestedLists(100000) + "}", false);
        row("deep list after a shallow one", "[[1]," + nestedLists(100000) + "]", false);
        std::string wide = "[[1]";
        for (int i = 0; i < 10000; ++i)
            wide += ",[1]";
        row("wide but shallow", wide + "]", true);
        row("malformed", R"({"a":)", false);
        row("deep and unterminated", std::string(100000, '['), false);
        row("invalid UTF-8", "[\"\xff\"]", false);
        row("empty", "", false);
    }
    void depths()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, kept);
        const Json value = parseJsonBounded(text.toStdString());
        QCOMPARE(!value.is_discarded(), kept);
        if (kept) {
            // What is kept can be copied and printed; it reads as the plain parser reads it.
            const Json copy = value;
            QCOMPARE(copy.dump(), Json::parse(text.toStdString()).dump());
        }
    }

    void boundIsAParameter()
    {
        QVERIFY(!parseJsonBounded("[[1]]", 2).is_discarded());
        QVERIFY(parseJsonBounded("[[[1]]]", 2).is_discarded());
        QVERIFY(!parseJsonBounded("7", 0).is_discarded());
        QVERIFY(parseJsonBounded("[]", 0).is_discarded());
    }

    void keyOrderAndNumberTypesAreKept()
    {
        const Json value = parseJsonBounded(R"({"z":7.0,"a":7})");
        QCOMPARE(QString::fromStdString(value.dump()), QStringLiteral(R"({"z":7.0,"a":7})"));
    }
};

QTEST_GUILESS_MAIN(TstBoundedJson)
#include "tst_bounded_json.moc"
