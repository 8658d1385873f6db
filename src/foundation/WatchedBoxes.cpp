/*
 * Hooks the message box answerer for an object's lifetime, noting error and warning texts on the
 * way.
 */
#include "foundation/WatchedBoxes.h"

namespace vesk {

TWatchedBoxes::TWatchedBoxes(bool unattended)
{
    m_old = SetMessageDlgAnswerer([this, unattended](const QString &caption, const QString &msg, TMsgDlgType type,
                                                     TMsgDlgButtons buttons, int help) {
        if (type == mtError || type == mtWarning)
            Failures << msg;
        if (unattended)
            return AutoMessageAnswer(buttons);
        return m_old(caption, msg, type, buttons, help);
    });
}

// Objects that overlap must end in reverse order, or a dead one's answerer returns.
TWatchedBoxes::~TWatchedBoxes() { SetMessageDlgAnswerer(m_old); }

} // namespace vesk
