#pragma once

#include "core/callkit/transcript/transcript_entry.h"
#include "widgets/zel_widget.h"

#include <QList>
#include <QStaticText>
#include <QString>

#include <memory>

class QTextLayout;

namespace zel {

class TranscriptAvatar;

// One run of a transcript line's text: the settled part, the part that may
// still change, and the search matches (bright whatever their settledness).
struct TranscriptRun
{
    int start = 0;
    int length = 0;
    bool settled = true;
    bool match = false;
    bool operator==(const TranscriptRun &) const = default;
};

// The runs of a text: settled up to `stable` (bounded to the text), every
// occurrence of the case-folded search (left to right, no overlaps) a match.
// `foldedSearch` is already trimmed and case-folded.
QList<TranscriptRun> transcriptSpans(const QString &text, int stable, const QString &foldedSearch);

// A line shows its header unless the line before it is of the same user,
// the same kind (spoken or chat) and less than 120 s older.
bool transcriptHeaderShown(const TranscriptEntry &entry, const TranscriptEntry *previous);

// "[HH:mm] speaker: text\n" for every entry, in order, partial lines included.
QString transcriptPlainText(const QList<TranscriptEntry> &entries);

// One row of the transcript list: with a header, the avatar beside the name,
// the time and (for a chat line) the chat pill above the text; without one,
// the text indented under the header before it. Painted from one cached text
// layout per width; read by assistive technology as one unit.
class TranscriptLine : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kAvatar = 32;
    static constexpr int kIndent = 44;
    static constexpr double kBodyLineHeight = 1.4;

    TranscriptLine(TranscriptEntry entry, bool header, QString search, bool mine,
                   QWidget *parent = nullptr);
    ~TranscriptLine() override;

    const TranscriptEntry &entry() const { return m_entry; }
    bool showsHeader() const { return m_header; }
    bool isMine() const { return m_mine; }
    QString search() const { return m_search; }
    // The shown name ("(you)" added for the user's own lines).
    QString shownName() const;
    QString timeText() const { return m_time; }
    bool showsChatPill() const { return m_header && m_entry.isComment; }
    bool showsTyping() const { return m_entry.partial; }
    TranscriptAvatar *avatar() const { return m_avatar; }
    QList<TranscriptRun> runs() const { return m_runs; }
    // Whether this row already shows these inputs.
    bool shows(const TranscriptEntry &entry, bool header, const QString &search, bool mine) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // The height before any layout, from the text's length alone.
    static int estimateHeight(const TranscriptEntry &entry, bool header, int width);

protected:
    void applyTheme() override;
    void retranslate() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int top() const;
    int bodyTop() const;
    int bodyLeft() const;
    double layoutBody(int width) const;

    TranscriptEntry m_entry;
    bool m_header;
    QString m_search;
    bool m_mine;
    QString m_time;
    QString m_pill;
    QList<TranscriptRun> m_runs;
    TranscriptAvatar *m_avatar = nullptr;
    mutable std::unique_ptr<QTextLayout> m_layout;
    mutable int m_layoutWidth = -1;
    mutable double m_bodyHeight = 0;
    // The header's texts, shaped for m_headerWidth.
    int m_headerWidth = -1;
    QStaticText m_nameText;
    QStaticText m_timeText;
    QStaticText m_pillText;
};

// The row of the list for an entry after the previous visible one.
TranscriptLine *transcriptLine(const TranscriptEntry &entry, const TranscriptEntry *previous,
                               const QString &search, qint64 myUserId);

} // namespace zel
