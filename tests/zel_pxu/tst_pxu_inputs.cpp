// The models of the input components and the table, without widgets:
// property reading, filters, number reading, the phone check, start
// selections, search, slider bounds, steps and labels, table matching.
#include "core/pxu_choice_model.h"
#include "core/pxu_edit_model.h"
#include "core/pxu_input_props.h"
#include "core/pxu_kinds.h"
#include "core/pxu_phone_check.h"
#include "core/pxu_slider_model.h"
#include "core/pxu_table_model.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace pxu;
using Kind = PxuEditModel::Kind;

namespace {
Json j(const char *text)
{
    return Json::parse(text);
}

// Wraps the bare list under the key "options", because readOptions looks it up in a props map.
// Rows here can then state just the entries.
QList<PxuOption> options(const char *json)
{
    return readOptions(Json{{"options", Json::parse(json)}}, "select");
}
} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills a
// table for the slot named like it without that ending, which then runs once per row, so the two
// names must change together.
class TstPxuInputs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void editFilters_data();
    void editFilters();
    void editValues_data();
    void editValues();
    void editKinds();
    void editProps_data();
    void editProps();
    void maxLines_data();
    void maxLines();
    void dates();
    void phoneProps();
    void phoneCheck_data();
    void phoneCheck();
    void phoneRunawayPatternEnds();
    void phoneNumberFilter();
    void optionsReading();
    void selectStart_data();
    void selectStart();
    void multiSelectStart_data();
    void multiSelectStart();
    void radioStart();
    void boxTexts();
    void search_data();
    void search();
    void workingSet();
    void checkProps();
    void slider_data();
    void slider();
    void sliderValueText();
    void tableColumnsAndCells();
    void tableFailures_data();
    void tableFailures();
};

// Kinds travel as int because the enum is not registered as a metatype here; editFilters casts
// them back. The float rows keep just the leading number, while the int and phone rows drop
// unwanted characters wherever they stand.
void TstPxuInputs::editFilters_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("edits"); // the text after each edit, before the filter
    QTest::addColumn<QString>("result");
    // A second point ends the number, so "1.2.3" gives "1.2". The digits after it are cut and not
    // joined on, which would have made "1.23".
    QTest::newRow("float paste 1.2.3") << int(Kind::floatNumber) << QStringList{"1.2.3"} << "1.2";
    // The text does not begin like a number, so nothing is kept, not even the digit that follows.
    // The int filter below would keep it.
    QTest::newRow("float paste a1") << int(Kind::floatNumber) << QStringList{"a1"} << "";
    // Plays typing one key at a time: the second point in "1.2." is expected to be dropped at
    // once, so the following key gives "1.23" and not "1.2.3".
    QTest::newRow("float typed 1.2.3")
        << int(Kind::floatNumber) << QStringList{"1", "1.", "1.2", "1.2.", "1.23"} << "1.23";
    QTest::newRow("float .5") << int(Kind::floatNumber) << QStringList{".5"} << ".5";
    // A leading minus is no start of an allowed number, so the whole paste is lost. With the int
    // kind, "-42" loses just its sign.
    QTest::newRow("float sign and exponent") << int(Kind::floatNumber) << QStringList{"-1e5"} << "";
    QTest::newRow("int 1a2") << int(Kind::intNumber) << QStringList{"1a2"} << "12";
    QTest::newRow("int sign dropped") << int(Kind::intNumber) << QStringList{"-42"} << "42";
    // Plus, blanks, brackets and hyphen stay in the text, and "x" and "#" go.
    QTest::newRow("phone keeps its signs")
        << int(Kind::phone) << QStringList{"+1 (555) 12-34x#"} << "+1 (555) 12-34";
    QTest::newRow("text unchanged") << int(Kind::text) << QStringList{"a1.2.3!"} << "a1.2.3!";
}

void TstPxuInputs::editFilters()
{
    QFETCH(int, kind);
    QFETCH(QStringList, edits);
    QFETCH(QString, result);
    QString text;
    for (const QString &edit : edits) {
        // Each edit appends what was typed to the filtered text so far.
        const QString typed = edit.startsWith(text) ? text + edit.mid(text.size()) : edit;
        text = PxuEditModel::filter(Kind(kind), typed);
    }
    // Only the text left after the last edit is compared; the states between are not checked.
    QCOMPARE(text, result);
}

