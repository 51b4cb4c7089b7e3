#pragma once

#include <QWidget>

#include <functional>
#include <optional>

namespace zel {

// A wrapper that tells its owner the height of the one view it holds: after
// each layout in which the child's height differs from the last one reported
// (none at first), it reports the new height once the current event has been
// handled. The wrapper takes the child's height.
class ChatSizeReporter : public QWidget
{
    Q_OBJECT
public:
    ChatSizeReporter(std::function<void(double height)> onHeight, QWidget *child,
                     QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    std::optional<int> lastReported() const { return m_reported; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void check();

    std::function<void(double)> m_onHeight;
    QWidget *m_child;
    std::optional<int> m_reported;
};

} // namespace zel
