/*
 * Lets the user pick a stream to link to an actor, and supplies the button that opens the picker.
 * The button's open() builds three coroutine callbacks, two that load the streams and the linked
 * ids and one that makes the link; the widget works through these alone. It filters the loaded
 * list locally as the query changes and rebuilds its whole body each time. m_loading covers both
 * loading and linking and blocks a further pick. A widget may be gone after a co_await, so
 * coroutines that go on to use one test a QPointer first.
 */
#include "widgets/linked_actors/stream_picker_widget.h"

#include "api/rpc/zel_api.h"
#include "app_localizations.h"
#include "core/guard/guarded.h"
#include "core/services/links_service.h"
#include "kit_empty_state.h"
#include "kit_filled_search_field.h"
#include "kit_list_row.h"
#include "kit_skeleton_row.h"
#include "utils/app_toast.h"
#include "utils/detached.h"
#include "widgets/linked_actors/linked_buttons.h"
#include "widgets/ui/popup_service.h"
#include "zel_icon.h"
#include "zel_localization_scope.h"
#include "zel_modal_sheet.h"
#include "zel_translated.h"

#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zel {

namespace {
// Operation names of the guarded steps (a literal inside a coroutine body
// does not compile with g++ 12).
const QString kAddToStreamLoad = QStringLiteral("add_to_stream_load");
const QString kAddToStream = QStringLiteral("add_to_stream");

// The 12 px circle in the stream's colour.
class StreamDot : public ZelWidget
{
public:
    explicit StreamDot(std::optional<QColor> color)
        : m_color(color)
    {
        setFixedSize(12, 12);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Resolved while painting, so a stream without a colour takes the neutral colour of the
        // current theme.
        p.setBrush(m_color.value_or(zel().neutral.solid.q()));
        p.drawEllipse(QRectF(rect()));
    }

private:
    std::optional<QColor> m_color;
};
} // namespace

StreamList filterStreams(const StreamList &streams, const QString &query)
{
    // Query and titles are both lower-cased, so " New " finds "Newsletter". A blank query returns
    // the list unchanged.
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return streams;
    StreamList out;
    for (const auto &s : streams)
        if (s && s->title().toLower().contains(q))
            out.append(s);
    return out;
}

// Matches a type stored either as plain text or as a list of value objects. For events a third
// branch also accepts actors with no type at all; for chats a missing type does not match.
Json streamsQueryData(bool chat)
{
    const std::string type = chat ? "chats" : "events";
    Json any = Json::array();
    any.push_back(Json{{"type", type}});
    any.push_back(Json{{"type", Json{{"$in", Json::array({Json{{"value", type}}})}}}});
    if (!chat)
        any.push_back(Json{{"type", Json{{"$exists", false}}}});
    return Json{{"$or", any}};
}

