#pragma once

#include "zel_widget.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QPointer>

class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace zel {

class Clock;
class NotificationCenter;
class NotificationRow;
struct NotificationFeed;

// The workspace names of the device's stored workspaces, read once per
// generation of the centre; empty when the read fails.
QCoro::Task<QMap<QString, QString>> notificationWorkspaceNames(quint64 generation);

// The route screen "/notifications": the notifications of the current
// workspace, or of every workspace with unread ones, grouped by workspace and
// by day; mark all read, clear all, and the way to the notification settings.
// It rebuilds from the centre's state and every 60 s.
class NotificationCenterScreen : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr qint64 kRebuildMs = 60'000;

    // The process's centre and the system clock.
    explicit NotificationCenterScreen(QWidget *parent = nullptr);
    NotificationCenterScreen(NotificationCenter &center, Clock *clock, QWidget *parent = nullptr);
    ~NotificationCenterScreen() override;

    QToolButton *settingsButton() const { return m_settings; }
    QWidget *scopeToggle() const { return m_scope; }
    QPushButton *scopeThisButton() const { return m_scopeThis; }
    QPushButton *scopeAllButton() const { return m_scopeAll; }
    QPushButton *markAllReadButton() const { return m_markAll; }
    QPushButton *clearAllButton() const { return m_clearAll; }
    QScrollArea *list() const { return m_scroll; }
    QList<NotificationRow *> rows() const;
    // Group headings and day headings in screen order.
    QStringList headings() const;
    QStringList dayLabels() const;

    // Pull to refresh: the counts, then every visible feed.
    void refresh();

protected:
    void retranslate() override;
    void applyTheme() override;

private:
    class ActionBar;
    QString current() const;
    void rebuild();
    void armTimer();
    // One widget of the list in screen order, with its alignment in the column.
    struct Item
    {
        QWidget *widget = nullptr;
        Qt::Alignment align;
        bool operator==(const Item &) const = default;
    };
    // The list's widgets of the last rebuild, by key: a rebuild takes back the
    // ones it still shows and creates only the new ones.
    struct Pool
    {
        QHash<QString, QWidget *> widgets;
        QHash<QString, NotificationRow *> rows;
    };
    void buildGroup(const QString &accId, const NotificationFeed *feed, bool isCurrent,
                    const QString &heading, Pool &old, Pool &next, QList<Item> &items);
    template <typename W, typename Make>
    W *reuse(const QString &key, Pool &old, Pool &next, Make make);
    void dropPool(Pool &pool);
    QCoro::Task<> startUp();
    QCoro::Task<> loadNames();
    QCoro::Task<> markAllRead();
    QCoro::Task<> clearAll();

    NotificationCenter &m_center;
    Clock *m_clock;
    quint64 m_timer = 0;
    QDateTime m_now;
    QMap<QString, QString> m_names;
    quint64 m_namesGeneration = 0; // the centre's generation the names belong to
    QToolButton *m_settings;
    QWidget *m_scope;
    ActionBar *m_bar = nullptr;
    QPushButton *m_scopeThis;
    QPushButton *m_scopeAll;
    QPushButton *m_markAll;
    QPushButton *m_clearAll;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QVBoxLayout *m_column;
    QWidget *m_dropped; // hidden holder of widgets waiting for deletion
    Pool m_pool;
    QList<Item> m_items;
    QColor m_poolColour; // the secondary text colour the pooled labels were made with
    QList<QPointer<NotificationRow>> m_rows;
    QStringList m_headings;
    QStringList m_days;
};

} // namespace zel
