#pragma once
// Catches the message boxes of a test: records each one instead of showing
// it and answers with a fixed result.
#include "foundation/Prompts.h"

#include <QStringList>

#include <vector>

namespace vesk::test {

struct ShownMessage {
    QString text;
    TMsgDlgType type = mtCustom;
    TMsgDlgButtons buttons = 0;
};

class MessageRecorder {
public:
    explicit MessageRecorder(int answer = mrOk)
    {
        m_old = SetMessageDlgAnswerer([this, answer](const QString &, const QString &msg, TMsgDlgType t,
                                                     TMsgDlgButtons b, int) {
            shown.push_back({msg, t, b});
            return answer;
        });
    }
    ~MessageRecorder() { SetMessageDlgAnswerer(m_old); }
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    QStringList texts() const
    {
        QStringList t;
        for (const ShownMessage &m : shown)
            t << m.text;
        return t;
    }
    std::vector<ShownMessage> shown;

private:
    MessageDlgAnswerer m_old;
};

} // namespace vesk::test