StreamPickerWidget::StreamPickerWidget(StreamLoader streams, LinkedLoader linked,
                                       SelectCallback onSelect, QWidget *parent)
    : ZelWidget(parent)
    , m_loadStreams(std::move(streams))
    , m_loadLinked(std::move(linked))
    , m_onSelect(std::move(onSelect))
    , m_column(new QVBoxLayout(this))
    , m_progress(new QProgressBar)
{
    setObjectName(QStringLiteral("streamPicker"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // An empty range makes QProgressBar show a busy state instead of a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(2);
    m_progress->setVisible(false);
    m_column->addWidget(m_progress);
    m_search = new KitFilledSearchField(nullptr, ZelL10nContext::l10n(parent).commonSearch(),
                                        [this](const QString &text) {
                                            m_query = text;
                                            rebuildBody();
                                        });
    m_search->setObjectName(QStringLiteral("streamSearch"));
    auto *searchBox = new QWidget;
    auto *searchLayout = new QVBoxLayout(searchBox);
    searchLayout->setContentsMargins(16, 12, 16, 8);
    searchLayout->addWidget(m_search);
    m_column->addWidget(searchBox);
    // The body is appended to the column, so the search box has to be in it already. load() then
    // runs up to its first suspension inside this constructor and rebuilds the body again.
    rebuildBody();
    detached(load(), kAddToStreamLoad);
}

QCoro::Task<> StreamPickerWidget::load()
{
    QPointer<StreamPickerWidget> self(this);
    // A loader that is a coroutine lambda keeps its captures in the function object, not in its
    // own frame. The copies held here keep those captures valid even if the widget is deleted
    // while a load is waiting.
    auto loadStreams = m_loadStreams;
    auto loadLinked = m_loadLinked;
    m_loading = true;
    m_error.reset();
    rebuildBody();
    std::exception_ptr error;
    StreamList streams;
    QSet<QString> linked;
    try {
        streams = co_await loadStreams();
        linked = co_await loadLinked();
    } catch (...) {
        error = std::current_exception();
    }
    // Comes before the test of self, so a failure is reported even when the picker was closed
    // meanwhile.
    if (error)
        reportGuardedFailure(error, kAddToStreamLoad);
    if (!self)
        co_return;
    m_loading = false;
    if (error) {
        m_error = ZelL10nContext::l10n(this).linkedStreamsLoadFailed();
    } else {
        // Both results are stored only when both calls succeed. If the linked ids fail, the new
        // streams are dropped as well, so no stream is offered without knowing whether it is
        // linked.
        m_streams = std::move(streams);
        m_linked = std::move(linked);
    }
    rebuildBody();
    Q_EMIT stateChanged();
}

// Ignores a null or already linked stream, and any pick while work is in progress. runSelect()
// sets m_loading before its first suspension, so a quick second tap is stopped here.
void StreamPickerWidget::select(std::shared_ptr<ZelActor> stream)
{
    if (!stream || m_loading || m_linked.contains(stream->id))
        return;
    detached(runSelect(std::move(stream)), kAddToStream);
}

QCoro::Task<> StreamPickerWidget::runSelect(std::shared_ptr<ZelActor> stream)
{
    QPointer<StreamPickerWidget> self(this);
    // As in load(), the copy keeps the callback's captures valid if the sheet closes during the
    // call.
    auto onSelect = m_onSelect;
    m_loading = true;
    // The bar is shown directly and not through rebuildBody(), so the list keeps its rows and
    // scroll position while the link is made.
    m_progress->setVisible(true);
    Q_EMIT stateChanged();
    const bool ok = onSelect ? co_await onSelect(stream) : false;
    if (!self)
        co_return;
    // On success m_loading stays set, so no further pick gets through while the sheet closes.
    if (ok) {
        if (ZelModalSheet *sheet = ZelModalSheet::of(this))
            sheet->dismiss();
        co_return;
    }
    m_loading = false;
    rebuildBody();
    Q_EMIT stateChanged();
}

QWidget *StreamPickerWidget::rowFor(const QString &id) const
{
    for (QWidget *row : m_rows)
        if (row->objectName() == QStringLiteral("stream_") + id)
            return row;
    return nullptr;
}

QStringList StreamPickerWidget::shownIds() const
{
    QStringList ids;
    // Cuts the 7 characters of "stream_" that rebuildBody() puts before the id, so "stream_42"
    // gives "42". A new prefix has to be changed here and in rowFor() too.
    for (QWidget *row : m_rows)
        ids << row->objectName().mid(7);
    return ids;
}

void StreamPickerWidget::rebuildBody()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    // The old body is not deleted at once because the rebuild can start inside it: the retry
    // button's handler calls load(), which rebuilds before it returns. Hiding it first takes it
    // out of view and out of the layout until the deletion runs.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    m_rows.clear();
    m_empty = nullptr;
    m_retry = nullptr;
    // The bar is for work over an existing list; before the first streams arrive, the skeleton
    // rows show the loading instead.
    m_progress->setVisible(m_loading && m_streams.has_value());
    const StreamList filtered = m_streams ? filterStreams(*m_streams, m_query) : StreamList();
    // The order of the branches matters: an error hides everything else, then comes the first
    // load. A missing list with no load running, as in the constructor's first call, gives a blank
    // scroll area and not the "no streams" text.
    if (m_error) {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        QPointer<StreamPickerWidget> self(this);
        m_retry =
            new LinkedButton(LinkedButton::Kind::text, {}, 0, t.linkedErrorRetry(*m_error), [self] {
                if (self)
                    detached(self->load(), kAddToStreamLoad);
            });
        // The button creates an icon in any case, so the unused one is hidden.
        m_retry->icon()->hide();
        column->addStretch();
        column->addWidget(m_retry, 0, Qt::AlignCenter);
        column->addStretch();
        m_body = box;
    } else if (!m_streams && m_loading) {
        m_body = new QWidget;
        auto *rows = new QVBoxLayout(m_body);
        rows->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < 5; ++i)
            rows->addWidget(new KitSkeletonRow(12, QMargins(16, 8, 16, 8)));
        rows->addStretch();
    } else if (!m_streams || !filtered.isEmpty()) {
        auto *list = new QScrollArea;
        list->setWidgetResizable(true);
        list->setFrameShape(QFrame::NoFrame);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *inner = new QWidget;
        auto *rows = new QVBoxLayout(inner);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        QPointer<StreamPickerWidget> self(this);
        for (const auto &stream : filtered) {
            const bool linked = m_linked.contains(stream->id);
            QWidget *trailing = nullptr;
            if (linked) {
                auto *check = new ZelIcon(
                    QStringLiteral(
                        "packages/zelvaro_sdk/assets/icons/interface__check_circle_1.svg"),
                    22, std::nullopt, t.linkedAdded());
                check->setColor(ZelThemeContext::zel(this).success.text);
                trailing = check;
            }
            KitListRow::Options o;
            o.leading = new StreamDot(stream->color);
            o.title = stream->title();
            o.trailing = trailing;
            // A linked row gets no tap action at all; its check icon takes the trailing place.
            if (!linked)
                o.onTap = [self, stream] {
                    if (self)
                        self->select(stream);
                };
            auto *row = new KitListRow(std::move(o));
            row->setObjectName(QStringLiteral("stream_") + stream->id);
            rows->addWidget(row);
            m_rows.append(row);
        }
        rows->addStretch();
        list->setWidget(inner);
        m_body = list;
    } else {
        m_empty = new EmptyWidgetBox(t.linkedNoStreams());
        m_body = m_empty;
    }
    m_column->addWidget(m_body, 1);
}

