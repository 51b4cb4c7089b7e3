/*
 * Builds ZelPxu views from small JSON schemas and checks the widget tree, the debug output and the
 * submitted actions that come out of them. The usual path is a JSON literal, wrapped by pageWith
 * or schemaOf, handed to the view in a ZelPxuConfig; the test then finds widgets by type or object
 * name and drives them with QTest events. Other tests use the label, image and icon widgets and
 * the SVG sanitizer directly, without a page. Link opening and image loading go through
 * process-wide hooks on PxuHost, which tests replace with lambdas and cleanup resets. Expected
 * debug lines have to be announced before the call that prints them, because an announced line
 * that never arrives fails the test.
 */
#include "components/bbcode_widget.h"
#include "components/image_view.h"
#include "components/page_view.h"
#include "utils/svg_sanitizer.h"
#include "widgets/base_component.h"
#include "widgets/ds_error_widget.h"
#include "widgets/pxu_host.h"
#include "widgets/zel_pxu.h"
#include "widgets/zel_pxu_icon.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace pxu;

namespace {
Json j(const char *text)
{
    return Json::parse(text);
}

// Takes a whole page, for schemas that pageWith cannot express, such as one whose forms entry has
// the wrong type. The shared pointer is the form in which ZelPxuConfig receives a schema.
std::shared_ptr<Json> schemaOf(const char *text)
{
    return std::make_shared<Json>(Json::parse(text));
}

// A page of one form and one section holding the given items.
std::shared_ptr<Json> pageWith(const Json &items)
{
    Json page = j(R"({"forms": [{"id": "f1", "sections": [{"id": "s1", "content": []}]}]})");
    // Replaces the empty content array, so items must itself be an array, even for a single
    // component. The ids f1 and s1 are the same for every page made here.
    page["forms"][0]["sections"][0]["content"] = items;
    return std::make_shared<Json>(page);
}

// Gathers the text of each error panel at any depth below root; root itself is not searched. An
// empty list means that nothing failed to build.
QStringList errorMessages(QWidget *root)
{
    QStringList out;
    for (auto *e : root->findChildren<DSErrorWidget *>())
        out << e->message();
    return out;
}

// Encodes a one-colour picture in memory. PNG is lossless, so a decoded pixel equals the fill
// colour exactly and tests can compare against it. The default 20 by 10 is the size that images()
// expects back.
QByteArray pngBytes(QColor color, QSize size = {20, 10})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// An input field of a test: a line edit that validates as required.
class LineField : public PxuFormField
{
public:
    // Keeps a plain pointer to the edit, which stays owned by its parent widget. The form is given
    // the address of this object, so a field has to be removed from its form before it goes out of
    // scope.
    LineField(QString id, QLineEdit *edit)
        : m_id(std::move(id))
        , m_edit(edit)
    {}
    bool validateField() override { return !m_edit->text().isEmpty(); }
    // A dot in the id nests the value: a field with id a.name and text Ann ends up in the
    // submitted data as {"a":{"name":"Ann"}}.
    void saveField(ZelPxuForm &form) override { form.save(m_id, m_edit->text().toStdString()); }
    QObject *fieldObject() override { return m_edit; }

private:
    QString m_id;
    QLineEdit *m_edit;
};

// Writes a picture of the widget to the directory in ZEL_TEST_SHOTS, or to the temporary directory
// if that is not set. The result of save is not checked, so the pictures cannot make a test fail.
// A later run overwrites a picture of the same name.
void savePicture(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("ZEL_TEST_SHOTS", QDir::tempPath());
    w->grab().save(dir + QLatin1Char('/') + name);
}
} // namespace

// QTest runs the private slots as tests in the order declared here, so a new test has to be listed
// to run at all. The name cleanup is reserved by QTest and is not a test of its own.
class TstPxuView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void emptySchemaShowsPanel();
    void failingComponentOnly();
    void failingViewElsewhereShowsNoPanel();
    void unknownKindsTakeNoSpace();
    void layoutAndRows();
    void styleSheetHides();
    void buttonSubmitValidatesOwnForm();
    void invalidFieldScrolls();
    void updateRules();
    void mergeTooDeepShowsPanel();
    void labelSize();
    void labelLinks();
    void labelImagesGoThroughFetcher();
    void svgByAddressShowsThePlaceholderWhileLoading();
    void images();
    void imageShowsLoadedFraction();
    void svgLocalFileDrawsNothing();
    void icons();
    void copyToClipboardAndToast();
    void everyKindIsBuilt();
    void screenshot();
};

// Runs after each test, also after a failed one. The hooks installed by the tests capture their
// local variables by reference, so a hook left in place would reach into a finished test.
void TstPxuView::cleanup()
{
    PxuHost::setUrlOpener({});
    PxuHost::setImageFetcher({});
}

