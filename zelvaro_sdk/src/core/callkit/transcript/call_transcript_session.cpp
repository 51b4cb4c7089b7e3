/*
 * Feeds one call's transcript store from three sources: history pages, realtime events of the
 * call's actor, and live captions from the attached room. The event subscription starts in the
 * constructor, while captions need attachRoom() and history needs loadHistory(). dispose() ends
 * all of them, and m_disposed keeps late answers out of the store. Concurrent loadHistory() calls
 * share one Pass, so the pages are fetched once for all of them.
 */
#include "core/callkit/transcript/call_transcript_session.h"

#include "api/api_failure.h"
#include "api/rpc/rpc_meet.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/guard/guarded.h"
#include "utils/detached.h"
#include "utils/logger.h"

#include <coroutine>
#include <exception>
#include <vector>

namespace zel {

// One running history pass; later callers of loadHistory wait for its end.
class CallTranscriptSession::Pass
{
public:
    bool done = false;
    std::vector<std::coroutine_handle<>> waiters;

    // Resumed coroutines run inside this loop, so done is set first and the handles are moved to a
    // local list. After the loop starts no member is used.
    void finish()
    {
        done = true;
        auto ready = std::move(waiters);
        waiters.clear();
        for (std::coroutine_handle<> h : ready)
            h.resume();
    }

