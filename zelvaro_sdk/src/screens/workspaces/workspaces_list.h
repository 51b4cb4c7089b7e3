#pragma once

#include "models/zel_workspace.h"
#include "zel_widget.h"

#include <QList>

#include <functional>
#include <optional>

namespace zel {

class WorkspaceTile;

// The body of the workspaces screen: skeleton rows while loading, the empty
// state without workspaces, an error with "Retry" when the read failed,
// otherwise the workspaces by name with the selected one checked.
class WorkspacesList : public ZelWidget
{
    Q_OBJECT
public:
    struct Values
    {
        QList<ZelWorkspace> workspaces;
        std::optional<QString> selectedId;
        std::function<void(const ZelWorkspace &)> onSelect;
        bool loading = false;
        // A failed read: the error replaces the list; retry reads again.
        bool failed = false;
        std::function<void()> onRetry;
    };
    enum class Shown { loading, empty, error, list };

    explicit WorkspacesList(Values values, QWidget *parent = nullptr);

    Shown shown() const { return m_shown; }
    const QList<WorkspaceTile *> &tiles() const { return m_tiles; }
    QWidget *retryButton() const { return m_retry; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    Values m_v;
    Shown m_shown = Shown::loading;
    QList<WorkspaceTile *> m_tiles;
    QWidget *m_retry = nullptr;
};

} // namespace zel
