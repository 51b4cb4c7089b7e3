/*
 * Tests the logic behind form views without showing a widget: JSON items become typed props and
 * rows, a style sheet decides which classes are hidden, a form collects and checks values, and
 * these go into a submit body whose answer is parsed again. BBCode, localized texts and the text
 * form of JSON values are covered as well. Table-driven tests come in pairs: the slot ending in
 * _data fills a table, and QtTest runs its partner once per row, where QFETCH reads the columns by
 * name. The tests share no state, as each builds its own props, sheets and forms.
 */
#include "core/css_helper.h"
#include "core/pxu_kinds.h"
#include "core/pxu_props.h"
#include "core/pxu_rows.h"
#include "core/pxu_submit.h"
#include "core/pxu_validator.h"
#include "core/smart_page_response.h"
#include "core/zel_pxu_form.h"
#include "utils/bbcode_to_html.h"

#include <QtTest>

using namespace pxu;

namespace {
// Json keeps its keys in the order they were added, so tests that compare dumped text check the
// key order along with the values.
Json j(const char *text)
{
    return Json::parse(text);
}

// Keys in iteration order and not sorted, so comparing the result with a list also pins the order.
QStringList keysOf(const Json &map)
{
    QStringList out;
    for (auto it = map.begin(); it != map.end(); ++it)
        out << QString::fromStdString(it.key());
    return out;
}

// A field of a test form: validates to a fixed answer and saves a fixed value.
class FakeField : public PxuFormField
{
public:
    // The answer and the value are fixed here, so a test knows beforehand what the form will get
    // from the field.
    FakeField(QString id, Json value, bool valid = true)
        : m_id(std::move(id))
        , m_value(std::move(value))
        , m_valid(valid)
    {}
    bool validateField() override
    {
        // Counted so that a test can tell how many times the form asked this field.
        ++validations;
        return m_valid;
    }
    // The form calls this while it collects its data, and the field writes back through save(), so
    // a dotted id nests just as it does for a direct save.
    void saveField(ZelPxuForm &form) override { form.save(m_id, m_value); }
    int validations = 0;

private:
    QString m_id;
    Json m_value;
    bool m_valid;
};
} // namespace

class TstPxuCore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void textForms_data();
    void textForms();
    void propsWrongTypes_data();
    void propsWrongTypes();
    void propsCommonKeys();
    void visibility_data();
    void visibility();
    void kindsAndUnknown();
    void kindPropsOwnKeys();
    void rows_data();
    void rows();
    void css_data();
    void css();
    void cssNeverThrows();
    void cssLongStrayRun();
    void valueStore_data();
    void valueStore();
    void valueStoreCollectsFieldsAndEmpties();
    void valueStoreLongDottedId();
    void validator_data();
    void validator();
    void schemaValidator();
    void localization();
    void submitMap();
    void buttonDataShapes();
    void responseParse_data();
    void responseParse();
    void notificationTexts_data();
    void notificationTexts();
    void bbcode_data();
    void bbcode();
};

void TstPxuCore::textForms_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("text");
    // The kind of number survives: the integer 7 stays "7", while the double 7.0 in the next row
    // keeps its ".0".
    QTest::newRow("whole number") << "7"
                                  << "7";
    QTest::newRow("double seven") << "7.0"
                                  << "7.0";
    QTest::newRow("text seven") << "\"7\""
                                << "7";
    QTest::newRow("null") << "null"
                          << "null";
    QTest::newRow("true") << "true"
                          << "true";
    QTest::newRow("false") << "false"
                           << "false";
    QTest::newRow("fraction") << "37.5"
                              << "37.5";
    // Large doubles switch to an exponent between 1e20, written out in full in the next row, and
    // 1e21.
    QTest::newRow("large") << "1e21"
                           << "1e+21";
    QTest::newRow("below limit") << "1e20"
                                 << "100000000000000000000.0";
    // The small end switches between 0.000001, still written as a decimal below, and 1e-7.
    QTest::newRow("small") << "1e-7"
                           << "1e-7";
    QTest::newRow("small decimal") << "0.000001"
                                   << "0.000001";
    QTest::newRow("shortest") << "0.1"
                              << "0.1";
    QTest::newRow("negative") << "-2.5"
                              << "-2.5";
    QTest::newRow("negative whole double") << "-3.0"
                                           << "-3.0";
    // This is 2^53 + 1, which a double cannot hold. The row passes only if integers are never
    // turned into doubles on the way.
    QTest::newRow("big integer") << "9007199254740993"
                                 << "9007199254740993";
    // Elements get the same text form as single values: the text a loses its quotes and 2.0 keeps
    // its fraction.
    QTest::newRow("list") << "[1, \"a\", 2.0]"
                          << "[1, a, 2.0]";
    // Keys stay in the order of the source, b before a, and a null inside a map is written out.
    QTest::newRow("map") << "{\"b\": 1, \"a\": null}"
                         << "{b: 1, a: null}";
}

