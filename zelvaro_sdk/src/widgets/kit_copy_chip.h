#pragma once

#include "zel_widget.h"

namespace zel {

class KitElidedLabel;
class ZelIcon;

// The value with a copy icon in a small bordered box; the whole box is a button.
class KitCopyChip : public ZelWidget
{
    Q_OBJECT
public:
    KitCopyChip(QString value, std::function<void()> onTap, QString accessibilityLabel = {},
                QWidget *parent = nullptr);
    // The label announced: the given one, else "Copy" and the value.
    QString announcedLabel() const;

protected:
    void applyTheme() override;
    void retranslate() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_value;
    QString m_a11y;
    KitElidedLabel *m_label;
    ZelIcon *m_icon;
};

} // namespace zel
