#pragma once
// The option window tests: temporary folders, the main window with a new event
// in the data folder (competitors in database tables or typed files), and
// message boxes recorded instead of shown.
#include "ScopedPort.h"
#include "TestFolders.h"
#include "datastore/DataV.h"
#include "datastore/EventRecord.h"
#include "datastore/EventWorkFiles.h"
#include "datastore/TableBranch.h"
#include "foundation/AppConfig.h"
#include "foundation/Folders.h"
#include "foundation/Identity.h"
#include "foundation/Lang.h"
#include "foundation/ui/SubWin.h"
#include "foundation/VeskConfig.h"
#include "shell/MainForm.h"
#include "shell/ShellPorts.h"

#include <QDir>
#include <QTest>
#include <memory>
#include <optional>
#include <vector>

namespace vesk::test {

class OptSession {
public:
    explicit OptSession(bool dbTables = false)
    {
        InitTableUnits();
        InitRecordLayouts();
        SetTables(dbTables);
        LanMode = false;
        MainFormReady = false;
        EventBasePath = QStringLiteral("NewEvent");
        AppConfig = TAppConfig();
        VeskConfig = TVeskConfig();
        // The shipped translation table, in English.
        AppConfig.Language = 2;
        LoadLanguageFile(LanguageFilePath());
        QDir().mkpath(GetDataFolder());
        m_previous = SetMessageDlgAnswerer([this](const QString &, const QString &msg, TMsgDlgType,
                                                  TMsgDlgButtons buttons, int) {
            messages << msg;
            return AutoMessageAnswer(buttons);
        });
        m_endProgram.emplace(ShellPorts.EndProgram,
                             [this](int code) { messages << QStringLiteral("ShellPorts.EndProgram %1").arg(code); });
        form = std::make_unique<TMainForm>();
    }
    ~OptSession()
    {
        form->SaveOnClose = false;
        form.reset();
        SetMessageDlgAnswerer(m_previous);
        m_endProgram.reset();
        MainFormReady = false;
        SetTables(true);
        EventBasePath = QStringLiteral("NewEvent");
        AppConfig = TAppConfig();
        VeskConfig = TVeskConfig();
        LoadLanguageFile(LanguageFilePath());
    }

    static void SetTables(bool on)
    {
        UseDbTables = on;
        for (int kind = 0; kind <= MaxRecordKind; ++kind)
            KindInTable[kind] = on && kind >= rkClub;
    }

    QString eventFile() const { return GetDataFolder() + QStringLiteral("/Opt") + EventFileExt; }

    // A new event "Opt" in the data folder, open and indexed.
    void newEvent()
    {
        QVERIFY2(form->NewEvent(GetDataFolder() + QStringLiteral("/Opt"), false), qPrintable(messages.join('\n')));
        MainFormReady = true;
    }

    // Saves, closes and opens the event again from its file.
    void saveAndReopen()
    {
        form->FileSave();
        form->DoneData(false);
        form->OpenEvent(eventFile(), false, true, false);
        QVERIFY(form->DataLoaded);
    }

    static std::vector<quint8> eventBytes() { return {EventBuf, EventBuf + EventBufSize}; }

    TestFolders folders;
    QStringList messages;
    std::unique_ptr<TMainForm> form;

private:
    MessageDlgAnswerer m_previous;
    std::optional<test::TScopedPort<decltype(ShellPorts.EndProgram)>> m_endProgram;
};

} // namespace vesk::test
