/*
 * Starts socat with two linked ptys, so that bytes written to one end arrive at the other, and
 * stops the process on destruction. Ready() stays false when socat did not start or a link did not
 * appear, so a test asks it before opening A or B.
 */
#pragma once
// A serial cable for tests: a socat pty pair with ends A and B in a folder.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTest>

namespace vesk::test {

class TSocatPair {
public:
    explicit TSocatPair(const QString &folder) : A(folder + "/A"), B(folder + "/B")
    {
        m_socat.start("socat", {"-d", "-d", "pty,raw,echo=0,link=" + A, "pty,raw,echo=0,link=" + B});
        if (!m_socat.waitForStarted(3000))
            return;
        QElapsedTimer t;
        t.start();
        // socat makes the links only after it has started, so both are polled for, up to 5 s.
        while (!(QFile::exists(A) && QFile::exists(B)) && t.elapsed() < 5000)
            QTest::qWait(20);
        m_ready = QFile::exists(A) && QFile::exists(B);
    }
    ~TSocatPair()
    {
        if (m_socat.state() != QProcess::NotRunning) {
            m_socat.terminate();
            m_socat.waitForFinished(3000);
        }
    }
    TSocatPair(const TSocatPair &) = delete;
    TSocatPair &operator=(const TSocatPair &) = delete;
    bool Ready() const { return m_ready; }

    const QString A;
    const QString B;

private:
    QProcess m_socat;
    bool m_ready = false;
};

} // namespace vesk::test