AddToStreamButton::AddToStreamButton(std::shared_ptr<ZelActor> actor,
                                     ZelSelectedWorkspace workspace, QWidget *parent)
    : ZelWidget(parent)
    , m_actor(std::move(actor))
    , m_workspace(std::move(workspace))
{
    setObjectName(QStringLiteral("addToStreamHost"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (!m_actor || !m_actor->privs.modify)
        return; // nothing without the right to change the actor
    m_button = new LinkedButton(
        LinkedButton::Kind::text,
        QStringLiteral("packages/zelvaro_sdk/assets/icons/custom_icons__layers.svg"), 18,
        ZelL10nContext::l10n(parent).linkedAddToStream(), [this] { open(); });
    m_button->setObjectName(QStringLiteral("addToStream"));
    ZelL10nContext::translated(m_button, [button = m_button](const AppLocalizations &t) {
        button->setText(t.linkedAddToStream());
    });
    column->addWidget(m_button, 0, Qt::AlignLeading);
}

// Members are read only before the co_await. After it only the page in the coroutine's own frame
// is used, so the button may go away while the request runs.
QCoro::Task<StreamList> AddToStreamButton::loadStreams(bool chat)
{
    const std::optional<qint64> form = m_workspace.formIdStreams();
    // A workspace without a streams form gives an empty list and not an error, so the picker shows
    // its empty text.
    if (!form)
        co_return StreamList();
    const QString accId = m_actor->accId;
    auto task = zelApi().actor.actorFilterList(accId, *form, 100, 0,
                                               chat ? SmartListType::chats : SmartListType::events,
                                               streamsQueryData(chat));
    const RpcActorFilterList page = co_await std::move(task);
    co_return page.actors;
}

ZelModalSheet *AddToStreamButton::open()
{
    if (!m_actor)
        return nullptr;
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    // Both kinds of chat are offered the chats list; any other actor is offered events.
    const bool chat = m_actor->isP2pChat() || m_actor->isGroupChat();
    const QString accId = m_actor->accId;
    const QString actorId = m_actor->id;
    QPointer<AddToStreamButton> self(this);
    auto streams = [self, chat]() -> QCoro::Task<StreamList> {
        if (!self)
            co_return StreamList();
        co_return co_await self->loadStreams(chat);
    };
    // Works on copied ids alone, so it needs no test of the button.
    auto linked = [accId, actorId]() -> QCoro::Task<QSet<QString>> {
        auto task = LinksService::instance().linkedActors(accId, actorId);
        const QList<ZelLinkedActor> links = co_await std::move(task);
        QSet<QString> ids;
        for (const ZelLinkedActor &l : links)
            ids.insert(l.actor.id);
        co_return ids;
    };
    // Turns the outcome into the bool that runSelect() acts on: true dismisses the sheet, false
    // makes the rows usable again. A failure of link() ends here as a report and a toast.
    auto select = [self, accId, actorId](std::shared_ptr<ZelActor> stream) -> QCoro::Task<bool> {
        QStringList targets; // no braced list: g++ 12 cannot keep one in a coroutine frame
        targets.append(stream->id);
        const QString title = stream->title();
        std::exception_ptr error;
        try {
            co_await LinksService::instance().link(accId, actorId, targets);
        } catch (...) {
            error = std::current_exception();
        }
        if (!error) {
            // The toast takes the button as its context and not the picker, which is dismissed
            // once this returns true.
            if (self)
                AppToast::toast(self, ZelL10nContext::l10n(self).linkedAddedToStream(title));
            co_return true;
        }
        reportGuardedFailure(error, kAddToStream);
        if (self)
            AppToast::toast(self, ZelL10nContext::l10n(self).linkedAddToStreamFailed(title));
        co_return false;
    };
    // The picker starts loading while it is constructed, before the popup shows it.
    return PopupService::showModalPopup(new StreamPickerWidget(streams, linked, select), this,
                                        t.linkedAddToStream());
}

} // namespace zel
