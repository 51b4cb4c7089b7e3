#pragma once

#include "models/zel_invite.h"
#include "zel_widget.h"

#include <QList>

#include <memory>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace zel {

// The caller's list of pending requests, shared so that the caller sees the
// requests this view settles go.
using SharedInvites = std::shared_ptr<QList<ZelInvite>>;

// The pending access requests of an actor with accept and reject. Each answer
// runs under the blocking loader; a settled request leaves the shared list.
class InvitesWidget : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kNameLength = 100;

    InvitesWidget(QString accId, SharedInvites invites, QWidget *parent = nullptr);

    int rowCount() const;
    QPushButton *acceptButton(int row) const;
    QPushButton *rejectButton(int row) const;
    QWidget *row(int index) const;

    // The role pill's text of a request: "Editor" for edit rights, else "Viewer".
    static QString roleText(const ZelInvite &invite, QWidget *context);

protected:
    void retranslate() override;

private:
    void rebuild();
    void settle(qint64 inviteId, bool accept);

    QString m_accId;
    SharedInvites m_invites;
    QScrollArea *m_scroll;
    QList<QWidget *> m_rows;
};

} // namespace zel
