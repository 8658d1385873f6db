#include "TestFolders.h"
#include "TestMain.h"
#include "online/AppSrv.h"
#include "online/ui/AppSrvForm.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

using namespace vesk;

class TestAppSrvForm : public QObject {
    Q_OBJECT
private slots:
    void switchesTheServerAndEndsWithTheWindow()
    {
        test::TestFolders folders;
        ShowAppServer();
        QVERIFY(AppServerWindowOpen && FAppSrv && AppServer);
        QCOMPARE(FAppSrv->windowTitle(), QString("Application server"));
        QCOMPARE(FAppSrv->edPort->text(), QString("8888"));
        // A port text that is no number listens on port 0: any free port.
        FAppSrv->edPort->setText("abc");
        QTest::mouseClick(FAppSrv->chbServer, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(FAppSrv->chbServer->isChecked());
        QVERIFY(AppServer->IsListening());
        QVERIFY(FAppSrv->ListBox2->count() > 0);
        FAppSrv->Edit2->setText("10.0.0.5");
        QCOMPARE(AppServer->DoNotSendAddress, QString("10.0.0.5"));
        QTest::mouseClick(FAppSrv->chbServer, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!AppServer->IsListening());
        // A second call shows the same window.
        TFAppSrv *first = FAppSrv;
        ShowAppServer();
        QCOMPARE(FAppSrv.data(), first);
        FAppSrv->close();
        QTRY_VERIFY_WITH_TIMEOUT(!FAppSrv, 5000);
        QVERIFY(!AppServerWindowOpen);
        QVERIFY(!AppServer);
    }
};
VESK_TEST(TestAppSrvForm)
#include "tst_AppSrvForm.moc"
