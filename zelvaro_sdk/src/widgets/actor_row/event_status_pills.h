#pragma once

#include "kit_esign_chip.h"
#include "zel_widget.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QLabel;

namespace zel {

class AppLocalizations;
class ZelActor;

// One status pill of an actor: what it counts and how it is drawn.
struct EventPill
{
    enum class Kind { sign, done, reject };
    Kind kind;
    QString icon;
    QString text;
    KitEsignState state;
    bool operator==(const EventPill &) const = default;
};

// The sign, done and reject counts of an actor and the signed-in user's own
// state, as e-signature chips; under them, while the user's turn to sign has
// not come, the notice to wait. User 0 stands for nobody signed in.
class EventStatusPills : public ZelWidget
{
    Q_OBJECT
public:
    EventStatusPills(std::shared_ptr<ZelActor> actor, qint64 userId, std::function<void()> onTap,
                     QWidget *parent = nullptr);

    static QList<EventPill> pills(const ZelActor &actor, qint64 userId,
                                  const AppLocalizations &texts);
    // The user may sign, has neither signed nor rejected, the actor is not
    // frozen, and still the execution state does not let the user sign now.
    static bool waitingForOthers(const ZelActor &actor, qint64 userId);

    const QList<KitEsignChip *> &chips() const { return m_chips; }
    // None unless the user waits for others.
    QLabel *waitNotice() const { return m_wait; }

protected:
    void applyTheme() override;
    // The counts' words and digits follow the language at once.
    void retranslate() override;

private:
    std::shared_ptr<ZelActor> m_actor;
    qint64 m_userId;
    QList<KitEsignChip *> m_chips;
    QLabel *m_wait = nullptr;
};

} // namespace zel
