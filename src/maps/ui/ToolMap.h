#pragma once
// The course-setting bar beside the map window: the tools that decide what a
// mouse action on the map does, the courses of the stage with the ones the
// map shows, the figures of the selected course, its marked route and lock,
// and the stages. Docked into the main window's dock panel or floating on top.
#include "foundation/ui/KWMForms.h"

#include <QPointer>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QTabBar;
class QToolButton;

namespace vesk {

class TToolMap : public TKWMForm {
    Q_OBJECT
public:
    // dockPanel: the main window's dock; floating: the bar starts as a window.
    TToolMap(QWidget *dockPanel, bool floating);
    ~TToolMap() override;

    bool Floating = false;
    // While false the matching handlers do nothing.
    bool CheckBoxGuard = true, TabGuard = true, ListGuard = true;
    // Columns of the course list (its width / 70).
    int Columns = 1;

    // --- components
    QToolButton *Tool(const QString &name) const;
    QToolButton *sbCourseAdd, *sbCourseCopy;
    QCheckBox *chbControls, *chbCodes;
    QToolButton *btRunnersRoutes;
    QLabel *lbLength, *lbClimb, *lbProc, *lbCon, *lbMRoute, *lbExchanges, *lbVariant, *lbLegs, *lbBranching;
    QLineEdit *edLength, *edLength1, *edClimb, *edClimb1, *edProc, *EdProc1, *edControls, *edControls1;
    QLineEdit *edMRoute, *edExchanges, *edVariant, *meLegs, *edBranching;
    QCheckBox *chbLock;
    QLabel *lbCourses, *lbStages;
    QListWidget *ListBox1;
    QMenu *PopupMenu1;
    QTabBar *tcStages;
    QToolButton *StageButton(int n) const { return n >= 1 && n <= 10 ? m_stageButtons[n - 1] : nullptr; }

    // --- operations
    void FillCourseList();
    void UpdateFromEvent();
    void SetLanguageTexts();
    void ArrangeControls();
    void ShowCurrentCourseInfo();
    void SelectCourseByName(const QString &name);
    void SelectCourseQuietly(const QString &name);
    bool IsCourseLocked(bool showMessage);
    void SetMarkedRoute(quint16 lineNumber);
    QString SelectedCourseName() const;
    QString CourseNameAt(int n) const;
    void ToggleBackgroundStage(int n);
    // The figures of a course record.
    void ShowCourseInfo(const quint8 *course);
    // The name of the pressed tool button.
    QString PressedTool() const;
    // A comment on that course shows while its item is ticked or selected.
    bool CourseTickedOrSelected(qint32 courseRecord) const;

    // --- handlers
    void ToolClick(const QString &name);
    void CourseAddClick();
    void CourseCopyClick();
    void MarkedRouteClick();
    void LockClick();
    void ControlsClick();
    void CodesClick();
    void ListBoxClick();
    void ListBoxClickCheck(int row);
    void Selectall1Click() { markAll(1); }
    void Deselectall1Click() { markAll(0); }
    void Inverseselect1Click() { markAll(2); }
    void StageTabChange(int index);

    // Docked into the dock panel or floating on top of the main window.
    void SetFloating(bool floating);
    QWidget *DockPanel() const { return m_dockPanel; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Escape leaves the bar: it is a tool window, not a dialog to dismiss.
    void reject() override {}
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void highlightSelectedCourse();
    void markAll(int how);
    void repaintMap();

    QPointer<QWidget> m_dockPanel;
    QButtonGroup *m_tools;
    QList<QToolButton *> m_toolButtons;
    QToolButton *m_stageButtons[10] = {};
    QPoint m_dragStart{-1, -1};
    bool m_reparenting = false;
};

extern QPointer<TToolMap> ToolMap;

// The figures of a course record in the bar (the record buffer of the caller).
void ShowCourseInfo(const quint8 *course);
// The bar's course list and stage controls refilled from the event, when the
// bar exists.
void RefreshToolMapFromEvent();

} // namespace vesk
