/*
 * Builds two demo pages from canned data: one sets blocks of linked actors in several states side
 * by side, the other sets the actor picker beside the stream picker. The blocks' callbacks are
 * empty, and the pickers get their data from coroutines that finish without suspending, so no
 * server is involved. Sample ids tie the parts together: "c-lisbon" and "s-2" must stay in the
 * sample lists for the pickers to have a linked result and a joined stream to show. The widgets
 * are created without parents and are owned once a layout takes them in.
 */
#include "gallery_linked_actors.h"

#include "utils/clock.h"
#include "widgets/linked_actors/actor_picker_widget.h"
#include "widgets/linked_actors/linked_actors_block.h"
#include "widgets/linked_actors/stream_picker_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QVBoxLayout>

namespace zel::gallery {

namespace {

// The id and form are read as Latin-1 and only the title as UTF-8, so accented text belongs in the
// title alone.
ZelActorRef ref(const char *id, const char *title, const char *form)
{
    ZelActorRef r;
    r.id = QString::fromLatin1(id);
    r.title = QString::fromUtf8(title);
    r.formTitle = QString::fromLatin1(form);
    return r;
}

QList<ZelActorRef> contacts()
{
    return {ref("c-berlin", "Berlin office", "Contacts"),
            ref("c-lisbon", "Lisbon office, front desk and visitor registration", "Contacts"),
            ref("c-osaka", "Osaka warehouse", "Contacts")};
}

// Kept out of the coroutines below: g++ 12 rejects string literals and braced
// lists inside a coroutine body.
QList<ZelForm> sampleForms()
{
    return {ZelForm{21, QStringLiteral("Contacts")}, ZelForm{22, QStringLiteral("Projects")}};
}

QList<ZelFormField> sampleFields()
{
    return {ZelFormField{QStringLiteral("phone"), QStringLiteral("edit")}};
}

QSet<QString> joinedStreams()
{
    return {QStringLiteral("s-2")};
}

// Answers at once: two forms, one searchable field, three contacts.
class SamplePickerSource : public ActorPickerSource
{
public:
    QCoro::Task<QList<ZelForm>> forms() override { co_return sampleForms(); }
    QCoro::Task<QList<ZelFormField>> formFields(qint64) override { co_return sampleFields(); }
    QCoro::Task<QList<ZelActorRef>> searchByTitle(qint64, QString, qint64 offset) override
    {
        co_return page(offset);
    }
    QCoro::Task<QList<ZelActorRef>> searchByFields(qint64, QStringList, QString,
                                                   qint64 offset) override
    {
        co_return page(offset);
    }

private:
    // Both searches end here, whatever the form, field or query. Offset 0 gives the three contacts
    // and any other offset an empty list, so a caller that asks again at offset 3 gets nothing new
    // instead of the same rows twice.
    static QList<ZelActorRef> page(qint64 offset)
    {
        return offset == 0 ? contacts() : QList<ZelActorRef>();
    }
};

std::shared_ptr<ZelActor> stream(const char *id, const char *title)
{
    return ZelActor::fromJson(Json{{"id", id}, {"title", title}, {"formId", 3}},
                              Json("ws-gallery"));
}

// The stretch below the content keeps it at the top when its neighbour in the row is taller. The
// width is fixed per column: 375 + 375 here and 380 + 370 on the pickers page both make 750, which
// leaves 10 of the 760 that renderPage gives a page.
QWidget *captioned(const char *caption, QWidget *content, int width)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(8, 8, 8, 8);
    auto *label = new QLabel(QString::fromLatin1(caption));
    label->setTextFormat(Qt::PlainText);
    column->addWidget(label);
    column->addWidget(content);
    column->addStretch(1);
    box->setFixedWidth(width);
    return box;
}

} // namespace

QWidget *linkedActorsPage()
{
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);

    LinkedActorsBlock::Fields filled;
    filled.actors = contacts();
    filled.actors.append(ref("p-42", "", "Projects")); // no title: its id shows
    filled.onAdd = [] {};
    filled.onRemove = [](const ZelActorRef &) {};
    row->addWidget(captioned("Linked, editable", new LinkedActorsBlock(filled), 375));

    auto *states = new QWidget;
    auto *column = new QVBoxLayout(states);
    column->setContentsMargins(0, 0, 0, 0);
    LinkedActorsBlock::Fields loading;
    loading.loading = true;
    loading.onAdd = [] {};
    column->addWidget(new LinkedActorsBlock(loading));
    // Unlike the block above, this one has an actor as well as the loading flag, which tells a
    // reload from a first load.
    LinkedActorsBlock::Fields reloading;
    reloading.actors = {contacts().first()};
    reloading.loading = true;
    column->addWidget(new LinkedActorsBlock(reloading));
    LinkedActorsBlock::Fields failed;
    failed.error = QStringLiteral("Could not load linked actors");
    failed.onRetry = [] {};
    column->addWidget(new LinkedActorsBlock(failed));
    LinkedActorsBlock::Fields empty;
    empty.onAdd = [] {};
    column->addWidget(new LinkedActorsBlock(empty));
    LinkedActorsBlock::Fields unsupported;
    unsupported.notice = QStringLiteral("This server does not support linked actors.");
    column->addWidget(new LinkedActorsBlock(unsupported));
    row->addWidget(captioned("Loading, reloading, failed, empty, unsupported", states, 375));
    return page;
}

QWidget *actorPickersPage()
{
    // The picker keeps only a pointer to the clock, so the clock has to outlive this function.
    // Being static it is also shared between calls, and each build of the page moves it on by
    // another 1000.
    static ManualClock clock;
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);

    auto *picker = new ActorPickerWidget(std::make_shared<SamplePickerSource>(), {}, {},
                                         {QStringLiteral("c-lisbon")}, &clock);
    // The order matters: the mode and the text come first, so that the advance below finds the
    // typing pause already running and ends it. Advancing before setText would leave the query
    // waiting on a clock that no longer moves.
    picker->selectMode(ActorSearchMode::fields);
    picker->queryEditor()->setText(QStringLiteral("+49 30"));
    clock.advance(1000); // past the typing pause
    picker->setFixedHeight(560);
    row->addWidget(captioned("Actor picker", picker, 380));

    const StreamList streams = {stream("s-1", "Product launches"), stream("s-2", "Hiring"),
                                stream("s-3", "Customer visits")};
    // The list is captured by value because the local one is gone once this function returns. The
    // joined set comes from a helper call, which keeps its braces and literal out of the coroutine
    // body.
    auto *streamPicker = new StreamPickerWidget(
        [streams]() -> QCoro::Task<StreamList> { co_return streams; },
        []() -> QCoro::Task<QSet<QString>> { co_return joinedStreams(); },
        [](std::shared_ptr<ZelActor>) -> QCoro::Task<bool> { co_return true; });
    streamPicker->setFixedHeight(560);
    row->addWidget(captioned("Stream picker", streamPicker, 370));
    return page;
}

} // namespace zel::gallery
