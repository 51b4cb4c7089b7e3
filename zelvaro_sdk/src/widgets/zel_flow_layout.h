#pragma once

#include <QLayout>
#include <QList>

namespace zel {

// Lays its items out in reading order on lines that wrap at the layout's
// width, each item at its size hint (cut to the width when wider). Its height
// follows the width, so a parent can size itself to the lines it needs.
class ZelFlowLayout : public QLayout
{
public:
    explicit ZelFlowLayout(QWidget *parent = nullptr, int horizontalSpacing = 8,
                           int verticalSpacing = 8);
    ~ZelFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

    int horizontalSpacing() const { return m_hSpacing; }
    int verticalSpacing() const { return m_vSpacing; }

private:
    // Places the items in `rect` (or only measures); returns the height used.
    int arrange(const QRect &rect, bool place) const;

    QList<QLayoutItem *> m_items;
    int m_hSpacing;
    int m_vSpacing;
};

} // namespace zel