void TstPxuView::emptySchemaShowsPanel()
{
    // The message is printed while the view is being constructed, hence the announcement first. A
    // plain string must match in full, including both line breaks at the end.
    QTest::ignoreMessage(QtDebugMsg,
                         "[PXU] Something really unknown:  1. forms not first element\n\n");
    ZelPxu view(ZelPxuConfig{QStringLiteral("index"), std::make_shared<Json>(Json::object())});
    QCOMPARE(errorMessages(&view),
             QStringList{QStringLiteral("Exception:\n 1. forms not first element\n")});
    // The first label of the panel is its title. Plain text format matters because an error
    // message may quote schema content, which Qt could otherwise take for rich text.
    const auto labels = view.findChild<DSErrorWidget *>()->findChildren<QLabel *>();
    QCOMPARE(labels.first()->text(), QStringLiteral("error_build"));
    QCOMPARE(labels.first()->textFormat(), Qt::PlainText);
    // A schema that fails its check leaves the flag unset; updateRules covers the case where it is
    // set.
    QVERIFY(!view.schemaValidated());
    // A page entry of the wrong type fails through the same guard.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Something really unknown: .*forms"));
    // Here forms exists but is an object instead of an array. Only the start of the panel text is
    // compared, since the rest depends on the error raised.
    ZelPxu bad(ZelPxuConfig{QStringLiteral("index"), schemaOf(R"({"forms": {}})")});
    QVERIFY(errorMessages(&bad).first().startsWith(QStringLiteral("Exception:\n")));
}

void TstPxuView::failingComponentOnly()
{
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Unknown exception: .*id"));
    // The first label has a number as id where a string is expected, the second is valid. One bad
    // and one good neighbour show how far a failure spreads.
    ZelPxu view(ZelPxuConfig{QStringLiteral("index"),
                             pageWith(j(R"([{"class": "label", "id": 5, "value": "bad"},
                       {"class": "label", "id": "ok", "value": "Good"}])"))});
    // Exactly one panel, headed Unknown exception, marks a failed component; a failed page is
    // headed Exception, as in emptySchemaShowsPanel.
    const QStringList errors = errorMessages(&view);
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.first().startsWith(QStringLiteral("Unknown exception:\n")));
    // The rest of the page stays.
    const auto labels = view.findChildren<BbcodeWidget *>();
    // One label widget is left, so the failed component contributed a panel and no half-built
    // label.
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first()->toPlainText(), QStringLiteral("Good"));
    QVERIFY(view.findChild<PxuFormView *>());
}

void TstPxuView::failingViewElsewhereShowsNoPanel()
{
    ZelPxu view(ZelPxuConfig{QStringLiteral("index"), pageWith(Json::array())});
    // A view outside the package that fails to build fails as it always did:
    // the exception reaches its caller and no error panel appears anywhere.
    QWidget other;
    // The label gets its parent before the throw, so the other widget still owns and deletes it
    // although the function never returns.
    auto buildFailing = [&other]() -> QWidget * {
        auto *w = new QLabel(QStringLiteral("x"), &other);
        Q_UNUSED(w);
        throw std::runtime_error("view failed");
    };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, buildFailing());
    QVERIFY(other.findChildren<DSErrorWidget *>().isEmpty());
    QVERIFY(view.findChildren<DSErrorWidget *>().isEmpty());
}

void TstPxuView::unknownKindsTakeNoSpace()
{
    QTest::ignoreMessage(QtDebugMsg, "[PXU] WARNING: not supported widgetName: video");
    QTest::ignoreMessage(QtDebugMsg, "[PXU] WARNING: not supported widgetName: undefind_component");
    ZelPxu view(ZelPxuConfig{QStringLiteral("index"),
                             pageWith(j(R"([{"class": "video"}, {"id": "noclass"}])"))});
    // Each unsupported entry leaves a named widget of zero size in its place, so the page keeps
    // building around it.
    const auto empties = view.findChildren<QWidget *>(QStringLiteral("pxu_empty"));
    QCOMPARE(empties.size(), 2);
    for (QWidget *e : empties)
        QCOMPARE(e->size(), QSize(0, 0));
    // The placeholders are not wrapped in a BaseComponent, so only the three containers are
    // counted.
    QVERIFY(view.findChildren<BaseComponent *>().size() == 3); // page, form, section
}

