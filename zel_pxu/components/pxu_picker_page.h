#pragma once

#include "core/pxu_input_props.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace pxu {

// The full-window picker of select and multiselect: a page laid over the
// window's content with its own back button and Escape, a search field, the
// filtered options and, for several values, "Done" and "Selected: n". It
// hands back the chosen value(s) or nothing, then goes.
class PxuPickerPage : public QWidget
{
    Q_OBJECT
public:
    using Result = std::function<void(std::optional<QStringList>)>;

    // Opens over the window of anchor. current holds the selected value(s).
    static PxuPickerPage *open(QWidget *anchor, const QString &title,
                               const QList<PxuOption> &visibleOptions, const QStringList &current,
                               bool multi, Result result);

    QLineEdit *searchField() const { return m_search; }
    QListWidget *list() const { return m_list; }
    QLabel *nothingFound() const { return m_nothing; }
    QPushButton *doneButton() const { return m_done; }
    QPushButton *selectedButton() const { return m_selected; }
    const QStringList &workingSet() const { return m_set; }
    // The titles shown now, in order.
    QStringList shownTitles() const;
    // Leaves the page handing back nothing.
    void back();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    PxuPickerPage(QWidget *window, const QString &title, const QList<PxuOption> &options,
                  const QStringList &current, bool multi, Result result);
    void refill();
    void rowClicked(QListWidgetItem *item);
    void finish(std::optional<QStringList> value);

    QList<PxuOption> m_options;
    QStringList m_set;
    bool m_multi;
    Result m_result;
    bool m_finished = false;
    QLineEdit *m_search;
    QListWidget *m_list;
    QLabel *m_nothing;
    QPushButton *m_done = nullptr;
    QPushButton *m_selected = nullptr;
};

} // namespace pxu
