// The input components and the table as a user meets them: offscreen, with
// real clicks and key presses, submitted through the form's button.
#include "components/bbcode_widget.h"
#include "components/choice_views.h"
#include "components/edit_view.h"
#include "components/page_view.h"
#include "components/phone_view.h"
#include "components/pxu_picker_page.h"
#include "components/select_view.h"
#include "components/slider_view.h"
#include "widgets/ds_error_widget.h"
#include "widgets/hint_text.h"
#include "widgets/zel_pxu.h"

#include "pxu_page_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QtTest>

#include <cstdlib>

using namespace pxu;
using namespace pxu_test;

namespace {
// An empty result means two things alike: the widget holds no HintText, or it holds one that is
// hidden. Visibility is taken relative to w, so the answer does not depend on whether w's own
// parents are shown.
QString hintOf(QWidget *w)
{
    auto *hint = w->findChild<HintText *>();
    return hint && hint->isVisibleTo(w) ? hint->text() : QString();
}

// Types lines into a multi-line field, pressing Return between them.
void typeLines(QWidget *w, int lines)
{
    // Return goes before each line but the first, so six lines make six paragraphs with five
    // Returns and no empty paragraph at the end. The height checks rely on that count.
    for (int i = 0; i < lines; ++i) {
        if (i)
            QTest::keyClick(w, Qt::Key_Return);
        QTest::keyClicks(w, "x");
    }
}

} // namespace

// QtTest runs the private slots as tests and treats a slot ending in _data as the row source for
// the slot of the same name. Widgets are built anew inside each test, so no test depends on what
// an earlier one typed.
class TstPxuInputsView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void editTypingAndValues();
    void editRequiredAndUnsupported();
    void editPasswordMaskAndMultiline();
    void editDatePicker();
    void phone();
    void phoneChecks_data();
    void phoneChecks();
    void selectStartAndPicker();
    void multiSelectPicker();
    void emptyPickerAndBack();
    void radioCheckToggle();
    void slider();
    void sliderSubmitOnChange();
    void sliderKeepsMovedValue();
    void ampersandsAreText_data();
    void ampersandsAreText();
    void keptAcrossRebuild();
    void keptPerFormAndSection_data();
    void keptPerFormAndSection();
    void outsideAForm();
    void screenshot();
};

void TstPxuInputsView::editTypingAndValues()
{
    Page page(j(R"([{"class": "edit", "id": "f", "type": "float"},
                    {"class": "edit", "id": "i", "type": "int"},
                    {"class": "edit", "id": "e", "type": "float"},
                    {"class": "edit", "id": "p", "type": "phone"},
                    {"class": "edit", "id": "t", "value": 5, "title": "Name"},
                    {"class": "edit", "id": "n.h", "type": "int", "value": "1a2"}])"));
    // The indexes below count on the fields being found in schema order: 0 is f, 3 is p, 5 is n.h.
    const auto edits = page.view->findChildren<PxuEditView *>();
    QCOMPARE(edits.size(), 6);
    // Typed one character at a time, the second point is dropped when typed.
    QTest::keyClicks(edits[0]->lineEdit(), "1.2.3");
    QCOMPARE(edits[0]->lineEdit()->text(), QStringLiteral("1.23"));
    QTest::keyClicks(edits[1]->lineEdit(), "1a2");
    QCOMPARE(edits[1]->lineEdit()->text(), QStringLiteral("12"));
    // The phone type keeps digits, plus, blank, brackets and hyphen. The x and the # are dropped
    // as they are typed, and the text around them stays.
    QTest::keyClicks(edits[3]->lineEdit(), "+1 (55)x-#5");
    QCOMPARE(edits[3]->lineEdit()->text(), QStringLiteral("+1 (55)-5"));
    // A refused start text stays until the first edit.
    QCOMPARE(edits[5]->lineEdit()->text(), QStringLiteral("1a2"));
    // The type decides the JSON kind: float and int give numbers, an empty float gives null, and
    // so does "1a2", which is no int. The untyped field turns its start number 5 into the string
    // "5". The dot in the id n.h makes a nested object. Keys are compared in order, too.
    const Json data = page.send();
    QCOMPARE(dump(data), QStringLiteral(R"({"f":1.23,"i":12,"e":null,"p":"+1 (55)-5","t":"5",)"
                                        R"("n":{"h":null}})"));
}

// Four edit views come from five items, because c becomes a plain label. Index 2 is therefore d
// and index 3 is e.
void TstPxuInputsView::editRequiredAndUnsupported()
{
    Page page(j(R"([{"class": "edit", "id": "a", "required": true, "helpMsg": "Your name"},
                    {"class": "edit", "id": "b", "required": true, "disabled": true},
                    {"class": "edit", "id": "c", "type": "Float"},
                    {"class": "edit", "id": "d", "error": "true", "errorMsg": "Bad"},
                    {"class": "edit", "id": "e", "error": true, "errorMsg": ""}])"));
    auto *unsupported = page.find<QLabel>(QStringLiteral("pxu_edit_unsupported"));
    QVERIFY(unsupported);
    // Type names are matched by exact letter case: "float" is a known type in the test above,
    // "Float" is not.
    QCOMPARE(unsupported->text(), QStringLiteral("not supported edit component with type: Float"));
    const auto edits = page.view->findChildren<PxuEditView *>();
    QCOMPARE(edits.size(), 4);
    QCOMPARE(hintOf(edits[0]), QStringLiteral("Your name"));
    // The string "true" is no error flag; an error flag without a message shows none.
    QCOMPARE(hintOf(edits[2]), QString());
    QCOMPARE(hintOf(edits[3]), QString());
    // A null result means that the checks stopped the submit. Here the empty field a is the cause;
    // b is empty and required as well, but it is disabled.
    QVERIFY(page.send().is_null());
    QCOMPARE(hintOf(edits[0]), QStringLiteral("Field should be filled"));
    // The help text and the error share one HintText, so the error takes the place of "Your name",
    // and the flag tells the two apart.
    QVERIFY(edits[0]->findChild<HintText *>()->isError());
    // The message stays while the user types, until the next submit.
    QTest::keyClicks(edits[0]->lineEdit(), "Ann");
    QCOMPARE(hintOf(edits[0]), QStringLiteral("Field should be filled"));
    const Json data = page.send();
    // The required disabled field passes; the unsupported kind writes nothing.
    QCOMPARE(dump(data), QStringLiteral(R"({"a":"Ann","b":"","d":"","e":""})"));
}