void TstPxuView::layoutAndRows()
{
    ZelPxu view(ZelPxuConfig{
        QStringLiteral("index"),
        pageWith(j(R"([{"class": "button", "id": "b", "title": "Go", "type": "secondary", "row": 1},
                       {"class": "label", "id": "l", "value": "Text", "row": 1},
                       {"class": "label", "id": "h", "value": "Hidden", "visibility": "hidden"},
                       {"class": "label", "id": "e", "value": ""},
                       {"class": "divider", "id": "d"},
                       {"class": "button", "id": "main", "title": "Send"}])"))});
    view.resize(500, 800);
    view.show();
    // Widths and heights are meaningful only once the window is laid out and shown, so the checks
    // below wait for that.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto *row = view.findChild<QWidget *>(QStringLiteral("pxu_row"));
    QVERIFY(row);
    const auto buttons = view.findChildren<QPushButton *>(QStringLiteral("pxu_button"));
    QCOMPARE(buttons.size(), 2);
    // The indices rely on the buttons being found in schema order: the one in the row first, the
    // one at the end second.
    QPushButton *secondary = buttons[0];
    QPushButton *main = buttons[1];
    // The row's button keeps its natural width; the label takes the rest.
    QVERIFY(secondary->width() < 200);
    auto *label = row->findChild<BbcodeWidget *>();
    // With a view 500 wide, a button below 200 and a label above 250 can only hold if the label
    // takes the spare width. The limits are loose so that fonts and styles may differ.
    QVERIFY(label->width() > 250);
    // The main button: full width, 52 high.
    QCOMPARE(main->height(), 52);
    QVERIFY(main->width() > 450);
    // Hidden takes no space and builds nothing; the empty label keeps its margin.
    QVERIFY(!view.findChild<BaseComponent *>(view.renderState().uniqueKey + "-h"));
    // A component's object name is the view's unique key, a dash and the id from the schema, which
    // is how single components are looked up in these tests.
    auto *empty = view.findChild<BaseComponent *>(view.renderState().uniqueKey + "-e");
    QVERIFY(empty);
    QCOMPARE(empty->height(), BaseComponent::kBottomMargin);
    QVERIFY(view.findChild<QFrame *>(QStringLiteral("pxu_divider")));
}

void TstPxuView::styleSheetHides()
{
    ZelPxuConfig config{QStringLiteral("index"),
                        pageWith(j(R"([{"class": "label", "id": "x", "value": "X",
                                         "styleClass": "secret"},
                                        {"class": "label", "id": "y", "value": "Y"}])"))};
    // The rule applies to the styleClass of a component. The second label has no such class, so it
    // is not addressed by the rule.
    config.styleSheet = QStringLiteral("div .secret { visibility: hidden }");
    ZelPxu view(config);
    view.show();
    auto *x = view.findChild<BaseComponent *>(view.renderState().uniqueKey + "-x");
    // Hiding by style still builds the component and only keeps it invisible. In contrast,
    // visibility hidden in the schema builds nothing, as layoutAndRows checks.
    QVERIFY(x);
    QVERIFY(x->hiddenByStyle());
    QVERIFY(!x->isVisible());
    // A new style sheet alone shows it at the next build.
    config.styleSheet = QStringLiteral(".secret{display:block}");
    // The fresh key is what makes update build again; with the old key an update can leave the
    // view as it was, see updateRules.
    config.refreshKey = ZelPxu::newKey();
    view.update(config);
    // Looked up again because the update may have replaced the widgets, after which the earlier
    // pointer must not be used.
    x = view.findChild<BaseComponent *>(view.renderState().uniqueKey + "-x");
    QVERIFY(x && !x->hiddenByStyle());
    QTRY_VERIFY(x->isVisible());
}

// Follows one submit from the click to the action: only the form holding the button is validated
// and saved, the overlay goes up at once, and the action arrives through onAction. While the
// overlay is up, neither mouse nor keyboard may cause a second action.
void TstPxuView::buttonSubmitValidatesOwnForm()
{
    // The pressed button sits in the second section of f1, which shows that the reported section
    // is the button's own and not simply the first of the form.
    auto schema = std::make_shared<Json>(j(R"({"forms": [
        {"id": "f1", "sections": [{"id": "s1", "content": [{"class": "label", "id": "l", "value": "One"}]},
                                  {"id": "s2", "content": [{"class": "button", "id": "send"}]}]},
        {"id": "f2", "sections": [{"id": "t1", "content": [{"class": "button", "id": "other"}]}]}]})"));
    QList<ZelPxuActionSubmit> actions;
    ZelPxuConfig config{QStringLiteral("index"), schema};
    config.onAction = [&actions](const ZelPxuActionSubmit &a) { actions.append(a); };
    ZelPxu view(config);
    view.resize(400, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const auto forms = view.findChildren<PxuFormView *>();
    QCOMPARE(forms.size(), 2);
    // The edits are children of the form views and are deleted with them. They are added by hand,
    // outside the schema, so the test controls exactly which form holds valid input.
    auto *edit1 = new QLineEdit(forms[0]);
    auto *edit2 = new QLineEdit(forms[1]); // empty: form 2 is invalid
    LineField field1(QStringLiteral("a.name"), edit1);
    LineField field2(QStringLiteral("z"), edit2);
    forms[0]->form()->addField(&field1);
    forms[1]->form()->addField(&field2);
    edit1->setText(QStringLiteral("Ann"));
    edit1->show();
    edit1->setFocus();
    // Focus arrives through the event loop, so it is polled for. The later check that focus is
    // gone proves something only if it was there before the click.
    QTRY_VERIFY(edit1->hasFocus());

    const auto buttons = view.findChildren<QPushButton *>(QStringLiteral("pxu_button"));
    QTest::ignoreMessage(QtDebugMsg, "[PXU][button] pressed id=send title= type=");
    // QTest uses up the first announced entry that matches a line. The general pattern therefore
    // takes the first runActionSubmit line, the narrower one the validated line, and the last
    // general one the line after it; moving the narrow one to the end would pair them differently.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("runActionSubmit"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("runActionSubmit\\] validated OK.*a\\]"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("runActionSubmit"));
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    // These checks come straight after the click, without returning to the event loop, so the
    // overlay must be raised inside the click handling itself.
    QVERIFY(view.overlayShown());
    QVERIFY(view.spinnerShown());
    QVERIFY(view.overlay()->isVisible());
    QVERIFY(!edit1->hasFocus());
    // Polled because the action may be delivered later than the overlay appears.
    QTRY_COMPARE(actions.size(), 1);
    // The two raw strings join into one line of JSON. The invalid field z of form f2 neither
    // blocks the submit nor appears under data, and buttonData is an empty object because the
    // button has no extra data in the schema.
    QCOMPARE(QString::fromStdString(actions[0].data.dump()),
             QStringLiteral(R"({"page":"index","formId":"f1","sectionId":"s2","buttonId":"send",)"
                            R"("buttonData":{},"data":{"a":{"name":"Ann"}}})"));
    // The overlay takes the clicks: the other form's button is not pressed.
    QTest::mouseClick(buttons[1], Qt::LeftButton, {}, QPoint(5, 5));
    // Gives a delayed action time to arrive; an immediate count of 1 would prove little.
    QTest::qWait(20);
    QCOMPARE(actions.size(), 1);
    // Nor the keyboard: Tab and Space as a user types them reach no button,
    // and a field under the overlay takes no typing.
    QApplication::setActiveWindow(&view);
    QVERIFY(QTest::qWaitForWindowActive(&view));
    // Sends the key to whatever has focus at that moment, or to the view when nothing has. The
    // lookup is repeated for each key because Tab may move the focus.
    const auto typeKey = [&view](Qt::Key key) {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &view, key);
    };
    // Six rounds are more than the two buttons and two edits on the page, and Space would press a
    // focused button.
    for (int i = 0; i < 6; ++i) {
        typeKey(Qt::Key_Tab);
        typeKey(Qt::Key_Space);
    }
    // Typed straight at the edit, whether or not it has focus, so the unchanged text shows that
    // the overlay state blocks input itself and not only the focus.
    QTest::keyClicks(edit1, QStringLiteral("x"));
    QTest::qWait(20);
    QCOMPARE(actions.size(), 1);
    QCOMPARE(edit1->text(), QStringLiteral("Ann"));
    // The fields are locals declared after the view, so they are destroyed before it. Taking them
    // out first keeps the forms from holding addresses of dead objects.
    forms[0]->form()->removeField(&field1);
    forms[1]->form()->removeField(&field2);
}

// A submit with an invalid field must send nothing, raise no overlay and scroll the surrounding
// area to that field. The animation is stepped by hand so that the positions do not depend on
// timing.
void TstPxuView::invalidFieldScrolls()
{
    Json items = Json::array();
    // Thirty lines make the page much taller than the 300 pixel area, so the button at the end and
    // the field at the top cannot both be in view.
    for (int i = 0; i < 30; ++i)
        items.push_back(
            Json{{"class", "label"}, {"id", "l" + std::to_string(i)}, {"value", "Line"}});
    items.push_back(j(R"({"class": "button", "id": "send"})"));
    QList<ZelPxuActionSubmit> actions;
    ZelPxuConfig config{QStringLiteral("index"), pageWith(items)};
    config.onAction = [&actions](const ZelPxuActionSubmit &a) { actions.append(a); };
    QScrollArea area;
    area.setWidgetResizable(true);
    // Created on the heap because setWidget hands ownership to the scroll area.
    auto *view = new ZelPxu(config);
    area.setWidget(view);
    area.resize(400, 300);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    auto *form = view->findChild<PxuFormView *>();
    // The invalid field sits near the top of the page.
    auto *edit = new QLineEdit(view->findChild<QWidget *>(QStringLiteral("pxu_section")));
    // The edit is in no layout, so it is placed by hand at the top left of the section. It stays
    // empty, which makes it invalid.
    edit->move(0, 0);
    edit->show();
    LineField field(QStringLiteral("x"), edit);
    form->form()->addField(&field);
    auto *button = view->findChild<QPushButton *>(QStringLiteral("pxu_button"));
    area.ensureWidgetVisible(button);
    const int before = area.verticalScrollBar()->value();
    // A precondition of the test: unless the area is scrolled down first, the later move to 0
    // would show nothing.
    QVERIFY(before > 0);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("button\\] pressed"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("runActionSubmit\\] start"));
    QTest::ignoreMessage(QtDebugMsg,
                         "[PXU][runActionSubmit] validation failed, scrolling to first error");
    QTest::mouseClick(button, Qt::LeftButton);
    // The scroll animates: to the field's top, then on to put it around the
    // middle, 100 ms each.
    QAbstractAnimation *scroll = form->scrollAnimation();
    QVERIFY(scroll);
    QCOMPARE(scroll->state(), QAbstractAnimation::Running);
    QCOMPARE(scroll->totalDuration(), 2 * PxuFormView::kScrollStepMs);
    // Starting the animation must not jump; at time 0 the area still stands where it was.
    QCOMPARE(area.verticalScrollBar()->value(), before);
    // Paused so that the clock cannot move it between the next calls; setCurrentTime alone decides
    // the position.
    scroll->pause();
    // Time 50 lies in the middle of the first 100 ms step, so the bar has to be strictly between
    // its start and the top.
    scroll->setCurrentTime(50);
    const int halfway = area.verticalScrollBar()->value();
    QVERIFY(halfway < before && halfway > 0);
    scroll->setCurrentTime(2 * PxuFormView::kScrollStepMs);
    // The second step would centre the field, but a field at the very top cannot be moved down to
    // the middle, so the bar ends at its minimum of 0.
    QCOMPARE(area.verticalScrollBar()->value(), 0);
    QVERIFY(!view->overlayShown());
    QTest::qWait(20);
    QVERIFY(actions.isEmpty());
    form->form()->removeField(&field);
}

void TstPxuView::updateRules()
{
    auto schema = pageWith(j(R"([{"class": "label", "id": "l1", "value": "Old"}])"));
    ZelPxuConfig config{QStringLiteral("index"), schema};
    // A change is matched to a schema entry by its id and overrides the keys it names, so the
    // label starts with New although the schema says Old.
    config.changes = j(R"([{"id": "l1", "value": "New"}])");
    config.refreshKey = ZelPxu::newKey();
    ZelPxu view(config);
    QCOMPARE(view.findChild<BbcodeWidget *>()->toPlainText(), QStringLiteral("New"));
    // The overlay serves as a marker: a real update takes it down, so finding it still up after
    // update tells that the call did nothing.
    view.renderState().loading(true);
    QVERIFY(view.overlayShown());
    // Same schema object, same changes, same key: nothing happens.
    (*schema)["forms"][0]["sections"][0]["content"][0]["value"] = "Changed";
    // The schema was edited inside the shared object, so the config still carries the same
    // pointer. The view does not notice such an edit by itself.
    view.update(config);
    QVERIFY(view.overlayShown());
    QCOMPARE(view.findChild<BbcodeWidget *>()->toPlainText(), QStringLiteral("New"));
    // A new page name alone changes nothing either.
    ZelPxuConfig renamed = config;
    renamed.pageName = QStringLiteral("other");
    view.update(renamed);
    QCOMPARE(view.renderState().pageName, QStringLiteral("index"));
    QVERIFY(view.overlayShown());
    // A new refresh key: overlay gone, the schema checked again, the changes merged again.
    config.refreshKey = ZelPxu::newKey();
    view.update(config);
    QVERIFY(!view.overlayShown());
    // Polled until one label is left, since the replaced widgets may live on until the event loop
    // has run.
    QTRY_COMPARE(view.findChildren<BbcodeWidget *>().size(), 1);
    // The schema now says Changed, yet New is shown, so the changes were merged over the schema
    // once more and not just over the first version.
    QCOMPARE(view.findChild<BbcodeWidget *>()->toPlainText(), QStringLiteral("New"));
    QVERIFY(view.schemaValidated());
}

void TstPxuView::mergeTooDeepShowsPanel()
{
    auto schema = pageWith(Json::array());
    // Walks down while building: each round adds a deep entry to the current object and makes it
    // the next one, 10000 levels in all. The pointer stays valid because later rounds write only
    // below it.
    Json *cur = &(*schema)["forms"][0];
    for (int i = 0; i < 10000; ++i) {
        cur = &(*cur)["deep"];
        *cur = Json{{"id", "n"}};
    }
    ZelPxuConfig config{QStringLiteral("index"), schema};
    // The id n occurs at every added level, so the merge has matches all the way down and cannot
    // stop early for lack of one.
    config.changes = j(R"([{"id": "n", "v": 1}])");
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Something really unknown: .*deep"));
    ZelPxu view(config);
    // The excessive depth ends in a single panel for the view, instead of an exception reaching
    // the caller or an exhausted stack.
    QCOMPARE(errorMessages(&view).size(), 1);
}

void TstPxuView::labelSize()
{
    BbcodeWidget big(QStringLiteral("[size=14]Big[/size]"));
    QCOMPARE(big.toPlainText(), QStringLiteral("Big"));
    // A text cursor reports the format of the character before it, so position 1 describes the
    // first letter. Position 0 has no character before it.
    QTextCursor c(big.document());
    c.setPosition(1);
    QCOMPARE(c.charFormat().font().pixelSize(), 14);
    // A size that is not a number is ignored, but the tag is still taken out of the text.
    BbcodeWidget plain(QStringLiteral("[size=x]Big[/size]"));
    QCOMPARE(plain.toPlainText(), QStringLiteral("Big"));
    QTextCursor d(plain.document());
    d.setPosition(1);
    QCOMPARE(d.charFormat().font().pixelSize(), 24); // the base size
    BbcodeWidget bold(QStringLiteral("[b]Hi[/b]\nthere"));
    QCOMPARE(bold.document()->blockCount() >= 1, true);
    // A line break may be kept as a Unicode line separator or come back as a newline; both are
    // accepted.
    QVERIFY(bold.toPlainText().contains(QChar(0x2028)) || bold.toPlainText().contains('\n'));
}

void TstPxuView::labelLinks()
{
    QStringList opened;
    PxuHost::setUrlOpener([&opened](const QString &a) { opened << a; });
    BbcodeWidget link(QStringLiteral("[url=https://example.org/a]Open[/url] and more"));
    link.resize(400, 60);
    link.show();
    QVERIFY(QTest::qWaitForWindowExposed(&link));
    QTextCursor c(link.document());
    // Position 2 lies inside the word Open, so the rectangle of the cursor falls on the link and
    // not on the plain text after it.
    c.setPosition(2);
    const QPoint at = link.cursorRect(c).center();
    // Confirms that the point hits the link, so that a failure below concerns the click and not
    // the geometry.
    QVERIFY(!link.anchorAt(at).isEmpty());
    // The viewport receives the mouse events of a text view, and cursorRect gives its point in
    // viewport coordinates.
    QTest::mouseClick(link.viewport(), Qt::LeftButton, {}, at);
    QTRY_COMPARE(opened, QStringList{QStringLiteral("https://example.org/a")});
    // iurl: only the debug line.
    QTest::ignoreMessage(QtDebugMsg, "[PXU] LabelBuilder tap iurl: step2");
    // The false result and the unchanged list show that an iurl link does not reach the opener,
    // which is still installed here.
    QVERIFY(!BbcodeWidget::handleLink(QStringLiteral("iurl:step2")));
    QCOMPARE(opened.size(), 1);
    // Without a host only the safe schemes open.
    PxuHost::setUrlOpener({});
    QTest::ignoreMessage(QtDebugMsg, "[PXU] link refused: scheme file");
    QVERIFY(!BbcodeWidget::handleLink(QStringLiteral("file:///usr/bin/xterm")));
    QTest::ignoreMessage(QtDebugMsg, "[PXU] link refused: scheme javascript");
    // Called on the host directly, without the label in between, so the scheme check is shown to
    // apply to every caller of openUrl.
    QVERIFY(!PxuHost::openUrl(QStringLiteral("javascript:alert(1)")));
}

// The same local picture is named once by plain path and once by file address, next to one https
// address. Only the https one may reach the fetcher, and the local content must not show up in the
// document.
void TstPxuView::labelImagesGoThroughFetcher()
{
    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("local.png"));
    {
        // The inner block closes the file, so its content is on disk before the label is built;
        // otherwise a missing red picture would prove nothing.
        QFile f(local);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(pngBytes(Qt::red));
    }
    QList<QUrl> fetched;
    // Answers at once from inside the call. Blue at 30 by 30 cannot be confused with the red local
    // file.
    PxuHost::setImageFetcher([&fetched](const QUrl &url, QObject *, auto done, auto) {
        fetched << url;
        done(pngBytes(Qt::blue, {30, 30}));
    });
    const QString text = QStringLiteral("[img=") + local + QStringLiteral("]a[/img][img=file://") +
                         local + QStringLiteral("]b[/img][img=https://img.example/x.png]c[/img]");
    BbcodeWidget label(text);
    label.resize(300, 100);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QTRY_COMPARE(fetched, QList<QUrl>{QUrl(QStringLiteral("https://img.example/x.png"))});
    // The local file was never read: whatever stands under its name, it is
    // not its red picture.
    const QVariant stored = label.document()->resource(QTextDocument::ImageResource, QUrl(local));
    // The resource may be absent or some replacement picture. Both pass, as long as the first
    // pixel is not the red of the file.
    const QImage shown = stored.value<QImage>();
    QVERIFY(shown.isNull() || shown.pixelColor(0, 0) != QColor(Qt::red));
    QVERIFY(!label.document()
                 ->resource(QTextDocument::ImageResource,
                            QUrl(QStringLiteral("https://img.example/x.png")))
                 .isNull());
}

