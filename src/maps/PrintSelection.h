#pragma once
// What the print selection dialog offers and keeps: the course tree (courses
// of the current stage, their classes and, for relay classes, teams, legs
// and map parts), the tree of description groups with their controls, and
// the print list of item texts that the map output, the description sheets
// and the control cards read.
#include <QString>
#include <QStringList>
#include <vector>

namespace vesk {

struct TPrintTreeNode {
    QString Text;
    std::vector<TPrintTreeNode> Children;
};

std::vector<TPrintTreeNode> BuildCourseTree();
std::vector<TPrintTreeNode> BuildControlsTree();

class TPrintList {
public:
    QStringList Items;
    // 0 after All controls or All groups, 1 after Classes for copy, 2 otherwise.
    int ListKind = 2;

    // path: the texts of a tree item and its ancestors, the top-level first.
    void MoveItem(const QStringList &path, bool controlsSide);
    void AllCourses(const std::vector<TPrintTreeNode> &courseTree);
    void AllClasses(const std::vector<TPrintTreeNode> &courseTree);
    void AllControls();
    void AllGroups(const std::vector<TPrintTreeNode> &controlsTree);
    void OptimClasses();
};

} // namespace vesk
