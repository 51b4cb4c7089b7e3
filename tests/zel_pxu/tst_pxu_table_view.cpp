// The table component as a user meets it: offscreen, with real clicks,
// painted and rendered cells, submits, and the table kept across a rebuild.
#include "components/bbcode_widget.h"
#include "components/table_view.h"
#include "utils/bbcode_to_html.h"
#include "utils/simple_markup.h"
#include "widgets/ds_error_widget.h"
#include "widgets/zel_pxu.h"

#include "pxu_page_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

using namespace pxu;
using pxu_test::Page;

namespace {
// What the label component shows for a title: its document's text, line
// breaks as "\n", and per character b(old), i(talic), u(nderline) or "-".
struct Shown
{
    QString text;
    // Runs parallel to text, one style letter for each character; a line break counts as unstyled
    // "-", and "+" marks a character with more than one style. Equal lengths are what let a
    // mismatch be read by position.
    QString styles;
};

Shown shownByDocument(const QString &title)
{
    QTextDocument document;
    document.setHtml(bbCodeToHtml(title));
    Shown out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Paragraphs come as separate blocks, so the break goes between two blocks and not before
        // the first; styles gets its "-" at the same time to stay in step with text.
        if (block != document.begin()) {
            out.text += QLatin1Char('\n');
            out.styles += QLatin1Char('-');
        }
        // A fragment is a stretch of text with one character format, so its style letter is worked
        // out once and repeated for its characters.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            QChar style = QLatin1Char('-');
            if (f.fontWeight() >= QFont::Bold)
                style = QLatin1Char('b');
            // A style found on top of another turns the letter into "+": bold and italic go from
            // "b" to "+", and an underline after that leaves "+". The painter's side must collapse
            // combinations the same way or the two strings could not be compared.
            if (f.fontItalic())
                style = style == QLatin1Char('-') ? QLatin1Char('i') : QLatin1Char('+');
            if (f.fontUnderline())
                style = style == QLatin1Char('-') ? QLatin1Char('u') : QLatin1Char('+');
            for (QChar c : fragment.text()) {
                // A br inside a paragraph is stored as a line separator, not as a new block;
                // mapping it to "\n" makes both kinds of break look alike.
                out.text += c == QChar::LineSeparator ? QLatin1Char('\n') : c;
                out.styles += style;
            }
        }
    }
    return out;
}

// Brings the painter's form, a text with a list of styled runs, into the same shape as the
// document's. Text outside the runs keeps the "-" it is filled with here.
Shown shownByPainter(const SimpleMarkup &markup)
{
    Shown out{markup.text, QString(markup.text.size(), QLatin1Char('-'))};
    for (const SimpleMarkup::Run &run : markup.runs) {
        // Counts the styles set on the run; two or more give "+". A run is expected to carry at
        // least one style, since the last branch takes whatever is left as underline.
        const int kinds = int(run.bold) + int(run.italic) + int(run.underline);
        const QChar style = kinds > 1    ? QLatin1Char('+')
                            : run.bold   ? QLatin1Char('b')
                            : run.italic ? QLatin1Char('i')
                                         : QLatin1Char('u');
        // Writes by index into styles, so a run has to lie inside the text. For "Ann & Bob" with a
        // bold run at 0 of length 3 the result is "bbb------".
        for (int i = run.start; i < run.start + run.length; ++i)
            out.styles[i] = style;
    }
    return out;
}

// A page of one table: one row of the given cell titles, clickable.
Json tableOf(const QStringList &titles)
{
    Json head = Json::array();
    Json cells = Json::array();
    for (int c = 0; c < titles.size(); ++c) {
        // Head and cell are tied by this shared key, so the title at index 1 sits under column
        // "c1". The head needs "visibility" set to "visible", as a column without it is not shown.
        const std::string column = "c" + std::to_string(c);
        head.push_back(Json{{"value", column}, {"title", column}, {"visibility", "visible"}});
        cells.push_back(Json{{"value", column}, {"title", titles[c].toStdString()}});
    }
    Json table{{"class", "table"}, {"id", "tbl"}, {"head", head}};
    // The row's value 1 is what a click on it submits, as {"row":1}.
    table["body"] = Json::array({Json{{"value", 1}, {"clickable", true}, {"options", cells}}});
    return Json::array({table});
}
} // namespace

