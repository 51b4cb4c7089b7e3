#pragma once

#include "widgets/zel_modal_sheet.h"
#include "zel_widget.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class QLabel;

namespace zel {

class AiConversations;
class AiPromptBar;
class AiStarterGrid;
class ZelPage;

// The AI console: the orb, a greeting, four starter cards and a prompt bar
// that each start a new conversation (an AI console chat created on the
// workspace's events form and opened on "/chat", which sends the prompt), and
// the recent conversations of the workspace in a sheet.
class AiConsoleScreen : public ZelWidget
{
    Q_OBJECT
public:
    explicit AiConsoleScreen(QWidget *parent = nullptr);
    ~AiConsoleScreen() override;

    // The name the greeting uses: the nick up to its first blank.
    static QString firstName(const QString &nick);

    ZelPage *page() const { return m_page; }
    AiPromptBar *promptBar() const { return m_bar; }
    AiStarterGrid *starters() const { return m_starters; }
    QLabel *greeting() const { return m_greeting; }
    // The history action of the app bar (hidden while there is no conversation).
    QWidget *historyButton() const;
    ZelModalSheet *historySheet() const { return m_sheet; }

    // A new conversation from a prompt ("new" from the bar, "starter" from a card).
    QCoro::Task<> start(QString text, QString how);
    void openHistory();

protected:
    void retranslate() override;

private:
    static QCoro::Task<QString> create(QString title);
    static QCoro::Task<> open(QString id);
    void listChanged();
    void pick(const QString &id);
    void failed(const QString &error);

    AiConversations &m_list;
    ZelPage *m_page = nullptr;
    QLabel *m_greeting = nullptr;
    QLabel *m_subtitle = nullptr;
    AiStarterGrid *m_starters = nullptr;
    AiPromptBar *m_bar = nullptr;
    QPointer<ZelModalSheet> m_sheet;
};

} // namespace zel
