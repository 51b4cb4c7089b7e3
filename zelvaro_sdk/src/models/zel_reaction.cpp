/*
 * Builds thread entries from server JSON or, for a message being sent, from local input, and
 * derives facts from them. Parsing descends through quoted parents and takes the entry's type from
 * its `data` object, which `rid()` also reads later. Wrongly typed strict keys throw
 * `ModelTypeError`, while an unknown type or unusable `data` falls back to a default. Each
 * default-constructed entry draws its list key from one process-wide counter. Two small parsers
 * for read markers and AI task states follow.
 */
#include "models/zel_reaction.h"

#include "models/model_hooks.h"
#include "models/session_user.h"
#include "utils/clock.h"
#include "utils/uuid_v1.h"

#include <atomic>
#include <stdexcept>

namespace zel {

namespace {
constexpr const char *kModel = "ZelReaction";

// Starts at 1, so a fresh entry does not get key 0, and the atomic counter keeps keys distinct
// across threads. Only the default constructor draws a key: a copied entry keeps that of its
// source, and parsing an entry with one parent uses two.
quint64 nextListKey()
{
    static std::atomic<quint64> next{1};
    return next++;
}

// `reactionTypeOf` searches this list, so a new enum value must be added here as well as in
// `reactionTypeName`, or its name parses as `undefined`.
const QList<ReactionType> &allReactionTypes()
{
    static const QList<ReactionType> all{
        ReactionType::view,   ReactionType::comment, ReactionType::rating,
        ReactionType::sign,   ReactionType::done,    ReactionType::ds,
        ReactionType::reject, ReactionType::freeze,  ReactionType::undefined};
    return all;
}

// A missing value gives empty text, whereas a present value of another type throws and names the
// key.
QString optionalTextOf(const Json &object, const char *key)
{
    const Json *v = jr::find(object, key);
    if (jr::isMissing(v))
        return {};
    if (!v->is_string())
        throw ModelTypeError(QString::fromLatin1(kModel), QString::fromLatin1(key),
                             QStringLiteral("String"), jr::typeName(*v));
    return jr::textOf(*v);
}
} // namespace

QString reactionTypeName(ReactionType type)
{
    switch (type) {
    case ReactionType::view:
        return QStringLiteral("view");
    case ReactionType::comment:
        return QStringLiteral("comment");
    case ReactionType::rating:
        return QStringLiteral("rating");
    case ReactionType::sign:
        return QStringLiteral("sign");
    case ReactionType::done:
        return QStringLiteral("done");
    case ReactionType::ds:
        return QStringLiteral("ds");
    case ReactionType::reject:
        return QStringLiteral("reject");
    case ReactionType::freeze:
        return QStringLiteral("freeze");
    case ReactionType::undefined:
        break;
    }
    return QStringLiteral("undefined");
}

ReactionType reactionTypeOf(const Json *value)
{
    if (value == nullptr || !value->is_string())
        return ReactionType::undefined;
    const QString word = jr::textOf(*value);
    for (ReactionType t : allReactionTypes()) {
        if (reactionTypeName(t) == word)
            return t;
    }
    return ReactionType::undefined;
}

ZelReaction::ZelReaction()
    : listKey(nextListKey())
{}

ZelReaction ZelReaction::fromJson(const Json &json)
{
    ZelReaction r;
    r.id = jr::requiredText(json, "id", kModel);
    r.description = jr::strictText(json, "description", {}, kModel);
    const Json *user = jr::strictObject(json, "user", kModel);
    // Without a user object an empty one is parsed, which leaves the defaults of `ZelUser` (id -1,
    // nick "User") instead of failing the entry.
    r.user = ZelUser::fromJson(user ? *user : Json::object());
    r.createdAt = jr::strictInt(json, "createdAt", 0, kModel);
    r.updatedAt = jr::strictInt(json, "updatedAt", 0, kModel);
    // Anything but an object is ignored, so `data` stays an empty object and the later lookups of
    // "type" and "rid" still work.
    if (const Json *data = jr::find(json, "data"); data != nullptr && data->is_object())
        r.data = *data;
    // Recursion parses the whole chain of parents; an error in one of them rejects the outer entry
    // too. Copies of the entry share the parsed parent.
    if (const Json *parent = jr::strictObject(json, "parentActor", kModel))
        r.parentActor = std::make_shared<const ZelReaction>(fromJson(*parent));
    // Must follow the filling of `data`, since the type is read from there and not from the top
    // level of the JSON.
    r.type = reactionTypeOf(jr::find(r.data, "type"));
    if (const Json *list = jr::find(json, "attachments"); !jr::isMissing(list)) {
        if (!list->is_array())
            throw ModelTypeError(QString::fromLatin1(kModel), QStringLiteral("attachments"),
                                 QStringLiteral("List"), jr::typeName(*list));
        for (const Json &item : *list) {
            // A single item that is not an object rejects the whole reaction; bad items are not
            // skipped.
            if (!item.is_object())
                throw ModelTypeError(QString::fromLatin1(kModel), QStringLiteral("attachments"),
                                     QStringLiteral("Map"), jr::typeName(item));
            r.attachments.append(Attachment::fromJson(item));
        }
    }
    r.appId = jr::textForm(json, "appId", {});
    if (const Json *settings = jr::find(json, "appSettings"))
        r.appSettings = ZelAppSettings::fromJson(*settings);
    // A "treeInfo" holding just "rootActorId" leaves `ai` empty; one with a "reasoning" object is
    // stored whole.
    if (const Json *tree = jr::find(json, "treeInfo"); tree != nullptr && carriesAiState(*tree))
        r.ai = *tree;
    return r;
}

ZelReaction ZelReaction::sending(const std::optional<QList<Attachment>> &attachments,
                                 const QString &description,
                                 std::shared_ptr<const ZelReaction> parent, const QString &quote)
{
    const auto &me = SessionUser::current();
    if (!me)
        throw std::logic_error("a message needs a signed-in user");
    // One generator serves all messages of the process, created on the first send. It is fed
    // milliseconds, while the entry's own times below are in seconds, as `created()` expects.
    static UuidV1 generator([] { return Clock::system().now().toMSecsSinceEpoch(); });
    const QString requestId = generator.next();
    const qint64 now = Clock::system().now().toSecsSinceEpoch();

    ZelReaction r;
    r.id = requestId;
    // The same identifier becomes both `id` and the "rid" of `data`, so for a message made here
    // `rid()` equals `id`.
    r.data = Json{{"rid", requestId.toStdString()}};
    if (!quote.isEmpty()) {
        r.data["quote"] = quote.toStdString();
        r.data["quoteIndex"] = 0;
    }
    r.description = description;
    r.user = *me;
    r.createdAt = now;
    r.updatedAt = now;
    // Set directly because `data` gets no "type" here; deriving it as `fromJson` does would give
    // `undefined`.
    r.type = ReactionType::comment;
    r.parentActor = std::move(parent);
    r.attachments = attachments.value_or(QList<Attachment>());
    r.status = ReactionStatus::sending;
    return r;
}

bool ZelReaction::carriesAiState(const Json &treeInfo)
{
    if (!treeInfo.is_object())
        return false;
    const auto isObject = [](const Json *value) { return value != nullptr && value->is_object(); };
    if (isObject(jr::find(treeInfo, "reasoning")))
        return true;
    const Json *extra = jr::find(treeInfo, "extra");
    // `extra` is checked before it is searched. An empty "aiTurn" object is enough to count, but
    // text or a number under that key is not.
    return isObject(extra) && isObject(jr::find(*extra, "aiTurn"));
}

QString ZelReaction::rootActorIdFromModel(const Json &json)
{
    // A present top-level value decides alone: if it is not text this throws rather than falling
    // back to "treeInfo".
    if (!jr::isMissing(jr::find(json, "rootActorId")))
        return optionalTextOf(json, "rootActorId");
    if (const Json *tree = jr::find(json, "treeInfo"); tree != nullptr)
        return optionalTextOf(*tree, "rootActorId");
    return {};
}

QString ZelReaction::rid() const
{
    return optionalTextOf(data, "rid");
}

// Recomputes the mark on each call, so it can also clear an earlier one. Only a comment with text
// by someone else qualifies; with nobody signed in, the author is not considered.
bool ZelReaction::tryMarkAsUnread()
{
    const auto me = SessionUser::currentId();
    unreadMark = type == ReactionType::comment && !description.isEmpty() && (!me || user.id != *me);
    return unreadMark;
}

QString ZelReaction::decriptionText() const
{
    // The cached preview is not refreshed when `description` changes and travels with copies, so
    // set the description before the first call.
    if (!m_preview)
        m_preview = ModelHooks::markupPreview(description);
    return *m_preview;
}

ReadReaction ReadReaction::fromJson(const Json &json)
{
    static constexpr const char *model = "ReadReaction";
    // The results of these two reads are dropped; they are made only so that a wrongly typed key
    // rejects the event.
    jr::strictText(json, "accId", {}, model);
    jr::strictInt(json, "unreadReactions", 0, model);
    ReadReaction r;
    r.readTime = jr::strictInt(json, "readTime", 0, model);
    return r;
}

AiTaskState AiTaskState::fromJson(const Json &json)
{
    AiTaskState s;
    s.status = jr::textForm(json, "status", {});
    // "cancelRequested", "canCancel" and "replyReactionId" are part of the
    // reply; the client only waits for the final status.
    return s;
}

// Matches three exact lower-case words; any other status, the empty one included, counts as not
// finished.
bool AiTaskState::finished() const
{
    return status == QLatin1String("completed") || status == QLatin1String("failed") ||
           status == QLatin1String("canceled");
}

} // namespace zel