// The expected value is written as JSON text, so a row fixes the JSON type as well as the amount:
// "2" read as a float must come out as 2.0, not as 2.
void TstPxuInputs::editValues_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("json");
    QTest::newRow("float .5") << int(Kind::floatNumber) << ".5"
                              << "0.5";
    QTest::newRow("float 2 is a double") << int(Kind::floatNumber) << "2"
                                         << "2.0";
    QTest::newRow("float empty") << int(Kind::floatNumber) << ""
                                 << "null";
    QTest::newRow("float blanks") << int(Kind::floatNumber) << " 1.5 "
                                  << "1.5";
    // A lone point can stand in the field while typing but is no number, so the value is null and
    // not 0.
    QTest::newRow("float point only") << int(Kind::floatNumber) << "."
                                      << "null";
    QTest::newRow("int 12") << int(Kind::intNumber) << "12"
                            << "12";
    QTest::newRow("int empty") << int(Kind::intNumber) << ""
                               << "null";
    // This is 2^53 + 1, the first whole number a double cannot hold. A detour through double would
    // give 9007199254740992, so the row proves the value stays an integer throughout.
    QTest::newRow("int 64 bits") << int(Kind::intNumber) << "9007199254740993"
                                 << "9007199254740993";
    // Twenty nines exceed even the unsigned 64-bit range. The result is null, not a clamped or
    // wrapped number.
    QTest::newRow("int overflow") << int(Kind::intNumber) << "99999999999999999999"
                                  << "null";
    // valueOf does not run the filter itself: filter would turn "1a2" into "12", but text that
    // reaches valueOf unfiltered is rejected whole.
    QTest::newRow("int start text") << int(Kind::intNumber) << "1a2"
                                    << "null";
    QTest::newRow("text") << int(Kind::text) << "x"
                          << "\"x\"";
    QTest::newRow("date") << int(Kind::date) << "2024-02-29"
                          << "\"2024-02-29\"";
}

void TstPxuInputs::editValues()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, json);
    QCOMPARE(QString::fromStdString(PxuEditModel::valueOf(Kind(kind), text).dump()), json);
}

// The names are matched with case, and an unknown or empty name yields unsupported and does not
// fall back to text. The default "text" for a null type is set earlier, by the props reader, as
// the "null value" row of editProps shows.
void TstPxuInputs::editKinds()
{
    QCOMPARE(PxuEditModel::kindOf("float"), Kind::floatNumber);
    QCOMPARE(PxuEditModel::kindOf("multiline"), Kind::multiline);
    QCOMPARE(PxuEditModel::kindOf("Float"), Kind::unsupported);
    QCOMPARE(PxuEditModel::kindOf("DATE"), Kind::unsupported);
    QCOMPARE(PxuEditModel::kindOf(""), Kind::unsupported);
}

void TstPxuInputs::editProps_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("type");
    // Only a JSON boolean sets the flag; the string "true" counts as false. The absent value and
    // type show their defaults, empty and "text".
    QTest::newRow("error string true") << R"({"error": "true", "errorMsg": "Bad"})" << false << ""
                                       << "text";
    QTest::newRow("error true") << R"({"error": true, "value": 5, "type": "int"})" << true << "5"
                                << "int";
    QTest::newRow("null value") << R"({"value": null, "type": null})" << false << ""
                                << "text";
}

void TstPxuInputs::editProps()
{
    QFETCH(QString, json);
    QFETCH(bool, error);
    QFETCH(QString, value);
    QFETCH(QString, type);
    // readProps picks the props type by the component name and returns a base pointer, so the cast
    // also proves that "edit" leads to EditProps. QVERIFY leaves the test on a null pointer before
    // the fields are read.
    auto p = std::dynamic_pointer_cast<EditProps>(
        readProps(QStringLiteral("edit"), Json::parse(json.toStdString())));
    QVERIFY(p);
    QCOMPARE(p->error, error);
    QCOMPARE(p->value, value);
    QCOMPARE(p->type, type);
}

