#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace zel {

// A modal sheet over the whole window: a barrier in the theme's scrim colour
// (optionally over a blurred picture of the page behind it) and a panel that
// rises from the bottom edge holding one content view. A click on the barrier,
// dragging the panel down and Escape close it. It closes once: closed() is
// emitted, then the overlay deletes itself with its content.
// While it is the top sheet of its window it keeps the keyboard: focus that
// goes to the page below it, or nowhere (the focused view was deleted), comes
// back, so Escape always reaches it and no key reaches the page behind; a
// window-wide Escape shortcut of the page does not fire under it. When it
// closes, the focus goes back to where it was before it opened.
class ZelModalSheet : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        // Widest the panel gets; 0 spans the window.
        int maxWidth = 640;
        // The panel takes the window's height less the top gap instead of the
        // content's own height.
        bool fillHeight = false;
        // Space kept free above the panel.
        int topGap = 48;
        // The panel paints a raised surface with rounded top corners and a
        // drag handle; otherwise the content paints itself.
        bool surface = true;
        // Gaussian blur of the page behind the barrier; 0 for none.
        double backdropSigma = 0;
        // Dragging the panel down closes the sheet.
        bool draggable = true;
        // A dialog instead of a sheet: the panel of this size (less 20 px from
        // each window edge when the window is smaller) in the middle, not
        // dragged. A height of 0 takes the content's height at that width.
        // With the surface, the panel paints it with every corner rounded and
        // no drag handle.
        QSize centeredSize;
    };

    ~ZelModalSheet() override;

    // Opens over the context's top-level window and takes the content.
    static ZelModalSheet *open(QWidget *context, QWidget *content, Options options);
    // The nearest sheet around a view, or none.
    static ZelModalSheet *of(const QWidget *view);
    // Every sheet open over a window, bottom first.
    static QList<ZelModalSheet *> openSheets(const QWidget *window);
    // Whether an open sheet of the view's window lies over the view (the view
    // is not inside it, nor inside one above it).
    static bool covers(const QWidget *view);

    QWidget *content() const { return m_content; }
    QWidget *panel() const { return m_panel; }
    bool isClosed() const { return m_closed; }
    const QImage &backdrop() const { return m_backdrop; }
    // Fits the panel to its content again at once (the content changed height).
    void relayout() { place(); }

    // How far the panel must be dragged down, as a part of its height, to close.
    static constexpr double kDismissFraction = 0.3;

public Q_SLOTS:
    // Closes the sheet; later calls do nothing.
    void dismiss();

Q_SIGNALS:
    // Once, when the sheet closes or goes with its window.
    void closed();

protected:
    bool event(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ZelModalSheet(QWidget *window, QWidget *content, Options options);
    void place();
    void grabBackdrop();
    QRect panelRect() const;
    friend class ZelSheetPanel;
    void dragBy(int dy);
    void dragEnd();
    // Whether the view lies in this sheet or in something stacked above it
    // in the same window.
    bool holdsOrIsUnder(const QWidget *view) const;
    void focusMoved(QWidget *now);
    void reclaimFocus();
    void returnFocus();

    Options m_options;
    QWidget *m_panel = nullptr;
    QPointer<QWidget> m_content;
    // What had the focus in the window when the sheet opened.
    QPointer<QWidget> m_returnFocus;
    QVariantAnimation *m_rise = nullptr;
    QImage m_backdrop;
    int m_offset = 0; // how far the panel sits below its resting place
    bool m_closed = false;
    bool m_grabbing = false;
};

} // namespace zel
