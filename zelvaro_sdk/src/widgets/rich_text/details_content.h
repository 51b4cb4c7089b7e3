#pragma once

#include "core/text/description_html.h"
#include "widgets/linkifiers/zel_linkifiers.h"

#include <QColor>
#include <QFont>
#include <QTextBrowser>

#include <optional>
#include <utility>

namespace zel {

class RichTextDocument;

// A colour as CSS text: "#" and six lower-case hexadecimal digits.
QString cssColorText(const QColor &color);

// The colours and base size the style table is built from.
struct DetailsStyle
{
    QColor link;       // accent of the primary status palette
    QColor codeBack;   // the subtle surface
    QColor outline;    // the border colour
    QColor secondary;  // secondary text
    qreal basePx = 14; // the view's font size in pixels
};

// The style table of rendered markup as a document style sheet. Sizes given
// in "em" are written in pixels of the base size.
QString detailsStyleSheet(const DetailsStyle &style, bool compact);

// Rendered markup (an event description, or in compact form a chat message
// with rich formatting): read-only and selectable, links in the link colour
// without underline, text runs outside code linkified, images from the image
// cache only, the blockquote bar and the code box drawn by the view. Link taps
// go to openRichTextLink (linkified runs to their own openers); a tapped
// loaded image opens the media viewer.
class DetailsContent : public QTextBrowser
{
    Q_OBJECT
public:
    explicit DetailsContent(QString text = {}, bool compact = false, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    bool isCompact() const { return m_compact; }
    void setCompact(bool compact);

    // The HTML and style sheet of the last build, and the linkified links.
    QString html() const { return m_html; }
    QString styleSheetText() const { return m_css; }
    const QList<LinkElement> &linkifiedLinks() const { return m_links; }
    RichTextDocument *richDocument() const { return m_document; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // What a tap at a point of the viewport opens: an anchor, or empty.
    QString anchorAtPoint(const QPoint &viewportPos) const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Opens a link of the text, as a tap or Enter does.
    void openAnchor(const QString &anchor);
    // The link the keyboard selected, if any.
    QString focusedAnchor() const;
    void rebuild();
    void applyHeadingSizes();
    void applyListStarts();
    void paintListNumbers(QPainter &painter);
    void linkifyRuns(const QColor &linkColor);
    DetailsStyle currentStyle() const;
    QString imageAt(const QPoint &viewportPos) const;
    // The code boxes (under the text) or the quote bars (over it).
    void paintDecorations(QPainter &painter, bool bars);

    // What the document was last built from.
    struct BuiltFrom
    {
        QString html;
        QString css;
        QFont font;
        QColor textColor;
        bool compact = false;
        bool operator==(const BuiltFrom &) const = default;
    };

    QString m_text;
    bool m_compact = false;
    std::optional<BuiltFrom> m_builtFrom;
    QString m_html;
    QString m_css;
    QList<LinkElement> m_links;
    RichTextDocument *m_document;
    QPoint m_pressPos;
    bool m_pressed = false;
    // Heights of the text laid out at a width, the latest last.
    static constexpr int kKeptHeights = 8;
    mutable QList<std::pair<int, int>> m_heights;
};

} // namespace zel
