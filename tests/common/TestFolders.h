#pragma once
// Points every program folder into a fresh temporary folder, so a test never
// touches the real home or the source tree.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace vesk::test {

class TestFolders {
public:
    TestFolders();
    ~TestFolders();
    bool isValid() const { return m_dir.isValid(); }
    QString root() const { return m_dir.path(); }
    QString userFolder() const { return root() + "/user"; }
    QString dataRoot() const { return root() + "/documents"; }
    QString workFolder() const { return root() + "/work"; }
    // The installation files (bin/ of the build), read only.
    static QString programFolder();
    // ../shared/data beside the checkout, or empty when it is absent.
    static QString sharedData();
    // Writes the bytes as the file (replacing it) and gives its path back.
    QString writeFile(const QString &name, const QByteArray &bytes) const;

private:
    QTemporaryDir m_dir;
};

} // namespace vesk::test