void TstPxuCore::textForms()
{
    QFETCH(QString, json);
    QFETCH(QString, text);
    QCOMPARE(textForm(Json::parse(json.toStdString())), text);
}

void TstPxuCore::propsWrongTypes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("json");
    // True when readProps must throw PxuTypeError, false when it must accept the input.
    QTest::addColumn<bool>("fails");
    QTest::newRow("id number") << "label"
                               << R"({"id": 5})" << true;
    QTest::newRow("label number") << "label"
                                  << R"({"label": 1})" << true;
    QTest::newRow("styleClass list") << "edit"
                                     << R"({"styleClass": []})" << true;
    QTest::newRow("type number") << "divider"
                                 << R"({"type": 3})" << true;
    QTest::newRow("page language number") << "page"
                                          << R"({"language": 1, "forms": []})" << true;
    QTest::newRow("page forms map") << "page"
                                    << R"({"forms": {}})" << true;
    QTest::newRow("section content text") << "section"
                                          << R"({"content": "x"})" << true;
    QTest::newRow("form sections number") << "form"
                                          << R"({"sections": 1})" << true;
    QTest::newRow("button extra list") << "button"
                                       << R"({"extra": []})" << true;
    QTest::newRow("copy notification number") << "copy"
                                              << R"({"extra": {"notificationText": 1}})" << true;
    QTest::newRow("not a map") << "label"
                               << R"([1])" << true;
    // The value of a label and the title of a button go through the text form, so JSON of another
    // type is accepted there, while id and label must be text.
    QTest::newRow("label value number is text form") << "label"
                                                     << R"({"value": 7})" << false;
    QTest::newRow("button title map is text form") << "button"
                                                   << R"({"title": {"a": 1}})" << false;
    // A null counts as a missing key, even for content, which otherwise has to be a list.
    QTest::newRow("nulls are absent") << "section"
                                      << R"({"id": null, "label": null, "content": null})" << false;
    // A required that is not a boolean raises no error; it just does not count as true.
    QTest::newRow("required text is no error") << "edit"
                                               << R"({"required": "yes"})" << false;
}

void TstPxuCore::propsWrongTypes()
{
    QFETCH(QString, kind);
    QFETCH(QString, json);
    QFETCH(bool, fails);
    bool failed = false;
    try {
        // Only the throwing matters here, so the props are dropped. An exception of another type
        // is not caught and fails the test.
        readProps(kind, Json::parse(json.toStdString()));
    } catch (const PxuTypeError &e) {
        failed = true;
        QVERIFY(!e.text().isEmpty());
    }
    QCOMPARE(failed, fails);
}

void TstPxuCore::propsCommonKeys()
{
    auto p = readProps(QStringLiteral("edit"), j(R"({"id": "a.b", "label": "", "styleClass":
        "x", "required": true, "disabled": 1})"));
    QVERIFY(p);
    QCOMPARE(p->kind, QStringLiteral("edit"));
    QCOMPARE(p->id, QStringLiteral("a.b"));
    QVERIFY(!p->label.has_value()); // an empty label is none
    QCOMPARE(p->styleClass, QStringLiteral("x"));
    QVERIFY(p->required);
    QVERIFY(!p->disabled); // only the boolean true
    auto q = readProps(QStringLiteral("edit"), j(R"({"label": "Name"})"));
    QCOMPARE(q->label.value_or(QString()), QStringLiteral("Name"));
    // A missing id is an empty string, whereas a missing label is an empty optional, so callers
    // test the two differently.
    QCOMPARE(q->id, QString());
}

void TstPxuCore::visibility_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("visible");
    QTest::newRow("absent") << "{}"
                            << "visible" << true;
    QTest::newRow("visible") << R"({"visibility": "visible"})"
                             << "visible" << true;
    // A disabled item is still shown; "hidden" is the one value that makes isVisible() false.
    QTest::newRow("disabled") << R"({"visibility": "disabled"})"
                              << "disabled" << true;
    QTest::newRow("hidden") << R"({"visibility": "hidden"})"
                            << "hidden" << false;
    // The match is exact, and whatever is not recognised falls back to "visible". That includes
    // other letter case and, unlike for id, values of the wrong type.
    QTest::newRow("other text") << R"({"visibility": "gone"})"
                                << "visible" << true;
    QTest::newRow("upper case") << R"({"visibility": "HIDDEN"})"
                                << "visible" << true;
    QTest::newRow("number") << R"({"visibility": 0})"
                            << "visible" << true;
    QTest::newRow("false") << R"({"visibility": false})"
                           << "visible" << true;
}

void TstPxuCore::visibility()
{
    QFETCH(QString, json);
    QFETCH(QString, value);
    QFETCH(bool, visible);
    auto p = readProps(QStringLiteral("label"), Json::parse(json.toStdString()));
    QCOMPARE(p->visibility, value);
    QCOMPARE(p->isVisible(), visible);
}

