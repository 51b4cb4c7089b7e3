#pragma once

#include "models/zel_actor_ref.h"
#include "zel_widget.h"

#include <QList>

#include <functional>
#include <optional>

class QLabel;

namespace zel {

class KitErrorRow;
class KitNoticeRow;
class LinkedActorTile;
class LinkedButton;

// A small turning ring: the section header's sign of a reload.
class LinkedSpinner : public ZelWidget
{
    Q_OBJECT
public:
    explicit LinkedSpinner(int size = 16, double stroke = 2, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(m_size, m_size); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    int m_size;
    double m_stroke;
    int m_angle = 0;
    int m_timer = 0;
};

// The linked actors section. It holds no data: its host gives the actors, the
// callbacks and the loading, error and notice states, and builds it anew when
// they change. Without an add callback there is no add button; without a
// remove callback no unlink buttons.
class LinkedActorsBlock : public ZelWidget
{
    Q_OBJECT
public:
    struct Fields
    {
        QList<ZelActorRef> actors;
        std::function<void()> onAdd;
        std::function<void(const ZelActorRef &)> onRemove;
        bool loading = false;
        std::optional<QString> error;
        std::function<void()> onRetry;
        std::optional<QString> notice;
    };

    explicit LinkedActorsBlock(Fields fields, QWidget *parent = nullptr);

    const Fields &fields() const { return m_f; }
    // Loading while nothing (no actor, no error) is shown yet.
    bool isInitialLoading() const;

    LinkedButton *addButton() const { return m_add; }
    LinkedSpinner *headerSpinner() const { return m_spinner; }
    KitErrorRow *errorRow() const { return m_error; }
    KitNoticeRow *noticeRow() const { return m_notice; }
    QLabel *emptyLabel() const { return m_empty; }
    int skeletonCount() const { return m_skeletons; }
    QList<LinkedActorTile *> tiles() const { return m_tiles; }
    LinkedActorTile *tileFor(const QString &id) const;
    LinkedButton *unlinkButtonFor(const QString &id) const;

protected:
    void applyTheme() override;

private:
    Fields m_f;
    LinkedSpinner *m_spinner = nullptr;
    KitErrorRow *m_error = nullptr;
    KitNoticeRow *m_notice = nullptr;
    QLabel *m_empty = nullptr;
    LinkedButton *m_add = nullptr;
    QList<LinkedActorTile *> m_tiles;
    int m_skeletons = 0;
};

} // namespace zel
