/*
 * Sets the program's global state for a test and puts it back afterwards. The constructor resets
 * tables, record layouts and configuration before it builds the main window and makes the event,
 * since both work on those globals. Tests then trigger menu items by name and read back what was
 * asked.
 */
#pragma once
// A new event of typed files in the data folder, its main window, recorded
// message boxes and typed answers for the input boxes.
#include "MessageBoxes.h"
#include "TestFolders.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/TableBranch.h"
#include "foundation/AppConfig.h"
#include "foundation/Folders.h"
#include "foundation/Prompts.h"
#include "shell/MainForm.h"

#include <QAction>
#include <QDir>
#include <QTest>
#include <memory>

namespace vesk::test {

struct Session {
    TestFolders folders;
    MessageBoxes boxes;
    QStringList inputs; // answers in order; none left cancels
    QStringList prompts;
    InputQueryAnswerer previousInput;
    std::unique_ptr<TMainForm> form;

    Session()
    {
        InitTableUnits();
        InitRecordLayouts();
        UseDbTables = false;
        // Clears all kinds from 0, while the destructor sets only those from rkClub on.
        for (int k = 0; k <= MaxRecordKind; ++k)
            KindInTable[k] = false;
        LanMode = false;
        AppConfig = TAppConfig();
        QDir().mkpath(GetDataFolder());
        previousInput = SetInputQueryAnswerer([this](const QString &, const QString &prompt, QString &value) {
            // Recorded before the answer, so the entry shows the value the box offered, as
            // "prompt=value".
            prompts << prompt + QStringLiteral("=") + value;
            if (inputs.isEmpty())
                return false;
            value = inputs.takeFirst();
            return true;
        });
        form = std::make_unique<TMainForm>();
        QVERIFY(form->NewEvent(GetDataFolder() + QStringLiteral("/Test"), false));
        MainFormReady = true;
        form->RefreshMenus();
    }
    ~Session()
    {
        form->SaveOnClose = false;
        // The window goes while the input answerer still stands; boxes, a member, keeps answering
        // until this body has ended.
        form.reset();
        SetInputQueryAnswerer(previousInput);
        MainFormReady = false;
        UseDbTables = true;
        for (int k = rkClub; k <= MaxRecordKind; ++k)
            KindInTable[k] = true;
        EventBasePath = QStringLiteral("NewEvent");
    }
    void run(const char *item) { form->Item(QString::fromLatin1(item))->trigger(); }
    bool enabled(const char *item) const { return form->Item(QString::fromLatin1(item))->isEnabled(); }
};
} // namespace vesk::test
