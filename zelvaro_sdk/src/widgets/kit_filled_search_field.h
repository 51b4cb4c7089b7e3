#pragma once

#include "zel_widget.h"

class QLineEdit;

namespace zel {

class ZelIcon;

// A filled search field with its own clear control; every change calls back.
class KitFilledSearchField : public ZelWidget
{
    Q_OBJECT
public:
    KitFilledSearchField(QLineEdit *controller, QString placeholder,
                         std::function<void(const QString &)> onChanged, QWidget *parent = nullptr);
    QLineEdit *editor() const { return m_edit; }

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLineEdit *m_edit;
    ZelIcon *m_icon;
};

} // namespace zel