void TstPxuInputsView::editPasswordMaskAndMultiline()
{
    Page page(j(R"([{"class": "edit", "id": "pw", "type": "password"},
                    {"class": "edit", "id": "m", "type": "multiline", "maxLines": 1},
                    {"class": "edit", "id": "m2", "type": "multiline", "maxLines": "7"},
                    {"class": "edit", "id": "w", "type": "multiline", "maxLines": 6},
                    {"class": "edit", "id": "r", "type": "multiline", "maxLines": 6}])"));
    auto *pw = page.view->findChildren<PxuEditView *>()[0]->lineEdit();
    QCOMPARE(pw->echoMode(), QLineEdit::Password);
    QVERIFY(pw->inputMethodHints() & Qt::ImhNoPredictiveText);
    QVERIFY(pw->inputMethodHints() & Qt::ImhSensitiveData);
    // The action is found by its object name, so renaming it in the component breaks this test. It
    // is triggered twice to prove that it flips both ways and leaves the field masked for the
    // typing below.
    QAction *toggle = pw->findChild<QAction *>(QStringLiteral("pxu_password_toggle"));
    QVERIFY(toggle);
    toggle->trigger();
    QCOMPARE(pw->echoMode(), QLineEdit::Normal);
    toggle->trigger();
    QCOMPARE(pw->echoMode(), QLineEdit::Password);
    QTest::keyClicks(pw, "s3cret");
    auto *m = page.view->findChildren<PxuEditView *>()[1]->textEdit();
    auto *m2 = page.view->findChildren<PxuEditView *>()[2]->textEdit();
    // Taken while the field is empty, this is the height of the three-line minimum. The other
    // multi-line fields on the page are measured against it.
    const int three = m->height();
    typeLines(m, 6);
    // maxLines 1 counts as 3: the field does not grow.
    QCOMPARE(m->height(), three);
    typeLines(m2, 9);
    // The limit arrives as the string "7" here, and the field still grows past three lines.
    QVERIFY(m2->height() > three);
    // One long paragraph grows the field by the lines it wraps to, up to the
    // maximum, as far as six typed lines do.
    auto *wrapped = page.view->findChildren<PxuEditView *>()[3]->textEdit();
    auto *lines = page.view->findChildren<PxuEditView *>()[4]->textEdit();
    // Eight lines against a limit of six bring this field to its full height, which serves as the
    // reference for the wrapped text.
    typeLines(lines, 8);
    QVERIFY(lines->height() > three);
    // That is 225 characters without a Return: enough to wrap past three lines at this page's
    // width, yet short of six. A height counted by paragraphs would stay at the minimum and fail
    // the next check.
    QTest::keyClicks(wrapped, QString(QStringLiteral("wrapping ")).repeated(25));
    QVERIFY(wrapped->height() > three);
    QVERIFY(wrapped->height() < lines->height());
    // With 125 words in one paragraph the text needs more than six lines, so the height has to
    // stop exactly where the typed lines stopped.
    QTest::keyClicks(wrapped, QString(QStringLiteral("wrapping ")).repeated(100));
    QCOMPARE(wrapped->height(), lines->height());
    // The masking concerns the display alone: the submit carries the typed characters.
    QCOMPARE(dump(page.send()["pw"]), QStringLiteral("\"s3cret\""));
}

void TstPxuInputsView::editDatePicker()
{
    Page page(j(R"([{"class": "edit", "id": "d", "type": "date", "title": "Day"},
                    {"class": "edit", "id": "x", "type": "date", "value": "1987-03-05"}])"));
    auto *form = page.find<PxuFormView>();
    auto *date = page.view->findChildren<PxuEditView *>()[0];
    QVERIFY(date->lineEdit()->isReadOnly());
    QTest::mouseClick(date->lineEdit(), Qt::LeftButton);
    // The click has already returned while the dialog is open, so the picker must not block in a
    // nested exec(). The steps below drive it from outside.
    QDialog *picker = date->datePicker();
    QVERIFY(picker);
    auto *calendar = picker->findChild<QCalendarWidget *>();
    // Without a start value the picker begins at today's date.
    QCOMPARE(calendar->selectedDate(), QDate::currentDate());
    QCOMPARE(calendar->minimumDate(), QDate(1900, 1, 1));
    QCOMPARE(calendar->maximumDate(), QDate(2100, 1, 1));
    calendar->setSelectedDate(QDate(2024, 2, 29));
    // OK is what takes the calendar's date over into the field, as year-month-day text.
    QTest::mouseClick(picker->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    QCOMPARE(date->lineEdit()->text(), QStringLiteral("2024-02-29"));
    // Written at once, before any submit.
    QCOMPARE(dump(form->form()->values()), QStringLiteral(R"({"d":"2024-02-29"})"));
    // A start date opens the picker on it; cancelling changes nothing.
    auto *other = page.view->findChildren<PxuEditView *>()[1];
    QTest::mouseClick(other->lineEdit(), Qt::LeftButton);
    QTRY_VERIFY(other->datePicker());
    QCOMPARE(other->datePicker()->findChild<QCalendarWidget *>()->selectedDate(),
             QDate(1987, 3, 5));
    QTest::mouseClick(
        other->datePicker()->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel),
        Qt::LeftButton);
    QCOMPARE(other->lineEdit()->text(), QStringLiteral("1987-03-05"));
    // From the keyboard: Space or Enter on the focused field opens it.
    QTRY_VERIFY(!other->datePicker());
    // The dialog is rejected and awaited in every round, so Return is tried from a closed picker
    // just as Space is.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        QTest::keyClick(other->lineEdit(), key);
        QVERIFY(other->datePicker());
        other->datePicker()->reject();
        QTRY_VERIFY(!other->datePicker());
    }
    // Other keys neither open the picker nor change the text, since the field is read-only; the
    // submit below still carries the start date.
    QTest::keyClick(other->lineEdit(), Qt::Key_A);
    QVERIFY(!other->datePicker());
    QCOMPARE(dump(page.send()), QStringLiteral(R"({"d":"2024-02-29","x":"1987-03-05"})"));
}