// Qt Test runs the private slots as separate tests, and feeds paintedAsTheDocumentShows from the
// slot of the same name ending in _data. Each test builds its own Page, so no view or recorded
// action carries over from one to the next.
class TstPxuTableView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void table();
    void tableBodyFailure();
    void tableRowClicks();
    void tableRowCeiling();
    void paintedAsTheDocumentShows_data();
    void paintedAsTheDocumentShows();
    void markupCellsPainted();
    void keptAcrossRebuild();
};

void TstPxuTableView::paintedAsTheDocumentShows_data()
{
    // No expected text is given: for painted titles it is taken from QTextDocument at run time, so
    // a new row needs just a title and whether the painter should accept it.
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("painted");
    // An ampersand followed by a blank or by the end of the title is accepted as plain text; one
    // followed directly by a letter, as in "AT&T" below, is refused because it could begin an
    // entity.
    QTest::newRow("bare ampersand") << "Smith & Co" << true;
    QTest::newRow("ampersand at the end") << "Smith &" << true;
    QTest::newRow("entities") << "a &amp; b &lt;c&gt; &quot;d&quot; &#233;t&#233;" << true;
    QTest::newRow("bold bbcode") << "[b]Ann[/b] and Bob" << true;
    // Covers an upper-case tag and the three spellings of br.
    QTest::newRow("html tags") << "<b>x</b> <i>y</i> <U>z</U><br>w<br/>v<br />u" << true;
    QTest::newRow("nested") << "[b]a <i>b</i> c[/b]" << true;
    QTest::newRow("unclosed bold") << "[b]to the end" << true;
    QTest::newRow("blanks around tags") << "a <b> b </b> c" << true;
    QTest::newRow("line breaks and blanks") << "  one  \n  two [br]  three\t " << true;
    QTest::newRow("empty bold") << "x[b][/b]y" << true;
    QTest::newRow("literal brackets") << "[1] & [i]x[/i]" << true;
    // From here on the reader must decline the title: it holds a tag, entity or nesting outside
    // the simple set, and one such piece is enough to refuse the whole title, as the colour row
    // with its plain "& y" shows.
    QTest::newRow("link") << "[url=https://example.org]x[/url]" << false;
    QTest::newRow("colour") << "[color=red]x[/color] & y" << false;
    QTest::newRow("size") << "[size=30]x[/size]" << false;
    QTest::newRow("image") << "[img=data:x]y[/img]" << false;
    QTest::newRow("actor") << "[actor=5]Ann[/actor]" << false;
    QTest::newRow("html link") << "<a href=\"x\">y</a>" << false;
    QTest::newRow("other tag") << "<span>y</span>" << false;
    QTest::newRow("less than") << "a < b" << false;
    QTest::newRow("named entity") << "a &nbsp; b &copy;" << false;
    QTest::newRow("word after ampersand") << "AT&T" << false;
    // Both tags are known ones, but they close in the wrong order, so the title is declined; the
    // properly nested row above is accepted.
    QTest::newRow("out of order") << "<b><i>x</b></i>" << false;
    QTest::newRow("stray close") << "x</b>" << false;
    // A numeric reference is not enough by itself: &#233; is accepted above, while this one names
    // a control character.
    QTest::newRow("control reference") << "a&#7;b" << false;
}

void TstPxuTableView::paintedAsTheDocumentShows()
{
    // What the painter draws is what the label's document shows: text,
    // blanks, line breaks and styles; what it cannot draw it leaves alone.
    QFETCH(QString, title);
    QFETCH(bool, painted);
    const std::optional<SimpleMarkup> markup = readSimpleMarkup(title);
    // Checked first because a failing QCOMPARE leaves the test, so the markup is not dereferenced
    // below when it is empty. Declined titles end here with nothing further to compare.
    QCOMPARE(markup.has_value(), painted);
    if (!markup)
        return;
    const Shown expected = shownByDocument(title);
    const Shown actual = shownByPainter(*markup);
    QCOMPARE(actual.text, expected.text);
    QCOMPARE(actual.styles, expected.styles);
}

