/*
 * Builds an actor from server JSON, answers questions about it and applies later changes to it.
 * fromJson reads identifiers and display texts leniently but throws ModelTypeError for malformed
 * structured parts such as the access list. The queries combine the access list, the per-user
 * reaction stats and the current SessionUser, so some answers change with who is signed in. The
 * methods that change an actor set their fields first and call notifyListeners last, so listeners
 * see the finished state.
 */
#include "models/zel_actor.h"

#include "models/model_hooks.h"
#include "models/session_user.h"
#include "utils/clock.h"
#include "utils/zel_date_formats.h"
#include "utils/zel_utils.h"

#include <QSet>

#include <algorithm>

namespace zel {

namespace {
constexpr const char *kModel = "ZelActor";
// Its only underscore is the last character, so splitting a reference at underscores puts the two
// user ids at positions 1 and 2.
const QLatin1String kP2pPrefix("p2pConversation_");

// Lives as long as the process and is shared by all actors, so a mismatch is reported once and not
// once per actor.
QSet<QString> &reportedMismatches()
{
    static QSet<QString> reported;
    return reported;
}

// Identifiers arrive as text; anything else is taken by its text form and
// reported the first time this field meets that JSON type.
QString identifierOf(const Json *value, const char *field)
{
    if (jr::isMissing(value))
        return {};
    if (value->is_string())
        return jr::textOf(*value);
    // A numeric id 42 is reported as "id:number" the first time and still yields the text "42".
    const QString type = jr::typeName(*value);
    const QString key = QString::fromLatin1(field) + QLatin1Char(':') + type;
    if (!reportedMismatches().contains(key)) {
        reportedMismatches().insert(key);
        ModelHooks::reportTypeMismatch(QString::fromLatin1(kModel), QString::fromLatin1(field),
                                       type);
    }
    return jr::textOf(*value);
}

// Every actor of a page carries the same workspace identifier: share one copy
// of its text instead of one per actor.
QString sharedText(const QString &text)
{
    // QString copies share their buffer, so returning this one makes equal identifiers in a row
    // use the same text. Only the latest is remembered; alternating identifiers still give right
    // results, just without sharing.
    static QString last;
    if (text != last)
        last = text;
    return last;
}

// The value inside "data" wins over the top-level one if it parses; otherwise the top level is
// tried, and 0 stands for no date. With "abc" in data and 1700000000 at the top level the result
// is 1700000000, but a 0 in data is a parsed number and is returned at once.
qint64 dateOf(const std::optional<Json> &data, const Json &json, const char *key)
{
    if (data) {
        if (const Json *v = jr::find(*data, key); v != nullptr)
            if (const auto n = jr::parseDecimal(jr::textOf(*v)))
                return *n;
    }
    if (const Json *v = jr::find(json, key); v != nullptr)
        if (const auto n = jr::parseDecimal(jr::textOf(*v)))
            return *n;
    return 0;
}

[[noreturn]] void failType(const char *key, const char *expected, const Json &value)
{
    throw ModelTypeError(QString::fromLatin1(kModel), QString::fromLatin1(key),
                         QString::fromLatin1(expected), jr::typeName(value));
}

// Tolerant where strictObject is not: a value of another type counts as absent instead of
// throwing. The result is a copy, so it outlives the parsed reply.
std::optional<Json> objectOrNone(const Json &json, const char *key)
{
    const Json *v = jr::find(json, key);
    if (v != nullptr && v->is_object())
        return *v;
    return std::nullopt;
}

bool dataFlagIs(const std::optional<Json> &data, const char *key, const Json &expected)
{
    if (!data)
        return false;
    const Json *v = jr::find(*data, key);
    // Compares JSON values, type included: the text "true" does not equal the boolean true.
    return v != nullptr && *v == expected;
}
} // namespace

std::shared_ptr<ZelActor> ZelActor::fromJson(const Json &json, const Json &accId)
{
    auto a = std::make_shared<ZelActor>();
    a->id = identifierOf(jr::find(json, "id"), "id");
    a->accId = sharedText(identifierOf(&accId, "accId"));
    a->appId = jr::textForm(json, "appId", {});
    // Any value present, even null, is handed on, as with executionState below; only an absent key
    // keeps the default.
    if (const Json *settings = jr::find(json, "appSettings"))
        a->appSettings = ZelAppSettings::fromJson(*settings);
    a->formId = jr::strictInt(json, "formId", 0, kModel);
    a->ref = jr::textForm(json, "ref", {});
    a->picture = jr::textForm(json, "picture", {});
    // An empty or absent colour leaves the field's default untouched.
    if (const QString color = jr::textForm(json, "color", {}); !color.isEmpty())
        a->color = ZelUtils::fromHexColor(color);
    a->freeze = jr::trueFlag(json, "freeze");
    a->m_title = jr::textForm(json, "title", {});
    a->data = objectOrNone(json, "data");
    // Both dates look into a->data first, so data has to be read before them.
    a->endDateSeconds = dateOf(a->data, json, "endDate");
    a->startDateSeconds = dateOf(a->data, json, "startDate");
    a->description = jr::textForm(json, "description", {});
    const Json *user = jr::strictObject(json, "user", kModel);
    // A missing user is parsed from an empty object, so it takes that record's own defaults.
    a->user = ZelUser::fromJson(user ? *user : Json::object());
    if (const Json *privs = jr::strictObject(json, "privs", kModel))
        a->privs = AccessUserPrivs::fromJson(*privs);
    a->createdAt = jr::strictInt(json, "createdAt", 0, kModel);
    a->updatedAt = jr::strictInt(json, "updatedAt", 0, kModel);
    if (const Json *stats = jr::strictObject(json, "reactionsStats", kModel)) {
        for (auto it = stats->begin(); it != stats->end(); ++it) {
            if (!it->is_object())
                failType("reactionsStats", "Map", *it);
            // Keys are user ids as decimal text, the form in which getUserReactions and
            // addReaction look them up.
            a->reactionsStats.insert(QString::fromStdString(it.key()),
                                     ReactionsStats::fromJson(*it));
        }
    }
    if (const Json *state = jr::find(json, "executionState"))
        a->executionState = ExecutionState::fromJson(*state);
    if (const Json *list = jr::find(json, "access"); !jr::isMissing(list)) {
        if (!list->is_array())
            failType("access", "List", *list);
        a->access.reserve(qsizetype(list->size()));
        for (const Json &item : *list) {
            if (!item.is_object())
                failType("access", "Map", item);
            a->access.append(AccessUser::fromJson(item));
        }
        // Orders by name for display; stable, so people of the same name keep the server's order.
        // The comparison goes by character code, which puts "Zoe" before "adam".
        std::stable_sort(a->access.begin(), a->access.end(),
                         [](const AccessUser &x, const AccessUser &y) { return x.name < y.name; });
    }
    a->metaInfo = objectOrNone(json, "metaInfo");
    a->starred = jr::trueFlag(json, "starred");
    if (const Json *last = jr::strictObject(json, "lastReaction", kModel))
        a->lastReaction = std::make_shared<const ZelReaction>(ZelReaction::fromJson(*last));
    if (const Json *settings = jr::strictObject(json, "notificationSettings", kModel))
        a->notificationSettings = ZelNotifSettings::fromJson(*settings);
    a->unreadReactions = jr::strictInt(json, "unreadReactions", 0, kModel);
    return a;
}

// Puts the lower id first, so both people arrive at the same reference whoever starts the chat.
// Users 7 and 3 give "p2pConversation_3_7" in either argument order, and the nicks in the title
// follow the same order.
std::pair<QString, QString> ZelActor::createP2pRefTitle(const ZelUser &a, const ZelUser &b)
{
    const ZelUser &first = b.id < a.id ? b : a;
    const ZelUser &second = b.id < a.id ? a : b;
    return {kP2pPrefix + QString::number(first.id) + QLatin1Char('_') + QString::number(second.id),
            first.nick + QStringLiteral(":p2p:") + second.nick};
}

ZelActor::ListenerId ZelActor::addListener(std::function<void()> listener)
{
    // The number, not the position, identifies a listener, so removing others does not disturb it.
    const ListenerId id = m_nextListener++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void ZelActor::removeListener(ListenerId listener)
{
    std::erase_if(m_listeners, [&](const auto &entry) { return entry.first == listener; });
}

void ZelActor::notifyListeners()
{
    if (m_listeners.empty())
        return;
    // A listener may add or remove listeners (a view going away); the ones
    // removed during this round are not called any more.
    std::vector<ListenerId> ids;
    ids.reserve(m_listeners.size());
    for (const auto &entry : m_listeners)
        ids.push_back(entry.first);
    // Works from the ids noted beforehand: a listener added during the round is not among them and
    // waits for the next one, and each id is looked up afresh because the vector may have changed.
    for (ListenerId id : ids) {
        const auto it = std::find_if(m_listeners.begin(), m_listeners.end(),
                                     [&](const auto &entry) { return entry.first == id; });
        if (it == m_listeners.end())
            continue;
        // Called through a copy, because a listener that removes itself would otherwise destroy
        // the function while it runs.
        const std::function<void()> fn = it->second;
        fn();
    }
}

bool ZelActor::isP2pChat() const
{
    return dataFlagIs(data, "chatType", Json("p2p"));
}

bool ZelActor::isGroupChat() const
{
    return dataFlagIs(data, "chatType", Json("group"));
}

// Needs both the "p2p" chat type and the prefix. "p2pConversation_3_7" gives three parts, but a
// cut reference such as "p2pConversation_3" gives two, so callers check the size before reading
// position 2.
std::optional<QStringList> ZelActor::p2pParts() const
{
    if (!isP2pChat() || !ref.startsWith(kP2pPrefix))
        return std::nullopt;
    return ref.split(QLatin1Char('_'));
}

QString ZelActor::title() const
{
    // A one-to-one chat shows a nick in place of the stored title, so a title set through update
    // stays hidden there.
    if (p2pParts())
        return p2pChatUser().nick;
    return m_title;
}

// Finds the other side of a one-to-one chat by its id in the reference and takes the details from
// the access list. Where the reference is unusable or that person is not in the list, the actor's
// own user is returned.
ZelUser ZelActor::p2pChatUser() const
{
    const auto parts = p2pParts();
    if (!parts || parts->size() < 3)
        return user;
    const auto me = SessionUser::currentId();
    // For "p2pConversation_3_7", user 3 sees 7 and user 7 sees 3. With nobody signed in the first
    // id, 3, is taken.
    const QString other = me && QString::number(*me) == parts->at(1) ? parts->at(2) : parts->at(1);
    for (const AccessUser &entry : access) {
        if (QString::number(entry.userId) == other)
            return entry.toUser();
    }
    return user;
}

bool ZelActor::isP2pChatUser(qint64 userId) const
{
    // Decided from the reference alone, so it holds even for someone who is not in the access
    // list.
    const auto parts = p2pParts();
    if (!parts || parts->size() < 3)
        return false;
    const QString text = QString::number(userId);
    return parts->at(1) == text || parts->at(2) == text;
}

bool ZelActor::hasUser(qint64 userId) const
{
    return std::any_of(access.begin(), access.end(),
                       [&](const AccessUser &a) { return a.userId == userId; });
}

bool ZelActor::isOwner() const
{
    const auto me = SessionUser::currentId();
    // With nobody signed in there is no owner to match, so the answer is false.
    return me && *me == user.id;
}

bool ZelActor::isActiveMeeting() const
{
    return dataFlagIs(data, "isActiveMeeting", Json(true)) ||
           dataFlagIs(data, "isPersistentMeeting", Json(true));
}

bool ZelActor::isMuted() const
{
    return notificationSettings && notificationSettings->isMuted();
}

// People who signed over people who may sign, such as "1/3". The first number comes from the
// reaction stats and the second from the access list; if nobody may sign, the text is empty and
// not "0/0".
QString ZelActor::countSignString() const
{
    const auto mayAct = std::count_if(access.begin(), access.end(),
                                      [](const AccessUser &a) { return a.privs.sign; });
    if (mayAct == 0)
        return {};
    const auto acted = std::count_if(reactionsStats.begin(), reactionsStats.end(),
                                     [](const ReactionsStats &s) { return s.sign; });
    return QString::number(acted) + QLatin1Char('/') + QString::number(mayAct);
}

// Works like countSignString, with the execute privilege and the done mark.
QString ZelActor::countDoneString() const
{
    const auto mayAct = std::count_if(access.begin(), access.end(),
                                      [](const AccessUser &a) { return a.privs.execute; });
    if (mayAct == 0)
        return {};
    const auto acted = std::count_if(reactionsStats.begin(), reactionsStats.end(),
                                     [](const ReactionsStats &s) { return s.done; });
    return QString::number(acted) + QLatin1Char('/') + QString::number(mayAct);
}

QString ZelActor::countRejectString() const
{
    const auto n = std::count_if(reactionsStats.begin(), reactionsStats.end(),
                                 [](const ReactionsStats &s) { return s.reject; });
    // Zero gives an empty text, so there is no count to show.
    return n == 0 ? QString() : QString::number(n);
}

std::optional<ReactionsStats> ZelActor::getUserReactions(qint64 userId) const
{
    const auto it = reactionsStats.constFind(QString::number(userId));
    if (it == reactionsStats.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<ReactionsStats> ZelActor::getMyReactions() const
{
    const auto me = SessionUser::currentId();
    return me ? getUserReactions(*me) : std::nullopt;
}

// A frozen actor, or one this user has rejected, offers nothing. The privileges come from the
// actor's own privs and are not looked up for userId, so the id should be that of the user those
// privs describe.
AvailableActions ZelActor::availableActions(qint64 userId) const
{
    const auto mine = getUserReactions(userId);
    if (freeze || (mine && mine->reject))
        return {};
    AvailableActions a;
    // Three conditions meet: the privilege, no earlier signature by this user, and the execution
    // state's consent. Someone who has signed but may still execute gets sign false, done true and
    // therefore reject true.
    a.sign =
        privs.sign && !(mine && mine->sign) && executionState.allows(ReactionType::sign, userId);
    a.done =
        privs.execute && !(mine && mine->done) && executionState.allows(ReactionType::done, userId);
    a.reject = a.sign || a.done;
    return a;
}

QString ZelActor::dateString(const Clock &clock) const
{
    // An end date below 1 counts as unset and gives way to the creation time; if that is 0 too,
    // the text is empty.
    const qint64 seconds = endDateSeconds < 1 ? createdAt : endDateSeconds;
    if (seconds == 0)
        return {};
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
    // Both years are taken in local time, so around New Year the choice of format matches the date
    // displayed.
    const bool thisYear = local.date().year() == clock.now().toLocalTime().date().year();
    return ZelDateFormats::of(thisYear ? QStringLiteral("dd MMM, HH:mm")
                                       : QStringLiteral("dd MMM yyyy, HH:mm"))
        .format(local);
}

QString ZelActor::dateString() const
{
    return dateString(Clock::system());
}

// Applies only the fields that are set and leaves the rest alone. Listeners are told once after
// the last field, even when nothing was set.
void ZelActor::update(const Changes &changes)
{
    if (changes.access)
        access = *changes.access;
    if (changes.data)
        data = *changes.data;
    if (changes.description)
        description = *changes.description;
    if (changes.maxReadTimeOtherUsers)
        maxReadTimeOtherUsers = *changes.maxReadTimeOtherUsers;
    if (changes.notificationSettings)
        notificationSettings = *changes.notificationSettings;
    if (changes.privs)
        privs = *changes.privs;
    if (changes.starred)
        starred = *changes.starred;
    if (changes.title)
        m_title = *changes.title;
    notifyListeners();
}

// Takes over the state of a freshly fetched copy. Identity (id, accId, ref, formId) stays, and so
// do the unread count, the notification settings and maxReadTimeOtherUsers, so a refetch does not
// reset them.
void ZelActor::updateAll(const ZelActor &other)
{
    appId = other.appId;
    appSettings = other.appSettings;
    description = other.description;
    user = other.user;
    privs = other.privs;
    createdAt = other.createdAt;
    updatedAt = other.updatedAt;
    access = other.access;
    starred = other.starred;
    data = other.data;
    reactionsStats = other.reactionsStats;
    executionState = other.executionState;
    // Stores the resolved title, which for a one-to-one chat is the nick and not the raw text from
    // the server.
    m_title = other.title();
    // What the server says of the actor itself, whatever the "with" list of
    // the request was: a refetch must not leave these stale.
    picture = other.picture;
    color = other.color;
    freeze = other.freeze;
    startDateSeconds = other.startDateSeconds;
    endDateSeconds = other.endDateSeconds;
    metaInfo = other.metaInfo;
    const qint64 mine = lastReaction ? lastReaction->createdAt : 0;
    const qint64 theirs = other.lastReaction ? other.lastReaction->createdAt : 0;
    // Only a strictly newer reaction replaces the present one. With 100 here and 120 there, the
    // other is taken and updatedAt becomes 120; with 100 on both sides, or none there, the present
    // one stays. This must follow the copy of updatedAt above, which would otherwise overwrite it.
    if (theirs > mine) {
        lastReaction = other.lastReaction;
        updatedAt = theirs;
    }
    notifyListeners();
}

void ZelActor::addReaction(qint64 userId, ReactionType type)
{
    const QString key = QString::number(userId);
    // Someone without an entry starts from a default one; otherwise the new mark is added to a
    // copy of the existing entry.
    const ReactionsStats entry = reactionsStats.value(key);
    switch (type) {
    case ReactionType::view:
        reactionsStats.insert(key, entry.copyWith({.view = true}));
        break;
    case ReactionType::sign:
        reactionsStats.insert(key, entry.copyWith({.sign = true}));
        break;
    case ReactionType::done:
        reactionsStats.insert(key, entry.copyWith({.done = true}));
        break;
    case ReactionType::reject:
        reactionsStats.insert(key, entry.copyWith({.reject = true}));
        break;
    // Other reaction types have no mark in the stats, yet listeners are still notified.
    default:
        break;
    }
    notifyListeners();
}

void ZelActor::addNewReaction(ZelReaction reaction)
{
    // Counts a reaction once when it arrives again while still the last one. tryMarkAsUnread
    // stands first, so it runs for a repeat as well.
    if (reaction.tryMarkAsUnread() && !(lastReaction && lastReaction->id == reaction.id))
        ++unreadReactions;
    // Must be read before the move below, which empties the reaction.
    updatedAt = reaction.updatedAt;
    lastReaction = std::make_shared<const ZelReaction>(std::move(reaction));
    notifyListeners();
}

void ZelActor::deleteLastReaction()
{
    lastReaction.reset();
    notifyListeners();
}

void ZelActor::markAsReadReactions(qint64 count)
{
    // Stops at zero: with 2 unread, marking 5 as read leaves 0.
    unreadReactions = std::max<qint64>(0, unreadReactions - count);
    notifyListeners();
}

void ZelActor::restoreUnreadReactions(qint64 count)
{
    // Sets the count and does not add to it; a negative one becomes 0.
    unreadReactions = std::max<qint64>(0, count);
    notifyListeners();
}

void ZelActor::resetNotificationSettings()
{
    notificationSettings.reset();
    notifyListeners();
}

void ZelActor::resetReportedMismatchesForTest()
{
    // Lets mismatches that were already seen be reported again, so one test does not silence the
    // next.
    reportedMismatches().clear();
}

} // namespace zel
