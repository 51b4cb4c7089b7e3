#pragma once

#include <QString>
#include <QUrl>

namespace zel {

// Whether an answer's image may be fetched: only over https from the allowed
// host (the current server's), and never when that host is unknown.
bool aiImageAllowed(const QUrl &address, const QString &allowedHost);

// What an answer shows for one of its images.
struct AiMarkdownImage
{
    // Fetched from this address when load is set.
    bool load = false;
    QUrl address;
    // Otherwise this text in the small muted style: the alt text (or the
    // address's host) in square brackets.
    QString text;
};

// The image of a Markdown answer: an address without a scheme is read on the
// current server; anything not allowed becomes text and is never fetched.
// An empty base means the server is not known yet.
AiMarkdownImage aiMarkdownImage(const QString &address, const QString &alt, const QString &base);
AiMarkdownImage aiMarkdownImage(const QString &address, const QString &alt);

// A link tapped in an answer: nothing without an address; a path starting with
// "/" is read on the current server; whatever parses goes to the safe opener
// with the source "ai_answer".
void aiOpenAnswerLink(const QString &address);

} // namespace zel
