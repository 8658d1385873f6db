#include "datastore/Comments.h"
#include "foundation/WholeFiles.h"

#include "foundation/Errors.h"
#include "platform/CodePage.h"

#include <QFile>
#include <QSaveFile>

namespace vesk {

namespace {

std::unique_ptr<TCommentsManager> &managerSlot()
{
    static std::unique_ptr<TCommentsManager> manager = std::make_unique<TCommentsManager>();
    return manager;
}

} // namespace

TCommentsManager &CommentsManager() { return *managerSlot(); }

std::unique_ptr<TCommentsManager> SetCommentsManager(std::unique_ptr<TCommentsManager> manager)
{
    if (!manager)
        manager = std::make_unique<TCommentsManager>();
    managerSlot().swap(manager);
    return manager;
}

void SaveComments(const TCommentsManager &manager, const QString &fileName)
{
    const QString xml = manager.ToXml();
    QSaveFile file(fileName);
    QString cause;
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (ok && !xml.isEmpty()) {
        const QByteArray line = ToCodePage(xml) + "\r\n";
        ok = WriteAllBytes(file, line.constData(), line.size(), cause);
    }
    if (!ok || !file.commit())
        throw EInOutError(QStringLiteral("I/O error: cannot write %1: %2")
                              .arg(fileName, cause.isEmpty() ? FileErrorCause(file) : cause));
}

void LoadComments(TCommentsManager &manager, const QString &fileName)
{
    manager.Clear();
    QFile file(fileName);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("I/O error: cannot read %1: %2").arg(fileName, file.errorString()));
    QByteArray text = file.readAll();
    text.replace("\r", "").replace("\n", "");
    manager.FromXml(FromCodePage(text));
}

} // namespace vesk
