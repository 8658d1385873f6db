#pragma once
// Driving the program as its user does: the modal windows a command opens are
// answered from a timer while the command runs, the message boxes, input
// boxes and file choosers through the program's prompt hooks, each of them
// recorded so that a step can tell what it was asked.
#include "ScopedPort.h"
#include "TestFolders.h"
#include "courses/ui/Seznam.h"
#include "foundation/ui/EditGrid.h"
#include "foundation/Prompts.h"
#include "foundation/ui/KWMForms.h"
#include "shell/MyMainForm.h"
#include "shell/MainForm.h"
#include "shell/OptApp.h"
#include "shell/OptEvent.h"
#include "shell/SingleInstance.h"
#include "shell/StartUp.h"
#include "shell/ShellPorts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace vesk::test {

// A run of the program in its own folder: the one-copy lock and socket lie
// there, and the last window closed does not end the test. At the end the
// program closes without saving, and the windows it leaves (the splash
// screen before its timer) go with it.
class TProgramRun {
public:
    explicit TProgramRun(const QString &folder) : m_runtimeDir(qgetenv("XDG_RUNTIME_DIR"))
    {
        qputenv("XDG_RUNTIME_DIR", folder.toUtf8());
        QApplication::setQuitOnLastWindowClosed(false);
    }
    ~TProgramRun()
    {
        if (m_runtimeDir.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_runtimeDir);
        QApplication::setQuitOnLastWindowClosed(true);
    }
    static void Close(std::unique_ptr<TMainForm> &form)
    {
        if (form) {
            form->SaveOnClose = false;
            CloseProgram(std::move(form));
        }
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!w->parent())
                delete w;
    }

private:
    QByteArray m_runtimeDir;
};

// Closes a window the way its close button does.
inline void CloseWindow(QWidget *window)
{
    if (auto *dialog = qobject_cast<QDialog *>(window))
        dialog->reject();
    else
        window->close();
}

// Runs `command`; the modal windows it opens are handed in turn to
// `bodies`, which fill and close them as the user does. A window a body
// leaves open, and every modal window beyond the bodies, is closed as its
// close button does, so that the command always returns; `extra` counts
// those. The number of windows handed to a body.
inline int WithModals(const std::function<void()> &command, const QList<std::function<void(QWidget *)>> &bodies,
                      int *extra = nullptr, int timeoutMs = 20000)
{
    QPointer<QWidget> last = QApplication::activeModalWidget();
    int handed = 0, closed = 0;
    bool busy = false;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *w = QApplication::activeModalWidget();
        if (busy || !w || w == last || !w->isVisible()) {
            if (clock.elapsed() > timeoutMs && w && w->isVisible() && !busy) {
                // A window the script did not foresee and no body takes: away.
                ++closed;
                CloseWindow(w);
            }
            return;
        }
        busy = true;
        last = w;
        QPointer<QWidget> window = w;
        if (handed < bodies.size())
            bodies[handed++](w);
        else
            ++closed;
        if (window && window->isVisible())
            CloseWindow(window);
        clock.restart();
        busy = false;
    });
    poll.start();
    command();
    poll.stop();
    if (extra)
        *extra = closed;
    return handed;
}

// The first modal window `command` opens goes to `body`; false when none opened.
inline bool WithModal(const std::function<void()> &command, const std::function<void(QWidget *)> &body,
                      int timeoutMs = 20000)
{
    return WithModals(command, {body}, nullptr, timeoutMs) == 1;
}

// The window of class T that `command` opens, modal or not, goes to `body`;
// a window left open is closed afterwards. False when none opened.
template <class T>
bool WithWindow(const std::function<void()> &command, const std::function<void(T *)> &body)
{
    bool done = false;
    WithModal(command, [&](QWidget *w) {
        if (auto *t = qobject_cast<T *>(w)) {
            done = true;
            body(t);
        }
    });
    if (done)
        return true;
    T *window = nullptr;
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(const_cast<QWidget *>(w)); t && t->isVisible())
            window = t;
    if (!window)
        return false;
    QPointer<T> open = window;
    body(window);
    if (open && open->isVisible())
        CloseWindow(open);
    return true;
}

// Watches for modal windows while a wait runs: each one that opens goes to
// `body`, as WithModal hands it.
class TModalWatch {
public:
    explicit TModalWatch(std::function<void(QWidget *)> body) : m_body(std::move(body))
    {
        m_poll.setInterval(20);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || !w->isVisible() || m_busy)
                return;
            m_busy = true;
            ++Seen;
            QPointer<QWidget> window = w;
            m_body(w);
            if (window && window->isVisible())
                CloseWindow(window);
            m_busy = false;
        });
        m_poll.start();
    }
    int Seen = 0;

private:
    std::function<void(QWidget *)> m_body;
    QTimer m_poll;
    bool m_busy = false;
};

