#pragma once

#include "zel_widget.h"

class QLabel;

namespace zel {

// A label in a fixed column (bodyMedium, textSecondary) and a value view taking
// the rest; 6 px above and below; one element for accessibility.
class KitLabelValue : public ZelWidget
{
    Q_OBJECT
public:
    KitLabelValue(const QString &label, QWidget *value, int labelWidth = 112,
                  QWidget *parent = nullptr);
    // A value that is plain text, in bodyMedium textStrong; also when it sits
    // inside a composed value view.
    static QLabel *valueText(const QString &text);

protected:
    void applyTheme() override;

private:
    QLabel *m_label;
    QWidget *m_value;
};

} // namespace zel
