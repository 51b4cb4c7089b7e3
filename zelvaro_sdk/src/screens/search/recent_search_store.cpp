/*
 * Keeps a workspace's recent searches as a list of strings in QSettings. The key is computed once
 * from the workspace id, and both load and save go through it. Load accepts the several shapes in
 * which the settings may return a list.
 */
#include "screens/search/recent_search_store.h"

#include "core/storage/storage.h"

#include <QSettings>

#include <stdexcept>

namespace zel {

PrefsRecentSearchStore::PrefsRecentSearchStore(const QString &workspaceId, QSettings *settings)
    : m_key(keyFor(workspaceId))
    , m_settings(settings)
{}

QString PrefsRecentSearchStore::keyFor(const QString &workspaceId)
{
    // toPercentEncoding keeps "-", "_", ".", "~" and alphanumerics; the dot and
    // the tilde are encoded as well.
    const QByteArray encoded = workspaceId.toUtf8().toPercentEncoding({}, ".~");
    return QString::fromLatin1(kKeyPrefix) + QString::fromLatin1(encoded);
}

// The given settings are held as a plain pointer and not deleted here, so they must outlive the
// store.
QSettings &PrefsRecentSearchStore::settings() const
{
    return m_settings ? *m_settings : Storage::settings();
}

QCoro::Task<QStringList> PrefsRecentSearchStore::load()
{
    // An absent key gives an invalid value and so an empty list, which is also what a load finds
    // after an empty save.
    const QVariant value = settings().value(m_key);
    if (!value.isValid())
        co_return QStringList();
    // The INI format reads a one-entry list back as a single text.
    if (value.typeId() == QMetaType::QString)
        co_return QStringList{value.toString()};
    if (value.typeId() == QMetaType::QStringList)
        co_return value.toStringList();
    // One entry of another type fails the whole load; no partial list is returned.
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList out;
        for (const QVariant &v : value.toList()) {
            if (v.typeId() != QMetaType::QString)
                throw std::runtime_error("recent searches: an entry is not a text");
            out.append(v.toString());
        }
        co_return out;
    }
    throw std::runtime_error("recent searches: the stored value is not a list of texts");
}

QCoro::Task<> PrefsRecentSearchStore::save(QStringList entries)
{
    if (entries.isEmpty())
        settings().remove(m_key);
    else
        settings().setValue(m_key, entries);
    co_return;
}

} // namespace zel
