#pragma once

#include "zel_widget.h"

class QLabel;

namespace zel {

class ZelIcon;

// A notice in the primary tint: the information icon, the title and the body;
// one element for accessibility, labelled "title. body".
class KitNoticeRow : public ZelWidget
{
    Q_OBJECT
public:
    KitNoticeRow(QString title, QString body,
                 QString iconPath = QStringLiteral(
                     "packages/zelvaro_sdk/assets/icons/interface__information_circle.svg"),
                 QWidget *parent = nullptr);

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent *event) override;

private:
    ZelIcon *m_icon;
    QLabel *m_title;
    QLabel *m_body;
};

} // namespace zel
