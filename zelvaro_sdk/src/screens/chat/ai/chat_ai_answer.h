#pragma once

#include "models/zel_reaction.h"

class QWidget;

namespace zel {

class ChatController;

// The answer card of a chat message with AI state, bound to the chat: its
// state comes from the chat's AI watches (and follows their redraws), stop and
// refresh go to them, and ask again sends the prompt's text once more as a
// prompt for the AI.
QWidget *buildChatAiAnswer(ChatController *controller, const ZelReaction &message);

} // namespace zel