void TstPxuView::imageShowsLoadedFraction()
{
    // The fetcher answers in steps: no size yet, then sizes, then the bytes.
    std::function<void(std::optional<QByteArray>)> finish;
    PxuHost::ImageProgress progress;
    // Keeps both callbacks and answers nothing, so the test itself plays the network and decides
    // when progress and data arrive.
    PxuHost::setImageFetcher([&](const QUrl &, QObject *, auto done, auto step) {
        finish = done;
        progress = step;
    });
    PxuImageView image(QStringLiteral("https://img.example/big.png"));
    image.resize(200, 48);
    image.show();
    QVERIFY(QTest::qWaitForWindowExposed(&image));
    QCOMPARE(image.phase(), PxuImageView::Phase::loading);
    QVERIFY(progress && finish);
    QVERIFY(image.spinnerShown());
    QVERIFY(!image.loadedFraction());
    // A total of -1 means that the length is unknown, so no fraction can be formed.
    progress(100, -1); // the size is not known: still the spinner
    QVERIFY(image.spinnerShown());
    QVERIFY(!image.loadedFraction());
    // Taken while the spinner is up, as the baseline that holds no ring.
    const QImage empty = image.grab().toImage();
    progress(50, 200);
    // 50 of 200 bytes gives 0.25, and the first known total also replaces the spinner by the ring.
    QCOMPARE(*image.loadedFraction(), 0.25);
    QVERIFY(!image.spinnerShown());
    const QImage quarter = image.grab().toImage();
    progress(150, 200);
    QCOMPARE(*image.loadedFraction(), 0.75);
    const QImage most = image.grab().toImage();
    savePicture(&image, QStringLiteral("pxu_image_progress.png"));
    // The ring shows the fraction: more of it is drawn at three quarters.
    const auto highlighted = [&image](const QImage &shot) {
        const QColor mark = image.palette().color(QPalette::Highlight);
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                n += std::abs(c.red() - mark.red()) + std::abs(c.green() - mark.green()) +
                                 std::abs(c.blue() - mark.blue()) <
                             30
                         ? 1
                         : 0;
            }
        return n;
    };
    // With no match in the baseline, the pixels counted in the later pictures come from the ring
    // and not from the background or the spinner.
    QCOMPARE(highlighted(empty), 0);
    QVERIFY(highlighted(quarter) > 0);
    // The fractions 0.75 and 0.25 suggest three times as many pixels. Asking for more than twice
    // leaves room for blended edges and rounding.
    QVERIFY(highlighted(most) > 2 * highlighted(quarter));
    finish(pngBytes(Qt::green));
    // Checked right after finish, so the bytes are decoded inside the callback, and the progress
    // state is cleared with them.
    QCOMPARE(image.phase(), PxuImageView::Phase::raster);
    QVERIFY(!image.loadedFraction());
    QVERIFY(!image.spinnerShown());
}