void TstPxuInputsView::phone()
{
    Page page(j(R"([{"class": "phone", "id": "ph", "value": {"countryCode": "+7", "number": "12a"},
                     "options": [{"title": "DE", "value": "+49"}, {"title": "US", "value": "+1"}]},
                    {"class": "phone", "id": "t", "title": "Mobile"}])"));
    const auto phones = page.view->findChildren<PxuPhoneView *>();
    // A code no option carries: no entry shown, and the form still receives it.
    QCOMPARE(phones[0]->codeBox()->currentIndex(), -1);
    QCOMPARE(phones[0]->codeBox()->count(), 2);
    // The default placeholder appears on the phone without a title; the one titled "Mobile" leaves
    // its placeholder empty.
    QCOMPARE(phones[0]->numberField()->placeholderText(), QStringLiteral("Phone number"));
    QCOMPARE(phones[1]->numberField()->placeholderText(), QString());
    // The start text's letter goes at the first edit; a sixteenth digit is dropped.
    QTest::keyClicks(phones[0]->numberField(), "x3456789012345678");
    // The a of "12a" and the typed x are removed, which leaves 12 followed by sixteen typed
    // digits, eighteen in all. The limit of fifteen cuts off the final 6, 7 and 8.
    QCOMPARE(phones[0]->numberField()->text(), QStringLiteral("123456789012345"));
    // An untouched phone still sends an object with two empty strings, not null.
    QCOMPARE(dump(page.send()),
             QStringLiteral(R"({"ph":{"countryCode":"+7","number":"123456789012345"},)"
                            R"("t":{"countryCode":"","number":""}})"));
    // This rebuilds the view, so the pointers in phones must not be used from here on and the box
    // is looked up again.
    page.endBusy();
    auto *box = page.view->findChildren<PxuPhoneView *>()[0]->codeBox();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down); // chooses the first entry
    // Down moves from index -1 to entry 0, whose value is +49. The phone is looked up afresh at
    // each try, so no pointer is held while events run.
    QTRY_COMPARE(page.view->findChildren<PxuPhoneView *>()[0]->countryCode(),
                 QStringLiteral("+49"));
}

// Each row gives only the keys that matter to it; the test adds the class and the id. A row with
// an empty hint expects the submit to go through.
void TstPxuInputsView::phoneChecks_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("hint"); // "" when it passes
    // The preset code alone satisfies "required", although the number is missing.
    QTest::newRow("required preset code")
        << R"({"required": true, "value": {"countryCode": "+49"}})"
        << "";
    // Unlike an edit field, a required phone that is disabled still stops the submit when empty.
    QTest::newRow("required empty, disabled") << R"({"required": true, "disabled": true})"
                                              << "Required";
    // The pattern is searched for rather than matched whole: 55 is found inside 5550.
    QTest::newRow("pattern anywhere")
        << R"({"regexp": "55", "value": {"countryCode": "+1", "number": "5550"}})"
        << "";
    // A pattern that does not compile is treated as no check at all, so a faulty schema does not
    // lock the user out of the form.
    QTest::newRow("invalid pattern passes")
        << R"({"regexp": "([", "value": {"countryCode": "+1", "number": "5"}})"
        << "";
    // The nested plus signs allow a huge number of ways to split the run of a's, and the "!" makes
    // each of them fail. The row passes only if matching gives up after bounded work and counts as
    // a mismatch. The letters are there because a start text is not filtered.
    QTest::newRow("runaway pattern ends") << R"({"regexp": "(a+)+$", "errorMsg": "Wrong number",
              "value": {"number": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!"}})"
                                          << "Wrong number";
    // After JSON unescaping the pattern asks for +49 at the start, which this +1 number does not
    // have. With no errorMsg in the item, the built-in message is shown.
    QTest::newRow("default message")
        << R"({"regexp": "^\\+49", "value": {"countryCode": "+1", "number": "5"}})"
        << "Invalid phone number";
}

void TstPxuInputsView::phoneChecks()
{
    QFETCH(QString, item);
    QFETCH(QString, hint);
    Json phone = Json::parse(item.toStdString());
    phone["class"] = "phone";
    phone["id"] = "ph";
    Page page(Json::array({phone}));
    auto *view = page.find<PxuPhoneView>();
    const Json data = page.send();
    // This ties the two results together: data is null exactly when a hint is expected, so a
    // message without a stop, or a stop without a message, fails.
    QCOMPARE(data.is_null(), !hint.isEmpty());
    QCOMPARE(hintOf(view), hint);
}

void TstPxuInputsView::selectStartAndPicker()
{
    Page page(j(R"([{"class": "select", "id": "s1", "title": "Colour", "value": "Blue",
                     "options": [{"title": "Red", "value": "r"}, {"title": "Blue", "value": "b"},
                                 {"title": "Gone", "value": "g", "visibility": "disabled"}]},
                    {"class": "select", "id": "s2", "value": "h",
                     "options": [{"title": "Hidden", "value": "h", "visibility": "hidden"}]}])"));
    const auto selects = page.view->findChildren<PxuSelectView *>();
    // "Blue" is the title of an option whose value is b, so a start value given as a title is
    // accepted. The picker below shows that row as selected.
    QCOMPARE(selects[0]->boxText(), QStringLiteral("Blue"));
    QTest::mouseClick(selects[0]->box(), Qt::LeftButton);
    PxuPickerPage *picker = selects[0]->picker();
    QVERIFY(picker);
    // The picker belongs to the top-level window, not to the select that opened it.
    QCOMPARE(picker->parentWidget(), page.area.window());
    // The search field has the focus from the start, so typing filters without a click.
    QVERIFY(picker->searchField()->hasFocus());
    // An option marked disabled is still listed; it merely cannot be chosen.
    QCOMPARE(picker->shownTitles(), (QStringList{"Red", "Blue", "Gone"}));
    QListWidget *list = picker->list();
    // The chosen row carries its check mark at its end; the others nothing there.
    const QImage shot = list->viewport()->grab().toImage();
    // The picture is kept for a person to look at. Its result is not checked, so an unwritable
    // temp folder does not fail the test.
    shot.save(QDir::temp().filePath(QStringLiteral("pxu_select_picker.png")));
    const QColor primary = picker->palette().color(QPalette::Highlight);
    // Counts the pixels near the row's right edge that come close to the highlight colour. Row
    // rectangles are in viewport coordinates, which is why the viewport and not the whole list was
    // grabbed.
    const auto marksAtEnd = [&shot, list, primary](int row) {
        const QRect r = list->visualItemRect(list->item(row));
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.right() - 40; x <= r.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // The three channel differences are added and must stay below 40, to allow for
                // smoothed edges. A pixel off by 10 in each channel gives 30 and counts; one off
                // by 20 in each gives 60 and does not.
                n += std::abs(c.red() - primary.red()) + std::abs(c.green() - primary.green()) +
                                 std::abs(c.blue() - primary.blue()) <
                             40
                         ? 1
                         : 0;
            }
        return n;
    };
    QVERIFY(list->item(1)->isSelected());
    // Asking for more than ten pixels keeps a few stray ones from passing as a check mark.
    QVERIFY(marksAtEnd(1) > 10);
    QCOMPARE(marksAtEnd(0), 0);
    // A disabled row does not react.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(2)).center());
    QVERIFY(selects[0]->picker());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    // In a single select the click on a row both chooses and closes; no Done button is involved.
    QTRY_VERIFY(!selects[0]->picker());
    QCOMPARE(selects[0]->boxText(), QStringLiteral("Red"));
    // The submit carries the option's value r, not its title. The select whose only option is
    // hidden sends null.
    QCOMPARE(dump(page.send()), QStringLiteral(R"({"s1":"r","s2":null})"));
}