// Clicks item `index` of a radio group as the user clicks it.
inline void ClickRadio(TRadioGroup *group, int index)
{
    const QList<QRadioButton *> buttons = group->findChildren<QRadioButton *>();
    if (index >= 0 && index < buttons.size())
        buttons[index]->click();
}

// The visible top-level window of the class, the newest first.
template <class T>
T *TopLevel()
{
    const QWidgetList all = QApplication::topLevelWidgets();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (auto *w = qobject_cast<T *>(*it); w && w->isVisible())
            return w;
    return nullptr;
}

// The visible top-level windows of the class.
template <class T>
QList<QPointer<T>> VisibleWindows()
{
    QList<QPointer<T>> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            out << t;
    return out;
}
// A visible top-level window of the class that is not among `before`.
template <class T>
T *NewWindow(const QList<QPointer<T>> &before)
{
    for (const QPointer<T> &w : VisibleWindows<T>())
        if (!before.contains(w))
            return w;
    return nullptr;
}

// Every prompt of the program, recorded; answers come from rules that name a
// part of the text, unexpected boxes get the answer that changes least.
class TPrompts {
public:
    struct TShown {
        QString Text;
        TMsgDlgType Type;
        bool Expected;
    };
    std::vector<TShown> Boxes;
    QStringList Informations;
    QStringList FileRequests;

    TPrompts()
    {
        auto box = [this](const QString &, const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons, int) {
            return answer(msg, type, buttons);
        };
        m_oldBox = SetMessageDlgAnswerer(box);
        m_oldConfirm = SetConfirmationAnswerer(box);
        m_oldInput = SetInputQueryAnswerer([this](const QString &, const QString &prompt, QString &value) {
            Boxes.push_back({QStringLiteral("input: ") + prompt, mtCustom, !m_inputs.isEmpty()});
            if (m_inputs.isEmpty())
                return false;
            value = m_inputs.takeFirst();
            return true;
        });
        m_oldInformation = SetInformationShower([this](const QString &text) {
            Informations << text;
            return false;
        });
        m_oldFiles = SetFileDialogRunner([this](const TFileDialogRequest &request, QString &fileName) {
            FileRequests << request.title;
            if (m_files.isEmpty())
                return false;
            fileName = m_files.takeFirst();
            return true;
        });
        m_eventFileDialog.emplace(ShellPorts.EventFileDialog, [this](const TEventFileDialogRequest &request) {
            FileRequests << request.title;
            return m_eventFiles.isEmpty() ? QString() : m_eventFiles.takeFirst();
        });
    }
    ~TPrompts()
    {
        SetMessageDlgAnswerer(m_oldBox);
        SetConfirmationAnswerer(m_oldConfirm);
        SetInputQueryAnswerer(m_oldInput);
        SetInformationShower(m_oldInformation);
        SetFileDialogRunner(m_oldFiles);
        m_eventFileDialog.reset();
    }
    TPrompts(const TPrompts &) = delete;
    TPrompts &operator=(const TPrompts &) = delete;

    // The next box whose text holds `part` gets `answer`.
    void Expect(const QString &part, int answer) { m_rules.push_back({part, answer, false}); }
    // Every box whose text holds `part` gets `answer`, now and later.
    void Allow(const QString &part, int answer) { m_rules.push_back({part, answer, true}); }
    void InputAnswer(const QString &text) { m_inputs << text; }
    void FileAnswer(const QString &path) { m_files << path; }
    void EventFileAnswer(const QString &path) { m_eventFiles << path; }

    // The boxes shown since the mark that no rule expected, and the one-shot
    // rules still waiting for their box; empty when the step went as planned.
    QString Unplanned(size_t mark) const
    {
        QStringList out;
        for (size_t i = mark; i < Boxes.size(); ++i)
            if (!Boxes[i].Expected)
                out << QStringLiteral("unexpected box \"%1\"").arg(Boxes[i].Text);
        for (const TRule &r : m_rules)
            if (!r.standing)
                out << QStringLiteral("no box came for \"%1\"").arg(r.part);
        return out.join(QStringLiteral("; "));
    }
    QStringList TextsSince(size_t mark) const
    {
        QStringList out;
        for (size_t i = mark; i < Boxes.size(); ++i)
            out << Boxes[i].Text;
        return out;
    }
    // One-shot rules left over are dropped.
    void ClearExpectations()
    {
        std::erase_if(m_rules, [](const TRule &r) { return !r.standing; });
        m_inputs.clear();
        m_files.clear();
        m_eventFiles.clear();
    }

private:
    struct TRule {
        QString part;
        int answer;
        bool standing;
    };
    int answer(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons)
    {
        for (auto it = m_rules.begin(); it != m_rules.end(); ++it) {
            if (!msg.contains(it->part, Qt::CaseInsensitive))
                continue;
            const int a = it->answer;
            if (!it->standing)
                m_rules.erase(it);
            Boxes.push_back({msg, type, true});
            return a;
        }
        Boxes.push_back({msg, type, false});
        // A question nobody planned gets the careful answer: change nothing.
        if (buttons & mbNo)
            return mrNo;
        if (buttons & mbOK)
            return mrOk;
        if (buttons & mbCancel)
            return mrCancel;
        return AutoMessageAnswer(buttons);
    }

