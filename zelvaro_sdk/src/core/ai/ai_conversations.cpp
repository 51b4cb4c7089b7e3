/*
 * Keeps the AI conversations of one workspace in memory and stores them as a JSON array under a
 * key made from the workspace identifier. load selects the workspace and replaces the list; add
 * and syncFrom change it, emit changed and then save. Since m_scopeKey decides where a save goes,
 * load has to come first for changes to be stored. Pending prompts live in memory only and are not
 * touched by load.
 */
#include "core/ai/ai_conversations.h"

#include "core/storage/storage.h"
#include "utils/logger.h"

#include <QSettings>

#include <algorithm>

namespace zel {

AiPrefsStore::AiPrefsStore(QSettings *settings)
    : m_settings(settings)
{}

// The fallback is looked up at each access, not fixed when the store is constructed.
QSettings &AiPrefsStore::settings() const
{
    return m_settings ? *m_settings : Storage::settings();
}

std::optional<QString> AiPrefsStore::read(const QString &key)
{
    const QVariant value = settings().value(key);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void AiPrefsStore::write(const QString &key, const QString &text)
{
    settings().setValue(key, text);
}

AiConversations &AiConversations::instance()
{
    // Created on first use and not deleted here, so no destructor runs during static destruction
    // at exit.
    static AiConversations *list = new AiConversations;
    return *list;
}

AiConversations::AiConversations(std::shared_ptr<AiPrefsStore> store, QObject *parent)
    : QObject(parent)
    , m_store(store ? std::move(store) : std::make_shared<AiPrefsStore>())
{}

bool AiConversations::isAiRef(const QString &ref)
{
    return ref.startsWith(QLatin1String(kRefPrefix), Qt::CaseSensitive);
}

// For example, "a.b/c" becomes "a%2Eb%2Fc" after the prefix. Encoding the slash matters because
// QSettings treats it as a group separator.
QString AiConversations::storeKey(const QString &workspaceId)
{
    // toPercentEncoding keeps "-", "_", ".", "~" and alphanumerics: the dot
    // and the tilde are encoded as well.
    const QByteArray encoded = workspaceId.toUtf8().toPercentEncoding({}, ".~");
    return QString::fromLatin1(kKeyPrefix) + QString::fromLatin1(encoded);
}

void AiConversations::load(const QString &workspaceId)
{
    m_scopeKey = workspaceId;
    QList<AiConversation> items;
    const std::optional<QString> text = m_store->read(storeKey(workspaceId));
    // A missing key reads as an empty array. Entries that fromJson rejects are skipped one by one,
    // so the others still load.
    const Json stored = parseJsonBounded(text.value_or(QStringLiteral("[]")).toStdString());
    if (stored.is_array()) {
        for (const Json &entry : stored)
            if (std::optional<AiConversation> c = AiConversation::fromJson(entry))
                items.append(std::move(*c));
    }
    m_items = std::move(items);
    Q_EMIT changed();
}

void AiConversations::add(AiConversation conversation)
{
    const QString id = conversation.id;
    // Removing the same id first keeps ids unique and moves a conversation added again to the
    // front.
    m_items.removeIf([&id](const AiConversation &c) { return c.id == id; });
    m_items.prepend(std::move(conversation));
    if (m_items.size() > kLimit)
        m_items.resize(kLimit);
    Q_EMIT changed();
    save();
}

QCoro::Task<> AiConversations::syncFrom(Fetch fetch)
{
    const QString scope = m_scopeKey;
    QList<AiConversation> fetched;
    try {
        // fetch is a by-value parameter, so a lambda's captures stay alive in this coroutine's
        // frame while its task is pending.
        auto task = fetch();
        fetched = co_await std::move(task);
    } catch (const std::exception &e) {
        slog().fine(QStringLiteral("ai conversations fetch failed: ") +
                    QString::fromUtf8(e.what()));
        co_return;
    } catch (...) {
        co_return;
    }
    // Without this check the old workspace's conversations would be merged into the new one and
    // saved under its key.
    if (scope != m_scopeKey)
        co_return; // another workspace was loaded meanwhile
    // By id: current entries first, fetched ones replace them.
    QList<AiConversation> merged = m_items;
    // m_items was read after the await, so a conversation added during the fetch is kept. An id
    // fetched twice ends with its last entry.
    for (AiConversation &c : fetched) {
        auto it = std::find_if(merged.begin(), merged.end(),
                               [&c](const AiConversation &m) { return m.id == c.id; });
        if (it != merged.end())
            *it = std::move(c);
        else
            merged.append(std::move(c));
    }
    // Newest first, so the limit below drops the oldest; equal times keep their merged order.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const AiConversation &a, const AiConversation &b) {
                         return a.at.toMSecsSinceEpoch() > b.at.toMSecsSinceEpoch();
                     });
    if (merged.size() > kLimit)
        merged.resize(kLimit);
    m_items = std::move(merged);
    Q_EMIT changed();
    save();
}

bool AiConversations::contains(const QString &id) const
{
    return std::any_of(m_items.cbegin(), m_items.cend(),
                       [&id](const AiConversation &c) { return c.id == id; });
}

void AiConversations::setPendingPrompt(const QString &id, const QString &prompt)
{
    m_pendingPrompts.insert(id, prompt);
}

// Hands a prompt out once: a second call for the same id returns nothing. The text is copied
// before erase invalidates the iterator.
std::optional<QString> AiConversations::takePendingPrompt(const QString &id)
{
    const auto it = m_pendingPrompts.find(id);
    if (it == m_pendingPrompts.end())
        return std::nullopt;
    QString prompt = it.value();
    m_pendingPrompts.erase(it);
    return prompt;
}

void AiConversations::save()
{
    // No workspace has been loaded, so there is no key to write under.
    if (m_scopeKey.isEmpty())
        return;
    Json list = Json::array();
    for (const AiConversation &c : m_items)
        list.push_back(c.toJson());
    try {
        m_store->write(storeKey(m_scopeKey), QString::fromStdString(list.dump()));
    } catch (...) {
        // A save that fails leaves the list in memory as it is.
    }
}

void AiConversations::resetForTest(std::shared_ptr<AiPrefsStore> store)
{
    m_store = store ? std::move(store) : std::make_shared<AiPrefsStore>();
    // An empty scope also stops saves until the next load; changed is not emitted here.
    m_scopeKey.clear();
    m_items.clear();
    m_pendingPrompts.clear();
}

} // namespace zel