// Two different rules meet here. Input that is no usable integer gives the default 5, and a usable
// integer is then held within 3 to 50.
void TstPxuInputs::maxLines_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("lines");
    QTest::newRow("text 7") << R"({"maxLines": "7"})" << 7;
    QTest::newRow("number 7") << R"({"maxLines": 7})" << 7;
    // A JSON double is not taken as a line count even when it is whole, so 7.0 gives the default
    // 5, while the text "7" is accepted.
    QTest::newRow("7.0") << R"({"maxLines": 7.0})" << 5;
    QTest::newRow("x") << R"({"maxLines": "x"})" << 5;
    QTest::newRow("absent") << R"({})" << 5;
    QTest::newRow("below 3") << R"({"maxLines": 1})" << 3;
    QTest::newRow("negative") << R"({"maxLines": -4})" << 3;
    QTest::newRow("above 50") << R"({"maxLines": 100000})" << 50;
    // A number too large to be read counts as unreadable and gives the default 5, not the upper
    // limit 50 that 100000 gets.
    QTest::newRow("huge") << R"({"maxLines": "99999999999999999999"})" << 5;
}

void TstPxuInputs::maxLines()
{
    QFETCH(QString, json);
    QFETCH(int, lines);
    auto p = readEditProps(Json::parse(json.toStdString()));
    QCOMPARE(PxuEditModel::maxLinesOf(p->maxLines), lines);
}

void TstPxuInputs::dates()
{
    // The current day is passed in, so the fallback can be tested without depending on the clock.
    const QDate today(2026, 12, 15);
    QCOMPARE(PxuEditModel::startDate("", today), today);
    QCOMPARE(PxuEditModel::startDate("no date", today), today);
    QCOMPARE(PxuEditModel::startDate("1987-03-05", today), QDate(1987, 3, 5));
    // The time part is ignored and the leap day survives, as 2024 is a leap year.
    QCOMPARE(PxuEditModel::startDate("2024-02-29T10:30:00", today), QDate(2024, 2, 29));
    // Outside the picker's range it is handed over as it is.
    QCOMPARE(PxuEditModel::startDate("1800-01-01", today), QDate(1800, 1, 1));
    QCOMPARE(PxuEditModel::dateText(QDate(1987, 3, 5)), QStringLiteral("1987-03-05"));
    QCOMPARE(PxuEditModel::dateText(QDate(2024, 2, 29)), QStringLiteral("2024-02-29"));
    // The year is padded to four digits, which keeps the text in the yyyy-MM-dd form for years
    // below 1000 as well.
    QCOMPARE(PxuEditModel::dateText(QDate(987, 3, 5)), QStringLiteral("0987-03-05"));
}

void TstPxuInputs::phoneProps()
{
    // Of the four options two survive. The second has no "title" and the third is no map, so both
    // are skipped without an error; the fourth has a title but a null value, which becomes an
    // empty text. The pattern is read from the key "regexp".
    auto p = readPhoneProps(j(R"({"value": {"countryCode": 49, "number": null},
        "options": [{"title": "DE", "value": "+49"}, {"value": "+1"}, "x", {"title": "N", "value": null}],
        "regexp": "^\\+"})"));
    QCOMPARE(p->countryCode, QStringLiteral("49"));
    QCOMPARE(p->number, QString());
    QCOMPARE(p->options, (QStringList{"+49", ""}));
    QCOMPARE(p->pattern, QStringLiteral("^\\+"));
    // A value given as one string is not split into code and number; both stay empty. Options of
    // the wrong type give an empty list here, whereas the select and radio readers throw for bad
    // options.
    auto q = readPhoneProps(j(R"({"value": "+49 123", "options": {"a": 1}})"));
    QVERIFY(q->countryCode.isEmpty() && q->number.isEmpty() && q->options.isEmpty());
}