void TstPxuTableView::markupCellsPainted()
{
    // An ampersand or a bold run is painted; a link still gets its renderer.
    Page page(tableOf({"Smith & Co", "[b]Ann[/b] &amp; Bea", "[url=https://example.org]x[/url]"}));
    auto *table = page.find<PxuTableView>();
    QVERIFY(table);
    // A painted cell has no widget, so cell() gives null and its content is read through
    // cellText() and cellFormats() instead.
    QVERIFY(!table->cell(0, 0));
    QCOMPARE(table->cellText(0, 0), QStringLiteral("Smith & Co"));
    QVERIFY(table->cellFormats(0, 0).isEmpty());
    QVERIFY(!table->cell(0, 1));
    QCOMPARE(table->cellText(0, 1), QStringLiteral("Ann & Bea"));
    const auto formats = table->cellFormats(0, 1);
    // One format range, start 0 and length 3, covers "Ann". Positions count in the text after tags
    // and entities are resolved, not in the raw title.
    QCOMPARE(formats.size(), 1);
    QCOMPARE(formats[0].start, 0);
    QCOMPARE(formats[0].length, 3);
    QCOMPARE(formats[0].format.fontWeight(), int(QFont::Bold));
    QVERIFY(qobject_cast<BbcodeWidget *>(table->cell(0, 2)));
    QVERIFY(table->findChildren<BbcodeWidget *>().size() == 1);
    // Grabbing the page runs the real paint code. The picture goes to the temp directory for a
    // person to look at; the test checks that it could be saved, not its pixels.
    const QImage shot = page.area.grab().toImage();
    QVERIFY(shot.save(QDir::temp().filePath(QStringLiteral("pxu_table_markup.png"))));
    // The styled cell is as wide as its text, and a click on it is a click on the row.
    QVERIFY(table->cellRect(0, 1).width() >= 120);
    // The click goes to the table's content widget at the cell's rectangle, since a painted cell
    // has no widget of its own to receive it.
    QTest::mouseClick(table->widget(), Qt::LeftButton, {}, table->cellRect(0, 1).center());
    QTRY_COMPARE(page.actions.size(), 1);
}

void TstPxuTableView::keptAcrossRebuild()
{
    // The host's answer rebuilds the view: the unchanged table is the same
    // view, still submits with its form, and keeps where it was scrolled; a
    // change to its rows builds it anew.
    Page page(tableOf({"Smith & Co", "[b]Ann[/b]"}));
    // A QPointer becomes null when its object is destroyed, which lets the test tell a view that
    // was kept from one that was rebuilt.
    QPointer<PxuTableView> first = page.find<PxuTableView>();
    QVERIFY(first);
    page.endBusy();
    QVERIFY(first);
    QCOMPARE(page.find<PxuTableView>(), first.data());
    QVERIFY(first->isVisible());
    // Clicking after the rebuild shows that the kept view is still connected: the submit arrives
    // and carries the form's id.
    QTest::mouseClick(first->rowBox(0), Qt::LeftButton);
    QTRY_COMPARE(page.actions.size(), 1);
    QCOMPARE(pxu_test::dump(page.actions[0].data["buttonData"]),
             QStringLiteral(R"({"action":"row","value":{"row":1}})"));
    QCOMPARE(page.actions[0].data["formId"], Json("f1"));

    // Names the table by its id and gives a new body without a head, so the new row is still shown
    // under the existing column "c0".
    Json changes = pxu_test::j(R"([{"id": "tbl", "body": [{"value": 2, "options": [
        {"value": "c0", "title": "Jones & Co"}]}]}])");
    page.endBusy(changes);
    // Waits for the old view to be destroyed before searching, so that the lookup below cannot
    // return it.
    QTRY_VERIFY(!first);
    auto *second = page.find<PxuTableView>();
    QVERIFY(second);
    QCOMPARE(second->cellText(0, 0), QStringLiteral("Jones & Co"));
}