void TstPxuView::svgByAddressShowsThePlaceholderWhileLoading()
{
    // A drawing by address: the placeholder, never the spinner or a ring,
    // until its bytes are there.
    std::function<void(std::optional<QByteArray>)> finish;
    PxuHost::ImageProgress progress;
    PxuHost::setImageFetcher([&](const QUrl &, QObject *, auto done, auto step) {
        finish = done;
        progress = step;
    });
    PxuImageView image(QStringLiteral("https://img.example/logo.svg"));
    image.resize(200, 48);
    image.show();
    QVERIFY(QTest::qWaitForWindowExposed(&image));
    QVERIFY(finish);
    QCOMPARE(image.phase(), PxuImageView::Phase::placeholder);
    QVERIFY(!image.spinnerShown());
    // The widget may pass an empty progress callback for a drawing. If it passes one, calling it
    // must not change what is shown.
    if (progress)
        progress(50, 200);
    QCOMPARE(image.phase(), PxuImageView::Phase::placeholder);
    QVERIFY(!image.loadedFraction());
    QVERIFY(!image.spinnerShown());
    savePicture(&image, QStringLiteral("pxu_svg_loading.png"));
    // The bytes go straight to the stored callback, and the phase changes within that call.
    finish(QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                      R"(<rect width="10" height="10" fill="red"/></svg>)"));
    QCOMPARE(image.phase(), PxuImageView::Phase::svg);
}

