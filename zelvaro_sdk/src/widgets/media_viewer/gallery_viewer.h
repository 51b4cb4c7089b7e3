#pragma once

#include "models/attachment.h"
#include "zel_widget.h"

#include <QList>
#include <QPointer>

#include <optional>
#include <vector>

class QLabel;
class QToolButton;
class QVariantAnimation;
class QGraphicsOpacityEffect;

namespace zel {

class FileViewer;
class ZelThemeScope;

// The attachments one page each on black, with the current one's title and
// position ("2 of 5") at the top between a close and a share button. Pages
// are built when first shown and dropped once two pages away. While the
// shown image is zoomed the gallery does not page.
//
// Paging on the desktop: a horizontal drag across the page, the arrow keys,
// or the arrow buttons at the sides.
class GalleryViewer : public ZelWidget
{
    Q_OBJECT
public:
    GalleryViewer(QList<Attachment> attachments, int initialIndex, QWidget *parent = nullptr);

    const QList<Attachment> &attachments() const { return m_attachments; }
    int currentIndex() const { return m_currentIndex; }
    bool isZoomed() const { return m_zoomed; }
    bool canPage() const { return !m_zoomed && m_attachments.size() > 1; }
    FileViewer *currentPage() const;
    // The page at an index when it is built.
    FileViewer *pageAt(int index) const;
    int builtPageCount() const;
    QLabel *titleLabel() const { return m_title; }
    QLabel *positionLabel() const { return m_position; }
    QToolButton *closeButton() const { return m_close; }
    QToolButton *shareButton() const { return m_share; }
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }

    // Moves to a page when paging is possible; whether it moved.
    bool goTo(int index);
    // What a page reports as its zoom changes.
    void onZoomChanged(bool zoomed);
    // The text the share button hands to the share sheet.
    QString shareText() const;

Q_SIGNALS:
    void closeRequested();
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void applyTheme() override;
    void retranslate() override;

private:
    void showPage();
    void layoutChrome();
    void share();
    void close();

    QList<Attachment> m_attachments;
    int m_currentIndex;
    bool m_zoomed = false;
    std::vector<QPointer<FileViewer>> m_pages;
    QWidget *m_titleBox;
    QLabel *m_title;
    QLabel *m_position;
    QToolButton *m_close;
    QToolButton *m_share;
    QToolButton *m_previous;
    QToolButton *m_next;
    std::optional<QPointF> m_dragFrom;
};

// The full-window page that holds the gallery under the dark theme whatever
// the application's theme, fading in over 300 ms and out over 200 ms.
class GalleryViewerPage : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kEnterMs = 300;
    static constexpr int kExitMs = 200;

    GalleryViewerPage(QList<Attachment> attachments, int initialIndex, QWidget *window);

    GalleryViewer *viewer() const { return m_viewer; }
    QVariantAnimation *fade() const { return m_fade; }
    bool isClosing() const { return m_closing; }
    // Fades out and removes itself.
    void close();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ZelThemeScope *m_scope;
    GalleryViewer *m_viewer;
    QGraphicsOpacityEffect *m_opacity;
    QVariantAnimation *m_fade;
    bool m_closing = false;
};

} // namespace zel
