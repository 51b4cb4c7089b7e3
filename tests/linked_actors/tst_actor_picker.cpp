// The actor picker over a source of the test's own: debounce on a manual
// clock, run numbers against late answers, pages of 30, duplicates, form
// filtering, the texts of the short-query and empty states, and linked rows.

#include "utils/clock.h"
#include "view_fixture.h"
#include "widgets/linked_actors/actor_picker_widget.h"
#include "widgets/linked_actors/linked_actor_tile.h"
#include "zel_icon.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace zel;
using namespace zeltest;

// Holds an answer back until opened.
class Gate : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    // Emitted by a test to let the search that waits on this gate go on to its answer.
    void opened();
};

namespace {
// Numbers the ids from "from" up to, but not including, from + count: refs("r", 29, 29) gives r29
// to r57.
QList<ZelActorRef> refs(const QString &prefix, int from, int count)
{
    QList<ZelActorRef> out;
    for (int i = from; i < from + count; ++i) {
        ZelActorRef r;
        r.id = prefix + QString::number(i);
        r.title = QStringLiteral("Actor ") + r.id;
        out << r;
    }
    return out;
}

// Answers the picker from plain members that a test may change before or after opening it.
// Searches and field look-ups are logged in calls; forms() is not, so calls stays empty until the
// picker looks something up.
class FakeSource : public ActorPickerSource
{
public:
    // With the default excluded ids 1 and 2, Contacts (10) is the first form left, which is why
    // the expected calls name form 10.
    QList<ZelForm> formList{{1, "Events"}, {2, "Streams"}, {10, "Contacts"}, {11, "Projects"}};
    QList<ZelFormField> fields{{"stage", "select"}, {"phone", "edit"}, {"mail", "edit"}};
    // The ids carry the query, as in "abc-0", so a test can tell which search an answer belongs
    // to.
    std::function<QList<ZelActorRef>(const QString &, qint64)> pages =
        [](const QString &q, qint64) { return refs(q + "-", 0, 3); };
    QStringList calls;
    bool hold = false;
    // Gates in the order the searches began to wait. They have no parent, so cleanup() deletes
    // them.
    QList<Gate *> held;

    QCoro::Task<QList<ZelForm>> forms() override { co_return formList; }
    QCoro::Task<QList<ZelFormField>> formFields(qint64 formId) override
    {
        calls << QStringLiteral("fields %1").arg(formId);
        co_return fields;
    }
    QCoro::Task<QList<ZelActorRef>> searchByTitle(qint64 formId, QString query,
                                                  qint64 offset) override
    {
        // Logged before the wait, so a test can see a search that has not been answered yet.
        calls << QStringLiteral("title %1 %2 %3").arg(formId).arg(query).arg(offset);
        co_await wait();
        co_return pages(query, offset);
    }
    QCoro::Task<QList<ZelActorRef>> searchByFields(qint64 formId, QStringList ids, QString query,
                                                   qint64 offset) override
    {
        calls << QStringLiteral("by %1 %2 %3 %4")
                     .arg(formId)
                     .arg(ids.join(','))
                     .arg(query)
                     .arg(offset);
        co_await wait();
        co_return pages(query, offset);
    }

private:
    // Returns at once unless hold is set when the search arrives. The gate is listed before the
    // coroutine suspends, so a test that sees it in held can open it.
    QCoro::Task<> wait()
    {
        if (!hold)
            co_return;
        auto *gate = new Gate;
        held << gate;
        co_await qCoro(gate, &Gate::opened);
    }
};
} // namespace

class TstActorPicker : public QObject
{
    Q_OBJECT
    std::shared_ptr<FakeSource> m_source;
    // Shared by the tests and not reset in init(), so tests move it by amounts and do not rely on
    // its absolute time. It is declared before m_window and so outlives the picker that points to
    // it.
    ManualClock m_clock;
    std::unique_ptr<ThemedWindow> m_window;
    QList<ZelActorRef> m_picked;

