#pragma once

#include <QString>

namespace zel {

// The plain text of a message in markup: every tag ("[b]", "[/b]",
// "[url=...]", "[*]") removed, each run of white space made one blank, the
// ends trimmed. Text in brackets that is no tag stays. Never fails.
QString bbCodeToPreview(const QString &text);

} // namespace zel