void TstPxuCore::kindsAndUnknown()
{
    // Both the spelling and the order are compared. "toogle" is the accepted name, and "toggle"
    // counts as unknown below.
    const QStringList expected{"page",    "form",   "section",     "table",  "label",  "edit",
                               "phone",   "button", "radio",       "check",  "toogle", "image",
                               "divider", "select", "multiselect", "slider", "copy"};
    QCOMPARE(pxuKinds(), expected);
    for (const QString &k : expected)
        QVERIFY2(readProps(k, Json::object()) != nullptr, qPrintable(k));
    // An unknown kind gives null and does not throw, so callers must check the pointer before
    // using the props.
    QVERIFY(readProps(QStringLiteral("toggle"), Json::object()) == nullptr);
    QVERIFY(readProps(QStringLiteral("undefind_component"), Json::object()) == nullptr);
    // A missing or null class yields this marker kind, for which readProps gives null, so such an
    // item ends up like one with an unknown class.
    QCOMPARE(kindOf(j(R"({"id": "x"})")), QStringLiteral("undefind_component"));
    QCOMPARE(kindOf(j(R"({"class": null})")), QStringLiteral("undefind_component"));
    QCOMPARE(kindOf(j(R"({"class": "label"})")), QStringLiteral("label"));
    // Only a class that is present with the wrong type, or an item that is not a map, is an error.
    QVERIFY_THROWS_EXCEPTION(PxuTypeError, kindOf(j(R"({"class": 3})")));
    QVERIFY_THROWS_EXCEPTION(PxuTypeError, kindOf(j(R"([1])")));
}

void TstPxuCore::kindPropsOwnKeys()
{
    // static_pointer_cast checks nothing at run time. It holds only because readProps builds the
    // props type that belongs to the kind, so the kind and the cast have to be changed together.
    auto page = std::static_pointer_cast<PageProps>(readProps("page", j(R"({"forms": [{}]})")));
    QCOMPARE(page->language, QStringLiteral("en"));
    QCOMPARE(page->forms.size(), size_t(1));
    auto button = std::static_pointer_cast<ButtonProps>(
        readProps("button", j(R"({"title": 5, "type": "text", "extra": {"icon": "send"}})")));
    // The number 5 arrives as the text "5" through the text form.
    QCOMPARE(button->title, QStringLiteral("5"));
    QCOMPARE(button->type, QStringLiteral("text"));
    // icon is read from the nested "extra" map, not from the top level of the item.
    QCOMPARE(button->icon, QStringLiteral("send"));
    auto copy = std::static_pointer_cast<CopyProps>(readProps("copy", j(R"({"value": 1.5})")));
    QCOMPARE(copy->value, QStringLiteral("1.5"));
    // The default, used when "extra" has no notificationText; copy2 below replaces it.
    QCOMPARE(copy->notificationText, QStringLiteral("Copied"));
    auto copy2 = std::static_pointer_cast<CopyProps>(
        readProps("copy", j(R"({"extra": {"notificationText": "Done"}})")));
    QCOMPARE(copy2->notificationText, QStringLiteral("Done"));
    auto image = std::static_pointer_cast<ImageProps>(readProps("image", j(R"({})")));
    // An image is scaled down even when the JSON says nothing about it.
    QVERIFY(image->scaleDown);
    QCOMPARE(image->value, QString());
}

void TstPxuCore::rows_data()
{
    QTest::addColumn<QString>("items");
    // "r" is an entry laid out as a row and "s" a single item. The numbers are positions in the
    // source list, so hidden items leave gaps in them.
    QTest::addColumn<QString>("expected"); // entries: "r:0,1,2" or "s:0"; natural marked "!"
    // Row names are compared by text form, so the number 1 and the text "1" are the same row.
    QTest::newRow("same row by text form") << R"([{"row": 1}, {"row": "1"}, {"row": 1}])"
                                           << "r:0,1,2";
    // Only neighbours are joined. Row 1 comes back after row 2 as a new group, and a group of one
    // item becomes a single.
    QTest::newRow("interrupted row") << R"([{"row": 1}, {"row": 2}, {"row": 1}])"
                                     << "s:0 s:1 s:2";
    // Hidden items are left out before the size counts: one visible item remains, so the entry is
    // a single.
    QTest::newRow("one of two hidden") << R"([{"row": "a"}, {"row": "a", "visibility": "hidden"}])"
                                       << "s:0";
    // With all its items hidden the row still yields an entry, but one without items, so callers
    // must expect an empty row.
    QTest::newRow("all hidden")
        << R"([{"row": "a", "visibility": "hidden"}, {"row": "a", "visibility": "hidden"}])"
        << "r:";
    // The button is marked natural and keeps its own width, while the edit beside it is not
    // marked.
    QTest::newRow("button keeps its width")
        << R"([{"row": 1, "class": "button"}, {"row": 1, "class": "edit"}])"
        << "r:0!,1";
    QTest::newRow("no rows") << R"([{}, {"row": null}])"
                             << "s:0 s:1";
    QTest::newRow("row then single") << R"([{"row": 1}, {"row": 1}, {}])"
                                     << "r:0,1 s:2";
    // Input that is not a list gives no entries and no error.
    QTest::newRow("not a list") << R"({"row": 1})"
                                << "";
}

