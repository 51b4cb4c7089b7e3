#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

class QSettings;

namespace zel {

// Where the recent searches of one workspace are kept.
class RecentSearchStore
{
public:
    virtual ~RecentSearchStore() = default;
    virtual QCoro::Task<QStringList> load() = 0;
    virtual QCoro::Task<> save(QStringList entries) = 0;
};

// The recent searches in the preferences store, newest first, under one key
// fixed at construction. Saving an empty list removes the key.
class PrefsRecentSearchStore : public RecentSearchStore
{
public:
    static constexpr const char *kKeyPrefix = "unified_search_recent_";

    // The key of the workspace (empty: none selected) in the given settings,
    // the application's preferences when none are given.
    explicit PrefsRecentSearchStore(const QString &workspaceId, QSettings *settings = nullptr);

    // The preference key of a workspace. The preferences store reads "/" and
    // "\" as group separators, so characters outside [A-Za-z0-9_-] are
    // percent-encoded; ids of those characters give the key unchanged.
    static QString keyFor(const QString &workspaceId);

    const QString &key() const { return m_key; }

    // Fails when the stored value is not a list of texts.
    QCoro::Task<QStringList> load() override;
    QCoro::Task<> save(QStringList entries) override;

private:
    QSettings &settings() const;

    QString m_key;
    QSettings *m_settings;
};

} // namespace zel
