// The AI answer card offscreen: its states, actions, the answer's segments,
// images and links.

#include "api/config.h"
#include "core/analytics/zel_analytics.h"
#include "fake_analytics_client.h"
#include "screens/chat/ai/ai_answer.h"
#include "screens/chat/ai/ai_markdown_image.h"
#include "screens/chat/ai/ai_markdown_text.h"
#include "theme/zel_theme.h"
#include "theme/zel_theme_context.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zel;

// Drives the AI answer card and its parts offscreen and reads the result back from their widgets.
// The card tests build an AiAnswerData with answer(), hand it to an AiAnswer, show it and look up
// children by type and object name with visible(). Clicks go through QTest or accessibility, and
// their effect is read from the card and from m_log, where the fake analytics client set in
// initTestCase() writes. The parsing and image rules beneath the card are also tested as plain
// functions, without a window. The metatype lets whole card states travel through a data table.
Q_DECLARE_METATYPE(zel::AiAnswerData)

namespace {

// Only the text is set; tests that need a subtitle or a count add them to the finished data.
AiStep step(const QString &text)
{
    AiStep s;
    s.text = text;
    return s;
}

// The defaults describe a reply at work that may be stopped, so finished answers have to pass
// AiReplyControl::none themselves. Steps are numbered from 1, which makes "Step 3" the last of
// three. onStop and onRefresh do nothing when called, and onRetry is left unset, so a card gets
// its retry button only when a test sets it.
AiAnswerData answer(bool inProgress, int steps, const QString &text,
                    AiReplyHealth health = AiReplyHealth::working,
                    AiReplyControl control = AiReplyControl::stop, bool canceled = false)
{
    AiAnswerData d;
    d.reply.inProgress = inProgress;
    d.reply.canceled = canceled;
    for (int i = 1; i <= steps; ++i)
        d.reply.steps << step(QStringLiteral("Step %1").arg(i));
    d.text = text;
    d.health = health;
    d.control = control;
    d.onStop = [] {};
    d.onRefresh = [] {};
    return d;
}

// Visibility is judged relative to root: a widget hidden itself or through a parent below root is
// left out, but root need not be on screen. Without a name every T is considered.
template <typename T> QList<T *> visible(QWidget *root, const QString &name = {})
{
    QList<T *> out;
    for (T *w : root->findChildren<T *>(name))
        if (w->isVisibleTo(root))
            out << w;
    return out;
}

} // namespace

