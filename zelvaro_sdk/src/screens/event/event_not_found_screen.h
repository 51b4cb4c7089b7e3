#pragma once

#include "zel_widget.h"

class QLabel;

namespace zel {

// Shown instead of the event screen when the actor does not exist.
class EventNotFoundScreen : public ZelWidget
{
    Q_OBJECT
public:
    explicit EventNotFoundScreen(QString actorId, QWidget *parent = nullptr);
    QLabel *heading() const { return m_heading; }

protected:
    void applyTheme() override;

private:
    QLabel *m_heading;
    QLabel *m_body;
};

} // namespace zel
