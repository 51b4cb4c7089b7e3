#pragma once

#include "zel_widget.h"

#include <QList>
#include <QPointer>

#include <functional>

namespace zel {

// A small popup list of entries next to a row: the menu of a swipe row that
// has no menu of its own, and the row menu until the overlay menu is wired in.
// Arrow keys move, Return runs, Escape or a click outside closes.
class RowMenuPopup : public ZelWidget
{
    Q_OBJECT
public:
    struct Entry
    {
        QString title;
        std::function<void()> action;
        QString svgIcon;
        bool destructive = false;
    };

    // Opens at a global point; the popup deletes itself when closed. The
    // entry's action runs after the popup has closed.
    static RowMenuPopup *open(QWidget *anchor, QPoint globalPos, QList<Entry> entries);
    // The popup now shown, if any.
    static RowMenuPopup *current();

    const QList<Entry> &entries() const { return m_entries; }
    QStringList titles() const;
    // Runs the entry with this title, as a click on it would.
    bool trigger(const QString &title);
    int currentIndex() const { return m_current; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    RowMenuPopup(QList<Entry> entries, QWidget *anchor);
    int entryAt(QPoint pos) const;
    void runEntry(int index);
    QSize contentSize() const;

    QList<Entry> m_entries;
    int m_current = 0;
    static inline QPointer<RowMenuPopup> s_current;
};

} // namespace zel
