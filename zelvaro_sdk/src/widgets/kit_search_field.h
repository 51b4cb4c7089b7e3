#pragma once

#include "zel_widget.h"

class QLineEdit;
class QToolButton;

namespace zel {

class ZelIcon;

// A 44 px filled search field with a search icon; while it has text a clear
// button follows, which reports "ui_control" "clear" for the surface (when one is
// named) and then empties the text.
class KitSearchField : public ZelWidget
{
    Q_OBJECT
public:
    KitSearchField(QLineEdit *controller, QString hint, bool autofocus = false,
                   QString analyticsSurface = {}, QWidget *parent = nullptr);

    QLineEdit *editor() const { return m_edit; }
    QToolButton *clearButton() const { return m_clear; }

protected:
    void applyTheme() override;
    void retranslate() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void syncClear();
    QLineEdit *m_edit;
    QString m_surface;
    ZelIcon *m_icon;
    QToolButton *m_clear;
    bool m_autofocus;
};

} // namespace zel