void TstPxuView::images()
{
    const QString png = QString::fromLatin1(pngBytes(Qt::green).toBase64());
    // A data address carries its own bytes, so the picture is ready when the constructor returns,
    // without a fetcher or the event loop.
    PxuImageView raster(QStringLiteral("data:image/png;base64,") + png);
    QCOMPARE(raster.phase(), PxuImageView::Phase::raster);
    QCOMPARE(raster.image().size(), QSize(20, 10));
    const QByteArray svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10" fill="red"/></svg>)";
    PxuImageView vector(QStringLiteral("data:image/svg+xml;base64,") +
                        QString::fromLatin1(svg.toBase64()));
    QCOMPARE(vector.phase(), PxuImageView::Phase::svg);
    // Valid base64 that holds no picture sets the error phase of the widget. Broken base64 is
    // treated differently and fails the whole component, as the end of this test shows.
    PxuImageView notImage(QStringLiteral("data:image/png;base64,") +
                          QString::fromLatin1(QByteArray("hello").toBase64()));
    QCOMPARE(notImage.phase(), PxuImageView::Phase::error);
    PxuImageView empty(QString{});
    QCOMPARE(empty.phase(), PxuImageView::Phase::placeholder);
    // Without an address the widget still claims a height of 48, so the placeholder has room.
    QCOMPARE(empty.heightForWidth(300), 48);

    // An address whose path ends in .SVG (before a query) is drawn as SVG.
    QList<QUrl> fetched;
    PxuHost::setImageFetcher([&](const QUrl &url, QObject *, auto done, auto) {
        fetched << url;
        done(svg);
    });
    // The suffix is in upper case and followed by a query. A plain comparison of the end of the
    // address with .svg would miss it.
    PxuImageView remote(QStringLiteral("https://img.example/pic.SVG?x=1"));
    QTRY_COMPARE(remote.phase(), PxuImageView::Phase::svg);
    QCOMPARE(fetched.size(), 1);
    // Addresses that may not load never reach the fetcher.
    PxuImageView file(QStringLiteral("file:///etc/hosts.png"));
    QTRY_COMPARE(file.phase(), PxuImageView::Phase::error);
    // Plain http is refused like a local file; https is what the fetcher gets to see in these
    // tests. The count stays at the one earlier fetch.
    PxuImageView plainHttp(QStringLiteral("http://img.example/x.png"));
    QTRY_COMPARE(plainHttp.phase(), PxuImageView::Phase::error);
    QCOMPARE(fetched.size(), 1);

    // Invalid base64 fails the component: the error panel in its place.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Unknown exception: .*base64"));
    ZelPxu view(
        ZelPxuConfig{QStringLiteral("index"),
                     pageWith(j(R"([{"class": "image", "value": "data:image/png;base64,@@@"}])"))});
    QCOMPARE(errorMessages(&view).size(), 1);
}

