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
    // Each level opens with a key, and the closing braces are added in one go at the end, so only
    // the opening part needs the loop.
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += R"({"a":)";
    return text + '1' + std::string(size_t(depth), '}');
}

} // namespace

// Most tests are table driven: a _data method fills rows with a text and whether it is kept, and
// the method of the same name runs once per row. A refused text shows up as a discarded value, not
// as an exception.
class TstBoundedJson : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void depths_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("kept");
        // Takes std::string because the nested texts are built as such; the column holds
        // QByteArray, which also carries bytes that are not valid UTF-8.
        const auto row = [](const char *name, const std::string &text, bool kept) {
            QTest::newRow(name) << QByteArray::fromStdString(text) << kept;
        };
        row("scalar", "7.0", true);
        row("one list", "[1, 2]", true);
        // These rows and the two after them pin the bound from both sides: exactly kMaxJsonDepth
        // levels are kept, one more is refused, for lists and objects alike.
        row("lists at the bound", nestedLists(kMaxJsonDepth), true);
        row("objects at the bound", nestedObjects(kMaxJsonDepth), true);
        row("lists one past the bound", nestedLists(kMaxJsonDepth + 1), false);
        row("objects one past the bound", nestedObjects(kMaxJsonDepth + 1), false);
        row("lists 100,000 deep", nestedLists(100000), false);
        row("objects 100,000 deep", nestedObjects(100000), false);
        // Depth has to be counted along the whole path, not just from the first bracket: here the
        // deep part starts inside an object, and in the next row after a sibling that has already
        // closed.
        row("deep list in an object", R"({"ok":1,"x":)" + nestedLists(100000) + "}", false);
        row("deep list after a shallow one", "[[1]," + nestedLists(100000) + "]", false);
        // 10,001 small lists side by side open many brackets but never nest past two, so a count
        // that did not go down again at each closing bracket would refuse this text wrongly.
        std::string wide = "[[1]";
        for (int i = 0; i < 10000; ++i)
            wide += ",[1]";
        row("wide but shallow", wide + "]", true);
        row("malformed", R"({"a":)", false);
        // Both too deep and malformed; whichever is noticed first, the result is the same
        // discarded value.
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
            // Copying and printing both walk the nested value, so the rows at the bound also show
            // that this depth can be handled.
            QCOMPARE(copy.dump(), Json::parse(text.toStdString()).dump());
        }
    }

    // Depth counts open lists and objects, so a scalar has depth 0: with a bound of 0, "7" is kept
    // while even the empty list is refused.
    void boundIsAParameter()
    {
        QVERIFY(!parseJsonBounded("[[1]]", 2).is_discarded());
        QVERIFY(parseJsonBounded("[[[1]]]", 2).is_discarded());
        QVERIFY(!parseJsonBounded("7", 0).is_discarded());
        QVERIFY(parseJsonBounded("[]", 0).is_discarded());
    }

    // Keys stay in the order of the text, z before a, instead of being sorted, and 7.0 does not
    // turn into 7.
    void keyOrderAndNumberTypesAreKept()
    {
        const Json value = parseJsonBounded(R"({"z":7.0,"a":7})");
        QCOMPARE(QString::fromStdString(value.dump()), QStringLiteral(R"({"z":7.0,"a":7})"));
    }

    // The length bound counts every byte of the text, white space included.
    void sizes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<bool>("kept");
        // "[1,2]" is 5 bytes long, so bounds of 6, 5 and 4 fall above, on and below its length.
        QTest::newRow("shorter") << QByteArray("[1,2]") << 6 << true;
        QTest::newRow("exactly the bound") << QByteArray("[1,2]") << 5 << true;
        QTest::newRow("one byte past") << QByteArray("[1,2]") << 4 << false;
        // 7 bytes with the two outer spaces against a bound of 6: the list alone would have
        // fitted.
        QTest::newRow("white space counts") << QByteArray(" [1,2] ") << 6 << false;
        QTest::newRow("nothing allowed") << QByteArray("7") << 0 << false;
    }
    void sizes()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, maxBytes);
        QFETCH(bool, kept);
        // The length bound is the third argument, so the default depth has to be passed along to
        // reach it.
        const Json value = parseJsonBounded(text.toStdString(), kMaxJsonDepth, size_t(maxBytes));
        QCOMPARE(!value.is_discarded(), kept);
    }

    void defaultSizeBound()
    {
        // A list one byte past the default bound, of spaces around one item.
        std::string text(kMaxJsonBytes + 1, ' ');
        text.front() = '[';
        text[1] = '1';
        text.back() = ']';
        QVERIFY(parseJsonBounded(text).is_discarded());
        // Dropping the bracket and writing a new one over the last space leaves the same list
        // exactly kMaxJsonBytes long, which is kept. The two halves differ in one space only, so
        // nothing but the length can explain the refusal.
        text.pop_back();
        text.back() = ']';
        QVERIFY(parseJsonBounded(text) == Json::array({1}));
    }

    // Each text reads exactly as the plain parser reads it (or both refuse
    // it): repeated keys, number kinds, escapes and malformed text.
    void readsAsThePlainParser_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("kept");
        const auto row = [](const char *name, const std::string &text, bool kept) {
            QTest::newRow(name) << QByteArray::fromStdString(text) << kept;
        };
        // A repeated key keeps its last value, so "a" ends as 3. The rows below change the kind of
        // value as well, so that replacing a list by a number, or a number by an object, leaves
        // nothing of the old value behind.
        row("repeated key", R"({"a":1,"b":2,"a":3})", true);
        row("repeated key, list then number", R"({"a":[1,{"x":1}],"b":2,"a":3})", true);
        row("repeated key, number then object", R"({"a":1,"b":2,"a":{"c":[1]}})", true);
        row("repeated key in a nested object", R"([{"x":1,"x":2},{"x":3}])", true);
        row("repeated key three times", R"({"k":1,"k":2,"k":3})", true);
        // Past a few members keys are found by hash: repeats there too.
        std::string wide = "{";
        // Each member ends with a comma, as the row below appends more members and the closing
        // brace.
        for (int i = 0; i < 300; ++i)
            wide += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        // "k3" is repeated twice and ends as 0, others change to a list, an object and null, and
        // "new" is repeated without having been among the first 300.
        row("repeats in a wide object",
            wide + R"("k3":"three","k299":[],"k17":{},"k150":null,"k3":0,"new":1,"new":2})", true);
        row("empty key", R"({"":1,"":2})", true);
        row("double that looks whole", "7.0", true);
        row("integer", "7", true);
        row("negative integer", "-7", true);
        row("exponent", "1.5e3", true);
        // 2^64 - 1 still fits an unsigned 64-bit integer. The next row is one more and is read as
        // a floating-point number instead of being refused.
        row("largest unsigned", "18446744073709551615", true);
        row("past the largest unsigned", "18446744073709551616", true);
        row("smallest integer", "-9223372036854775808", true);
        // Too large for a double, whose limit is about 1.8e308, so it is refused rather than read
        // as infinity.
        row("number out of range", "1e400", false);
        row("numbers in a list", "[0,-0,0.5,-1e-7,1E2]", true);
        row("escapes", "[\"\\u00e9\\n\\t\\\"\\\\\\/\"]", true);
        row("surrogate pair", "[\"\\ud83d\\ude00\"]", true);
        row("raw UTF-8", "[\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"]", true);
        row("unicode key", "{\"\xc3\xa9\":1}", true);
        // A high surrogate needs a low one after it; the pair a few rows up is the valid form.
        row("lone surrogate", "[\"\\ud83d\"]", false);
        // C0 AF spells "/" in two bytes where one is enough, which UTF-8 forbids.
        row("overlong UTF-8", "[\"\xc0\xaf\"]", false);
        row("raw control character", "[\"a\x01\"]", false);
        row("trailing comma in a list", "[1,]", false);
        row("trailing comma in an object", R"({"a":1,})", false);
        row("text after the value", "{} x", false);
        row("two values", "1 2", false);
        row("single quotes", "['a']", false);
        row("comment", "[1 /* one */]", false);
        row("NaN", "[NaN]", false);
        row("missing colon", R"({"a" 1})", false);
        row("key not a string", "{1:1}", false);
        row("unterminated string", "[\"abc", false);
        row("unterminated object after members", R"({"a":[1,2],"b":{"c":)", false);
        row("only white space", " \n", false);
    }
    void readsAsThePlainParser()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, kept);
        const std::string input = text.toStdString();
        const Json value = parseJsonBounded(input);
        // The last argument turns exceptions off, so the plain parser also reports malformed text
        // as a discarded value and both results can be checked alike.
        const Json plain = Json::parse(input, nullptr, false);
        QCOMPARE(!value.is_discarded(), kept);
        QCOMPARE(!plain.is_discarded(), kept);
        if (!kept)
            return;
        // Equality alone is not enough, because the library treats 7 and 7.0 as equal; the printed
        // texts compared below tell them apart.
        QVERIFY(value == plain);
        // Same order, same number kinds.
        QCOMPARE(QString::fromStdString(value.dump()), QString::fromStdString(plain.dump()));
    }

    void numberKinds()
    {
        const Json value = parseJsonBounded("[7.0,7,-7,18446744073709551615]");
        QVERIFY(value[0].is_number_float());
        QVERIFY(value[1].is_number_unsigned());
        // is_number_integer() is also true for unsigned numbers, so the second half is what shows
        // that -7 was stored as signed.
        QVERIFY(value[2].is_number_integer() && !value[2].is_number_unsigned());
        QVERIFY(value[3].is_number_unsigned());
        QCOMPARE(QString::fromStdString(value[0].dump()), QStringLiteral("7.0"));
    }

    // The shapes that made reading slow: every item and member is there, in
    // order. (Their speed is measured in bench/json.)
    void longList()
    {
        std::string text = "[";
        for (int i = 0; i < 80000; ++i)
            text += (i ? ",{\"id\":" : "{\"id\":") + std::to_string(i) + R"(,"name":"n"})";
        text += "]";
        const Json value = parseJsonBounded(text);
        QVERIFY(value == Json::parse(text));
    }

    void wideObject()
    {
        std::string text = "{";
        for (int i = 0; i < 80000; ++i)
            text += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":" + std::to_string(i);
        // Repeats a key from near the start after 80,000 members: the new value must replace the
        // old one in place, not add a member at the end.
        text += R"(,"m7":"again"})";
        const Json value = parseJsonBounded(text);
        QCOMPARE(value.size(), size_t(80000));
        int i = 0;
        // Walks the members in step with the counter, so a lost, doubled or moved member fails at
        // the first position where it differs.
        for (auto it = value.begin(); it != value.end(); ++it, ++i) {
            QCOMPARE(QString::fromStdString(it.key()), QStringLiteral("m%1").arg(i));
            if (i == 7)
                QVERIFY(it.value() == Json("again"));
            else
                QVERIFY(it.value() == Json(i));
        }
    }
};

QTEST_GUILESS_MAIN(TstBoundedJson)
#include "tst_bounded_json.moc"