void TstPxuTableView::table()
{
    Page page(pxu_test::j(R"([{"class": "table", "id": "tbl",
        "head": [{"value": "name", "title": "Name", "visibility": "visible"},
                 {"value": "gone", "title": "Gone"},
                 {"value": "edit", "title": "Edit", "visibility": "visible"},
                 {"value": "code", "title": "Code", "visibility": "visible"}],
        "body": [{"value": 7, "clickable": true, "options": [
                    {"value": "name", "title": "[url=https://example.org/ann]Ann[/url]"}, {"value": "gone", "title": "Never"},
                    {"value": "edit", "button": {"title": "Edit", "extra": {"icon": "send"}}},
                    {"value": "code", "copy": {"title": "Copy", "value": "A-1"}}]},
                 {"value": "r2", "options": [
                    {"value": "name", "title": "Bob  and\nBea"},
                    {"value": "edit", "button": {"title": "Off", "visibility": "disabled"}},
                    {"value": "code", "copy": {"title": "Copy", "value": "B-2", "visibility": "visible"}}]}]}])"));
    auto *table = page.find<PxuTableView>();
    QVERIFY(table);
    QStringList heads;
    for (auto *h : table->findChildren<QLabel *>(QStringLiteral("pxu_table_head")))
        heads << h->text();
    // "Gone" has no visibility and takes up no index, so the columns below are 0 for name, 1 for
    // edit and 2 for code, even though the first row has an option for "gone".
    QCOMPARE(heads, (QStringList{"Name", "Edit", "Code"}));
    QVERIFY(table->rowBox(0));
    QVERIFY(!table->rowBox(1));
    // A link is rendered, plain text painted (blanks as rich text shows them),
    // a copy cell without "visibility" and a missing option show nothing.
    QCOMPARE(table->cell(0, 0)->objectName(), QStringLiteral("pxu_table_text"));
    QVERIFY(!table->cell(1, 0));
    // The two blanks shrink to one but the line break stays.
    QCOMPARE(table->cellText(1, 0), QStringLiteral("Bob and\nBea"));
    QVERIFY(!table->cell(0, 2));
    QVERIFY(table->cellText(0, 2).isEmpty());
    QCOMPARE(table->cell(1, 2)->objectName(), QStringLiteral("pxu_table_copy"));
    // A disabled button is still built as a widget; it just cannot be pressed.
    QVERIFY(!table->cell(1, 1)->isEnabled());
    // The button sits in a clickable row, yet the submit must be the button's own, with the row's
    // value and the column's key. The number 7 stays a number in the result.
    QTest::mouseClick(qobject_cast<QPushButton *>(table->cell(0, 1)), Qt::LeftButton);
    QTRY_COMPARE(page.actions.size(), 1);
    QCOMPARE(pxu_test::dump(page.actions[0].data),
             QStringLiteral(R"({"page":"index","formId":"f1","sectionId":"s1","buttonId":"tbl",)"
                            R"("buttonData":{"action":"button","value":{"row":7,"col":"edit"}},)"
                            R"("data":{}})"));
    // A clickable row tapped twice submits twice; it never shows as selected.
    for (int i = 0; i < 2; ++i) {
        // Ends the busy state left by the previous submit before clicking again. The table and its
        // box are looked up afresh because the answer may have rebuilt the view.
        page.endBusy();
        auto *box = page.find<PxuTableView>()->rowBox(0);
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(!box->isChecked());
        // One action came from the button above, so the first tap makes 2 and the second makes 3.
        QTRY_COMPARE(page.actions.size(), 2 + i);
        QCOMPARE(pxu_test::dump(page.actions.last().data["buttonData"]),
                 QStringLiteral(R"({"action":"row","value":{"row":7}})"));
    }
}