void TstPxuView::svgLocalFileDrawsNothing()
{
    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("red.png"));
    {
        QFile f(local);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(pngBytes(Qt::red, {40, 40}));
    }
    // The white background is drawn first, so a loaded local picture would cover it in red. The
    // file is named by plain path in xlink:href, by file address in href, and a style holds a file
    // address too. The last raw string needs its own delimiter because its text contains a closing
    // bracket followed by a quote, which would end an ordinary one.
    const QByteArray svg =
        QByteArray(
            R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="40" height="40">)") +
        R"(<rect width="40" height="40" fill="white"/>)" +
        "<image x=\"0\" y=\"0\" width=\"40\" height=\"40\" xlink:href=\"" + local.toUtf8() +
        "\"/>" + "<image x=\"0\" y=\"0\" width=\"40\" height=\"40\" href=\"file://" +
        local.toUtf8() + "\"/>" +
        R"x(<rect width="5" height="5" style="fill:url(file:///x)"/></svg>)x";
    // Tests the sanitizer on its own first; the same uncleaned drawing then goes through the
    // widget, which has to apply the cleaning by itself.
    const QByteArray clean = sanitizeSvg(svg);
    QVERIFY(!clean.isEmpty());
    QVERIFY(!clean.contains(local.toUtf8()));
    QVERIFY(!clean.contains("file:"));
    PxuImageView view(QStringLiteral("data:image/svg+xml;base64,") +
                      QString::fromLatin1(svg.toBase64()));
    QCOMPARE(view.phase(), PxuImageView::Phase::svg);
    view.resize(40, 40);
    const QImage shot = view.grab().toImage();
    // Every fifth pixel is enough, because the local picture would fill the whole 40 by 40 area.
    for (int y = 0; y < shot.height(); y += 5)
        for (int x = 0; x < shot.width(); x += 5)
            QVERIFY2(shot.pixelColor(x, y) != QColor(Qt::red), "the local file was drawn");
    // Malformed XML draws nothing at all.
    QVERIFY(sanitizeSvg("<svg><g></svg>").isEmpty());
}

