#pragma once
// A child process (a fork of the test) tells the test what it did, one line
// at a time, through a pipe.
#include <QByteArray>

#include <unistd.h>

namespace vesk::test {

// Writes the line whole; a child that cannot tell ends at once.
inline void SayToParent(int pipe, const QByteArray &line)
{
    const QByteArray bytes = line + '\n';
    qsizetype at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::write(pipe, bytes.constData() + at, size_t(bytes.size() - at));
        if (n <= 0)
            ::_exit(6);
        at += n;
    }
}

} // namespace vesk::test