    // Shows a picker in a new window and waits until its forms are there. The defaults shut out
    // the two forms with ids 1 and 2 and mark no actor as linked.
    ActorPickerWidget *open(QSet<qint64> excluded = {1, 2}, QSet<QString> linked = {})
    {
        m_window = std::make_unique<ThemedWindow>(ZelBrightness::light, QSize(420, 600));
        auto *picker = m_window->add(new ActorPickerWidget(
            m_source, [this](const ZelActorRef &r) { m_picked << r; }, std::move(excluded),
            std::move(linked), &m_clock));
        m_window->show();
        QTest::qWaitFor([&] { return picker->forms().has_value(); });
        return picker;
    }
    // The clock stands still during the typing, so clearing and the single keystrokes fall within
    // one debounce.
    void type(ActorPickerWidget *picker, const QString &text)
    {
        picker->queryEditor()->clear();
        QTest::keyClicks(picker->queryEditor(), text);
    }
    // Lets the debounce run out for the last edit, then waits for the search it started to finish.
    void settle(ActorPickerWidget *picker)
    {
        m_clock.advance(ActorPickerWidget::kDebounceMs);
        QTRY_VERIFY(!picker->isLoading());
    }

private Q_SLOTS:
    void init()
    {
        m_source = std::make_shared<FakeSource>();
        m_picked.clear();
    }
    void cleanup()
    {
        // The window with the picker goes before the gates, so no picker is left when a gate that
        // a search may wait on is deleted.
        m_window.reset();
        for (Gate *g : m_source->held)
            delete g;
    }

    void systemFormsStayOut()
    {
        auto *picker = open();
        QCOMPARE(picker->forms()->size(), 2);
        QCOMPARE(picker->selectedForm()->title, QStringLiteral("Contacts"));
        QVERIFY(picker->formField());
        QCOMPARE(picker->body(), ActorPickerWidget::Body::tooShort);
        QVERIFY(m_source->calls.isEmpty()); // the first search waits for typing
    }
    void onlySystemFormsLeaveNothingToLink()
    {
        m_source->formList = {{1, "Events"}, {2, "Streams"}};
        auto *picker = open();
        QCOMPARE(picker->body(), ActorPickerWidget::Body::noForms);
        QCOMPARE(picker->messageText(), QStringLiteral("No forms available for linking"));
        QVERIFY(!picker->formField());
    }

    void keystrokesWithinTheDebounceMakeOneSearch()
    {
        auto *picker = open();
        QTest::keyClicks(picker->queryEditor(), QStringLiteral("ab"));
        m_clock.advance(ActorPickerWidget::kDebounceMs - 1);
        // This key restarts the wait. Two steps of kDebounceMs - 1 exceed one debounce counted
        // from "ab", yet nothing may be searched until a full one has passed since "c".
        QTest::keyClicks(picker->queryEditor(), QStringLiteral("c"));
        m_clock.advance(ActorPickerWidget::kDebounceMs - 1);
        QVERIFY(m_source->calls.isEmpty());
        m_clock.advance(1);
        QTRY_COMPARE(m_source->calls, QStringList{"title 10 abc 0"});
        QTRY_COMPARE(picker->results().size(), 3);
        QCOMPARE(picker->body(), ActorPickerWidget::Body::results);
    }

    void anOlderAnswerIsIgnored()
    {
        m_source->hold = true;
        auto *picker = open();
        type(picker, QStringLiteral("abc"));
        m_clock.advance(ActorPickerWidget::kDebounceMs);
        QTRY_COMPARE(m_source->held.size(), 1);
        type(picker, QStringLiteral("abcd"));
        m_clock.advance(ActorPickerWidget::kDebounceMs);
        QTRY_COMPARE(m_source->held.size(), 2);
        // The newer search is answered first; the older one, at index 0, follows once the newer
        // rows are in place.
        Q_EMIT m_source->held[1]->opened();
        QTRY_COMPARE(picker->results().size(), 3);
        QCOMPARE(picker->results().first().id, QStringLiteral("abcd-0"));
        Q_EMIT m_source->held[0]->opened();
        // Gives the late answer a chance to be handled; without this the next checks could pass
        // before it had any effect.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(picker->results().first().id, QStringLiteral("abcd-0"));
        QCOMPARE(picker->results().size(), 3);
    }