void TstPxuView::icons()
{
    // Names with path parts and a name without an asset are treated alike: an empty label that
    // still takes 16 by 16, so the layout does not shift.
    for (const QString &bad :
         {QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral("missing")}) {
        QWidget *w = ZelPxuIcon::get(bad);
        QCOMPARE(w->size(), QSize(16, 16));
        QVERIFY(static_cast<QLabel *>(w)->pixmap().isNull());
        // The widget comes back without a parent here, so the caller has to delete it.
        delete w;
    }
    // An empty name means that no icon is wanted, so it takes no space, unlike a name that cannot
    // be found.
    QWidget *none = ZelPxuIcon::get(QString());
    QCOMPARE(none->size(), QSize(0, 0));
    delete none;
    QWidget *copy = ZelPxuIcon::get(QStringLiteral("copy"), QColor(Qt::black));
    QVERIFY(!static_cast<QLabel *>(copy)->pixmap().isNull());
    delete copy;
    // A name that leads out of the icon folder yields an empty path, so it is turned down before
    // any file is looked for.
    QVERIFY(ZelPxuIcon::assetPath(QStringLiteral("../x")).isEmpty());
}

void TstPxuView::copyToClipboardAndToast()
{
    // The view is put inside an outer window on purpose: the toasts are looked up below that
    // window, and their position is measured against its height.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *view = new ZelPxu(ZelPxuConfig{
        QStringLiteral("index"), pageWith(j(R"([{"class": "copy", "title": "Code", "value": "X-42"},
                       {"class": "copy", "id": "c2", "value": "Y", "extra": {"notificationText": "Done"}}])"))});
    layout->addWidget(view);
    window.resize(400, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto buttons = view->findChildren<QToolButton *>(QStringLiteral("pxu_copy_button"));
    QCOMPARE(buttons.size(), 2);
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("X-42"));
    auto toasts = window.findChildren<QLabel *>(QStringLiteral("pxu_toast"));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.first()->text(), QStringLiteral("Copied"));
    // With a window 400 high the bottom edge must be below 381, which leaves at least 19 pixels
    // free under the toast.
    QVERIFY(toasts.first()->geometry().bottom() < window.height() - 19);
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    toasts = window.findChildren<QLabel *>(QStringLiteral("pxu_toast"));
    // The first toast may still be on screen, so the newest is taken from the end of the list. Its
    // text comes from notificationText, while the first button fell back to Copied.
    QCOMPARE(toasts.last()->text(), QStringLiteral("Done"));
}

void TstPxuView::everyKindIsBuilt()
{
    // Every input kind of the registry builds its own view; a hidden one none.
    ZelPxu view(ZelPxuConfig{
        QStringLiteral("index"),
        pageWith(j(
            R"([{"class": "edit", "id": "e1"}, {"class": "select", "id": "s", "visibility": "hidden"},
                {"class": "table", "id": "t", "styleClass": "x"}, {"class": "phone", "id": "p"},
                {"class": "radio", "id": "r"}, {"class": "check", "id": "c"},
                {"class": "toogle", "id": "g"}, {"class": "multiselect", "id": "m"},
                {"class": "slider", "id": "sl"}])"))});
    QStringList kinds;
    // Walks the components in schema order and notes the object name of the view each one wraps.
    // Page, form and section are wrapped the same way and have to be left out.
    for (auto *b : view.findChildren<BaseComponent *>())
        if (!QStringList{"page", "form", "section"}.contains(b->props().kind))
            kinds << b->child()->objectName();
    // Eight names for nine entries, since the hidden select builds nothing. The extra brackets
    // around the list keep the macro from splitting it at its commas.
    QCOMPARE(kinds, (QStringList{"pxu_edit", "pxu_table", "pxu_phone", "pxu_radio", "pxu_check",
                                 "pxu_toogle", "pxu_multiselect", "pxu_slider"}));
    // A wrong type of a common key fails the component.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Unknown exception"));
    ZelPxu bad(
        ZelPxuConfig{QStringLiteral("index"), pageWith(j(R"([{"class": "slider", "label": 3}])"))});
    QCOMPARE(errorMessages(&bad).size(), 1);
}

void TstPxuView::screenshot()
{
    const QString png =
        QString::fromLatin1(pngBytes(QColor(0x30, 0xA0, 0xE0), {120, 40}).toBase64());
    // One page with the main kinds of display component and the four button types, made to be
    // looked at; the two buttons with row 1 share a line.
    Json items = j(
        R"([{"class": "label", "id": "t", "value": "[b]Weekly survey[/b]\n[size=14]Tell us [color=#c00]how it went[/color][/size]"},
        {"class": "divider"},
        {"class": "copy", "title": "Code", "value": "X-42"},
        {"class": "button", "id": "b1", "title": "Back", "type": "secondary", "row": 1},
        {"class": "button", "id": "b2", "title": "Next", "type": "text", "row": 1},
        {"class": "button", "id": "send", "title": "Send", "extra": {"icon": "send"}},
        {"class": "button", "id": "t1", "title": "Later", "type": "tertiary"}])");
    // Inserted in code because the encoded picture is computed at run time. Offset 2 puts it after
    // the label and the divider.
    items.insert(items.begin() + 2,
                 Json{{"class", "image"}, {"value", "data:image/png;base64," + png.toStdString()}});
    ZelPxu view(ZelPxuConfig{QStringLiteral("index"), pageWith(items)});
    view.resize(420, 640);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    savePicture(&view, QStringLiteral("pxu_view.png"));
    view.renderState().loading(true);
    savePicture(&view, QStringLiteral("pxu_view_busy.png"));
    // Besides the window being exposed, this is the only check here; the two pictures are for a
    // human to judge.
    QVERIFY(view.overlay()->isVisible());
}

// Supplies main with a QApplication, which widgets require. The moc include after it is needed
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TstPxuView)
#include "tst_pxu_view.moc"
