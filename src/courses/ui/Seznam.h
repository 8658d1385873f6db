#pragma once
// The record list: a small modal window from which the user picks one
// control, course, class or club of the event.
#include "foundation/ui/KWMForms.h"

class QListWidget;

namespace vesk {

class TF_Seznam : public TKWMForm {
    Q_OBJECT
public:
    // kind 2 controls, 3 courses, 4 classes, 11 clubs.
    TF_Seznam(int kind, const QString &title, QWidget *parent = nullptr);
    QListWidget *ListBox1;
    TBitBtn *BitBtn1; // OK
    TBitBtn *BitBtn2; // Cancel

private:
    void ListBox1DblClick();
    int m_kind;
};

// Shows the list and sets the kind's selection globals (0 on Cancel).
void ShowRecordList(const QString &title, int kind);
void SelectClassFromList(const QString &title);
// Through the installed record list (CoursesPorts.ShowRecordList), the window itself
// when none is installed.
void ChooseFromRecordList(const QString &title, int kind);
void SelectCourseFromList(const QString &title);
void SelectClubFromList(const QString &title);
// Lets the course-setting commands without a window of their own pick from
// this list (CoursesPorts.ShowRecordList); the main window calls it at start-up.
void InstallRecordListWindow();

} // namespace vesk