void TstPxuInputsView::multiSelectPicker()
{
    Page page(j(R"([{"class": "multiselect", "id": "m", "title": "Tags", "required": true,
                     "options": [{"title": "Alpha", "value": "a"}, {"title": "Cabin", "value": "c"},
                                 {"title": "Bravo", "value": "b"}]},
                    {"class": "multiselect", "id": "one", "value": "b",
                     "options": [{"title": "B", "value": "b"}]}])"));
    auto *multi = page.view->findChildren<PxuSelectView *>()[0];
    // A single start value is wrapped in a list, so a multiselect's value has the same shape
    // however the server wrote it.
    QCOMPARE(dump(page.view->findChildren<PxuSelectView *>()[1]->currentValue()),
             QStringLiteral(R"(["b"])"));
    QVERIFY(page.send().is_null());
    // This component shows its message in a named QLabel, so hintOf is of no use here.
    auto *error = multi->findChild<QLabel *>(QStringLiteral("pxu_select_error"));
    QCOMPARE(error->text(), QStringLiteral("Field should be filled"));
    QTest::mouseClick(multi->box(), Qt::LeftButton);
    PxuPickerPage *picker = multi->picker();
    QVERIFY(!picker->selectedButton()->isVisible());
    QListWidget *list = picker->list();
    // Rows are positions in the list as currently filtered, so the same number can mean another
    // option after a search.
    const auto click = [&](int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    };
    click(2); // Bravo
    click(0); // Alpha
    // The working set keeps the order of the clicks, Bravo before Alpha, and not the order of the
    // options.
    QCOMPARE(picker->workingSet(), (QStringList{"b", "a"}));
    QCOMPARE(picker->selectedButton()->text(), QStringLiteral("Selected: 2"));
    QVERIFY(picker->selectedButton()->isVisible());
    // Search: blanks around, any letter case, letters together.
    QTest::keyClicks(picker->searchField(), "  AB ");
    // With the blanks trimmed and the case ignored, "ab" occurs in Cabin. Alpha and Bravo both
    // contain an a, but not followed by a b.
    QCOMPARE(picker->shownTitles(), (QStringList{"Cabin"}));
    // Row 0 is Cabin now. Bravo and Alpha are filtered out of the list but must stay chosen, as
    // the selection of three shows after Done.
    click(0);
    QTest::mouseClick(picker->doneButton(), Qt::LeftButton);
    QTRY_VERIFY(!multi->picker());
    QCOMPARE(multi->selection(), (QStringList{"b", "a", "c"}));
    // The box lists titles in option order; the message stays until the next submit.
    QCOMPARE(multi->boxText(), QStringLiteral("Alpha, Cabin, Bravo"));
    QCOMPARE(error->text(), QStringLiteral("Field should be filled"));
    // Two orders exist side by side: the data follows the clicks (b, a, c) while the box follows
    // the options.
    QCOMPARE(dump(page.send()), QStringLiteral(R"({"m":["b","a","c"],"one":["b"]})"));
}