void TstPxuCore::rows()
{
    QFETCH(QString, items);
    QFETCH(QString, expected);
    QStringList got;
    for (const PxuRowEntry &e : groupRows(Json::parse(items.toStdString()))) {
        QStringList idx;
        // natural runs parallel to items, with one flag per position. It is read for row entries
        // only, so a single never gets the "!" mark.
        for (int i = 0; i < e.items.size(); ++i)
            idx << QString::number(e.items[i]) +
                       (e.row && e.natural[i] ? QStringLiteral("!") : QString());
        got << (e.row ? QStringLiteral("r:") : QStringLiteral("s:")) + idx.join(QLatin1Char(','));
    }
    QCOMPARE(got.join(QLatin1Char(' ')), expected);
}

void TstPxuCore::css_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("styleClass");
    // Expected answer of isHidden for the class. Both display:none and visibility:hidden count as
    // hiding.
    QTest::addColumn<bool>("hidden");
    QTest::newRow("display none") << ".x{display:none}"
                                  << "x" << true;
    QTest::newRow("other class") << ".x{display:none}"
                                 << "y" << false;
    QTest::newRow("descendant visibility") << "div .x{visibility:hidden}"
                                           << "x" << true;
    // Each class named in a selector is affected, not just the last one: ".a .b" hides "a" too,
    // although CSS itself would style only b.
    QTest::newRow("descendant first class") << ".a .b{display:none}"
                                            << "a" << true;
    // The tag name in the selector plays no part; the class alone decides.
    QTest::newRow("compound") << "span.b{display:none}"
                              << "b" << true;
    QTest::newRow("display block") << ".x{display:block}"
                                   << "x" << false;
    QTest::newRow("important") << ".x{display: none !important}"
                               << "x" << true;
    QTest::newRow("group") << ".a, .x { color: red; display: none; }"
                           << "x" << true;
    // The style class is looked up as one name and not split at blanks, so "a b" matches neither
    // .a nor .b.
    QTest::newRow("multi-word class") << ".a{display:none} .b{display:none}"
                                      << "a b" << false;
    QTest::newRow("comments") << "/* .x{display:none} */ .y{display:none}"
                              << "x" << false;
    QTest::newRow("comment inside") << ".x{/*c*/display:/*d*/none}"
                                    << "x" << true;
    // The at-rule is skipped together with its whole block, so the .x rule nested inside has no
    // effect.
    QTest::newRow("at-rule skipped") << "@media print{.x{display:none}} .y{display:none}"
                                     << "x" << false;
    // An at-rule without a block ends at its semicolon, and the rule after it counts again.
    QTest::newRow("at-rule then rule") << "@import 'a.css'; .x{display:none}"
                                       << "x" << true;
    QTest::newRow("garbage before") << "}} .x{display:none}"
                                    << "x" << true;
    // The stray "{" opens a block that the single "}" does not close, since that one ends the
    // inner block. Everything up to the end is swallowed.
    QTest::newRow("unclosed block swallows") << "{ .x{display:none}"
                                             << "x" << false;
    QTest::newRow("garbage") << "%%% {{{ ;;; .x"
                             << "x" << false;
    // One unreadable selector drops the whole group, including the valid .x in front of it.
    QTest::newRow("bad selector dropped") << ".x, %%{display:none}"
                                          << "x" << false;
    QTest::newRow("empty class") << ".x{display:none}"
                                 << "" << false;
    QTest::newRow("existing style") << ".title{font-weight:bold}"
                                    << "title" << false;
    // The end of the text closes an open rule, so a declaration that was already read still
    // counts.
    QTest::newRow("unterminated") << ".x{display:none"
                                  << "x" << true;
}

void TstPxuCore::css()
{
    QFETCH(QString, sheet);
    QFETCH(QString, styleClass);
    QFETCH(bool, hidden);
    QCOMPARE(CssHelper::fromText(sheet).isHidden(styleClass), hidden);
}