// The tests share m_log, and the fake client is given its address, so the list must stay in place
// as long as the client writes; init() empties it and does not replace it.
class TestAiAnswer : public QObject
{
    Q_OBJECT
    QStringList m_log;

private Q_SLOTS:
    // The client is put in before initPosthog() runs, and waitFor() spins the event loop until
    // that coroutine is done, so analytics are ready before the first card logs. The site gives
    // the server's host; the rendered answers below point their images at other hosts.
    void initTestCase()
    {
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_log));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
        Config::setCurrentSite(QStringLiteral("https://srv.example"));
    }
    // Runs before every slot and every data row. The rating and copy tests compare exact log
    // contents, which entries from an earlier test would upset.
    void init() { m_log.clear(); }

    // The rows show the rules of the card: a running reply names its last step, or "Thinking…"
    // before the first; once stalled or canceled the pill gives the count instead. Stop needs a
    // working reply that allows it, the notice belongs to a stall, and the actions wait for the
    // end.
    void states_data()
    {
        QTest::addColumn<AiAnswerData>("data");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<QString>("pill"); // empty: no pill
        QTest::addColumn<bool>("pillRunning");
        QTest::addColumn<bool>("notice");
        QTest::addColumn<bool>("actions");
        QTest::addColumn<bool>("stoppedPill");
        QTest::newRow("thinking") << answer(true, 0, {}) << true << QStringLiteral("Thinking…")
                                  << true << false << false << false;
        QTest::newRow("thinking, no stop allowed")
            << answer(true, 0, {}, AiReplyHealth::working, AiReplyControl::none) << false
            << QStringLiteral("Thinking…") << true << false << false << false;
        QTest::newRow("three steps") << answer(true, 3, QStringLiteral("so far")) << true
                                     << QStringLiteral("Step 3") << true << false << false << false;
        // The control is still AiReplyControl::stop by default here, so the missing stop button is
        // due to the stall alone.
        QTest::newRow("stalled") << answer(true, 3, {}, AiReplyHealth::stalled) << false
                                 << QStringLiteral("3 steps") << false << true << false << false;
        QTest::newRow("finished, no steps")
            << answer(false, 0, QStringLiteral("Done."), AiReplyHealth::working,
                      AiReplyControl::none)
            << false << QString() << false << false << true << false;
        // A canceled answer counts as finished, so it offers its actions next to the stopped pill
        // and keeps the step count.
        QTest::newRow("canceled") << answer(false, 2, QStringLiteral("Partial"),
                                            AiReplyHealth::working, AiReplyControl::none, true)
                                  << false << QStringLiteral("2 steps") << false << false << true
                                  << true;
    }
    void states()
    {
        QFETCH(AiAnswerData, data);
        QFETCH(bool, stop);
        QFETCH(QString, pill);
        QFETCH(bool, pillRunning);
        QFETCH(bool, notice);
        QFETCH(bool, actions);
        QFETCH(bool, stoppedPill);
        AiAnswer card(data);
        card.resize(420, card.heightForWidth(420));
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QCOMPARE(visible<QLabel>(&card, QStringLiteral("aiAnswerTitle")).size(), 1);
        QCOMPARE(visible<QToolButton>(&card, QStringLiteral("aiStopButton")).size(), stop ? 1 : 0);
        const auto pills = visible<AiStepsPill>(&card);
        QCOMPARE(pills.size(), pill.isEmpty() ? 0 : 1);
        if (!pill.isEmpty()) {
            QCOMPARE(pills.first()->label(), pill);
            QCOMPARE(pills.first()->running(), pillRunning);
        }
        QCOMPARE(visible<QWidget>(&card, QStringLiteral("aiStallNotice")).size(), notice ? 1 : 0);
        QCOMPARE(visible<QWidget>(&card, QStringLiteral("aiActions")).size(), actions ? 1 : 0);
        QCOMPARE(visible<QWidget>(&card, QStringLiteral("aiStoppedPill")).size(),
                 stoppedPill ? 1 : 0);
    }

    // While the control is stopping, the label takes the button's place. No wait for exposure is
    // needed, since visible() goes by the hidden state and not by what is on screen.
    void stoppingShowsTheLabel()
    {
        AiAnswer card(answer(true, 1, {}, AiReplyHealth::working, AiReplyControl::stopping));
        card.show();
        QCOMPARE(visible<QLabel>(&card, QStringLiteral("aiStoppingLabel")).size(), 1);
        QCOMPARE(visible<QToolButton>(&card, QStringLiteral("aiStopButton")).size(), 0);
    }

    void stepsExpandWithTheCurrentMark()
    {
        AiAnswerData data = answer(true, 3, {});
        data.reply.steps[1].subtitle = QStringLiteral("in [b]docs[/b]");
        data.reply.steps[1].count = 4;
        AiAnswer card(data);
        card.resize(420, 300);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QVERIFY(visible<AiStepRow>(&card).isEmpty());
        AiStepsPill *pill = visible<AiStepsPill>(&card).first();
        QTest::mouseClick(pill, Qt::LeftButton);
        QTRY_VERIFY(card.expanded());
        const auto rows = visible<AiStepRow>(&card);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0)->current(), false);
        QCOMPARE(rows.at(1)->current(), false);
        QCOMPARE(rows.at(2)->current(), true);
        // Text, " · ", the subtitle without its tags, then the count: "Step 2" + "in [b]docs[/b]"
        // + 4. Step 1 was given neither subtitle nor count, so only its text is left.
        QCOMPARE(rows.at(1)->text(), QStringLiteral("Step 2 · in docs ×4"));
        QCOMPARE(rows.at(0)->text(), QStringLiteral("Step 1"));
        // A new state of the same answer keeps the list open.
        card.setData(answer(true, 4, {}));
        QCOMPARE(visible<AiStepRow>(&card).size(), 4);
        // A stall: no current step any more.
        card.setData(answer(true, 4, {}, AiReplyHealth::stalled));
        for (AiStepRow *row : visible<AiStepRow>(&card))
            QVERIFY(!row->current());
    }

    void stepsPillIsAButtonThatExpands()
    {
        // While the assistant thinks before its first step the pill only
        // tells so; with steps it is a button that opens and closes the list.
        AiAnswer thinking(answer(true, 0, {}));
        thinking.show();
        QAccessibleInterface *plain =
            QAccessible::queryAccessibleInterface(visible<AiStepsPill>(&thinking).first());
        QVERIFY(plain);
        // Role and state follow the steps: with none to show there is nothing to press, so a
        // screen reader must not be offered a button.
        QCOMPARE(plain->role(), QAccessible::StaticText);
        QVERIFY(!plain->state().expandable);
        QVERIFY(!plain->actionInterface() || plain->actionInterface()->actionNames().isEmpty());

        AiAnswer card(answer(true, 3, {}));
        card.resize(420, 300);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QAccessibleInterface *pill =
            QAccessible::queryAccessibleInterface(visible<AiStepsPill>(&card).first());
        QCOMPARE(pill->role(), QAccessible::Button);
        QCOMPARE(pill->text(QAccessible::Name), QStringLiteral("Step 3"));
        QVERIFY(pill->state().expandable);
        QVERIFY(!pill->state().expanded);
        // expanded and collapsed are separate bits in the accessible state, so each has to be
        // checked and kept opposite to the other.
        QVERIFY(pill->state().collapsed);
        // Pressed through assistive technology, it opens the list.
        QVERIFY(pill->actionInterface());
        pill->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(card.expanded());
        // The pill is searched anew after opening, so the test holds whether or not the card keeps
        // the same widget.
        QAccessibleInterface *open =
            QAccessible::queryAccessibleInterface(visible<AiStepsPill>(&card).first());
        QVERIFY(open->state().expandable);
        QVERIFY(open->state().expanded);
        QVERIFY(!open->state().collapsed);
    }

    // A second click on the chosen rating takes it back to 0 and logs nothing, so after two clicks
    // there is a single entry.
    void ratingTwiceClears()
    {
        AiAnswer card(answer(false, 0, QStringLiteral("Answer"), AiReplyHealth::working,
                             AiReplyControl::none));
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QTest::mouseClick(visible<AiActionButton>(&card, QStringLiteral("aiActionGood")).first(),
                          Qt::LeftButton);
        QTRY_COMPARE(card.rating(), 1);
        QVERIFY(visible<AiActionButton>(&card, QStringLiteral("aiActionGood")).first()->selected());
        QTest::mouseClick(visible<AiActionButton>(&card, QStringLiteral("aiActionGood")).first(),
                          Qt::LeftButton);
        QTRY_COMPARE(card.rating(), 0);
        QCOMPARE(m_log.filter(QStringLiteral("capture ai_answer_action")),
                 QStringList{QStringLiteral("capture ai_answer_action action=up")});
        // rate(-1) and rate(1) each set a new value, from 0 to -1 and on to 1 without clearing
        // between, so the log grows from 1 entry to 3.
        card.rate(-1);
        card.rate(1);
        QCOMPARE(card.rating(), 1);
        QCOMPARE(m_log.filter(QStringLiteral("capture ai_answer_action")).size(), 3);
    }

    // plainText() turns [br] into a line break, drops the [md] tags but keeps the Markdown source
    // between them, and trims the end; table bars and the # thus reach the clipboard as written.
    void copyAndShareGivePlainText()
    {
        const QString text = QStringLiteral("First[br]second\n[md]# Head\n\n| a |[/md]  ");
        QCOMPARE(AiAnswer::plainText(text), QStringLiteral("First\nsecond\n# Head\n\n| a |"));
        AiAnswer card(answer(false, 0, text, AiReplyHealth::working, AiReplyControl::none));
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QTest::mouseClick(visible<AiActionButton>(&card, QStringLiteral("aiActionCopy")).first(),
                          Qt::LeftButton);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(),
                     QStringLiteral("First\nsecond\n# Head\n\n| a |"));
        card.share();
        QTRY_COMPARE(m_log.filter(QStringLiteral("capture ai_answer_action")),
                     (QStringList{QStringLiteral("capture ai_answer_action action=copy"),
                                  QStringLiteral("capture ai_answer_action action=share")}));
    }

    // The retry button depends on onRetry alone: the same data is shown first without the
    // callback, then with it.
    void askAgainOnlyWhenOffered()
    {
        AiAnswerData data =
            answer(false, 0, QStringLiteral("A"), AiReplyHealth::working, AiReplyControl::none);
        {
            AiAnswer card(data);
            card.show();
            QVERIFY(visible<AiActionButton>(&card, QStringLiteral("aiActionRetry")).isEmpty());
        }
        // asked is declared before card, so the variable behind the callback's reference outlives
        // the card that calls it.
        int asked = 0;
        data.onRetry = [&asked] { ++asked; };
        AiAnswer card(data);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QTest::mouseClick(visible<AiActionButton>(&card, QStringLiteral("aiActionRetry")).first(),
                          Qt::LeftButton);
        QTRY_COMPARE(asked, 1);
        QVERIFY(m_log.contains(QStringLiteral("capture ai_answer_action action=retry")));
    }

    // Segments are trimmed, and blank plain text between blocks is dropped, while an empty [md]
    // block is kept. Without a closing tag nothing is Markdown and the tag stays in the text. Line
    // breaks inside a block survive.
    void split_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("segments"); // "md:" or "txt:" and the text
        QTest::newRow("intro, heading, outro")
            << QStringLiteral("Intro [md]\n# Title\n[/md] outro")
            << QStringList{QStringLiteral("txt:Intro"), QStringLiteral("md:# Title"),
                           QStringLiteral("txt:outro")};
        QTest::newRow("empty block kept")
            << QStringLiteral("[md]  [/md]") << QStringList{QStringLiteral("md:")};
        QTest::newRow("plain only")
            << QStringLiteral("  just text ") << QStringList{QStringLiteral("txt:just text")};
        QTest::newRow("two blocks, blank between")
            << QStringLiteral("[md]a[/md] \n [md]b\nc[/md]")
            << QStringList{QStringLiteral("md:a"), QStringLiteral("md:b\nc")};
        QTest::newRow("unclosed stays plain")
            << QStringLiteral("x [md]y") << QStringList{QStringLiteral("txt:x [md]y")};
        QTest::newRow("empty") << QString() << QStringList();
    }
    void split()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, segments);
        QStringList got;
        for (const AiSegment &s : AiMarkdownText::split(text))
            got << (s.markdown ? QStringLiteral("md:") : QStringLiteral("txt:")) + s.text;
        QCOMPARE(got, segments);
    }

    // The widgets are made in the constructor, so they can be examined without showing anything.
    // In the document the "# " is gone and lives on as heading level 1.
    void segmentsRender()
    {
        AiMarkdownText text(QStringLiteral("Intro [md]\n# Title\n[/md] outro"));
        const auto plain = text.findChildren<AiPlainText *>();
        const auto md = text.findChildren<AiMarkdownBlock *>();
        QCOMPARE(plain.size(), 2);
        QCOMPARE(md.size(), 1);
        QCOMPARE(plain.at(0)->text(), QStringLiteral("Intro"));
        QCOMPARE(plain.at(1)->text(), QStringLiteral("outro"));
        const QTextBlock first = md.first()->document()->begin();
        QCOMPARE(first.blockFormat().headingLevel(), 1);
        QCOMPARE(first.text(), QStringLiteral("Title"));
    }

    // An image needs https and a host equal to the allowed one; a subdomain is another host, and
    // an empty allowed host lets nothing through.
    void imageAllowed_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("same host https") << "https://srv.example/a.png"
                                         << "srv.example" << true;
        QTest::newRow("http") << "http://srv.example/a.png"
                              << "srv.example" << false;
        QTest::newRow("other host") << "https://evil.example/a.png"
                                    << "srv.example" << false;
        QTest::newRow("no allowed host") << "https://srv.example/a.png"
                                         << "" << false;
        QTest::newRow("subdomain") << "https://x.srv.example/a.png"
                                   << "srv.example" << false;
    }
    void imageAllowed()
    {
        QFETCH(QString, address);
        QFETCH(QString, host);
        QFETCH(bool, allowed);
        QCOMPARE(aiImageAllowed(QUrl(address), host), allowed);
    }

    // A path is resolved against the server's address, then held to the same rules of https and
    // host. What may not load turns into text in brackets: the alt text, or the host if that is
    // blank, or nothing if there is no host either.
    void markdownImage_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("alt");
        QTest::addColumn<QString>("loaded"); // empty: shown as text
        QTest::addColumn<QString>("text");
        QTest::newRow("other host, alt") << "https://srv.example"
                                         << "https://evil.example/x.png"
                                         << "chart"
                                         << ""
                                         << "[chart]";
        QTest::newRow("other host, blank alt") << "https://srv.example"
                                               << "https://evil.example/x.png"
                                               << " "
                                               << ""
                                               << "[evil.example]";
        QTest::newRow("path on https server") << "https://srv.example"
                                              << "/files/a.png"
                                              << "a"
                                              << "https://srv.example/files/a.png"
                                              << "";
        QTest::newRow("path on http server") << "http://127.0.0.1:4000"
                                             << "/files/a.png"
                                             << "a"
                                             << ""
                                             << "[a]";
        // An empty base leaves the path without scheme or host, so there is no name to put in the
        // brackets.
        QTest::newRow("no server yet") << ""
                                       << "/files/a.png"
                                       << ""
                                       << ""
                                       << "[]";
        QTest::newRow("file scheme") << "https://srv.example"
                                     << "file:///etc/passwd"
                                     << "p"
                                     << ""
                                     << "[p]";
    }
    void markdownImage()
    {
        QFETCH(QString, base);
        QFETCH(QString, address);
        QFETCH(QString, alt);
        QFETCH(QString, loaded);
        QFETCH(QString, text);
        const AiMarkdownImage image = aiMarkdownImage(address, alt, base);
        QCOMPARE(image.load, !loaded.isEmpty());
        if (image.load)
            QCOMPARE(image.address.toString(), loaded);
        else
            QCOMPARE(image.text, text);
    }

    // A block asked for its height at two widths in turn lays itself out once
    // for each; the height matches a block laid out at that width alone, and
    // the styling is the same as before the block was measured.
    void heightsKeptPerWidth()
    {
        const QString md = QStringLiteral(
            "## Plan\n\nThe **first** step has `code` and a [link](https://example.test/a).\n\n"
            "```\nrun --now\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n> quoted line that wraps "
            "over several lines at a narrow width of the block\n");
        AiMarkdownBlock block(md);
        AiMarkdownBlock narrowOnly(md);
        // Measured before the counter is read, so the layout of this reference block is not
        // counted.
        const int narrow = narrowOnly.heightForWidth(180);
        const quint64 before = AiMarkdownBlock::layoutsMade();
        const int wide = block.heightForWidth(600);
        QCOMPARE(block.heightForWidth(180), narrow);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(block.heightForWidth(600), wide);
            QCOMPARE(block.heightForWidth(180), narrow);
        }
        // Eight calls were made on block since the counter was read, but only the first at 600 and
        // the first at 180 may lay out: 2.
        QCOMPARE(AiMarkdownBlock::layoutsMade(), before + 2);
        QVERIFY(narrow > wide);
        // The link and the code keep the colours and font the styling gave them.
        const QTextBlock paragraph = block.document()->findBlockByNumber(1);
        bool link = false, code = false;
        // Block 0 is the heading, block 1 the paragraph. Link and code are different fragments of
        // it, so the flags are gathered over all of them with |=.
        for (auto it = paragraph.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            link |= f.isAnchor() && !f.fontUnderline();
            code |= f.fontFamilies().toStringList().contains(QStringLiteral("monospace"));
        }
        QVERIFY(link);
        QVERIFY(code);
    }

    // In a rendered answer: another host's image becomes text and nothing is
    // loaded; raw HTML is text too; a local file link is refused.
    void documentFetchesNothingElse()
    {
        AiMarkdownBlock block(QStringLiteral(
            "![logo](https://evil.example/logo.png) and ![](https://evil.example/p.png)\n\n"
            "<b>bold</b> <img src=\"file:///etc/passwd\">\n\n"
            "<div>block</div>\n\n"
            "[local](file:///etc/passwd)"));
        block.resize(500, block.heightForWidth(500));
        block.show();
        QVERIFY(QTest::qWaitForWindowExposed(&block));
        const QString plain = block.document()->toPlainText();
        // The first image has alt text, the second none and falls back to its host. The tags
        // checked next must appear letter for letter: they are shown, not interpreted.
        QVERIFY2(plain.contains(QStringLiteral("[logo] and [evil.example]")), qPrintable(plain));
        QVERIFY2(plain.contains(QStringLiteral("<b>bold</b>")), qPrintable(plain));
        QVERIFY2(plain.contains(QStringLiteral("<div>block</div>")), qPrintable(plain));
        QVERIFY(block.document()->allowedImages().isEmpty());
        // Painting is forced here, so an image asked for only while drawing would show up in
        // requestedImages() too.
        block.grab();
        QVERIFY(block.document()->requestedImages().isEmpty());

        // The link: the safe opener refuses "file:" and reports the surface.
        const QTextBlock last = block.document()->lastBlock();
        // The point lies 8 pixels into the block and halfway down, on the link's text; anchorAt()
        // confirms it, so that the click below is known to hit the link.
        const QRectF r = block.document()->documentLayout()->blockBoundingRect(last);
        const QPoint at = r.topLeft().toPoint() + QPoint(8, int(r.height() / 2));
        QCOMPARE(block.anchorAt(at), QStringLiteral("file:///etc/passwd"));
        QTest::mouseClick(&block, Qt::LeftButton, {}, at);
        QTRY_VERIFY(!m_log.filter(QStringLiteral("capture url_launch_failed")).isEmpty());
        QVERIFY2(m_log.filter(QStringLiteral("capture url_launch_failed"))
                     .first()
                     .contains(QStringLiteral("ai_answer")),
                 qPrintable(m_log.join(u'\n')));
    }

    // Cards in progress, stalled and finished, in light and dark: saved as
    // PNG (ZEL_TEST_SHOTS names the folder, the temporary one otherwise).
    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addRow("light") << false;
        QTest::addRow("dark") << true;
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        QWidget host;
        host.setObjectName(QStringLiteral("shotHost"));
        auto *theme = new ZelThemeScope(&host, dark ? ZelTheme::dark() : ZelTheme::light());
        Q_UNUSED(theme)
        host.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&host);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(24);
        AiAnswerData progress = answer(true, 3, QStringLiteral("Looking at [b]three[/b] events…"));
        progress.reply.steps[0].subtitle = QStringLiteral("chat");
        progress.reply.steps[1].count = 3;
        auto *running = new AiAnswer(progress);
        column->addWidget(running);
        column->addWidget(new AiAnswer(answer(true, 3, {}, AiReplyHealth::stalled)));
        AiAnswerData done = answer(
            false, 2,
            QStringLiteral("Here is what I found.\n[md]\n## Summary\n- One *point*\n- Two "
                           "`code`\n\n| step | result |\n|---|---|\n| read | done |\n\n"
                           "```\nmake release\n```\n\n> a quote\n\n"
                           "![chart](https://images.example.org/c.png)\n[/md]\nAnything else?"),
            AiReplyHealth::working, AiReplyControl::none);
        done.onRetry = [] {};
        auto *finished = new AiAnswer(done);
        column->addWidget(finished);
        column->addStretch(1);
        host.resize(560, 900);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        running->toggleExpanded();
        finished->rate(1);
        // Gives the event loop time to lay out and repaint after the list opened and the rating
        // changed.
        QTest::qWait(100);
        const QImage shot = host.grab().toImage();
        const QString dir = qEnvironmentVariableIsSet("ZEL_TEST_SHOTS")
                                ? qEnvironmentVariable("ZEL_TEST_SHOTS")
                                : QDir::tempPath();
        // save() returns false if the folder does not exist, which fails the test. The row's name
        // is part of the file name, so light and dark do not overwrite each other.
        QVERIFY(shot.save(QDir(dir).filePath(
            QStringLiteral("ai_answer_cards_%1.png").arg(dark ? "dark" : "light"))));
        // The pixel lies 4 from the left and bottom, inside the margin of 16, so it shows the bare
        // background and not a card. Lightness under 128 must go with the dark row only.
        QCOMPARE(shot.pixelColor(4, shot.height() - 4).lightness() < 128, dark);
    }
};

// Widgets, the clipboard and accessibility need a QApplication, which this macro makes before the
// slots run.
QTEST_MAIN(TestAiAnswer)
#include "tst_ai_answer.moc"
