#pragma once
// Every member of the ports of the areas (src/<area>/<Area>Ports.h) with a
// probe of whether it is filled. The composition root fills them at start-up;
// the ones that may stay empty say why (their window is not built yet, their
// window fills them only while it is open, or only tests put something in).
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vesk {

struct TPortMember {
    QString Name;                // "<Area>Ports.<Member>"
    std::function<bool()> IsSet; // whether something is in it now
    QString WaitsFor = {};       // why it may be empty after the start-up; empty: it never may
};

// Every port member of the program.
const std::vector<TPortMember> &PortMembers();
// The members still empty that the start-up should have filled.
QStringList UnfilledPorts();

} // namespace vesk