void TstPxuCore::cssNeverThrows()
{
    // Mostly sheets cut off inside a construct, plus a run of 1,000 opening braces. The results
    // are not looked at: each call just has to return without throwing.
    const QStringList inputs{"",          "{",
                             "}",         "@",
                             "@x{",       "/*",
                             "a{b}",      ".{}",
                             "::{:}",     "[x{}",
                             "\"{\"}",    ".x{display:}",
                             ".x{:none}", QString(1000, QLatin1Char('{'))};
    for (const QString &in : inputs) {
        const CssStyleSheet s = parseCss(in);
        Q_UNUSED(s);
    }
    // The bad selector loses its rule and leaves an error, but its block is consumed, so .ok after
    // it is still read.
    const CssStyleSheet bad = parseCss(QStringLiteral("%% {a:b} .ok{display:none}"));
    QVERIFY(!bad.errors.isEmpty());
    QCOMPARE(bad.rules.size(), 1);
    // A declaration without a value must give no result; the code may not assume that there is
    // something to read.
    CssDeclaration empty{QStringLiteral("display"), {}};
    QVERIFY(!CssHelper::extractValue(empty).has_value());
}

void TstPxuCore::cssLongStrayRun()
{
    // A megabyte of stray "}" before a rule: every one is skipped, the rule
    // after them still read, and the errors stay a short list.
    const QString strays(1024 * 1024, QLatin1Char('}'));
    const CssStyleSheet sheet = parseCss(strays + QStringLiteral(".x{display:none} }.y{a:b}"));
    QCOMPARE(sheet.rules.size(), 2);
    QVERIFY(CssHelper(sheet).isHidden(QStringLiteral("x")));
    // The list stops growing at the cap while the parsing goes on, as the two rules found after
    // the strays show.
    QCOMPARE(sheet.errors.size(), kMaxCssErrors);
    QCOMPARE(sheet.errors.first(), QStringLiteral("unexpected }"));
    // Strays between rules, and strays with no block after them.
    const CssStyleSheet mixed = parseCss(QStringLiteral("}.a{display:none}}}.b{x:y}") + strays);
    QCOMPARE(mixed.rules.size(), 2);
    QVERIFY(CssHelper(mixed).isHidden(QStringLiteral("a")));
    QCOMPARE(mixed.errors.size(), 4);
}

void TstPxuCore::valueStore_data()
{
    // ids and values run in parallel: the value at position i is saved under the id at position i,
    // in that order.
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("values");
    QTest::addColumn<QString>("expected");
    // A dot in an id means nesting, and ids with a common start share one map.
    QTest::newRow("a.b and a.c") << QStringList{"a.b", "a.c"} << "[1, 2]"
                                 << R"({"a": {"b": 1, "c": 2}})";
    // The later save wins. The plain 5 makes way for a map once "a.b" needs one, and in the next
    // row the map makes way for the 5.
    QTest::newRow("a then a.b") << QStringList{"a", "a.b"} << "[5, 1]"
                                << R"({"a": {"b": 1}})";
    QTest::newRow("a.b then a") << QStringList{"a.b", "a"} << "[1, 5]"
                                << R"({"a": 5})";
    // A value saved under an empty id is dropped without an error.
    QTest::newRow("empty id") << QStringList{"", "x"} << "[1, 2]"
                              << R"({"x": 2})";
    QTest::newRow("deep path") << QStringList{"a.b.c"} << "[\"v\"]"
                               << R"({"a": {"b": {"c": "v"}}})";
}

void TstPxuCore::valueStore()
{
    QFETCH(QStringList, ids);
    QFETCH(QString, values);
    QFETCH(QString, expected);
    ZelPxuForm form(QStringLiteral("f1"));
    const Json v = Json::parse(values.toStdString());
    for (int i = 0; i < ids.size(); ++i)
        form.save(ids[i], v[size_t(i)]);
    // The expected text is parsed and dumped again, so its blanks do not matter, but the order of
    // its keys does.
    QCOMPARE(QString::fromStdString(form.getCurrentData().dump()),
             QString::fromStdString(Json::parse(expected.toStdString()).dump()));
}

void TstPxuCore::valueStoreCollectsFieldsAndEmpties()
{
    ZelPxuForm form(QStringLiteral("f1"));
    FakeField a(QStringLiteral("name"), "Ann");
    FakeField b(QStringLiteral("n.x"), 2);
    // The form gets a plain pointer and does not own the field, which lives on this stack. A field
    // must be removed before it goes away if the form is to collect or validate again.
    form.addField(&a);
    form.addField(&b);
    form.save(QStringLiteral("slider"), "3.0");
    // The given map is the base and collected values overwrite it: "old" becomes "Ann" but keeps
    // its place. slider precedes n because it was saved before the collection, while n appears
    // only when field b is asked to save.
    const Json first = form.getCurrentData(j(R"({"extra": 1, "name": "old"})"));
    QCOMPARE(QString::fromStdString(first.dump()),
             QStringLiteral(R"({"extra":1,"name":"Ann","slider":"3.0","n":{"x":2}})"));
    // The first collection emptied the values: only what the fields save again.
    form.removeField(&b);
    // slider was saved once and is gone, and n went with field b. name is back because field a
    // saves on each collection.
    QCOMPARE(QString::fromStdString(form.getCurrentData().dump()),
             QStringLiteral(R"({"name":"Ann"})"));
    FakeField bad(QStringLiteral("z"), 0, false);
    form.addField(&bad);
    // One invalid field makes the whole form invalid. The counters below show that both fields
    // were asked exactly once.
    QVERIFY(!form.validate());
    QCOMPARE(a.validations, 1);
    QCOMPARE(bad.validations, 1);
    form.removeField(&bad);
    // Passes once the bad field is removed, so the verdict is worked out afresh on each call and
    // not remembered.
    QVERIFY(form.validate());
}