void TstPxuInputsView::emptyPickerAndBack()
{
    Page page(j(R"([{"class": "multiselect", "id": "m", "value": ["x"]},
                    {"class": "select", "id": "s", "options": [{"title": "A", "value": "a"}]}])"));
    const auto selects = page.view->findChildren<PxuSelectView *>();
    QTest::mouseClick(selects[0]->box(), Qt::LeftButton);
    PxuPickerPage *picker = selects[0]->picker();
    // The multiselect has no options at all, and the picker still opens, with this text in place
    // of rows.
    QVERIFY(picker->nothingFound()->isVisible());
    QCOMPARE(picker->nothingFound()->text(), QStringLiteral("Nothing found"));
    QTest::mouseClick(picker->doneButton(), Qt::LeftButton);
    QTRY_VERIFY(!selects[0]->picker());
    // The start value x matches no option, and after Done it is not part of the selection.
    QVERIFY(selects[0]->selection().isEmpty());
    // Escape leaves the select's picker without a choice.
    QTest::mouseClick(selects[1]->box(), Qt::LeftButton);
    QVERIFY(selects[1]->picker());
    QTest::keyClick(selects[1]->picker()->searchField(), Qt::Key_Escape);
    QTRY_VERIFY(!selects[1]->picker());
    // Empty differs by kind: a multiselect sends an empty list, a select sends null.
    QCOMPARE(dump(page.send()), QStringLiteral(R"({"m":[],"s":null})"));
    // A rebuild of the view takes an open picker away with its component.
    QTest::mouseClick(page.view->findChildren<PxuSelectView *>()[1]->box(), Qt::LeftButton);
    // The picker is parented to the window, so it does not go away merely as a child of the
    // select. A QPointer turns null when its object is destroyed, which lets the test see this
    // without touching freed memory.
    const QPointer<PxuPickerPage> open = page.view->findChildren<PxuSelectView *>()[1]->picker();
    QVERIFY(open);
    page.endBusy();
    // Objects released with deleteLater() are destroyed when their DeferredDelete event is
    // handled. Sending those events here does it at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(!open);
}

void TstPxuInputsView::radioCheckToggle()
{
    Page page(j(R"([{"class": "radio", "id": "r", "title": "Size", "value": "h",
                     "options": [{"title": "Hidden", "value": "h", "visibility": "hidden"},
                                 {"title": "S", "value": "s"}, {"title": "M", "value": "m"},
                                 {"title": "X", "value": "x", "visibility": "hidden"}]},
                    {"class": "check", "id": "c1", "title": "Agree", "value": "true"},
                    {"class": "check", "id": "c2", "title": "News", "value": true},
                    {"class": "toogle", "id": "t1", "title": "Dark", "required": true, "disabled": true},
                    {"class": "toogle", "id": "t2", "title": "Loud"},
                    {"class": "check", "id": "c3", "title": "Must", "required": true}])"));
    auto *radio = page.find<PxuRadioView>();
    // The two hidden options get no button, so index 0 is S and index 1 is M.
    QCOMPARE(radio->buttons().size(), 2);
    // Dividers stand between buttons, hence one for two buttons.
    QCOMPARE(radio->dividerCount(), 1);
    for (auto *b : radio->buttons())
        QVERIFY(!b->isChecked());
    const auto checks = page.view->findChildren<PxuCheckView *>();
    // The string "true" does not tick the box; the boolean in the next item does.
    QVERIFY(!checks[0]->control()->isChecked());
    QVERIFY(checks[1]->control()->isChecked());
    // Both classes build a PxuCheckView, and "toogle" puts a PxuSwitch in it as the control. In
    // schema order the indexes are c1, c2, t1, t2, c3.
    QVERIFY(qobject_cast<PxuSwitch *>(checks[3]->control()));
    // A click on the title flips, like a click on the control.
    QTest::mouseClick(checks[3]->titleLabel(), Qt::LeftButton);
    QVERIFY(checks[3]->flag());
    // c3 is required and not ticked, so nothing is sent. The toggle t1 is required and off as
    // well, but disabled, and does not stop the submit.
    QVERIFY(page.send().is_null());
    QCOMPARE(hintOf(checks[4]), QStringLiteral("Field should be filled"));
    QTest::mouseClick(checks[4]->control(), Qt::LeftButton);
    // The radio still sends h: a start value naming a hidden option is kept, although no button
    // shows it, until the user picks another.
    QCOMPARE(dump(page.send()), QStringLiteral(R"({"r":"h","c1":false,"c2":true,"t1":false,)"
                                               R"("t2":true,"c3":true})"));
    page.endBusy();
    radio = page.find<PxuRadioView>();
    QTest::mouseClick(radio->buttons()[1], Qt::LeftButton);
    QCOMPARE(dump(page.send()["r"]), QStringLiteral("\"m\""));
}

