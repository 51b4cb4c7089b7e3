#pragma once

#include "screens/search/recent_search_store.h"
#include "screens/search/search_types.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace zel {

class Clock;

// Where the hits of a run come from; each operation may fail.
class UnifiedSearchSource
{
public:
    virtual ~UnifiedSearchSource() = default;
    virtual QCoro::Task<QList<ZelUser>> people(QString query, qsizetype limit) = 0;
    virtual QCoro::Task<QList<std::shared_ptr<ZelActor>>> events(QString query,
                                                                 qsizetype limit) = 0;
    virtual QCoro::Task<QList<std::shared_ptr<ZelActor>>> chats(QString query, qsizetype limit) = 0;
};

// The state of one search screen: the typed query turned into debounced runs
// over the enabled sources, the last consistent result and the recent
// searches. Only the run started by the latest query change, scope change or
// retry may change the state; older runs end without a trace.
class UnifiedSearchController : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kDebounceMs = 250;
    static constexpr int kMaxRecent = 10;
    static constexpr int kMaxRecentLength = 100;
    static constexpr qsizetype kLimitAll = 20;
    static constexpr qsizetype kLimitScope = 50;

    UnifiedSearchController(SearchScope scope, std::shared_ptr<RecentSearchStore> store,
                            std::shared_ptr<UnifiedSearchSource> source, Clock *clock = nullptr,
                            QObject *parent = nullptr);
    ~UnifiedSearchController() override;

    const QString &query() const { return m_query; }
    SearchScope scope() const { return m_scope; }
    SearchStatus status() const { return m_status; }
    const SearchResults &results() const { return m_results; }
    const QStringList &recent() const { return m_recent; }
    bool isDisposed() const { return m_disposed; }

    void setQuery(const QString &text);
    void setScope(SearchScope scope);
    void retry();
    // Ends notifications; runs and loads in flight complete but change nothing.
    void dispose();

    QCoro::Task<> loadRecent();
    QCoro::Task<> remember(QString text);
    QCoro::Task<> removeRecent(QString text);
    QCoro::Task<> clearRecent();
    QCoro::Task<> submit();
    // position counts the opened row from 0 in screen order.
    QCoro::Task<> opened(SearchHit hit, int position);

Q_SIGNALS:
    void changed();

private:
    void notify();
    void cancelDebounce();
    void rerunNow();
    void startRun(quint64 run);
    QCoro::Task<> saveRecent();
    static QCoro::Task<> run(QPointer<UnifiedSearchController> self,
                             std::shared_ptr<UnifiedSearchSource> source, QString query,
                             SearchScope scope, quint64 n);

    std::shared_ptr<RecentSearchStore> m_store;
    std::shared_ptr<UnifiedSearchSource> m_source;
    Clock *m_clock;
    QString m_query;
    SearchScope m_scope;
    SearchStatus m_status = SearchStatus::idle;
    SearchResults m_results;
    QStringList m_recent;
    quint64 m_debounce = 0;
    quint64 m_run = 0;
    bool m_disposed = false;
};

} // namespace zel