void TstPxuCore::valueStoreLongDottedId()
{
    // 100,000 parts: nested per dot, reading the values and sending the body
    // would recurse that deep.
    QString id;
    // 99,999 times "a." and a final "b" make 100,000 parts.
    for (int i = 0; i < 99999; ++i)
        id += QStringLiteral("a.");
    id += QLatin1Char('b');
    ZelPxuForm form(QStringLiteral("f1"));
    FakeField field(id, "typed");
    form.addField(&field);
    const Json data = form.getCurrentData();
    const Json body = buildSubmitMap("index", "f1", "s1", "send", Json(), data);
    const std::string wire = body.dump();
    // The data is a single flat entry whose key is the whole id, dots included, so dumping the
    // body above needed no deep recursion.
    QCOMPARE(data.size(), size_t(1));
    QCOMPARE(data.at(id.toStdString()), Json("typed"));
    QVERIFY(wire.size() > size_t(id.size()));
    // Without this the next collection would ask the field again, and the long id would be a third
    // key in it.
    form.removeField(&field);
    // The last id that still nests, and the first that is kept whole.
    QString nested = QStringLiteral("k");
    // Starts from one part and adds kMaxIdParts - 1 more, which gives exactly the limit. The
    // second save goes one part over it.
    for (int i = 1; i < ZelPxuForm::kMaxIdParts; ++i)
        nested += QStringLiteral(".k");
    form.save(nested, 1);
    form.save(nested + QStringLiteral(".k"), 2);
    const Json both = form.getCurrentData();
    QCOMPARE(both.size(), size_t(2));
    const Json *leaf = &both.at("k");
    // Starts one level down, at "k", and takes kMaxIdParts - 1 further steps to the innermost
    // value.
    for (int i = 1; i < ZelPxuForm::kMaxIdParts; ++i)
        leaf = &leaf->at("k");
    QCOMPARE(*leaf, Json(1));
    QCOMPARE(both.at(QString(nested + QStringLiteral(".k")).toStdString()), Json(2));
}

void TstPxuCore::validator_data()
{
    QTest::addColumn<QString>("props");
    QTest::addColumn<QString>("value"); // "<none>" for none
    QTest::addColumn<bool>("error");
    QTest::newRow("required empty") << R"({"required": true})"
                                    << "" << true;
    QTest::newRow("required none") << R"({"required": true})"
                                   << "<none>" << true;
    // A disabled field is never reported as empty, even when it is also required.
    QTest::newRow("required and disabled") << R"({"required": true, "disabled": true})"
                                           << "" << false;
    // The value is not trimmed, so a single blank already counts as filled.
    QTest::newRow("single blank") << R"({"required": true})"
                                  << " " << false;
    QTest::newRow("filled") << R"({"required": true})"
                            << "x" << false;
    QTest::newRow("not required") << R"({})"
                                  << "" << false;
}

void TstPxuCore::validator()
{
    QFETCH(QString, props);
    QFETCH(QString, value);
    QFETCH(bool, error);
    auto p = readProps(QStringLiteral("edit"), Json::parse(props.toStdString()));
    const std::optional<QString> v =
        value == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(value);
    const auto result = PxuValidator::validate(v, *p);
    QCOMPARE(result.has_value(), error);
    // The message exists only when there is an error; reading an empty optional would be
    // undefined.
    if (error)
        QCOMPARE(*result, QStringLiteral("Field should be filled"));
}

void TstPxuCore::schemaValidator()
{
    const Json empty = Json::object();
    ZelPxuSchemaValidator v(empty);
    const QStringList errors = v.validate();
    QCOMPARE(errors, QStringList{QStringLiteral("forms not first element")});
    // The message numbers the errors from 1, each on its own line after a leading blank.
    QCOMPARE(ZelPxuSchemaValidator::message(errors),
             QStringLiteral(" 1. forms not first element\n"));
    // A null "forms" is reported just like a missing one, while an empty list below is accepted.
    const Json nullForms = j(R"({"forms": null})");
    QCOMPARE(ZelPxuSchemaValidator(nullForms).validate().size(), 1);
    const Json ok = j(R"({"forms": []})");
    QVERIFY(ZelPxuSchemaValidator(ok).validate().isEmpty());
}

