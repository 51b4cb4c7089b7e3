/*
 * Shows an actor's access entries as a scrolling column of names. The constructor builds the
 * column once and then listens to the actor; each change notice discards all the labels and makes
 * them anew from the current entries. A null actor gives an empty list and no listener.
 */
#include "screens/people/actor_users.h"

#include "zel_theme_context.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zel {

ActorUsers::ActorUsers(std::shared_ptr<ZelActor> actor, QWidget *parent)
    : QWidget(parent)
    , m_actor(std::move(actor))
{
    setObjectName(QStringLiteral("ActorUsers"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *inner = new QWidget;
    inner->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    m_list = new QVBoxLayout(inner);
    m_list->setContentsMargins(16, 16, 16, 16);
    m_list->setSpacing(12);
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    rebuild();
    if (m_actor) {
        // The callback holds a guarded pointer, so a call after the widget is gone does nothing.
        QPointer<ActorUsers> self(this);
        m_listener = m_actor->addListener([self] {
            if (self)
                self->rebuild();
        });
    }
}

ActorUsers::~ActorUsers()
{
    if (m_actor && m_listener)
        m_actor->removeListener(m_listener);
}

QStringList ActorUsers::names() const
{
    QStringList out;
    if (m_actor) {
        for (const AccessUser &user : m_actor->access)
            out << user.name;
    }
    return out;
}

void ActorUsers::rebuild()
{
    // Also takes out the trailing stretch, whose widget is null; deleting null is harmless, and
    // the stretch is added again below.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QFont font = ZelThemeContext::zelText(this).bodyLarge.font();
    for (const QString &name : names()) {
        auto *label = new QLabel(name);
        label->setObjectName(QStringLiteral("actorUser"));
        // Without this QLabel guesses the format, and a name containing tags could be drawn as
        // rich text.
        label->setTextFormat(Qt::PlainText);
        label->setFont(font);
        m_list->addWidget(label);
    }
    m_list->addStretch();
}

} // namespace zel