void TstPxuInputs::phoneCheck_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("full");
    QTest::addColumn<bool>("required");
    QTest::addColumn<QString>("errorMsg");
    QTest::addColumn<QString>("result"); // "" for pass
    QTest::newRow("required empty") << ""
                                    << "" << true << ""
                                    << "Required";
    QTest::newRow("required blanks") << ""
                                     << "  " << true << ""
                                     << "Required";
    // A country code alone already satisfies "required", since the check sees just the joined
    // text.
    QTest::newRow("required preset code") << ""
                                          << "+49" << true << ""
                                          << "";
    // An empty number that is not required passes before the pattern is tried; the pattern itself
    // needs at least one digit and would fail it.
    QTest::newRow("not required empty with pattern") << "^\\d+$"
                                                     << "" << false << ""
                                                     << "";
    // The pattern may match anywhere in the text. A caller who wants the whole number checked has
    // to anchor it, as the next rows do.
    QTest::newRow("pattern searched anywhere") << "555"
                                               << "+15551234" << false << ""
                                               << "";
    QTest::newRow("anchored pattern fails") << "^555"
                                            << "+15551234" << false << ""
                                            << "Invalid phone number";
    // After "+49" just two digits follow where at least six are needed, and the caller's message
    // replaces the default one.
    QTest::newRow("own error message") << "^\\+49\\d{6,12}$"
                                       << "+4912" << false << "Too short"
                                       << "Too short";
    QTest::newRow("demo pattern passes") << "^\\+\\d{7,15}$"
                                         << "+4915112345678" << true << ""
                                         << "";
    QTest::newRow("case sensitive") << "^abc"
                                    << "ABC" << false << ""
                                    << "Invalid phone number";
    // A pattern that does not compile is left out, so a faulty pattern cannot block each number
    // the user enters.
    QTest::newRow("invalid pattern passes") << "([0-9"
                                            << "+49123" << true << ""
                                            << "";
    // No run of 1001 "x" occurs in this number, so a pass can only mean that the overlong pattern
    // was not applied.
    QTest::newRow("long pattern not used")
        << QString(1001, QLatin1Char('x')) << "+49123" << false << ""
        << "";
}

void TstPxuInputs::phoneCheck()
{
    QFETCH(QString, pattern);
    QFETCH(QString, full);
    QFETCH(bool, required);
    QFETCH(QString, errorMsg);
    QFETCH(QString, result);
    // The expected messages must be registered before the check object is built. Qt Test also
    // fails the row if a registered message never arrives, so this asserts the logging too.
    if (pattern.startsWith(QLatin1String("([")))
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression("\\[PXU\\]\\[phone\\] invalid pattern"));
    if (pattern.size() > PxuPhoneCheck::kMaxPatternLength)
        QTest::ignoreMessage(QtDebugMsg, "[PXU][phone] pattern of 1001 characters not used");
    const PxuPhoneCheck check(pattern);
    // A pass carries no value and is turned into the empty text that the rows use for it.
    QCOMPARE(check.check(full, required, errorMsg).value_or(QString()), result);
}

void TstPxuInputs::phoneRunawayPatternEnds()
{
    // Nested repeats let forty letters be divided into groups in 2^39 ways, and the "!" at the end
    // makes every division fail, so a plain backtracking search would try them all.
    const PxuPhoneCheck check(QStringLiteral("(a+)+$"));
    // Without this the test could pass for the wrong reason: a pattern that was left out would
    // never reach the matcher.
    QVERIFY(check.patternUsed());
    const QString number = QString(40, QLatin1Char('a')) + QLatin1Char('!');
    QElapsedTimer timer;
    timer.start();
    const auto result = check.check(number, false, QStringLiteral("Bad number"));
    // A backtracking engine would run for ages; the match limit ends it as no match.
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(result.value_or(QString()), QStringLiteral("Bad number"));
}

void TstPxuInputs::phoneNumberFilter()
{
    // The namespace is needed here: inside the class the plain name would find this test slot and
    // not the filter.
    QCOMPARE(pxu::phoneNumberFilter("12ab3"), QStringLiteral("123"));
    // Sixteen digits go in and fifteen come out; the surplus is cut from the end.
    QCOMPARE(pxu::phoneNumberFilter("1234567890123456"), QStringLiteral("123456789012345"));
    // Unlike the phone kind of the edit filter, this one keeps digits alone, so plus, blanks and
    // brackets all go.
    QCOMPARE(pxu::phoneNumberFilter("+49 (0) 151"), QStringLiteral("490151"));
}

