#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace zel {

// A stored session of one server address; `date` in milliseconds since the epoch.
struct Session
{
    QString site;
    QString token;
    int64_t date = 0;
    bool operator==(const Session &) const = default;
};

struct Workspace
{
    QString id;
    QString name;
    QString status;
    QString zelUrl;
    bool operator==(const Workspace &) const = default;
};

// The cached user directory of one workspace, as JSON text.
struct WorkspaceUser
{
    QString id;
    QString users;
    bool operator==(const WorkspaceUser &) const = default;
};

// Inserts name each column they set; every column is required for an insert.
struct SessionsCompanion
{
    std::optional<QString> site;
    std::optional<QString> token;
    std::optional<int64_t> date;
    bool isComplete() const { return site && token && date; }
};

struct WorkspacesCompanion
{
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> status;
    std::optional<QString> zelUrl;
    bool isComplete() const { return id && name && status && zelUrl; }
};

struct WorkspaceUsersCompanion
{
    std::optional<QString> id;
    std::optional<QString> users;
    bool isComplete() const { return id && users; }
};

} // namespace zel
