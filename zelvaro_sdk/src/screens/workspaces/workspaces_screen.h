#pragma once

#include "models/zel_workspace.h"

#include <QList>
#include <QUrl>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace zel {

class WorkspacesList;
class ZelFloatingButton;

// The page of "/workspaces": the workspaces the local database knows, the
// selected one checked; a tap switches to a workspace, "Connect" signs in on
// a new host. The table is read again whenever the session changes.
class WorkspacesScreen : public QWidget
{
    Q_OBJECT
public:
    explicit WorkspacesScreen(QWidget *parent = nullptr);

    WorkspacesList *list() const { return m_list; }
    ZelFloatingButton *connectButton() const { return m_connect; }

    // Reads the table again (a new build).
    void reload();

    // What "Connect" runs with the address; the session notifier's
    // connectNewHost unless replaced (tests).
    using HostConnector = std::function<QCoro::Task<bool>(QUrl)>;
    static void setHostConnector(HostConnector connector);

Q_SIGNALS:
    // The list now shows the outcome of a read (tests).
    void listShown();
    // A connect action ended; attempted is false when there was no usable address.
    void connectFinished(bool attempted);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> read();
    QCoro::Task<> choose(ZelWorkspace workspace);
    QCoro::Task<> connectHost();
    void showList(WorkspacesList *list);
    void placeButton();
    std::optional<QString> selectedId() const;

    QWidget *m_body;
    WorkspacesList *m_list = nullptr;
    ZelFloatingButton *m_connect;
    quint64 m_generation = 0;
};

} // namespace zel