void TstPxuInputsView::slider()
{
    Page page(j(R"([{"class": "slider", "id": "big", "value": 150},
                    {"class": "slider", "id": "half", "title": "Half",
                     "extra": {"min": 0, "max": 10, "step": 0.5}},
                    {"class": "slider", "id": "off", "disabled": true, "submitOnChange": true}])"));
    // This pointer is used again after endBusy, so the test counts on the form view outliving the
    // rebuild. The sliders are looked up again.
    auto *form = page.find<PxuFormView>();
    const auto sliders = page.view->findChildren<PxuSliderView *>();
    // The start value 150 is held to the upper end of the default range, 100, and the thumb stands
    // at its last position.
    QCOMPARE(sliders[0]->value(), 100.0);
    QCOMPARE(sliders[0]->slider()->value(), sliders[0]->slider()->maximum());
    QCOMPARE(sliders[1]->minLabel()->text(), QStringLiteral("0.0"));
    QCOMPARE(sliders[1]->maxLabel()->text(), QStringLiteral("10.0"));
    // The slider's integer positions count steps: (10 - 0) / 0.5 gives 20.
    QCOMPARE(sliders[1]->slider()->maximum(), 20);
    // Untouched sliders write nothing.
    QCOMPARE(dump(page.send()), QStringLiteral("{}"));
    page.endBusy();
    auto *half = page.view->findChildren<PxuSliderView *>()[1];
    half->slider()->setFocus();
    QTest::keyClick(half->slider(), Qt::Key_Right);
    // One arrow key is one step, from 0 to 0.5.
    QCOMPARE(half->value(), 0.5);
    // Written at each change.
    QCOMPARE(dump(form->form()->values()), QStringLiteral(R"({"half":"0.5"})"));
    // A disabled slider neither changes nor submits.
    auto *off = page.view->findChildren<PxuSliderView *>()[2];
    QVERIFY(!off->slider()->isEnabled());
    QTest::mouseClick(off->slider(), Qt::LeftButton);
    QCOMPARE(off->value(), 0.0);
    // A submit might arrive through the event loop, so the test gives it time. The one action
    // counted below comes from the send() above.
    QTest::qWait(20);
    QCOMPARE(page.actions.size(), 1);
    // A click on a continuous slider's groove moves the thumb there.
    auto *big = page.view->findChildren<PxuSliderView *>()[0];
    // Four pixels from the left edge is close to the minimum, and the thumb stood at 100. A groove
    // click that moved by a page instead would leave the value above 10.
    QTest::mouseClick(big->slider(), Qt::LeftButton, {}, QPoint(4, big->slider()->height() / 2));
    QVERIFY(big->value() < 10);
    // The stored text must equal what the model's formatter makes of the value.
    QCOMPARE(QString::fromStdString(big->currentValue().get<std::string>()),
             PxuSliderModel::valueText(big->value()));
}

void TstPxuInputsView::sliderSubmitOnChange()
{
    Json items = j(R"([{"class": "edit", "id": "name", "required": true}])");
    // The labels fill more than the 300 pixels of the page's height, so the required field at the
    // top is out of sight while the slider is being used.
    for (int i = 0; i < 20; ++i)
        items.push_back(
            Json{{"class", "label"}, {"id", "l" + std::to_string(i)}, {"value", "Line"}});
    items.push_back(j(R"({"class": "slider", "id": "mood", "submitOnChange": true,
                          "extra": {"measure": "%"}})"));
    Page page(items, {480, 300});
    auto *form = page.find<PxuFormView>();
    auto *slider = page.find<PxuSliderView>();
    page.area.ensureWidgetVisible(slider);
    const int before = page.area.verticalScrollBar()->value();
    // Without a page that is really scrolled down, the later check for scrolling back up would
    // mean nothing.
    QVERIFY(before > 0);
    // The two clicks aim at different places, 3/8 and 1/2 of the width, so the second one changes
    // the value again.
    QTest::mouseClick(slider->slider(), Qt::LeftButton, {},
                      QPoint(slider->slider()->width() * 3 / 8, slider->slider()->height() / 2));
    // The value is written, the checks fail, nothing is sent, the field comes into view.
    QVERIFY(form->form()->values().contains("mood"));
    // The failed check scrolls towards the top, where the required field is, so the bar's value
    // has to fall.
    QTRY_VERIFY(page.area.verticalScrollBar()->value() < before);
    QTest::qWait(20);
    QVERIFY(page.actions.isEmpty());
    QCOMPARE(hintOf(page.find<PxuEditView>()), QStringLiteral("Field should be filled"));
    // Filled in, letting go of the slider submits it with the slider's id.
    QTest::keyClicks(page.find<PxuEditView>()->lineEdit(), "Ann");
    // The failed submit moved the page up, so the slider must be brought back before it is
    // clicked.
    page.area.ensureWidgetVisible(slider);
    QTest::mouseClick(slider->slider(), Qt::LeftButton, {},
                      QPoint(slider->slider()->width() / 2, slider->slider()->height() / 2));
    QTRY_COMPARE(page.actions.size(), 1);
    // The slider takes the part of a button in the action: its id goes out as buttonId, with an
    // empty object as the button's data.
    QCOMPARE(dump(page.actions[0].data["buttonId"]), QStringLiteral("\"mood\""));
    QCOMPARE(dump(page.actions[0].data["buttonData"]), QStringLiteral("{}"));
    QVERIFY(page.actions[0].data["data"].contains("mood"));
}

void TstPxuInputsView::sliderKeepsMovedValue()
{
    Page page(j(R"([{"class": "slider", "id": "s", "extra": {"step": 2.5}}])"));
    auto *s = page.find<PxuSliderView>();
    s->slider()->setFocus();
    QTest::keyClick(s->slider(), Qt::Key_Right);
    // The first step from 0 is 2.5, sent as text.
    QCOMPARE(dump(page.send()), QStringLiteral(R"({"s":"2.5"})"));
    // The send failed: the host ends the overlay; the value the user still
    // sees travels with the second submit.
    page.endBusy();
    // This is a new slider after the rebuild; it takes up the moved value rather than its start
    // value.
    QCOMPARE(page.find<PxuSliderView>()->value(), 2.5);
    // The new slider was not touched itself, and an untouched slider writes nothing. The fact that
    // it had been moved must therefore survive the rebuild along with the value.
    QCOMPARE(dump(page.send()), QStringLiteral(R"({"s":"2.5"})"));
}

void TstPxuInputsView::ampersandsAreText_data()
{
    // Each kind whose server text becomes a button's text.
    QTest::addColumn<QString>("item");
    // The widget is found by this name, because the four kinds sit in different components.
    QTest::addColumn<QString>("objectName");
    QTest::newRow("button") << R"({"class": "button", "id": "b", "title": "&Remove everything"})"
                            << "pxu_button";
    // The column c has to be in the head and visible, so that the cell and its button are built.
    QTest::newRow("table button") << R"({"class": "table", "id": "t",
        "head": [{"value": "c", "visibility": "visible"}],
        "body": [{"value": 1, "options": [{"value": "c", "button": {"title": "&Remove everything"}}]}]})"
                                  << "pxu_table_button";
    QTest::newRow("table copy") << R"({"class": "table", "id": "t",
        "head": [{"value": "c", "visibility": "visible"}],
        "body": [{"value": 1, "options": [{"value": "c",
            "copy": {"title": "&Remove everything", "value": "x", "visibility": "visible"}}]}]})"
                                << "pxu_table_copy";
    QTest::newRow("radio option") << R"({"class": "radio", "id": "r",
        "options": [{"title": "&Remove everything", "value": "a"}]})"
                                  << "pxu_radio_option";
}