void TstPxuCore::localization()
{
    QCOMPARE(Localization::get("validator_required", "en"),
             QStringLiteral("Field should be filled"));
    QCOMPARE(Localization::get("validator_date", "uk"), QStringLiteral("Невірна дата"));
    // An unknown language does not fall back to English: the key itself comes back, as it does for
    // an unknown key.
    QCOMPARE(Localization::get("validator_date", "de"), QStringLiteral("validator_date"));
    QCOMPARE(Localization::get("nope", "en"), QStringLiteral("nope"));
}

void TstPxuCore::submitMap()
{
    const Json m = buildSubmitMap("index", "f1", "s1", "send", Json(), j(R"({"mood": "ok"})"));
    QCOMPARE(keysOf(m),
             (QStringList{"page", "formId", "sectionId", "buttonId", "buttonData", "data"}));
    // No button data, passed as a null Json, becomes an empty map, so the receiver finds a map in
    // either case.
    QVERIFY(m["buttonData"].is_object() && m["buttonData"].empty());
    QCOMPARE(QString::fromStdString(m["data"].dump()), QStringLiteral(R"({"mood":"ok"})"));
    // The log copy replaces the data with the list of its keys: {"mood":"ok"} becomes ["mood"].
    // What the user entered therefore stays out of the log.
    const Json log = submitMapForLog(m);
    QCOMPARE(QString::fromStdString(log["data"].dump()), QStringLiteral(R"(["mood"])"));
    QVERIFY(!QString::fromStdString(log.dump()).contains(QStringLiteral("ok\"}")));
    ZelPxuActionSubmit action{m};
    // The printed form lists the page first and writes keys and texts without quotes.
    QVERIFY(action.toString().startsWith(QStringLiteral("ZelPxuActionSubmit(data:{page: index")));
}

void TstPxuCore::buttonDataShapes()
{
    QCOMPARE(QString::fromStdString(
                 buildSubmitMap("p", "f", "", "b", Json(), Json::object())["buttonData"].dump()),
             QStringLiteral("{}"));
    // Both table shapes wrap their details in "value", and "action" tells them apart: a button
    // names its row and column, a row only itself.
    QCOMPARE(QString::fromStdString(tableButtonData(2, "c").dump()),
             QStringLiteral(R"({"action":"button","value":{"row":2,"col":"c"}})"));
    QCOMPARE(QString::fromStdString(tableRowData("r1").dump()),
             QStringLiteral(R"({"action":"row","value":{"row":"r1"}})"));
}

void TstPxuCore::responseParse_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("expected");
    // expected: page=<id>|next=<url>|changes=<n>|query=<json>|empty
    QTest::newRow("page 205 with id") << 205 << R"({"page": {"forms": []}, "pageId": "step2"})"
                                      << "page:step2 view";
    QTest::newRow("page code 0 without id") << 0 << R"({"page": {"forms": []}})"
                                            << "page:- view";
    QTest::newRow("page with other code ignored")
        << 200 << R"({"page": {"forms": []}, "changes": [{"id": "a"}]})"
        << "changes:1 view";
    // When both are present and the code allows a page, the changes are dropped.
    QTest::newRow("page wins over changes")
        << 205 << R"({"page": {"forms": []}, "changes": [{"id": "a"}]})"
        << "page:- view";
    // An http or https address becomes nextPage, while other text such as "done" below is taken as
    // a page id.
    QTest::newRow("https next") << 0 << R"({"nextPage": "https://example.org/x"})"
                                << "next:https://example.org/x";
    QTest::newRow("http next") << 0 << R"({"nextPage": "http://127.0.0.1/x"})"
                               << "next:http://127.0.0.1/x";
    QTest::newRow("named next") << 0 << R"({"nextPage": "done"})"
                                << "id:done view";
    QTest::newRow("changes with query")
        << 0 << R"({"changes": [{"id": "a"}, {"id": "b"}], "query": {"q": 1}})"
        << "changes:2 query:{\"q\":1} view";
    // A map in place of the list is ignored without an error, which leaves the response empty.
    QTest::newRow("changes not a list") << 0 << R"({"changes": {"id": "a"}})"
                                        << "empty";
    // Such a response does not change the view, yet it is not empty either, because there are
    // texts to show.
    QTest::newRow("notifications only") << 0 << R"({"notifications": ["Saved"]})"
                                        << "notes:1";
    QTest::newRow("empty") << 0 << R"({})"
                           << "empty";
    // An empty page id counts as none, shown as "-", and an empty map still counts as a page.
    QTest::newRow("empty page id") << 205 << R"({"page": {}, "pageId": ""})"
                                   << "page:- view";
}