    std::vector<TRule> m_rules;
    QStringList m_inputs, m_files, m_eventFiles;
    MessageDlgAnswerer m_oldBox, m_oldConfirm;
    InputQueryAnswerer m_oldInput;
    InformationShower m_oldInformation;
    FileDialogRunner m_oldFiles;
    std::optional<test::TScopedPort<decltype(ShellPorts.EventFileDialog)>> m_eventFileDialog;
};

// Starts the program as main() does, answering the first-start questions
// with No and the application options with their defaults, then makes a new
// event from the File menu, named `name` unless that is empty. The prompts
// keep the answers for the first-start questions and the question to save
// the event of the first start. Fails the calling test when a window the
// steps need does not come.
inline void StartWithNewEvent(TPrompts &prompts, std::unique_ptr<TSingleInstance> &instance,
                              std::unique_ptr<TMainForm> &form, const QString &name)
{
    instance = std::make_unique<TSingleInstance>();
    for (const char *q : {"template data", "template map", "image", "archives", "template report", "archive formats"})
        prompts.Allow(QString::fromLatin1(q), mrNo);
    WithModal([&] { form = StartProgram(QString(), *instance); }, [](QWidget *w) {
        if (auto *options = qobject_cast<TFOptApp *>(w))
            QTest::mouseClick(options->BitBtn1, Qt::LeftButton);
    });
    QVERIFY2(form, "the start-up ended without a main window");
    prompts.Allow(QStringLiteral("Save data before closing?"), mrNo);
    QAction *newEvent = form->Item(QStringLiteral("FileNewItem"));
    QVERIFY2(newEvent && newEvent->isEnabled(), "File > New event is not there");
    const bool shown = WithModal([newEvent] { newEvent->trigger(); }, [name](QWidget *w) {
        auto *options = qobject_cast<TFOptEvent *>(w);
        QVERIFY2(options, qPrintable(w->metaObject()->className()));
        if (!name.isEmpty()) {
            options->edNazZav->selectAll();
            QTest::keyClicks(options->edNazZav, name);
        }
        QTest::mouseClick(options->btOK, Qt::LeftButton);
    });
    QVERIFY2(shown, "File > New event opened no event options");
}

// The official IOF XML 3.0 course example, or empty without ../shared/data.
inline QString CourseExample()
{
    const QString root = TestFolders::sharedData();
    return root.isEmpty() ? QString() : root + QStringLiteral("/iof/3.0/examples/CourseData_Individual_Step2.xml");
}

// The visible viewer of class T, on its own or in the main window's area.
template <class T>
T *OpenViewer()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            return t;
    return nullptr;
}

// Clicks cell (col, row) of a grid, both counted from 1 as the grid does.
inline void ClickCell(TMyEditGrid *grid, int col, int row)
{
    const QModelIndex index = grid->model()->index(row - 1, col - 1);
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

// Picks the item that starts with `text` in a record list and confirms it.
inline std::function<void(QWidget *)> Pick(const QString &text)
{
    return [text](QWidget *w) {
        auto *list = qobject_cast<TF_Seznam *>(w);
        QVERIFY2(list, qPrintable(w->metaObject()->className()));
        const QList<QListWidgetItem *> found = list->ListBox1->findItems(text, Qt::MatchStartsWith);
        QVERIFY2(!found.isEmpty(), qPrintable(text + QStringLiteral(" is not in the list")));
        list->ListBox1->setCurrentItem(found.first());
        QTest::mouseClick(list->BitBtn1, Qt::LeftButton);
    };
}

// What a scenario keeps of its run of the program: the folders, the prompt
// hooks and, once started, the main window. openRun() belongs in
// initTestCase, closeRun() in cleanupTestCase.
class TScenario : public QObject {
protected:
    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<TPrompts> m_prompts;
    std::unique_ptr<TSingleInstance> m_instance;
    std::unique_ptr<TMainForm> m_form;
    std::unique_ptr<TProgramRun> m_run;

    void openRun()
    {
        m_folders = std::make_unique<TestFolders>();
        m_run = std::make_unique<TProgramRun>(m_folders->root());
        m_prompts = std::make_unique<TPrompts>();
    }
    void closeRun()
    {
        TProgramRun::Close(m_form);
        m_prompts.reset();
        m_instance.reset();
        m_run.reset();
        m_folders.reset();
    }
    // The main window's menu item `name`, clicked as the user clicks it.
    void run(const char *name)
    {
        QAction *a = m_form->Item(QString::fromLatin1(name));
        QVERIFY2(a, name);
        QVERIFY2(a->isEnabled(), qPrintable(QStringLiteral("menu item %1 is disabled").arg(a->text())));
        a->trigger();
    }
};

} // namespace vesk::test
