#pragma once

#include "core/ui/file_picker_result.h"
#include "models/zel_reaction.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace zel {

// What the composer's context is about; the name is the "state" of its close analytics.
enum class SendFieldParentType { edit, reply, file };

inline QString sendFieldParentTypeName(SendFieldParentType type)
{
    switch (type) {
    case SendFieldParentType::edit:
        return QStringLiteral("edit");
    case SendFieldParentType::reply:
        return QStringLiteral("reply");
    case SendFieldParentType::file:
        break;
    }
    return QStringLiteral("file");
}

// The composer's context of the next message: the message replied to or
// edited, a quoted text, picked files. Immutable once made.
struct SendFieldParentModel
{
    std::shared_ptr<const ZelReaction> reaction; // absent for a pure quote or files only
    std::optional<QString> text;                 // the quoted text
    std::optional<QList<FilePickerResult>> files;
    SendFieldParentType type = SendFieldParentType::reply;
};

} // namespace zel