void TstPxuCore::responseParse()
{
    QFETCH(int, code);
    QFETCH(QString, data);
    QFETCH(QString, expected);
    const SmartPageResponse r = SmartPageResponse::parse(code, Json::parse(data.toStdString()));
    QStringList got;
    // Builds a summary with its parts in a fixed order, so the expected texts must list them in
    // the same order. A page id is printed as "id:" only when no page came with it.
    if (r.page)
        got << QStringLiteral("page:") + r.pageId.value_or(QStringLiteral("-"));
    else if (r.pageId)
        got << QStringLiteral("id:") + *r.pageId;
    if (r.nextPage)
        got << QStringLiteral("next:") + r.nextPage->toString();
    if (!r.changes.empty())
        got << QStringLiteral("changes:%1").arg(r.changes.size());
    if (r.query)
        got << QStringLiteral("query:") + QString::fromStdString(r.query->dump());
    if (!r.notifications.isEmpty())
        got << QStringLiteral("notes:%1").arg(r.notifications.size());
    if (r.changesView())
        got << QStringLiteral("view");
    if (r.isEmpty())
        got << QStringLiteral("empty");
    QCOMPARE(got.join(QLatin1Char(' ')), expected);
}

void TstPxuCore::notificationTexts_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("message trimmed") << R"([{"message": " Hi "}])" << QStringList{"Hi"};
    // Numbers are skipped and not turned into text, unlike the title of a button.
    QTest::newRow("number skipped") << R"([1, "Saved"])" << QStringList{"Saved"};
    // The title wins over the other two keys, whatever their order in the JSON.
    QTest::newRow("title first") << R"([{"text": "t", "title": "T", "message": "m"}])"
                                 << QStringList{"T"};
    QTest::newRow("text last") << R"([{"type": "success", "text": "Saved"}])"
                               << QStringList{"Saved"};
    // Blank texts, empty titles and maps without text add nothing, so no empty notification comes
    // out.
    QTest::newRow("empty dropped") << R"(["  ", {"title": ""}, {}])" << QStringList{};
    QTest::newRow("not a list") << R"("Saved")" << QStringList{};
}

void TstPxuCore::notificationTexts()
{
    QFETCH(QString, value);
    QFETCH(QStringList, texts);
    // The pxu:: is needed because this slot has the same name as the free function and hides it
    // inside the class.
    QCOMPARE(pxu::notificationTexts(Json::parse(value.toStdString())), texts);
}

void TstPxuCore::bbcode_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // The size is parsed as a number and printed as a double, so 14 comes out as 14.0px.
    QTest::newRow("size") << "[size=14]Big[/size]"
                          << "<span style=\"font-size:14.0px\">Big</span>";
    QTest::newRow("size blanks") << "[size= 12.5 ]a[/size]"
                                 << "<span style=\"font-size:12.5px\">a</span>";
    // With an unreadable size the tags go but the text between them stays.
    QTest::newRow("size not a number") << "[size=x]Big[/size]"
                                       << "Big";
    // A line break in the source becomes a br tag, just as [br] does in the next row.
    QTest::newRow("bold and break") << "[b]Hi[/b]\n"
                                    << "<b>Hi</b><br/>";
    QTest::newRow("br") << "a[br]b"
                        << "a<br/>b";
    QTest::newRow("actor") << "[actor=1]Ann[/actor]"
                           << "</b>Ann";
    // The text between the img tags is dropped, not used as alt text.
    QTest::newRow("img") << "[img=https://x/a.png]alt[/img]"
                         << "<img src=\"https://x/a.png\" style=\"display:block\"/>";
    QTest::newRow("color") << "[color=red]R[/color]"
                           << "<span style=\"color:red\">R</span>";
    QTest::newRow("url") << "[url=https://e.org]E[/url]"
                         << "<a href=\"https://e.org\" style=\"text-decoration:none; "
                            "color:inherit;\">E</a>";
    // The target gets the prefix "iurl:", which keeps it apart from a [url] address.
    QTest::newRow("iurl") << "[iurl=step2]Go[/iurl]"
                          << "<a href=\"iurl:step2\" style=\"text-decoration:none; "
                             "color:inherit;\">Go</a>";
    // The quotes are escaped, as they would otherwise end the href and turn the rest into a new
    // attribute.
    QTest::newRow("attribute escaped")
        << "[url=x\" onclick=\"y]E[/url]"
        << "<a href=\"x&quot; onclick=&quot;y\" style=\"text-decoration:none; "
           "color:inherit;\">E</a>";
    QTest::newRow("color escaped") << "[color=<a&>]R[/color]"
                                   << "<span style=\"color:&lt;a&amp;&gt;\">R</span>";
    // Tags outside the known set are left as plain text, and [B] below is one of them because tag
    // names are case-sensitive.
    QTest::newRow("other tags stay") << "[i]x[/i]"
                                     << "[i]x[/i]";
    QTest::newRow("case-sensitive") << "[B]x[/B]"
                                    << "[B]x[/B]";
}

void TstPxuCore::bbcode()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(bbCodeToHtml(in), out);
}

// Starts only a QCoreApplication, so nothing tested here may create a widget. The moc include
// follows because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TstPxuCore)
#include "tst_pxu_core.moc"
