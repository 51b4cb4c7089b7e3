#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace zel {

class ZelActor;

// Builds a view from a function and builds it again each time the actor
// changes (a realtime event or a local edit), so the view stays current.
class ActorListener : public QWidget
{
    Q_OBJECT
public:
    using Builder = std::function<QWidget *(QWidget *context)>;

    ActorListener(std::shared_ptr<ZelActor> actor, Builder builder, QWidget *parent = nullptr);
    ~ActorListener() override;

    QWidget *content() const { return m_content; }
    int builds() const { return m_builds; }

private:
    void build();

    std::shared_ptr<ZelActor> m_actor;
    Builder m_builder;
    quint64 m_listener = 0;
    QPointer<QWidget> m_content;
    int m_builds = 0;
};

} // namespace zel