void TstPxuInputsView::ampersandsAreText()
{
    QFETCH(QString, item);
    QFETCH(QString, objectName);
    Page page(Json::array({Json::parse(item.toStdString())}));
    // QAbstractButton covers push buttons and radio buttons alike, so one test serves all rows.
    auto *button = page.find<QAbstractButton>(objectName);
    QVERIFY(button);
    // Shown as the server wrote it ("&&" draws one "&"), with no Alt key bound.
    QVERIFY(QKeySequence::mnemonic(button->text()).isEmpty());
    // A single "&" before the R would make Qt bind Alt+R and hide the sign. The component
    // therefore doubles it, and undoing the doubling must give the server's text back.
    QCOMPARE(button->text().replace(QStringLiteral("&&"), QStringLiteral("&")),
             QStringLiteral("&Remove everything"));
    QApplication::setActiveWindow(&page.area);
    // Qt fires shortcuts in the active window only. Without this wait the Alt+R check would pass
    // even if the key were bound.
    QVERIFY(QTest::qWaitForWindowActive(&page.area));
    QTest::keyClick(&page.area, Qt::Key_R, Qt::AltModifier);
    QTest::qWait(20);
    QVERIFY(page.actions.isEmpty());
    // A shortcut on a radio option would tick it without sending an action, so the action count
    // alone would not show it.
    if (auto *radio = qobject_cast<QRadioButton *>(button))
        QVERIFY(!radio->isChecked());
}

void TstPxuInputsView::keptAcrossRebuild()
{
    Page page(j(R"([{"class": "edit", "id": "e", "value": "start"},
                    {"class": "phone", "id": "p", "options": [{"title": "DE", "value": "+49"}]},
                    {"class": "check", "id": "c"}])"));
    // Typing goes on at the end of the start text: "start" and "ed" give "started".
    QTest::keyClicks(page.find<PxuEditView>()->lineEdit(), "ed");
    QTest::keyClicks(page.find<PxuPhoneView>()->numberField(), "151");
    QTest::mouseClick(page.find<PxuCheckView>()->control(), Qt::LeftButton);
    // No submit comes before this rebuild, so what the user typed must be kept from the typing
    // itself.
    page.endBusy();
    QCOMPARE(page.find<PxuEditView>()->text(), QStringLiteral("started"));
    QCOMPARE(page.find<PxuPhoneView>()->numberField()->text(), QStringLiteral("151"));
    QVERIFY(page.find<PxuCheckView>()->flag());
}

void TstPxuInputsView::keptPerFormAndSection_data()
{
    // Two places (forms, or sections of one form) that use the same ids; the
    // first place's button submits its own form. Two sections of one form
    // both save into that form: only what they show is theirs alone.
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QString>("firstForm");
    QTest::addColumn<bool>("ownData");
    // The forms differ by form id alone; their section and field ids are the same, so state kept
    // under the field id would mix them.
    QTest::newRow("two forms") << R"({"forms": [
        {"id": "A", "sections": [{"id": "s", "content": [{"class": "edit", "id": "comment"},
            {"class": "check", "id": "agree"}, {"class": "button", "id": "sendA", "title": "A"}]}]},
        {"id": "B", "sections": [{"id": "s", "content": [{"class": "edit", "id": "comment"},
            {"class": "check", "id": "agree"}, {"class": "button", "id": "sendB", "title": "B"}]}]}]})"
                               << "A" << true;
    QTest::newRow("two sections") << R"({"forms": [{"id": "F", "sections": [
        {"id": "Billing", "content": [{"class": "edit", "id": "comment"}, {"class": "check", "id": "agree"},
            {"class": "button", "id": "sendA", "title": "A"}]},
        {"id": "Shipping", "content": [{"class": "edit", "id": "comment"}, {"class": "check", "id": "agree"}]}]}]})"
                                  << "F" << false;
    // Here even the form ids and the section ids agree, so ids alone cannot tell the two fields
    // apart. Only the first form has a button.
    QTest::newRow("two forms of one id") << R"({"forms": [
        {"id": "A", "sections": [{"id": "s", "content": [{"class": "edit", "id": "comment"},
            {"class": "check", "id": "agree"}, {"class": "button", "id": "sendA", "title": "A"}]}]},
        {"id": "A", "sections": [{"id": "s", "content": [{"class": "edit", "id": "comment"},
            {"class": "check", "id": "agree"}]}]}]})"
                                         << "A" << true;
}

