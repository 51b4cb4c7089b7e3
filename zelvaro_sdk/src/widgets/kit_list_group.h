#pragma once

#include "zel_widget.h"

#include <vector>

class QLabel;

namespace zel {

// Rows in a rounded card with a divider between each two, an upper-case header
// above and a footer below.
class KitListGroup : public ZelWidget
{
    Q_OBJECT
public:
    KitListGroup(QString header, QString footer, std::vector<QWidget *> rows,
                 QWidget *parent = nullptr);
    int dividerCount() const { return int(m_dividers.size()); }
    QRect cardRect() const;

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_header = nullptr;
    QLabel *m_footer = nullptr;
    QWidget *m_card;
    std::vector<QWidget *> m_dividers;
};

} // namespace zel
