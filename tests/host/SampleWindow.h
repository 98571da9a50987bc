#pragma once
// The ledger window as lwhost makes it, inside the test process: a SQLite
// ledger database with the host's sample (or a sample of a given size), the
// host's business service over it (each call counted), the module library
// and the run-time libraries from lwhost's own folder, and the window's
// filters set as lwhost sets them before the window is shown.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "PrintTo.h"
#include "grid/DBGridEh.h"
#include "host/GridDump.h"
#include "host/HostOptions.h"
#include "host/HostServices.h"
#include "host/LedgerBusinessService.h"
#include "host/LedgerDatabase.h"
#include "host/ModuleLibrary.h"
#include "host/WindowFilters.h"
#include "lwfalib/lwComboBook.h"
#include "lwfalib/lwHostServices.h"
#include "vcl/Forms.h"

class SampleWindowTest : public ::testing::Test {
protected:
    static QString BinDir() { return QFileInfo(QStringLiteral(LW_HOST_EXE)).absolutePath(); }

    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        FDatabase = OpenLedgerDatabase(TDatabaseLocation(
            TDatabaseLocation::SQLite, FDir.filePath(QStringLiteral("ledger.sqlite"))));
        ASSERT_TRUE(FDatabase);
        FBooks = FDatabase->AccountSets();
        FService = std::make_unique<TLedgerBusinessService>(*FDatabase);
        THostServices services;
        services.BusinessService = [this](const QString& method, const QString& param,
                                          QString& result, QString& error) {
            if (method == QString::fromLatin1(LedgerQueryMethod))
                ++FQueries;
            return FService->Call(method, param, result, error);
        };
        services.AccountBooks = FBooks;
        // The host knows the window it made, as lwhost does in a run for a
        // person: while it is made, and when it goes once it was shown to
        // the person (ShownToPerson).
        services.ModuleInfo = [this](HWND handle, QString& first, QString& section) {
            return FGate && ModuleInfoAnswer(*FGate)(handle, first, section);
        };
        services.SettingsFile = FDir.filePath(QStringLiteral("host.ini"));
        services.LibraryDir = BinDir();
        RegisterHostServices(services);

        OpenWindow(FBooks);
    }

    // Makes the window and sets its filters as lwhost does, the account sets
    // among `visible`.
    void OpenWindow(const TAccountBooks& visible) {
        QString error;
        const TFxjjthbtzProc entry = LoadModuleEntry(ModuleLibraryFile(BinDir()), error);
        ASSERT_NE(entry, nullptr) << error.toStdString();
        FGate = std::make_unique<TModuleSettingsGate>(true);
        FGate->BeginCreate();
        FWindow = entry(L"", 0, nullptr);
        FGate->EndCreate(FWindow ? FWindow->Handle() : 0);
        ASSERT_NE(FWindow, nullptr);
        FChosenWhenMade = Named<TlwComboBook>("cb_ztbh")->SelectedBooks();
        FWindow->resize(870, 500);
        ASSERT_EQ(ApplyWindowFilters(FWindow, THostOptions(), visible, error),
                  TFilterResult::Applied)
            << error.toStdString();
    }
    // The window is in a person's hands: it stores its settings when it goes.
    void ShownToPerson() { FGate->ShownToPerson(); }
    // Frees the window (which stores its settings once shown to a person)
    // and makes the next one.
    void ReopenWindow(const TAccountBooks& visible) {
        FWindow->Free();
        FWindow = nullptr;
        OpenWindow(visible);
    }
    void TearDown() override {
        if (FWindow)
            FWindow->Free();
        FWindow = nullptr;
        ClearHostServices();
        FService.reset();
        FDatabase.reset();
    }

    // Shows the window; answers its grid once the first query has filled it.
    TDBGridEh* Show() {
        FWindow->Show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(FWindow));
        TDBGridEh* grid = FindFirstGrid(FWindow);
        EXPECT_NE(grid, nullptr);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return grid && grid->DataSet() && grid->DataSet()->RecordCount() > 0; }, 5000));
        return grid;
    }

    template <typename T> T* Named(const char* name) const {
        return dynamic_cast<T*>(FWindow->FindComponent(QString::fromLatin1(name)));
    }

    QTemporaryDir FDir;
    std::unique_ptr<TLedgerDatabase> FDatabase;
    TAccountBooks FBooks;
    std::unique_ptr<TLedgerBusinessService> FService;
    int FQueries = 0;
    std::unique_ptr<TModuleSettingsGate> FGate;
    TForm* FWindow = nullptr;
    // The account sets the window chose by itself when it was made.
    QString FChosenWhenMade;
};