void TstPxuTableView::tableRowClicks()
{
    // A clickable row submits from anywhere on it: a painted cell, a markup
    // cell, the gap between cells; every click again. Another row does not.
    Page page(pxu_test::j(R"([{"class": "table", "id": "tbl",
        "head": [{"value": "a", "title": "A", "visibility": "visible"},
                 {"value": "b", "title": "B", "visibility": "visible"}],
        "body": [{"value": "one", "clickable": true, "options": [
                    {"value": "a", "title": "Plain"}, {"value": "b", "title": "[color=red]Red[/color]"}]},
                 {"value": "two", "options": [{"value": "a", "title": "Still"}]}]}])"));
    auto *table = page.find<PxuTableView>();
    QWidget *content = table->widget();
    // Clicks and returns the submitted buttonData as text, or an empty string if no action arrives
    // within 300 ms. After a submit it ends the busy state and refreshes table and content, which
    // it captures by reference, so the next call does not use a view that was replaced.
    const auto clickAt = [&](QWidget *target, QPoint at) {
        const qsizetype before = page.actions.size();
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        if (!QTest::qWaitFor([&] { return page.actions.size() > before; }, 300))
            return QString();
        const QString data = pxu_test::dump(page.actions.last().data["buttonData"]);
        page.endBusy();
        table = page.find<PxuTableView>();
        content = table->widget();
        return data;
    };
    const QString row = QStringLiteral(R"({"action":"row","value":{"row":"one"}})");
    QCOMPARE(clickAt(content, table->cellRect(0, 0).center()), row);
    QCOMPARE(clickAt(content, table->cellRect(0, 0).center()), row);
    // Looked up after the two clicks above, since a widget fetched earlier might belong to a
    // replaced view.
    auto *red = qobject_cast<BbcodeWidget *>(table->cell(0, 1));
    QVERIFY(red);
    // Mouse events of a scrolling text widget arrive at its viewport, so that is the target. The
    // corner point checks that the row reacts across the cell and not just on the words.
    QCOMPARE(clickAt(red->viewport(), red->viewport()->rect().bottomRight() - QPoint(2, 2)), row);
    const QRect first = table->cellRect(0, 0);
    // Eight pixels past the right edge of the first cell lies in the gap between the two columns.
    QCOMPARE(clickAt(content, QPoint(first.right() + 8, first.center().y())), row);
    QCOMPARE(clickAt(content, table->cellRect(1, 0).center()), QString());
    QCOMPARE(clickAt(content, QPoint(2, 2)), QString()); // the header
    // Two clicks on the plain cell, one on the markup cell and one in the gap make 4; the second
    // row and the header added none.
    QCOMPARE(page.actions.size(), 4);
}

void TstPxuTableView::tableRowCeiling()
{
    // Rows past the ceiling are left out, with one line.
    Json body = Json::array();
    for (int i = 0; i < PxuTableView::kMaxRows + 3; ++i)
        body.push_back(
            Json{{"value", i}, {"options", Json::array({Json{{"value", "a"}, {"title", "Row"}}})}});
    Json table = pxu_test::j(R"({"class": "table", "id": "big",
                       "head": [{"value": "a", "title": "A", "visibility": "visible"}]})");
    table["body"] = body;
    // Has to be set before the page is built, because the message comes during the build; the test
    // fails if it does not appear. The numbers are written out, so changing kMaxRows means
    // changing this pattern too.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("\\[PXU\\]\\[table\\] id=big builds the "
                                                        "first 5000 of 5003 rows"));
    Page page(Json::array({table}));
    auto *view = page.find<PxuTableView>();
    QCOMPARE(view->model().rows.size(), size_t(PxuTableView::kMaxRows));
    // The last row kept has index kMaxRows - 1; asking for the one after it gives an empty text.
    QCOMPARE(view->cellText(PxuTableView::kMaxRows - 1, 0), QStringLiteral("Row"));
    QVERIFY(view->cellText(PxuTableView::kMaxRows, 0).isEmpty());
}

void TstPxuTableView::tableBodyFailure()
{
    // Registered ahead of the page, as building it logs the failure. The body's one row is the
    // number 1 instead of an object, which makes the table fail to build.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Unknown exception"));
    Page page(pxu_test::j(R"([{"class": "label", "id": "l", "value": "Still here"},
                    {"class": "table", "id": "t", "head": [{"value": "a", "visibility": "visible"}],
                     "body": [1]}])"));
    const auto panels = page.view->findChildren<DSErrorWidget *>();
    // One panel stands for the failed table; the label before it produces none, so the failure
    // stays with the component that caused it.
    QCOMPARE(panels.size(), 1);
    QVERIFY(panels[0]->message().startsWith(QLatin1String("Unknown exception:\n")));
    QVERIFY(!page.find<PxuTableView>());
}

// These tests create and click widgets, so they need the full application object that QTEST_MAIN
// sets up, not the guiless one.
QTEST_MAIN(TstPxuTableView)
#include "tst_pxu_table_view.moc"
