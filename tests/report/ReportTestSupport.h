#pragma once
// The fixture shared by the report action tests: an owner for the actions, a
// report view, and the fixture report library registered as the run-time
// library (its recorded calls in State()).

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include "ReportFixture.h"
#include "lwfalib/lwHostServices.h"
#include "lwfalib/lwLibLoader.h"
#include "report/lwExportUtils_NEW.h"
#include "vcl/Component.h"

class ReportActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FEmptyDir.isValid());
        ASSERT_TRUE(FFiles.isValid());
        UseFixtureLibrary();
        const auto state = GetLibProcAddress<TReportFixtureStateProc>(
            QStringLiteral("lwReport.dll"), QStringLiteral("ReportFixtureState"));
        ASSERT_NE(state, nullptr) << "fixture library missing in " LW_REPORT_FIXTURE_DIR;
        FState = state();
        FState->Reset();
    }
    void TearDown() override {
        Owner->Free();
        delete View;
        if (FState)
            FState->Reset();
        RegisterLibraryDir(QString());
    }

    void UseFixtureLibrary() { RegisterLibraryDir(QStringLiteral(LW_REPORT_FIXTURE_DIR)); }
    // A run-time library directory without lwReport.
    void UseNoLibrary() { RegisterLibraryDir(FEmptyDir.path()); }
    // An lwReport that exports neither report routine.
    void UseLibraryWithoutRoutines() {
        RegisterLibraryDir(QStringLiteral(LW_REPORT_BARE_FIXTURE_DIR));
    }

    TReportFixtureState& State() { return *FState; }
    QString Path(const QString& name) const { return QDir(FFiles.path()).filePath(name); }

    TComponent* Owner = new TComponent(nullptr);
    QWidget* View = new QWidget;

private:
    QTemporaryDir FEmptyDir;
    QTemporaryDir FFiles;
    TReportFixtureState* FState = nullptr;
};
