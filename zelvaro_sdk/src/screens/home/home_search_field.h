/*
 * Shows a hint in a box shaped like an input field and runs the given action on a tap.
 */
#pragma once

#include "zel_widget.h"

#include <functional>

class QLabel;

namespace zel {

class ZelIcon;

// A field-shaped button that opens the search screen.
class HomeSearchField : public ZelWidget
{
    Q_OBJECT
public:
    HomeSearchField(QString hint, std::function<void()> onTap, QWidget *parent = nullptr);
    QLabel *hintLabel() const { return m_hint; }
    void setHint(const QString &hint);

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The whole hint; the label may hold a shortened copy.
    QString m_text;
    ZelIcon *m_icon;
    QLabel *m_hint;
};

} // namespace zel