// Single fields are read leniently: a number becomes text, null an empty text, and a missing
// visibility "visible". The shape is strict: an entry that is no map, or options that are no list,
// throw PxuTypeError, while null options count as an empty list.
void TstPxuInputs::optionsReading()
{
    const auto o = options(R"([{"title": 1, "value": null, "visibility": "disabled"}, {}])");
    QCOMPARE(o.size(), 2);
    QCOMPARE(o[0].title, QStringLiteral("1"));
    QCOMPARE(o[0].value, QString());
    QVERIFY(o[0].disabled());
    QCOMPARE(o[1].visibility, QStringLiteral("visible"));
    QVERIFY_THROWS_EXCEPTION(PxuTypeError, readSelectProps(j(R"({"options": [1]})")));
    QVERIFY_THROWS_EXCEPTION(PxuTypeError, readRadioProps(j(R"({"options": {"a": 1}})")));
    QVERIFY(readMultiSelectProps(j(R"({"options": null})"))->options.isEmpty());
}

// The start may name an option by its value or by its title, but the result is the option's value,
// so "Beta" gives "b". Hidden options are not matched; disabled ones are.
void TstPxuInputs::selectStart_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("start"); // "<none>" for none
    QTest::newRow("by value") << "b"
                              << "b";
    QTest::newRow("by title") << "Beta"
                              << "b";
    QTest::newRow("hidden option") << "h"
                                   << "<none>";
    QTest::newRow("disabled option") << "d"
                                     << "d";
    QTest::newRow("unknown") << "zz"
                             << "<none>";
}

void TstPxuInputs::selectStart()
{
    QFETCH(QString, value);
    QFETCH(QString, start);
    const auto o = options(R"([{"title": "Alpha", "value": "a"}, {"title": "Beta", "value": "b"},
        {"title": "Hidden", "value": "h", "visibility": "hidden"},
        {"title": "Dis", "value": "d", "visibility": "disabled"}])");
    QCOMPARE(PxuChoiceModel::selectStart(o, value).value_or(QStringLiteral("<none>")), start);
}

void TstPxuInputs::multiSelectStart_data()
{
    QTest::addColumn<QString>("props");
    QTest::addColumn<QStringList>("start");
    QTest::newRow("single string") << R"({"value": "b"})" << QStringList{"b"};
    // An empty string means nothing selected, not a selection of one empty value.
    QTest::newRow("empty string") << R"({"value": ""})" << QStringList{};
    QTest::newRow("number") << R"({"value": 5})" << QStringList{};
    // The order of the given values is kept, not that of the options. The second "c", the unknown
    // "zz" and the hidden "h" fall away.
    QTest::newRow("repeated values once")
        << R"({"value": ["c", "a", "c", "zz", "h"]})" << QStringList{"c", "a"};
    // A null inside the list becomes the text "null" and so matches the option with that value. A
    // null value of an option itself would be read as empty text instead.
    QTest::newRow("null entry text") << R"({"value": [null]})" << QStringList{"null"};
}

void TstPxuInputs::multiSelectStart()
{
    QFETCH(QString, props);
    QFETCH(QStringList, start);
    Json map = Json::parse(props.toStdString());
    // The options are added to each row's map here, so the rows need to state just the value, and
    // reader and model are tested in one pass.
    map["options"] = j(R"([{"title": "A", "value": "a"}, {"title": "B", "value": "b"},
        {"title": "C", "value": "c"}, {"title": "N", "value": "null"},
        {"title": "H", "value": "h", "visibility": "hidden"}])");
    auto p = readMultiSelectProps(map);
    QCOMPARE(PxuChoiceModel::multiSelectStart(p->options, p->value), start);
}

void TstPxuInputs::radioStart()
{
    const auto o = options(R"([{"title": "H", "value": "h", "visibility": "hidden"},
                               {"title": "A", "value": "a"}])");
    // A radio keeps a value naming a hidden option; a select drops it.
    QCOMPARE(PxuChoiceModel::radioStart(o, "h"), std::optional<QString>("h"));
    QCOMPARE(PxuChoiceModel::selectStart(o, "h"), std::nullopt);
    // "A" is the title, the value being "a". A radio matches by value alone, where a select would
    // accept the title.
    QCOMPARE(PxuChoiceModel::radioStart(o, "A"), std::nullopt);
    QCOMPARE(PxuChoiceModel::visibleOptions(o).size(), 1);
}

