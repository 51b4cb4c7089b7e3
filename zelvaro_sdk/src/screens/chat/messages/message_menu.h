#pragma once

#include "menus/context_menu.h"
#include "message_settings.h"
#include "models/zel_reaction.h"

namespace zel {

// The context menu of one message: the bubble's lifted copy (its text
// selectable, with "Quote" in the selection menu) over the entries Reply,
// Copy, Edit (own), Share and Delete (own), and the emoji bar above it. The
// row makes it only when it opens and drops it when it closes.
class MessageMenu : public ContextMenu
{
    Q_OBJECT
public:
    MessageMenu(const ZelReaction &reaction, const MessageSettings &settings,
                QWidget *parent = nullptr);

    // The entries for a message, in order; `context` finds the catalogue and
    // the toast presenter.
    static QList<Menu> entriesFor(const ZelReaction &reaction, const MessageSettings &settings,
                                  QWidget *context);
    // The text of the share sheet: "nick: " and the plain text.
    static QString shareText(const ZelReaction &reaction);
};

} // namespace zel
