#pragma once

#include "zel_widget.h"

class QLabel;

namespace zel {

// A field label in labelLarge, textSecondary; an optional trailing view ends the
// row; 6 px below.
class KitFieldLabel : public ZelWidget
{
    Q_OBJECT
public:
    explicit KitFieldLabel(const QString &text, QWidget *trailing = nullptr,
                           QWidget *parent = nullptr);
    QLabel *label() const { return m_label; }

protected:
    void applyTheme() override;

private:
    QLabel *m_label;
};

} // namespace zel