void TstPxuInputs::boxTexts()
{
    // "C" is hidden but still appears in the box text below: visibility is not looked at when
    // picked values are turned into titles.
    const auto o = options(R"([{"title": "A", "value": "a"}, {"title": "B", "value": "b"},
        {"title": "C", "value": "c", "visibility": "hidden"}])");
    // Picked c then a: the box still lists titles in option order.
    QCOMPARE(PxuChoiceModel::multiSelectText(o, {"c", "a"}), QStringLiteral("A, C"));
    QCOMPARE(PxuChoiceModel::multiSelectText(o, {}), QString());
    QCOMPARE(PxuChoiceModel::selectText(o, QStringLiteral("b")), QStringLiteral("B"));
    QCOMPARE(PxuChoiceModel::selectText(o, std::nullopt), QString());
}

void TstPxuInputs::search_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("titles");
    // The query is trimmed first, so blanks alone count as an empty query and return the whole
    // list in its order.
    QTest::newRow("empty") << "  " << QStringList{"Abacus", "cab", "A b", "BA", "xyz"};
    // Trimmed to "AB" and compared without case as one piece of text: "Abacus" and "cab" contain
    // it, "A b" has a blank between the letters and "BA" has them reversed.
    QTest::newRow("two capitals with blanks") << "  AB " << QStringList{"Abacus", "cab"};
    QTest::newRow("none") << "q" << QStringList{};
}

void TstPxuInputs::search()
{
    QFETCH(QString, query);
    QFETCH(QStringList, titles);
    const auto o = options(R"([{"title": "Abacus"}, {"title": "cab"}, {"title": "A b"},
                               {"title": "BA"}, {"title": "xyz"}])");
    QStringList got;
    for (const PxuOption &option : PxuChoiceModel::search(o, query))
        got << option.title;
    QCOMPARE(got, titles);
}

// toggled returns a new list. A value not yet in it is added at the end, one already in it is
// removed, and the rest keep the order of picking: b, then b c, then b c a, then c a.
void TstPxuInputs::workingSet()
{
    QStringList set{"b"};
    set = PxuChoiceModel::toggled(set, "c");
    set = PxuChoiceModel::toggled(set, "a");
    QCOMPARE(set, (QStringList{"b", "c", "a"}));
    set = PxuChoiceModel::toggled(set, "b");
    QCOMPARE(set, (QStringList{"c", "a"}));
}

void TstPxuInputs::checkProps()
{
    // As with the edit's error flag, the string "true" is not taken for a boolean.
    QVERIFY(!readCheckProps("check", j(R"({"value": "true"})"))->value);
    QVERIFY(readCheckProps("check", j(R"({"value": true})"))->value);
    // The component name is matched in exactly this spelling and is also stored as the kind, so
    // correcting it in one place would break the lookup.
    auto t = std::dynamic_pointer_cast<CheckProps>(readProps("toogle", j(R"({"title": 3})")));
    QVERIFY(t);
    QCOMPARE(t->title, QStringLiteral("3"));
    QCOMPARE(t->kind, QStringLiteral("toogle"));
}

