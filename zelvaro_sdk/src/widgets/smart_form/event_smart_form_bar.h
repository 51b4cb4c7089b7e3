#pragma once

#include <QAbstractButton>

#include <memory>

namespace zel {

class ZelActor;
class ZelModalSheet;

// The bar an event's chat shows when the event has a smart form shared with
// the user (an expired one too); tapping it opens the form in a popup.
class EventSmartFormBar : public QAbstractButton
{
    Q_OBJECT
public:
    explicit EventSmartFormBar(std::shared_ptr<ZelActor> event, QWidget *parent = nullptr);
    ~EventSmartFormBar() override;

    // Whether the bar shows for the signed-in user now.
    bool isShown() const { return m_shown; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    std::shared_ptr<ZelActor> m_event;
    quint64 m_listener = 0;
    bool m_shown = false;
};

// Opens the event's smart form, expanded, in a modal popup titled "Smart form".
ZelModalSheet *showEventSmartForm(QWidget *context, const std::shared_ptr<ZelActor> &event);

} // namespace zel
