#pragma once

#include "models/zel_reaction.h"
#include "zel_widget.h"

#include <QList>

#include <functional>
#include <optional>

namespace zel {

// One button of the reaction bar: a filled, rounded button, its label, or a
// progress ring while its reaction is being sent.
class EventReactionButton : public ZelWidget
{
    Q_OBJECT
public:
    EventReactionButton(ReactionType type, QString label, bool busy, bool enabled,
                        std::function<void()> onTap, QWidget *parent = nullptr);
    ReactionType type() const { return m_type; }
    QString label() const { return m_label; }
    bool isBusy() const { return m_busy; }
    QSize sizeHint() const override { return {96, 44}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ReactionType m_type;
    QString m_label;
    bool m_busy;
};

// The floating bar of the sign, done and reject buttons, in the order reject,
// sign, done, on frosted glass. While a reaction is in flight every button is
// disabled and the one of that reaction shows a ring. Hidden with no action.
class EventReactionBar : public ZelWidget
{
    Q_OBJECT
public:
    EventReactionBar(bool sign, bool done, bool reject, std::optional<ReactionType> inFlight,
                     std::function<void(ReactionType)> onReact, QWidget *parent = nullptr);

    // The bottom safe-area inset, but at least 12 px.
    static int bottomOffset(const QWidget *context);
    // What a list under the bar keeps free at its end.
    static int reservedHeight(const QWidget *context);
    // Places the bar 12 px from the sides and bottomOffset above the bottom of its parent.
    void overlay();

    bool isShown() const { return !m_buttons.isEmpty(); }
    const QList<EventReactionButton *> &buttons() const { return m_buttons; }

private:
    QList<EventReactionButton *> m_buttons;
};

} // namespace zel
