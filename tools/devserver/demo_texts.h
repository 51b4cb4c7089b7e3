#pragma once

#include <QList>
#include <QString>

namespace zeldev {

// One demo text of the markup fixture (demo_texts.json): an event
// description or a chat message. The seed and the markup snapshot test read
// the same file.
struct DemoText
{
    QString id;
    QString kind; // "description" or "message"
    QString title;
    QString text;
};

// The fixture compiled into the server.
QList<DemoText> demoTexts();
// A fixture of the same form from its JSON text; empty when it is malformed.
QList<DemoText> parseDemoTexts(const QByteArray &json);

} // namespace zeldev
