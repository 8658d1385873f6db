#pragma once
// The boxes of a run watched: the texts of its error and warning boxes are
// kept, so the run counts as failed whatever it returned. Unattended (a
// timer's run that nobody watches) no box is shown: each takes the answer
// the self-tests give, and the texts go to a status line and a log instead.
#include "foundation/Prompts.h"

#include <QStringList>

namespace vesk {

class TWatchedBoxes {
public:
    explicit TWatchedBoxes(bool unattended);
    ~TWatchedBoxes();
    TWatchedBoxes(const TWatchedBoxes &) = delete;
    TWatchedBoxes &operator=(const TWatchedBoxes &) = delete;

    QStringList Failures;

private:
    MessageDlgAnswerer m_old;
};

} // namespace vesk
