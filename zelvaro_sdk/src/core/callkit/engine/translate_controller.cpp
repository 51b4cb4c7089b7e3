/*
 * Switches a call between original and translated audio. start() and stop() ask the main agent by
 * RPC, then change m_language and call alignSubscriptions(), which compares the room's audio
 * publications with that language and requests the differences. Subscription changes run detached,
 * and m_requests remembers what was last asked for each publication, so repeated passes do not ask
 * twice. Code that resumes after a wait checks that the controller still exists before touching
 * it.
 */
#include "core/callkit/engine/translate_controller.h"

#include "utils/detached.h"
#include "utils/logger.h"

#include <nlohmann/json.hpp>

#include <QSet>

namespace zel {

namespace {

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// Subscribed, as the client library counts it: allowed, and the track is there.
bool isSubscribed(const TrackPublication &publication)
{
    return publication.subscriptionAllowed() && publication.track() != nullptr;
}

// The language "de" gives {"lang":"de"}; the JSON library escapes whatever the string contains.
QString languagePayload(const QString &language)
{
    return QString::fromStdString(nlohmann::ordered_json{{"lang", language.toStdString()}}.dump());
}

} // namespace

// "agent|translate|alice|x|de" yields "alice" and "de". The fourth field is ignored, as are fields
// after the fifth, while a name with fewer than five is no translated track.
std::optional<TranslateTrackInfo> parseTranslateTrackName(const QString &name)
{
    if (name.isEmpty())
        return std::nullopt;
    const QStringList fields = name.split(QLatin1Char('|'));
    if (fields.size() < 5 || fields.at(0) != QLatin1String("agent") ||
        fields.at(1) != QLatin1String("translate"))
        return std::nullopt;
    return TranslateTrackInfo{fields.at(2), fields.at(4)};
}

// The name alone is not enough: a participant who is not an agent can use the same pattern, and
// that track is treated as ordinary audio.
std::optional<TranslateTrackInfo> translatedTrackOf(const Participant &publisher,
                                                    const TrackPublication &publication)
{
    if (publisher.kind() != ParticipantKind::Agent)
        return std::nullopt;
    return parseTranslateTrackName(publication.name());
}

// Answers nothing on success and the error text on failure. Exceptions of the RPC end here, so the
// callers can go on with their own state after the wait.
QCoro::Task<std::optional<QString>> askAgent(LocalParticipant &local, const RemoteParticipant &agent,
                                             QString method, QString payload)
{
    std::optional<QString> failure;
    try {
        auto asking = local.performRpc(agent.identity(), method, payload, kAgentRpcTimeoutMs);
        co_await std::move(asking);
    } catch (const std::exception &e) {
        failure = errorText(e);
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    co_return failure;
}

// Other agents may be in the room too, so the kind alone does not decide; the first agent with the
// main role is taken, or null if there is none.
RemoteParticipant *findMainAgent(const Room &room)
{
    for (RemoteParticipant *p : room.remoteParticipants()) {
        if (p->kind() == ParticipantKind::Agent &&
            p->attributes().value(QStringLiteral("role")) == QLatin1String("agent-main"))
            return p;
    }
    return nullptr;
}

TranslateController::TranslateController(std::function<Room *()> room, QObject *parent)
    : QObject(parent)
    , m_room(std::move(room))
{}

QCoro::Task<> TranslateController::start(QString language)
{
    // The language already in use needs no request, and an empty one is ignored while no
    // translation is on.
    if (language == m_language)
        co_return;
    Room *room = m_room ? m_room() : nullptr;
    LocalParticipant *local = room ? room->localParticipant() : nullptr;
    RemoteParticipant *agent = room ? findMainAgent(*room) : nullptr;
    if (!local || !agent) {
        slog().info(QStringLiteral("[TranslateController] start: agent or local not available"));
        co_return;
    }
    // The controller may be destroyed while the agent is asked, so no member is used after the
    // wait until this pointer was checked.
    QPointer<TranslateController> self(this);
    auto asking = askAgent(*local, *agent, QStringLiteral("agentTranslateStart"),
                           languagePayload(language));
    const std::optional<QString> failure = co_await std::move(asking);
    if (!self)
        co_return;
    if (failure) {
        slog().info(QStringLiteral("[TranslateController] start RPC failed: ") + *failure);
        co_return;
    }
    // Set only after the agent agreed: a failed start leaves the former language and its
    // subscriptions as they were.
    m_language = language;
    alignSubscriptions();
    Q_EMIT changed();
}

QCoro::Task<> TranslateController::stop()
{
    if (m_language.isEmpty())
        co_return;
    // Copied because the payload needs the language that is being stopped, while m_language stays
    // set until the agent has answered or failed.
    const QString language = m_language;
    Room *room = m_room ? m_room() : nullptr;
    LocalParticipant *local = room ? room->localParticipant() : nullptr;
    RemoteParticipant *agent = room ? findMainAgent(*room) : nullptr;
    QPointer<TranslateController> self(this);
    // Without an agent nothing is asked, but the language is still cleared below.
    if (local && agent) {
        auto asking = askAgent(*local, *agent, QStringLiteral("agentTranslateStop"),
                               languagePayload(language));
        const std::optional<QString> failure = co_await std::move(asking);
        if (failure)
            slog().info(QStringLiteral("[TranslateController] stop RPC failed: ") + *failure);
    }
    // During the wait the controller may have gone, or reset() may have cleared the language and
    // sent changed() already; in both cases there is nothing left to do.
    if (!self)
        co_return;
    // Back to the untranslated audio whatever the agent said.
    if (m_language.isEmpty())
        co_return;
    m_language.clear();
    alignSubscriptions();
    Q_EMIT changed();
}

// Only forgets the language: unlike stop(), it neither asks the agent nor touches subscriptions.
void TranslateController::reset()
{
    if (m_language.isEmpty())
        return;
    m_language.clear();
    Q_EMIT changed();
}

void TranslateController::alignSubscriptions()
{
    if (m_aligning) {
        // A subscription change answered at once reports back through the
        // room's events: the pass in progress starts over when it is done.
        m_alignAgain = true;
        return;
    }
    Room *room = m_room ? m_room() : nullptr;
    if (!room)
        return;
    // A subscription change can set off events that destroy the room, so the loop checks this
    // pointer before it uses the reference again.
    QPointer<Room> guard(room);
    m_aligning = true;
    // Bounded: each pass only asks for changes, and changes settle.
    for (int pass = 0; pass < 8; ++pass) {
        // Cleared before the pass, so that a true value afterwards can only come from a call made
        // during it.
        m_alignAgain = false;
        alignOnce(*room);
        if (!m_alignAgain || !guard)
            break;
    }
    m_aligning = false;
    m_alignAgain = false;
}

void TranslateController::alignOnce(Room &room)
{
    // The remembered requests belong to the publications of one room; in another room they would
    // suppress requests that are needed.
    if (m_requestsRoom != &room) {
        m_requestsRoom = &room;
        m_requests.clear();
    }
    const LocalParticipant *local = room.localParticipant();
    const QString localIdentity = local ? local->identity() : QString();
    QSet<QString> translatedSpeakers;
    QList<std::pair<TrackPublicationPtr, bool>> changes;

    // Translated tracks: only the chosen language of other speakers is heard.
    for (RemoteParticipant *p : room.remoteParticipants()) {
        for (const TrackPublicationPtr &pub : p->audioTrackPublications()) {
            const auto info = translatedTrackOf(*p, *pub);
            if (!info)
                continue;
            // With "de" chosen and bob as the local user, alice's "de" track is wanted, while her
            // "fr" track and bob's own "de" track are not. With no language chosen no translated
            // track is wanted.
            const bool wanted = !m_language.isEmpty() && info->speakerIdentity != localIdentity &&
                                info->language == m_language;
            if (wanted)
                translatedSpeakers.insert(info->speakerIdentity);
            changes.append({pub, wanted});
        }
    }
    // Microphones (every one that is not a translated track): a speaker heard
    // in translation is not heard twice.
    for (RemoteParticipant *p : room.remoteParticipants()) {
        for (const TrackPublicationPtr &pub : p->audioTrackPublications()) {
            // Audio that is neither a microphone nor a translated track is skipped, so its
            // subscription stays as it is.
            if (pub->source() != TrackSource::Microphone || translatedTrackOf(*p, *pub))
                continue;
            // This needs the complete set from the first loop, since a speaker's translated track
            // belongs to an agent and not to the speaker. If only alice has a wanted track, her
            // microphone is dropped and carol's is kept.
            changes.append({pub, !translatedSpeakers.contains(p->identity())});
        }
    }
    // Requests after both passes: one answered at once changes the lists.
    QPointer<Room> guard(&room);
    for (const auto &[pub, wanted] : changes) {
        if (!guard)
            return;
        requestSubscription(room, pub, wanted);
    }
}

void TranslateController::requestSubscription(Room &room, const TrackPublicationPtr &publication,
                                              bool subscribe)
{
    const QString sid = publication->sid();
    // A request under way counts more than the present state, which lags behind it. While an
    // unsubscribe runs on a track that is still subscribed, a second unsubscribe is skipped but a
    // subscribe is sent.
    const auto pending = m_requests.constFind(sid);
    if (pending != m_requests.constEnd()) {
        if (pending.value() == subscribe)
            return;
    } else if (isSubscribed(*publication) == subscribe) {
        return;
    }
    // Recorded before the coroutine starts, because a change answered at once leads to another
    // pass that must already find it.
    m_requests.insert(sid, subscribe);
    // The lambda captures nothing: captures would die with the lambda object while the coroutine
    // is suspended, whereas parameters are kept in the coroutine itself.
    auto run = [](QPointer<TranslateController> self, QPointer<Room> room,
                  TrackPublicationPtr publication, bool subscribe) -> QCoro::Task<> {
        QString failure;
        try {
            auto changing = subscribe ? publication->subscribe() : publication->unsubscribe();
            co_await std::move(changing);
        } catch (const std::exception &e) {
            failure = errorText(e);
        } catch (...) {
            failure = QStringLiteral("unknown error");
        }
        if (!failure.isEmpty())
            slog().info(QStringLiteral("[TranslateController] subscription change failed: ") +
                        failure);
        // After a change of room the entries belong to other publications, so this result must not
        // remove any.
        if (!self || self->m_requestsRoom != room)
            co_return;
        const QString sid = publication->sid();
        // Removes the entry only if it still holds this request. A newer opposite request stays,
        // and a missing entry reads as the opposite value, so nothing happens. A failed change is
        // removed as well, which lets a later pass ask again.
        if (self->m_requests.value(sid, !subscribe) == subscribe)
            self->m_requests.remove(sid);
    };
    detached(run(this, &room, publication, subscribe), QStringLiteral("translate_subscription"));
}

} // namespace zel