void TstPxuInputs::slider_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("divisions");
    QTest::addColumn<double>("start");
    QTest::addColumn<QString>("minLabel");
    QTest::addColumn<QString>("maxLabel");
    // Divisions are the range over the step, (10 - 0) / 0.5 = 20. The fractional step also gives
    // the labels one decimal, so 0 reads "0.0".
    QTest::newRow("step 0.5") << R"({"extra": {"min": 0, "max": 10, "step": 0.5}})" << 0.0 << 10.0
                              << 20 << 0.0 << "0.0"
                              << "10.0";
    // With "dots" and no step, a step of 1 applies: ten divisions and labels without decimals.
    QTest::newRow("dots step 1") << R"({"extra": {"max": 10, "dots": true}})" << 0.0 << 10.0 << 10
                                 << 0.0 << "0"
                                 << "10";
    // Zero divisions stand for a continuous slider. The measure follows the number after a blank.
    QTest::newRow("measure") << R"({"value": 50, "extra": {"measure": "%"}})" << 0.0 << 100.0 << 0
                             << 50.0 << "0 %"
                             << "100 %";
    // Without "dots", a step of 1 gives no divisions. The bounds and the start keep their
    // fraction; only the labels lose it, so 0.5 reads "0" and 10.5 reads "10".
    QTest::newRow("fractional bounds whole step")
        << R"({"extra": {"min": 0.5, "max": 10.5, "step": 1}})" << 0.5 << 10.5 << 0 << 0.5 << "0"
        << "10";
    QTest::newRow("150 with default bounds")
        << R"({"value": 150})" << 0.0 << 100.0 << 0 << 100.0 << "0"
        << "100";
    // Numbers may come as text with blanks around them. The unreadable "x" falls back to the
    // default maximum of 100.
    QTest::newRow("text numbers") << R"({"value": " 7.5 ", "extra": {"min": "5", "max": "x"}})"
                                  << 5.0 << 100.0 << 0 << 7.5 << "5"
                                  << "100";
    QTest::newRow("minimum above maximum swapped")
        << R"({"value": 5, "extra": {"min": 10, "max": 0}})" << 0.0 << 10.0 << 0 << 5.0 << "0"
        << "10";
    QTest::newRow("step 0 continuous")
        << R"({"extra": {"step": 0}})" << 0.0 << 100.0 << 0 << 0.0 << "0"
        << "100";
    QTest::newRow("negative step continuous")
        << R"({"extra": {"step": -2}})" << 0.0 << 100.0 << 0 << 0.0 << "0"
        << "100";
    // The step would make 1e9 / 2 = 500 million divisions, which is over the model's limit, so the
    // slider becomes continuous.
    QTest::newRow("too many divisions continuous")
        << R"({"extra": {"max": 1e9, "step": 2}})" << 0.0 << 1e9 << 0 << 0.0 << "0"
        << "1000000000";
    QTest::newRow("infinite step continuous")
        << R"({"extra": {"step": "Infinity"}})" << 0.0 << 100.0 << 0 << 0.0 << "0"
        << "100";
    // NaN compares false with everything, so limiting it to the bounds would not catch it; it has
    // to be handled separately and starts at the minimum.
    QTest::newRow("NaN value starts at minimum")
        << R"({"value": "NaN", "extra": {"min": 3}})" << 3.0 << 100.0 << 0 << 3.0 << "3"
        << "100";
    QTest::newRow("infinite bound falls back")
        << R"({"extra": {"max": "Infinity"}})" << 0.0 << 100.0 << 0 << 0.0 << "0"
        << "100";
}

void TstPxuInputs::slider()
{
    QFETCH(QString, json);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, divisions);
    QFETCH(double, start);
    QFETCH(QString, minLabel);
    QFETCH(QString, maxLabel);
    // The props pointer is a temporary that is gone after this statement, so a model that merely
    // referred to it would dangle in the checks below.
    const PxuSliderModel m(*readSliderProps(Json::parse(json.toStdString())));
    QCOMPARE(m.min(), min);
    QCOMPARE(m.max(), max);
    QCOMPARE(m.divisions(), divisions);
    QCOMPARE(m.startValue(), start);
    QCOMPARE(m.label(m.min()), minLabel);
    QCOMPARE(m.label(m.max()), maxLabel);
}

void TstPxuInputs::sliderValueText()
{
    // The value text shows that it is a double, so 42 reads "42.0", unlike the slider's labels,
    // which drop the decimals for whole steps.
    QCOMPARE(PxuSliderModel::valueText(42), QStringLiteral("42.0"));
    QCOMPARE(PxuSliderModel::valueText(37.5), QStringLiteral("37.5"));
    QCOMPARE(PxuSliderModel::valueText(1e21), QStringLiteral("1e+21"));
    const PxuSliderModel half(*readSliderProps(j(R"({"extra": {"max": 10, "step": 0.5}})")));
    // 2.3 / 0.5 = 4.6 rounds to the fifth step, which is 2.5.
    QCOMPARE(half.snap(2.3), 2.5);
    QCOMPARE(half.label(2.5), QStringLiteral("2.5"));
    // valueAt takes a fraction of the track, so half of 0 to 10 is 5.
    QCOMPARE(half.valueAt(0.5), 5.0);
}

