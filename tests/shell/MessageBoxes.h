#pragma once
// Records the text of every message box and confirmation window and answers
// it: queued answers first, then the first button of the set.
#include "foundation/Prompts.h"

#include <QStringList>
#include <deque>

namespace vesk::test {

struct MessageBoxes {
    QStringList texts;
    // "caption: text" of what came through the confirmation window.
    QStringList confirmations;
    std::deque<int> answers;
    int always = 0; // when set, the answer to every box without a queued one

    MessageBoxes()
    {
        m_previous = SetMessageDlgAnswerer([this](const QString &, const QString &msg, TMsgDlgType, TMsgDlgButtons b, int) {
            return answer(msg, b);
        });
        m_previousConfirmation =
            SetConfirmationAnswerer([this](const QString &caption, const QString &msg, TMsgDlgType, TMsgDlgButtons b, int) {
                confirmations << caption + QStringLiteral(": ") + msg;
                return answer(msg, b);
            });
    }
    ~MessageBoxes()
    {
        SetMessageDlgAnswerer(m_previous);
        SetConfirmationAnswerer(m_previousConfirmation);
    }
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
    int answer(const QString &msg, TMsgDlgButtons b)
    {
        texts << msg;
        if (!answers.empty()) {
            const int a = answers.front();
            answers.pop_front();
            return a;
        }
        return always ? always : AutoMessageAnswer(b);
    }
    MessageDlgAnswerer m_previous;
    MessageDlgAnswerer m_previousConfirmation;
};

} // namespace vesk::test
