#pragma once

#include "widgets/zel_widget.h"

class QLabel;

namespace zel {

// The page of a route whose screen is not built yet: the screen's name and
// the parameters it was given, so navigation to it can be followed.
class PlaceholderPage : public ZelWidget
{
    Q_OBJECT
public:
    PlaceholderPage(QString screenName, QString detail = {}, QWidget *parent = nullptr);

    QString screenName() const { return m_screen; }
    QString detail() const { return m_detail; }

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_screen;
    QString m_detail;
    QLabel *m_title;
    QLabel *m_body;
};

} // namespace zel
