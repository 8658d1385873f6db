#pragma once
// Records the text of every message box and answers it: queued answers
// first, then the first button of the set.
#include "foundation/ui/SubWin.h"

#include <QStringList>
#include <deque>

namespace vesk::test {

struct MessageBoxes {
    QStringList texts;
    std::deque<int> answers;
    int always = 0; // when set, the answer to every box without a queued one

    MessageBoxes()
    {
        m_previous = SetMessageDlgAnswerer([this](const QString &, const QString &msg, TMsgDlgType, TMsgDlgButtons b, int) {
            texts << msg;
            if (!answers.empty()) {
                const int a = answers.front();
                answers.pop_front();
                return a;
            }
            return always ? always : AutoMessageAnswer(b);
        });
    }
    ~MessageBoxes() { SetMessageDlgAnswerer(m_previous); }
    MessageBoxes(const MessageBoxes &) = delete;
    MessageBoxes &operator=(const MessageBoxes &) = delete;

    bool saw(const QString &part) const
    {
        for (const QString &t : texts)
            if (t.contains(part))
                return true;
        return false;
    }

private:
    MessageDlgAnswerer m_previous;
};

} // namespace vesk::test
