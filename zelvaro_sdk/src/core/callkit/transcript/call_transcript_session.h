#pragma once

#include "api/ws/event_stream.h"
#include "core/callkit/room/room.h"
#include "core/callkit/transcript/call_transcript_store.h"
#include "models/zel_transcription.h"
#include "utils/clock.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>

namespace zel {

// Binds one transcript store to one call actor: reads the room's caption
// streams, pages the stored lines in, follows the realtime "sipTranscription"
// lines and opts the local participant in to captions. Whoever creates a
// session disposes it; the store keeps what it gathered.
class CallTranscriptSession : public QObject
{
    Q_OBJECT
public:
    static constexpr int pageSize = 100;
    static constexpr int maxHistory = 10000;
    static inline const QString captionTopic = QStringLiteral("lk.transcription");

    // One page of stored lines at an offset; fails when the page cannot be had.
    using PageLoader = std::function<QCoro::Task<QList<ZelTranscription>>(qint64 offset)>;
    // Sets {"zel.captions": "1"} on the local participant; completes on the
    // server's acknowledgement and fails otherwise.
    using OptIn = std::function<QCoro::Task<>(LocalParticipant *local)>;
    static OptIn optInAttributes;

    // An empty loader pages through "meet/transcription/list".
    CallTranscriptSession(QString workspaceId, QString actorId, PageLoader loadPage = {},
                          Clock &clock = Clock::system(),
                          EventsController &events = eventsController(), QObject *parent = nullptr);
    ~CallTranscriptSession() override;

    QString actorId() const { return m_actorId; }
    CallTranscriptStore &store() { return m_store; }
    bool historyLoaded() const { return m_historyLoaded; }
    bool historyFailed() const { return m_historyFailed; }
    bool disposed() const { return m_disposed; }
    Room *room() const { return m_room; }

    void attachRoom(Room *room);
    // Completes when the pass ends; a call while a pass runs joins that pass.
    QCoro::Task<> loadHistory();
    // One caption stream's attributes and text (a stream accepted from the
    // room's transcription agent).
    void applyCaption(const RoomAttributes &attributes, const QString &text);
    void dispose();

private:
    class Pass;
    void detachRoom();
    void readCaption(const TextStreamInfo &info, const QString &text);
    QCoro::Task<> optIn(QPointer<Room> room);
    std::optional<QString> nameOf(qint64 userId) const;
    void onEvent(const EventMsg &event);

    QString m_workspaceId;
    QString m_actorId;
    CallTranscriptStore m_store;
    PageLoader m_loadPage;
    EventSubscription m_events;
    QPointer<Room> m_room;
    bool m_disposed = false;
    bool m_historyLoaded = false;
    bool m_historyFailed = false;
    std::shared_ptr<Pass> m_pass;
    QSet<QString> m_droppedSenders;
};

} // namespace zel