void TstPxuInputsView::keptPerFormAndSection()
{
    QFETCH(QString, schema);
    QFETCH(QString, firstForm);
    QFETCH(bool, ownData);
    // Declared before the view, the list outlives it, and so does the reference that the callback
    // holds.
    QList<ZelPxuActionSubmit> actions;
    ZelPxuConfig config{QStringLiteral("index"),
                        std::make_shared<Json>(Json::parse(schema.toStdString()))};
    config.onAction = [&actions](const ZelPxuActionSubmit &a) { actions.append(a); };
    ZelPxu view(config);
    view.resize(480, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto edits = view.findChildren<PxuEditView *>();
    auto checks = view.findChildren<PxuCheckView *>();
    QCOMPARE(edits.size(), 2);
    QTest::keyClicks(edits[0]->lineEdit(), "AAA");
    QTest::keyClicks(edits[1]->lineEdit(), "BBB");
    // Only the second box is ticked, so a state shared between the two places would show up in the
    // first.
    QTest::mouseClick(checks[1]->control(), Qt::LeftButton);
    // The host rebuilds after every answer, a failed send included.
    config.refreshKey = ZelPxu::newKey();
    view.update(config);
    QCoreApplication::processEvents();
    // The lists are filled again because the earlier pointers belong to the widgets from before
    // the rebuild.
    edits = view.findChildren<PxuEditView *>();
    checks = view.findChildren<PxuCheckView *>();
    QCOMPARE(edits[0]->text(), QStringLiteral("AAA"));
    QCOMPARE(edits[1]->text(), QStringLiteral("BBB"));
    QVERIFY(!checks[0]->flag());
    QVERIFY(checks[1]->flag());
    QPushButton *send = nullptr;
    // Both forms' buttons carry the same object name, so the first place's button is told apart by
    // its text.
    for (auto *b : view.findChildren<QPushButton *>(QStringLiteral("pxu_button")))
        if (b->text() == QLatin1String("A"))
            send = b;
    QVERIFY(send);
    QTest::mouseClick(send, Qt::LeftButton);
    QTRY_COMPARE(actions.size(), 1);
    QCOMPARE(dump(actions[0].data["formId"]), dump(Json(firstForm.toStdString())));
    // In two sections of one form, both fields write the same key, so the sent text says nothing
    // about which field kept what.
    if (!ownData)
        return;
    const Json &data = actions[0].data["data"];
    QCOMPARE(dump(data["comment"]), QStringLiteral("\"AAA\""));
    // The second form's tick must not reach the first form's data.
    QCOMPARE(dump(data["agree"]), QStringLiteral("false"));
}

void TstPxuInputsView::outsideAForm()
{
    // Without a form the inputs save nothing and say so; a slider's submit stops.
    ZelPxuState state;
    const ZelPxuParent parent{nullptr, nullptr, QString()};
    // An expected message that does not arrive fails the test, so this line also asserts that the
    // message is written. It has to stand before the constructor that writes it.
    QTest::ignoreMessage(QtDebugMsg, "[PXU][edit] id=e is outside a form: it saves nothing");
    PxuEditView edit(state, parent, readEditProps(j(R"({"id": "e", "type": "date"})")));
    QTest::ignoreMessage(QtDebugMsg, "[PXU][slider] id=s is outside a form: it saves nothing");
    PxuSliderView slider(state, parent,
                         readSliderProps(j(R"({"id": "s", "submitOnChange": true})")));
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    // The expression checks just the part with the id and leaves the rest of the line open.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("runActionSubmit\\] start buttonId=s"));
    QTest::ignoreMessage(QtDebugMsg, "[PXU][runActionSubmit] aborted: parent.form is null");
    slider.slider()->setFocus();
    QTest::keyClick(slider.slider(), Qt::Key_Right);
    // The aborted submit may run from the event loop. Its two messages need this time to arrive
    // before the test ends.
    QTest::qWait(20);
    // The slider still takes the user's move; being outside a form stops the saving and the
    // submit, not the input.
    QVERIFY(slider.moved());
}

void TstPxuInputsView::screenshot()
{
    Page page(j(R"([{"class": "edit", "id": "n", "title": "Name", "helpMsg": "As on your badge"},
        {"class": "edit", "id": "pw", "type": "password", "title": "Password", "value": "x"},
        {"class": "edit", "id": "d", "type": "date", "title": "Day", "value": "2024-02-29", "row": 1},
        {"class": "edit", "id": "q", "type": "int", "title": "Count", "row": 1},
        {"class": "phone", "id": "p", "title": "Phone", "value": {"countryCode": "+49", "number": "15112345"},
         "options": [{"title": "DE", "value": "+49"}, {"title": "US", "value": "+1"}]},
        {"class": "select", "id": "s", "title": "Team", "value": "d",
         "options": [{"title": "Design", "value": "d"}]},
        {"class": "multiselect", "id": "m", "title": "Topics", "required": true},
        {"class": "radio", "id": "r", "title": "Size", "value": "m",
         "options": [{"title": "Small", "value": "s"}, {"title": "Medium", "value": "m"}]},
        {"class": "check", "id": "c", "title": "I agree", "value": true},
        {"class": "toogle", "id": "t", "title": "Notify me", "value": true},
        {"class": "slider", "id": "sl", "title": "Mood", "value": 40, "extra": {"measure": "%"}},
        {"class": "table", "id": "tb",
         "head": [{"value": "a", "title": "Who", "visibility": "visible"},
                  {"value": "b", "title": "Action", "visibility": "visible"}],
         "body": [{"value": 1, "clickable": true, "options": [{"value": "a", "title": "[b]Ann[/b]"},
                   {"value": "b", "button": {"title": "Open"}}]},
                  {"value": 2, "clickable": true, "options": [{"value": "a", "title": "Bruno Keller"},
                   {"value": "b", "button": {"title": "Open"}}]}]}])"),
              {520, 1500});
    // The multiselect is required and has no options, so the submit is bound to fail and the
    // picture includes an error state.
    page.send(); // the required multiselect shows its message
    QCOMPARE(page.actions.size(), 0);
    // Set ZEL_TEST_SHOTS to collect the picture in another folder; the temp folder is used when it
    // is unset.
    const QString dir = qEnvironmentVariable("ZEL_TEST_SHOTS", QDir::tempPath());
    // Saving is checked here, so the chosen folder must exist and be writable.
    QVERIFY(page.view->grab().save(dir + QStringLiteral("/pxu_inputs.png")));
}

// This main creates the QApplication that widgets need. The moc include below it is required
// because the Q_OBJECT class is defined in a .cpp file, and it has to come after the class.
QTEST_MAIN(TstPxuInputsView)
#include "tst_pxu_inputs_view.moc"
