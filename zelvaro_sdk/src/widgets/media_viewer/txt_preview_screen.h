#pragma once

#include "zel_widget.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>

#include <optional>
#include <vector>

class QListView;
class QStackedLayout;

namespace zel {

// The lines of a text file for a list view. A line keeps what the file had
// (a carriage return of a Windows line end stays on it); only the shown text
// leaves that return out. A line longer than kRowChars is shown as several
// rows of at most that many characters: a view lays out and paints whole
// rows, and a row of megabytes would take seconds at every paint.
class TextLinesModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int kRowChars = 512;

    explicit TextLinesModel(QStringList lines, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    const QStringList &lines() const { return m_lines; }
    // The file's line a row shows a part of.
    int lineOfRow(int row) const { return m_rows.at(row).line; }

private:
    struct Row
    {
        int line = 0;
        qsizetype start = 0;
        qsizetype length = 0;
    };
    QStringList m_lines;
    std::vector<Row> m_rows;
};

// A text file read as plain text: downloaded (at most the text cap), decoded
// strictly as UTF-8 and split at every "\n" on a worker, then shown as a list
// of selectable lines built as they scroll into view. A failed download, a
// body above the cap or one that is not UTF-8 shows the no-preview page.
class TxtPreviewScreen : public ZelWidget
{
    Q_OBJECT
public:
    enum class State { loading, shown, noPreview };

    TxtPreviewScreen(QString url, QString title, QWidget *parent = nullptr);

    // The body as lines, or none when it is not valid UTF-8.
    static std::optional<QStringList> parseLines(const QByteArray &body);

    State state() const { return m_state; }
    // The lines shown (empty until they are).
    QStringList lines() const;
    QListView *view() const { return m_view; }
    // Shows lines at once, as a finished load does (benchmarks).
    void showLines(QStringList lines);

Q_SIGNALS:
    void stateChanged(TxtPreviewScreen::State state);

protected:
    void applyTheme() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QCoro::Task<> load(QPointer<TxtPreviewScreen> self, QString url);
    void showNoPreview();
    void setState(State state);
    void copySelection();

    QString m_url;
    QString m_title;
    State m_state = State::loading;
    QStackedLayout *m_stack;
    QListView *m_view = nullptr;
    TextLinesModel *m_model = nullptr;
};

} // namespace zel