    struct Awaiter
    {
        // A plain pointer: the waiter holds the pass; g++ 12 mishandles
        // awaiters with non-trivial destructors.
        Pass *pass;
        // A pass that has already ended lets the caller go on without suspending.
        bool await_ready() const noexcept { return pass->done; }
        void await_suspend(std::coroutine_handle<> h) { pass->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };
};

namespace {

CallTranscriptSession::PageLoader rpcLoader(QString workspaceId, QString actorId)
{
    return [workspaceId, actorId](qint64 offset) -> QCoro::Task<QList<ZelTranscription>> {
        RpcMeet meet;
        auto request = meet.transcriptionList(workspaceId, actorId, offset);
        const RpcMeetTranscriptionList reply = co_await std::move(request);
        co_return reply.transcriptions;
    };
}

} // namespace

// A static member, so replacing it changes the opt-in for every session. A null participant makes
// it do nothing.
CallTranscriptSession::OptIn CallTranscriptSession::optInAttributes =
    [](LocalParticipant *local) -> QCoro::Task<> {
    QPointer<LocalParticipant> guard(local);
    if (!guard)
        co_return;
    auto setting = guard->setAttributes({{QStringLiteral("zel.captions"), QStringLiteral("1")}});
    co_await std::move(setting);
};

// The default loader is built from the members because the parameters have already been moved
// from. m_workspaceId and m_actorId must therefore be declared before m_loadPage in the class.
CallTranscriptSession::CallTranscriptSession(QString workspaceId, QString actorId,
                                             PageLoader loadPage, Clock &clock,
                                             EventsController &events, QObject *parent)
    : QObject(parent)
    , m_workspaceId(std::move(workspaceId))
    , m_actorId(std::move(actorId))
    , m_store(clock)
    , m_loadPage(loadPage ? std::move(loadPage) : rpcLoader(m_workspaceId, m_actorId))
{
    m_events = events.listen([this](const EventMsg &event) { onEvent(event); });
    m_store.onLatency = [](qint64 ms, bool live) {
        ZelAnalytics::instance().track(ZelEvents::captionLatency(ms, live));
    };
}

CallTranscriptSession::~CallTranscriptSession()
{
    // Cancelled explicitly because the listener captured a plain pointer to this session.
    m_events.cancel();
    detachRoom();
}

void CallTranscriptSession::attachRoom(Room *room)
{
    // Attaching the same room again does nothing, so its handler is not registered twice.
    if (m_disposed || !room || room == m_room)
        return;
    detachRoom();
    m_room = room;
    // The room holds the handler and may call it after the session is deleted, hence the guarded
    // pointer.
    QPointer<CallTranscriptSession> self(this);
    try {
        room->registerTextStreamHandler(captionTopic,
                                        [self](const TextStreamInfo &info, const QString &text) {
                                            if (self)
                                                self->readCaption(info, text);
                                        });
    } catch (...) {
        // Without a handler nobody would read the captions, so the opt-in below is skipped.
        slog().warning(QStringLiteral("transcript: caption handler not registered"),
                       errorText(std::current_exception()));
        return;
    }
    detached(optIn(m_room), QStringLiteral("transcript_opt_in"));
}

void CallTranscriptSession::detachRoom()
{
    if (!m_room)
        return;
    try {
        m_room->unregisterTextStreamHandler(captionTopic);
    } catch (...) {
        // Another handler or a room already gone: nothing to undo.
    }
    m_room = nullptr;
}

QCoro::Task<> CallTranscriptSession::optIn(QPointer<Room> room)
{
    if (!room || !room->localParticipant())
        co_return;
    std::exception_ptr failure;
    // A failed opt-in is only logged; the caption handler stays registered.
    try {
        auto setting = optInAttributes(room->localParticipant());
        co_await std::move(setting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        slog().warning(QStringLiteral("transcript: captions opt-in failed"), errorText(failure));
}

void CallTranscriptSession::readCaption(const TextStreamInfo &info, const QString &text)
{
    if (m_disposed || !m_room)
        return;
    // Captions speak for other people: only the room's transcription agent,
    // as the server names the sender, may put words in someone's mouth.
    const Participant *sender = m_room->participant(info.sender);
    // A sender the room does not know is dropped as well, not only one of the wrong kind.
    if (!sender || sender->kind() != ParticipantKind::Agent) {
        // Logged once per sender, since captions arrive as a steady flow and would fill the log.
        if (!m_droppedSenders.contains(info.sender)) {
            m_droppedSenders.insert(info.sender);
            slog().info(QStringLiteral("transcript: caption stream dropped, sender is not an "
                                       "agent: ") +
                        info.sender);
        }
        return;
    }
    applyCaption(info.attributes, text);
}

// The sender is not checked here; readCaption() does that before it calls this.
void CallTranscriptSession::applyCaption(const RoomAttributes &attributes, const QString &text)
{
    if (m_disposed)
        return;
    const auto segment = CaptionSegment::fromAttributes(
        attributes, text, [this](qint64 userId) { return nameOf(userId); });
    if (segment)
        m_store.applyCaption(*segment);
}

std::optional<QString> CallTranscriptSession::nameOf(qint64 userId) const
{
    if (!m_room || userId < 0)
        return std::nullopt;
    // Attributes are texts, so the id 42 is compared as "42". A participant without the attribute
    // yields an empty text, which never equals a number. Remote participants without a name are
    // passed over, and the search goes on.
    const QString wanted = QString::number(userId);
    if (const LocalParticipant *local = m_room->localParticipant())
        if (local->attributes().value(QStringLiteral("userId")) == wanted)
            return local->name();
    for (const RemoteParticipant *remote : m_room->remoteParticipants())
        if (remote->attributes().value(QStringLiteral("userId")) == wanted &&
            !remote->name().isEmpty())
            return remote->name();
    return std::nullopt;
}

// Fetches page after page until one is short, maxHistory is reached or a load fails. With a
// pageSize of 100, say, pages of 100, 100 and 40 are asked for at offsets 0, 100 and 200. After a
// failure m_historyLoaded stays false, so a later call starts again at offset 0.
QCoro::Task<> CallTranscriptSession::loadHistory()
{
    if (m_historyLoaded)
        co_return;
    if (m_disposed) {
        m_historyLoaded = true;
        co_return;
    }
    if (m_pass) {
        // A second reader (the engine on connect, the transcript panel on
        // open) waits for the running pass instead of paging again.
        const std::shared_ptr<Pass> running = m_pass;
        // The local shared pointer keeps the pass alive, as the awaiter holds only a plain one and
        // m_pass is reset before the waiters resume. Nothing of the session is read afterwards, so
        // it may be gone by then.
        co_await Pass::Awaiter{running.get()};
        co_return;
    }
    const std::shared_ptr<Pass> pass = std::make_shared<Pass>();
    // Must be set before the first wait, or a second caller would start a pass of its own.
    m_pass = pass;
    QPointer<CallTranscriptSession> self(this);
    m_historyFailed = false;
    qint64 offset = 0;
    bool failed = false;
    while (!m_disposed) {
        // Copied so that the lambda does not reach into the session, which may be deleted while
        // the page loads.
        PageLoader loader = m_loadPage;
        auto loading = guardedAsync([loader, offset] { return loader(offset); },
                                    QStringLiteral("transcription_list"));
        const std::optional<QList<ZelTranscription>> page = co_await std::move(loading);
        // self is tested first, because m_disposed can only be read while the session exists.
        if (!self || m_disposed)
            break;
        if (!page) {
            failed = true;
            break;
        }
        // Stored page by page, so a later failure keeps the lines that have already arrived.
        m_store.addStored(*page);
        offset += page->size();
        if (page->size() < pageSize || offset >= maxHistory)
            break;
    }
    if (self) {
        // Reset before finish(), so that a resumed waiter which retries after a failure starts a
        // new pass instead of joining the ended one. The flags below are set before finish() too,
        // so waiters see the outcome.
        m_pass.reset();
        if (!m_disposed) {
            if (failed)
                m_historyFailed = true;
            else
                m_historyLoaded = true;
            m_store.notify();
        }
    }
    // Reached on each way out of the loop, even when the session is gone; otherwise the waiters
    // would stay suspended.
    pass->finish();
}

void CallTranscriptSession::onEvent(const EventMsg &event)
{
    // The object check must come before value(), which throws on other JSON types.
    if (m_disposed || event.type != EventMsgType::sipTranscription || !event.payload.is_object())
        return;
    const Json model = event.payload.value("model", Json());
    QString id;
    if (model.is_object()) {
        const auto it = model.find("id");
        if (it != model.end() && it->is_string())
            id = QString::fromStdString(it->get<std::string>());
    }
    // A missing or non-text id leaves an empty text, which cannot match a non-empty actor id.
    if (id != m_actorId)
        return;
    const Json extra = event.payload.value("extra", Json());
    if (!extra.is_object() || !extra.contains("list") || !extra["list"].is_array())
        return;
    QList<ZelTranscription> lines;
    for (const Json &item : extra["list"]) {
        if (!item.is_object())
            continue;
        // Caught per item, so one malformed line does not cost the rest of the list.
        try {
            lines << ZelTranscription::fromJson(item);
        } catch (...) {
            slog().info(QStringLiteral("transcript: realtime line skipped"));
        }
    }
    m_store.addStored(lines);
}

void CallTranscriptSession::dispose()
{
    if (m_disposed)
        return;
    // Set before the cleanup, so that whatever it triggers already finds the session disposed. A
    // running history pass stops at its next check and still releases its waiters.
    m_disposed = true;
    m_events.cancel();
    detachRoom();
}

} // namespace zel
