#pragma once

#include "screens/settings/release_note.h"
#include "screens/settings/whats_new_controller.h"
#include "zel_widget.h"

#include <QPointer>

#include <functional>

class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;
class QVariantAnimation;

namespace zel {

// The row of page dots: the current one wide in the accent colour.
class WhatsNewDots : public ZelWidget
{
    Q_OBJECT
public:
    explicit WhatsNewDots(int count, QWidget *parent = nullptr);
    void setCurrent(int index, bool animate);
    int current() const { return m_current; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count;
    int m_current = 0;
    int m_previous = 0;
    double m_t = 1; // progress of the change from previous to current
    QVariantAnimation *m_anim;
};

// The pages of a release note side by side, one per width; a drag or the
// arrow keys change the page.
class WhatsNewPager : public QWidget
{
    Q_OBJECT
public:
    explicit WhatsNewPager(QList<QWidget *> pages, QWidget *parent = nullptr);
    int count() const { return int(m_pages.size()); }
    int current() const { return m_current; }
    QWidget *page(int index) const { return m_pages.value(index); }
    void goTo(int index, bool animate);

Q_SIGNALS:
    void pageChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void place();

    QList<QWidget *> m_pages;
    int m_current = 0;
    double m_offset = 0; // in pages
    QVariantAnimation *m_slide;
    std::optional<double> m_pressX;
    double m_dragPx = 0;
};

// A paged release note: Skip on top, the pages, the dots and Next or Done.
class WhatsNewView : public ZelWidget
{
    Q_OBJECT
public:
    WhatsNewView(ReleaseNote note, std::function<void(int)> onPageShown,
                 std::function<void(WhatsNewCloseAction)> onClose, QWidget *parent = nullptr);

    int currentPage() const { return m_pager->current(); }
    QPushButton *skipButton() const { return m_skip; }
    QPushButton *mainButton() const { return m_next; }
    WhatsNewPager *pager() const { return m_pager; }
    WhatsNewDots *dots() const { return m_dots; }
    // The skip button's opacity (0 once faded on the last page).
    double skipOpacity() const;

protected:
    void retranslate() override;
    void applyTheme() override;

private:
    QWidget *buildPage(const WhatsNewPage &page, int index);
    void onPage(int index);
    void onMain();
    bool reduceMotion() const;

    ReleaseNote m_note;
    std::function<void(int)> m_onPageShown;
    std::function<void(WhatsNewCloseAction)> m_onClose;
    QPushButton *m_skip;
    QGraphicsOpacityEffect *m_skipFade;
    QVariantAnimation *m_fade = nullptr;
    WhatsNewPager *m_pager;
    WhatsNewDots *m_dots;
    QPushButton *m_next;
    QList<QLabel *> m_titles;
    QList<QLabel *> m_bodies;
};

} // namespace zel