    void pagesOfThirtyAndRepeats()
    {
        m_source->pages = [](const QString &, qint64 offset) {
            // The second page repeats the first page's last row, then ends short.
            return offset == 0 ? refs("r", 0, 30) : refs("r", 29, 29);
        };
        auto *picker = open();
        type(picker, QStringLiteral("row"));
        settle(picker);
        QCOMPARE(picker->results().size(), 30);
        QVERIFY(picker->hasMore());
        QScrollBar *bar = picker->resultList()->verticalScrollBar();
        // Until the rows are laid out the maximum may be 0, and setting the value to it would not
        // scroll.
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QTRY_COMPARE(m_source->calls.last(), QStringLiteral("title 10 row 30"));
        // 30 rows plus 29 make 59, less the repeated r29.
        QTRY_COMPARE(picker->results().size(), 58);
        QVERIFY(!picker->hasMore()); // a page of 29 ends the list
        QStringList ids;
        for (const auto &r : picker->results())
            ids << r.id;
        QCOMPARE(ids.count(QStringLiteral("r29")), 1);
        QCOMPARE(ids.last(), QStringLiteral("r57"));
    }

    void shortQueriesDependOnTheMode()
    {
        auto *picker = open();
        type(picker, QStringLiteral("abc"));
        settle(picker);
        QCOMPARE(picker->results().size(), 3);
        type(picker, QStringLiteral("ab"));
        m_clock.advance(ActorPickerWidget::kDebounceMs);
        // Two characters are too few for a title search: the earlier rows go, and the log still
        // holds one call.
        QTRY_COMPARE(picker->body(), ActorPickerWidget::Body::tooShort);
        QVERIFY(picker->results().isEmpty());
        QCOMPARE(picker->messageText(),
                 QStringLiteral("Type at least 3 characters of the actor title"));
        QCOMPARE(m_source->calls.size(), 1);

        type(picker, QStringLiteral("7"));
        // The clock is not advanced after this click, so the search for "7" has to come from the
        // change of mode. One character is enough when searching by fields.
        QTest::mouseClick(picker->fieldsChip(), Qt::LeftButton);
        QCOMPARE(picker->mode(), ActorSearchMode::fields);
        QCOMPARE(picker->queryEditor()->placeholderText(),
                 QStringLiteral("Phone, chat ID, identifier…"));
        QTRY_COMPARE(picker->results().size(), 3);
        // mid(1) skips the title search for "abc". The fields are looked up first, and "stage", a
        // select field, is not among the ids searched.
        QCOMPARE(m_source->calls.mid(1), (QStringList{"fields 10", "by 10 phone,mail 7 0"}));
    }

    void aFormWithoutSearchableFieldsFindsNothingWithoutACall()
    {
        m_source->fields = {{"stage", "select"}};
        auto *picker = open();
        QTest::mouseClick(picker->fieldsChip(), Qt::LeftButton);
        type(picker, QStringLiteral("+1 555"));
        settle(picker);
        QCOMPARE(picker->body(), ActorPickerWidget::Body::nothingFound);
        QCOMPARE(picker->messageText(), QStringLiteral("Nothing found"));
        // The look-up leaves no field to search, so no "by" call follows it.
        QCOMPARE(m_source->calls, QStringList{"fields 10"});
    }

    void linkedRowsCannotBePicked()
    {
        auto *picker = open({1, 2}, {QStringLiteral("abc-1")});
        type(picker, QStringLiteral("abc"));
        settle(picker);
        LinkedActorTile *linked = picker->tileFor(QStringLiteral("abc-1"));
        auto *check = qobject_cast<ZelIcon *>(linked->trailingWidget());
        QVERIFY(check);
        QCOMPARE(check->accessibleName(), QStringLiteral("Linked"));
        // The row is listed but a click on it must not reach the callback; the click on abc-2
        // below shows that the callback does work.
        QTest::mouseClick(linked, Qt::LeftButton);
        QVERIFY(m_picked.isEmpty());
        QTest::mouseClick(picker->tileFor(QStringLiteral("abc-2")), Qt::LeftButton);
        QCOMPARE(m_picked.size(), 1);
        QCOMPARE(m_picked.first().id, QStringLiteral("abc-2"));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Declared after the application, so the test and the widgets it may still hold are destroyed
    // first.
    TstActorPicker test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_actor_picker.moc"
