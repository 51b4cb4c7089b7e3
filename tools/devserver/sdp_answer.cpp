/*
 * Edits session descriptions as plain text, so that a publisher and the server settle on one codec
 * per live media section. Both entry points cut the text into a session part and media sections,
 * rewrite the sections and join them again. The offer is narrowed before the server's peer
 * connection sees it; the server's answer is then trimmed with the publisher's offer at hand.
 * Offer and answer sections are matched by position, so both texts must list them in the same
 * order.
 */
#include "sdp_answer.h"

#include <QList>
#include <QSet>
#include <QStringList>

namespace zeldev {

namespace {

// A description cut into its session part and its media sections, line by line.
struct Sections
{
    QStringList session;
    QList<QStringList> media; // each starts with its m= line
};

// Lines before the first m= line belong to the session part. LF and CRLF endings are both accepted
// and empty lines are dropped; join() ends its lines with CRLF, the last one included.
Sections split(const QString &text)
{
    Sections out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1String("m=")))
            out.media.append(QStringList{line});
        else if (out.media.isEmpty())
            out.session << line;
        else
            out.media.last() << line;
    }
    return out;
}

QString join(const Sections &s)
{
    QStringList lines = s.session;
    for (const QStringList &m : s.media)
        lines << m;
    return lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

// "m=<media> <port> <proto> <formats...>"
QStringList mediaFields(const QStringList &section)
{
    // The leading "m=" is cut off, so field 0 is the media kind, 1 the port, 2 the protocol and
    // the formats start at 3. Callers read with value(), which gives an empty string where a field
    // is missing.
    return section.value(0).mid(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Port 0 without "bundle-only": a rejected section (a stopped transceiver).
// Under max-bundle every section but the first is offered at port 0 too,
// marked bundle-only, and those are live.
bool rejected(const QStringList &section)
{
    return mediaFields(section).value(1) == QLatin1String("0") &&
           !section.contains(QLatin1String("a=bundle-only"));
}

QString midOf(const QStringList &section)
{
    for (const QString &line : section)
        if (line.startsWith(QLatin1String("a=mid:")))
            return line.mid(6).trimmed();
    return {};
}

// The payload type an attribute line is about ("a=rtpmap:96 VP8/90000" → "96").
QString payloadOf(const QString &line, const char *attribute)
{
    const QString prefix = QStringLiteral("a=%1:").arg(QLatin1String(attribute));
    if (!line.startsWith(prefix))
        return {};
    return line.mid(prefix.size()).section(QLatin1Char(' '), 0, 0);
}

bool isFormatLine(const QString &line)
{
    return line.startsWith(QLatin1String("a=rtpmap:")) ||
           line.startsWith(QLatin1String("a=fmtp:")) ||
           line.startsWith(QLatin1String("a=rtcp-fb:"));
}

QString formatPayload(const QString &line)
{
    for (const char *a : {"rtpmap", "fmtp", "rtcp-fb"})
        if (const QString pt = payloadOf(line, a); !pt.isEmpty())
            return pt;
    return {};
}

// Feedback the server acts on: picture loss and full intra requests reach the
// publisher's encoder. Generic NACK is not answered (nothing is retransmitted)
// and congestion feedback is never sent.
bool feedbackKept(const QString &line)
{
    // Everything after the first space is compared: "a=rtcp-fb:96 nack pli" is kept, while
    // "a=rtcp-fb:96 nack" is not.
    const QString kind = line.section(QLatin1Char(' '), 1).trimmed();
    return kind == QLatin1String("nack pli") || kind == QLatin1String("ccm fir");
}

} // namespace

std::optional<QString> forwardableOffer(const QString &offer, QString *error)
{
    Sections s = split(offer);
    for (QStringList &section : s.media) {
        if (rejected(section))
            continue;
        QStringList fields = mediaFields(section);
        // A live section of any kind other than audio is held to VP8, so a section for a data
        // channel makes the whole offer fail.
        const bool audio = fields.value(0) == QLatin1String("audio");
        const QString wanted = audio ? QStringLiteral("opus/48000") : QStringLiteral("vp8/90000");
        QString payload;
        for (const QString &line : section) {
            // A payload type counts only if the m= line lists it too; an rtpmap line alone does
            // not offer a format.
            const QString pt = payloadOf(line, "rtpmap");
            if (pt.isEmpty() || !fields.mid(3).contains(pt))
                continue;
            // The codec is compared in lower case and may carry a channel count, so "opus/48000/2"
            // matches "opus/48000". The first match wins, and later ones are dropped with the
            // other formats.
            const QString codec = line.section(QLatin1Char(' '), 1).toLower();
            if (payload.isEmpty() &&
                (codec == wanted || codec.startsWith(wanted + QLatin1Char('/'))))
                payload = pt;
        }
        if (payload.isEmpty()) {
            *error = audio ? QStringLiteral("an audio section offers no Opus: the room forwards "
                                            "Opus and VP8 only")
                           : QStringLiteral("a video section offers no VP8: the room forwards "
                                            "Opus and VP8 only");
            return std::nullopt;
        }
        QStringList kept{QStringLiteral("m=%1 %2 %3 %4")
                             .arg(fields.value(0), fields.value(1), fields.value(2), payload)};
        for (qsizetype i = 1; i < section.size(); ++i) {
            const QString &line = section.at(i);
            // With 96 chosen, the rtpmap, fmtp and rtcp-fb lines of 97 go, while lines such as the
            // mid, the direction and the SSRCs stay.
            if (isFormatLine(line) && formatPayload(line) != payload)
                continue;
            kept << line;
        }
        section = kept;
    }
    return join(s);
}

QString publisherAnswer(const QString &offer, const QString &answer)
{
    const Sections offered = split(offer);
    Sections s = split(answer);
    QSet<QString> rejectedMids;
    for (qsizetype i = 0; i < s.media.size() && i < offered.media.size(); ++i) {
        QStringList &section = s.media[i];
        QStringList fields = mediaFields(section);
        if (rejected(offered.media.at(i))) {
            // The mid is remembered for the BUNDLE line below. Apart from the port, the section
            // stays as the server wrote it.
            rejectedMids.insert(midOf(offered.media.at(i)));
            fields[1] = QStringLiteral("0");
            section[0] = QStringLiteral("m=") + fields.join(QLatin1Char(' '));
            continue;
        }
        // Formats other than the forwarded one (a retransmission format) go.
        const QString payload = fields.value(3);
        // The first format of the answer is taken as the forwarded one. This relies on the server
        // having answered an offer that forwardableOffer() had cut to one format per live section.
        QStringList kept{QStringLiteral("m=%1 %2 %3 %4")
                             .arg(fields.value(0), fields.value(1), fields.value(2), payload)};
        for (qsizetype l = 1; l < section.size(); ++l) {
            const QString &line = section.at(l);
            if (isFormatLine(line) && formatPayload(line) != payload)
                continue;
            if (line.startsWith(QLatin1String("a=rtcp-fb:")) && !feedbackKept(line))
                continue;
            if (line.startsWith(QLatin1String("a=extmap:")))
                continue;
            kept << line;
        }
        section = kept;
    }
    // The session lines can be corrected only now, once the loop has seen the rejected sections.
    if (!rejectedMids.isEmpty()) {
        for (QString &line : s.session) {
            if (!line.startsWith(QLatin1String("a=group:BUNDLE")))
                continue;
            // Position 15 is just past "a=group:BUNDLE ". With mid 1 rejected, "a=group:BUNDLE 0 1
            // 2" becomes "a=group:BUNDLE 0 2".
            QStringList mids = line.mid(15).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            mids.removeIf([&](const QString &m) { return rejectedMids.contains(m); });
            line = QStringLiteral("a=group:BUNDLE");
            for (const QString &m : mids)
                line += QLatin1Char(' ') + m;
        }
    }
    return join(s);
}

} // namespace zeldev
