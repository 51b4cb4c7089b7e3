#pragma once

#include "models/zel_selected_workspace.h"
#include "screens/settings/release_note.h"
#include "zel_widget.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>

namespace zel {

class Clock;
class EventsList;
class HomeAdaptiveLayout;
class HomeNavBar;
class HomeWorkspaceSidebar;

// The page of "/home": the events or chats list of the selected workspace
// with the tab bar (or, on an expanded window, the sidebar). After its first
// frame it runs the session's start-up prompts once.
class HomeScreen : public ZelWidget
{
    Q_OBJECT
public:
    // "chats" opens the chats list; anything else the events list.
    // The content is built when the screen is first shown in its window, whose
    // width decides between the sidebar and the tab bar (at once when a parent
    // is given).
    explicit HomeScreen(QString tab = {}, QWidget *parent = nullptr);
    ~HomeScreen() override;

    int currentTab() const { return m_tab; }
    EventsList *eventsList() const { return m_list; }
    HomeNavBar *navBar() const { return m_navBar; }
    HomeAdaptiveLayout *adaptiveLayout() const { return m_layout; }
    // The no-workspace page while no workspace is selected.
    QWidget *noWorkspacePage() const { return m_noWorkspace; }
    bool firstFrameSequenceDone() const { return m_sequenceDone; }

    // The one handler of a tab choice (tab bar and sidebar).
    void onTabSelected(int index);

    // The clock of the first-frame wait (tests move a manual one).
    static void setClockForTest(Clock *clock);
    // Opens the AI console or the workspace's AI chat; replaceable (tests).
    using AiOpener = std::function<void(QWidget *context, bool aiAgent)>;
    static void setAiOpener(AiOpener opener);
    // The first frame's prompts: the what's-new check, then the review request
    // when no note was shown. Empty steps are the process-wide controllers.
    using WhatsNewStep = std::function<QCoro::Task<std::optional<WhatsNewDecision>>(QWidget *)>;
    using ReviewStep = std::function<QCoro::Task<>(QWidget *)>;
    static void setPromptSteps(WhatsNewStep whatsNew, ReviewStep review);

Q_SIGNALS:
    void rebuilt();
    void firstFrameSequenceFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QWidget *buildBody();
    void replaceRoot(QWidget *old);
    void applyBreakpoint();
    void followBreakpoint();
    void onStateChanged();
    QWidget *buildNoWorkspace();
    QWidget *buildSidebar();
    bool isTopRoute() const;
    QCoro::Task<> afterFirstInit();

    int m_tab;
    bool m_firstShown = false;
    bool m_sequenceDone = false;
    bool m_sidebarShown = false;
    // Built at the first show (or at construction with a parent).
    bool m_built = false;
    std::optional<ZelSelectedWorkspace> m_workspace;
    QWidget *m_root = nullptr;
    HomeAdaptiveLayout *m_layout = nullptr;
    EventsList *m_list = nullptr;
    HomeNavBar *m_navBar = nullptr;
    QWidget *m_noWorkspace = nullptr;
    // Made once with the frame; a tab change keeps it and its workspaces.
    QPointer<HomeWorkspaceSidebar> m_sidebar;
};

} // namespace zel
