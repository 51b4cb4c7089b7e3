#pragma once

#include "zel_widget.h"

#include <QList>
#include <QSet>
#include <QTextDocument>
#include <QUrl>

#include <memory>

namespace zel {

class MessageText;

// One part of an answer: Markdown (the content of an md block) or plain markup.
struct AiSegment
{
    bool markdown = false;
    QString text;
    bool operator==(const AiSegment &) const = default;
};

// The document of one Markdown segment: GitHub Markdown in which HTML stays
// text, styled from the theme. It fetches nothing on its own: images pass
// through aiMarkdownImage (those of other hosts become text), allowed ones
// come from the image cache, and no other resource is ever loaded.
class AiMarkdownDocument : public QTextDocument
{
    Q_OBJECT
public:
    struct Style
    {
        QColor link, border, codeFill, muted, text;
        QFont body, small, h1, h2, h3;
    };

    explicit AiMarkdownDocument(QObject *parent = nullptr);
    void setAnswer(const QString &markdown, const Style &style);

    // The addresses that may be fetched, and those shown as text.
    const QSet<QUrl> &allowedImages() const { return m_allowed; }
    // The images whose download was started.
    const QSet<QUrl> &requestedImages() const { return m_requested; }

Q_SIGNALS:
    void imageArrived();

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    void styleBlocks(const Style &style);
    void replaceImages(const Style &style);

    QSet<QUrl> m_allowed;
    QSet<QUrl> m_requested;
};

// A Markdown segment drawn: the document laid out for the width, the code
// boxes and quote bars the rich-text engine cannot draw, and link taps.
class AiMarkdownBlock : public ZelWidget
{
    Q_OBJECT
public:
    explicit AiMarkdownBlock(QString markdown, QWidget *parent = nullptr);

    AiMarkdownDocument *document() const { return m_document; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // The link address at a point of the block, or empty.
    QString anchorAt(const QPoint &point) const;
    // How many times any block laid its document out (benchmarks count them).
    static quint64 layoutsMade();

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutFor(int width) const;

    static constexpr int kHeightsKept = 4;

    QString m_markdown;
    AiMarkdownDocument *m_document;
    // The width the document is laid out for now.
    mutable int m_width = -1;
    // Heights measured at recent widths, newest first.
    mutable QList<std::pair<int, int>> m_heights;
};

// A plain segment: the message text of the markup (rich or linkified).
class AiPlainText : public ZelWidget
{
    Q_OBJECT
public:
    explicit AiPlainText(QString text, QWidget *parent = nullptr);
    ~AiPlainText() override;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QString text() const { return m_text; }

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_text;
    QWidget *m_rich = nullptr;
    std::unique_ptr<MessageText> m_plain;
};

// An answer text: its plain and Markdown segments in a column.
class AiMarkdownText : public ZelWidget
{
    Q_OBJECT
public:
    explicit AiMarkdownText(const QString &text, QWidget *parent = nullptr);

    // The segments of a text: plain text between md blocks (trimmed, kept
    // when not empty) and each block's content (trimmed, kept even when empty).
    static QList<AiSegment> split(const QString &text);
    const QList<AiSegment> &segments() const { return m_segments; }

private:
    QList<AiSegment> m_segments;
};

} // namespace zel
