#pragma once

#include "zel_widget.h"

#include <QStringList>

namespace zel {

// One rotating wheel of a picker: its items in a column, the current one in
// the middle band. The mouse wheel, a vertical drag and the arrow keys turn
// it; only a turn by the user emits turned().
class WheelColumn : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 36;
    static constexpr int kVisibleRows = 5;

    explicit WheelColumn(QStringList items, QString name, QWidget *parent = nullptr);

    void setItems(QStringList items);
    const QStringList &items() const { return m_items; }
    int count() const { return int(m_items.size()); }
    int currentIndex() const { return m_current; }
    QString currentText() const;
    // Moves without telling anyone (the picker keeping the wheels in step).
    void setCurrentIndex(int index);
    // A turn by the user: moves and emits turned() when the index changed.
    void turnTo(int index);

    QSize sizeHint() const override;

Q_SIGNALS:
    void turned(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QStringList m_items;
    int m_current = 0;
    int m_wheelRest = 0;
    int m_dragY = 0;
    int m_dragStartIndex = 0;
    bool m_dragging = false;
};

} // namespace zel
