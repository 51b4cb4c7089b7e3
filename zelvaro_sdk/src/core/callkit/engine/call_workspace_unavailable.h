#pragma once

#include <QString>

#include <stdexcept>

namespace zel {

// No workspace is selected after the workspace sign-in of a join.
class CallWorkspaceUnavailable : public std::runtime_error
{
public:
    explicit CallWorkspaceUnavailable(const QString &workspaceId)
        : std::runtime_error("CallWorkspaceUnavailable: " + workspaceId.toStdString())
        , m_workspaceId(workspaceId)
    {}
    QString workspaceId() const { return m_workspaceId; }

private:
    QString m_workspaceId;
};

} // namespace zel
