#pragma once

#include "models/zel_actor_ref.h"
#include "models/zel_form.h"
#include "utils/clock.h"
#include "zel_widget.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace zel {

class KitFilledSearchField;
class LinkedActorTile;
class ZelModalSheet;

enum class ActorSearchMode { title, fields };

// Where the actor picker finds forms and actors; bound to one workspace.
class ActorPickerSource
{
public:
    virtual ~ActorPickerSource() = default;
    virtual QCoro::Task<QList<ZelForm>> forms() = 0;
    virtual QCoro::Task<QList<ZelFormField>> formFields(qint64 formId) = 0;
    virtual QCoro::Task<QList<ZelActorRef>> searchByTitle(qint64 formId, QString query,
                                                          qint64 offset) = 0;
    virtual QCoro::Task<QList<ZelActorRef>> searchByFields(qint64 formId, QStringList fields,
                                                           QString query, qint64 offset) = 0;
};

// The picker's source over the server's search methods.
std::shared_ptr<ActorPickerSource> rpcActorPickerSource(QString accId);

// Finds one actor of the workspace to link: a form first, then a search in
// it by title or by the exact value of one of its searchable fields. Results
// come in pages of 30 as the list nears its end; already linked actors are
// marked and cannot be picked. Each search takes a new run number and only
// the newest run's answer is applied.
class ActorPickerWidget : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 30;
    static constexpr int kDebounceMs = 600;
    static constexpr int kLoadMoreExtent = 200;

    ActorPickerWidget(std::shared_ptr<ActorPickerSource> source,
                      std::function<void(const ZelActorRef &)> onPick, QSet<qint64> excludedForms,
                      QSet<QString> linkedIds, Clock *clock = &Clock::system(),
                      QWidget *parent = nullptr);
    ~ActorPickerWidget() override;

    // What the body shows.
    enum class Body { none, error, noForms, tooShort, results, loading, nothingFound, skeleton };
    Body body() const { return m_bodyKind; }
    QString messageText() const { return m_messageText; }

    const std::optional<QList<ZelForm>> &forms() const { return m_forms; }
    std::optional<ZelForm> selectedForm() const { return m_selected; }
    ActorSearchMode mode() const { return m_mode; }
    const QList<ZelActorRef> &results() const { return m_results; }
    bool isLoading() const { return m_loading; }
    bool hasMore() const { return m_hasMore; }
    std::optional<QString> error() const { return m_error; }

    QComboBox *formField() const { return m_formBox; }
    QPushButton *titleChip() const { return m_titleChip; }
    QPushButton *fieldsChip() const { return m_fieldsChip; }
    QLineEdit *queryEditor() const;
    QProgressBar *progressBar() const { return m_progress; }
    QScrollArea *resultList() const { return m_list; }
    QPushButton *retryButton() const { return m_retry; }
    LinkedActorTile *tileFor(const QString &id) const;

    void selectMode(ActorSearchMode mode);
    void selectForm(const ZelForm &form);

Q_SIGNALS:
    void stateChanged();

protected:
    void retranslate() override;
    void applyTheme() override;

private:
    QCoro::Task<> loadForms();
    QCoro::Task<> search(bool reset);
    void startSearch(bool reset);
    void onScroll();
    void onQueryChanged(const QString &text);
    QString query() const;
    bool queryTooShort() const;
    void buildHeader();
    void rebuildBody();
    QWidget *message(const QString &text, QWidget *action = nullptr);
    void changed();

    std::shared_ptr<ActorPickerSource> m_source;
    std::function<void(const ZelActorRef &)> m_onPick;
    QSet<qint64> m_excluded;
    QSet<QString> m_linked;
    Clock *m_clock;

    QLineEdit *m_query;
    Clock::TimerId m_debounce = 0;
    std::optional<QList<ZelForm>> m_forms;
    std::optional<ZelForm> m_selected;
    std::optional<QList<ZelFormField>> m_fields;
    ActorSearchMode m_mode = ActorSearchMode::title;
    QList<ZelActorRef> m_results;
    bool m_loading = false;
    bool m_hasMore = false;
    std::optional<QString> m_error;
    int m_run = 0;

    QVBoxLayout *m_column;
    QProgressBar *m_progress;
    QWidget *m_header = nullptr;
    QComboBox *m_formBox = nullptr;
    QPushButton *m_titleChip = nullptr;
    QPushButton *m_fieldsChip = nullptr;
    KitFilledSearchField *m_search = nullptr;
    QWidget *m_body = nullptr;
    QScrollArea *m_list = nullptr;
    QPushButton *m_retry = nullptr;
    QList<LinkedActorTile *> m_tiles;
    Body m_bodyKind = Body::none;
    QString m_messageText;
};

// Opens the picker in a modal popup titled "Link actor". Picking closes the
// popup first, then hands the reference to the callback; closing it
// otherwise picks nothing.
ZelModalSheet *showActorPickerPopup(QWidget *context, QString accId, QSet<qint64> excludedForms,
                                    std::function<void(const ZelActorRef &)> onPick,
                                    QSet<QString> linkedIds);

} // namespace zel