void TstPxuInputs::tableColumnsAndCells()
{
    // A column without "visibility" is left out, so "secret" goes and four of the five remain. The
    // cell indexes below follow these: 0 name, 1 edit, 2 code, 3 none.
    const Json head = j(R"([{"value": "name", "title": "Name", "visibility": "visible"},
        {"value": "secret", "title": "Secret"},
        {"value": "edit", "title": "", "visibility": "visible"},
        {"value": "code", "visibility": "visible"},
        {"value": "none", "visibility": "visible"}])");
    // The options stand in another order than the columns and include one for the dropped column,
    // which shows that cells are matched by "value" and not by position. In the second row two
    // options name "edit", and the first one wins.
    const Json body = j(R"([
        {"value": 7, "clickable": true, "options": [
            {"value": "secret", "title": "hidden column"},
            {"value": "name", "title": "[b]Ann[/b]"},
            {"value": "edit", "button": {"title": "Edit", "extra": {"icon": "send"}}},
            {"value": "code", "copy": {"title": "Copy", "value": "A-1"}}]},
        {"options": [{"value": "edit", "button": {"visibility": "disabled"}},
                     {"value": "code", "copy": {"value": "B", "visibility": "visible"}},
                     {"value": "edit", "title": "second match ignored"}]}])");
    const PxuTableModel m = PxuTableModel::read(head, body);
    QCOMPARE(m.columns.size(), size_t(4));
    QCOMPARE(m.rows.size(), size_t(2));
    const auto &r0 = m.rows[0];
    // The row value stays JSON, so the number 7 is handed on as a number and not as text.
    QVERIFY(r0.value == Json(7));
    QVERIFY(r0.clickable);
    QCOMPARE(r0.cells[0].title, QStringLiteral("[b]Ann[/b]"));
    QCOMPARE(r0.cells[1].kind, PxuTableCell::Kind::button);
    QCOMPARE(r0.cells[1].icon, QStringLiteral("send"));
    QVERIFY(r0.cells[1].column == Json("edit"));
    // A button without "visibility" is enabled, the opposite of a copy cell, which has to ask to
    // be shown.
    QVERIFY(r0.cells[1].enabled);
    // A copy cell without "visibility" shows nothing.
    QCOMPARE(r0.cells[2].kind, PxuTableCell::Kind::copy);
    QVERIFY(!r0.cells[2].shown);
    // No matching option: an empty text cell.
    QCOMPARE(r0.cells[3].kind, PxuTableCell::Kind::text);
    QVERIFY(r0.cells[3].title.isEmpty());
    const auto &r1 = m.rows[1];
    // A row without "value" gets an empty string, not null, and is not clickable.
    QVERIFY(r1.value == Json(""));
    QVERIFY(!r1.clickable);
    QVERIFY(!r1.cells[1].enabled);
    QVERIFY(r1.cells[2].shown);
    QCOMPARE(r1.cells[2].copyValue, QStringLiteral("B"));
    // A button whose "extra" is no map fails that cell only.
    const PxuTableModel bad = PxuTableModel::read(
        head, j(R"([{"options": [{"value": "edit", "button": {"extra": 3}}]}])"));
    QVERIFY(!bad.rows[0].cells[1].error.isEmpty());
    QVERIFY(bad.rows[0].cells[0].error.isEmpty());
}

// These errors in a row's structure make the whole read throw. Compare the bad "extra" inside a
// button above, which is recorded in its own cell and leaves the table usable.
void TstPxuInputs::tableFailures_data()
{
    QTest::addColumn<QString>("body");
    QTest::newRow("entry not a map") << R"([1])";
    QTest::newRow("no options") << R"([{"value": 1}])";
    QTest::newRow("options not a list") << R"([{"options": {}}])";
    QTest::newRow("button not a map") << R"([{"options": [{"value": "a", "button": 1}]}])";
    QTest::newRow("copy not a map") << R"([{"options": [{"value": "a", "copy": "x"}]}])";
}

void TstPxuInputs::tableFailures()
{
    QFETCH(QString, body);
    const Json head = j(R"([{"value": "a", "visibility": "visible"}])");
    QVERIFY_THROWS_EXCEPTION(PxuTypeError,
                             PxuTableModel::read(head, Json::parse(body.toStdString())));
    // A head or body of the wrong type is tolerated.
    auto p = readTableProps(j(R"({"head": 1, "body": "x"})"));
    QVERIFY(p->head.empty() && p->body.empty());
}

// Starts the tests with a core application and no GUI, enough as no widgets are made. The include
// after it is needed because the Q_OBJECT class lives in this source file, and its generated code
// must be compiled in here.
QTEST_GUILESS_MAIN(TstPxuInputs)
#include "tst_pxu_inputs.moc"
