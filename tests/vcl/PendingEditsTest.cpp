// Pending edits: registered, announced once each in order, skipped when
// their control is gone, and announced before an action executes.
#include <QObject>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

#include "vcl/ActnList.h"
#include "vcl/PendingEdits.h"

namespace {

TEST(PendingEdits, EachIsAnnouncedOnceInOrderAndGoneControlsAreSkipped) {
    QStringList log;
    QObject first, second, third;
    // Held by pointer so that it can be destroyed in the middle of the test while its registration
    // still stands.
    auto gone = std::make_unique<QObject>();
    AddPendingEdit(&first, [&] { log << QStringLiteral("first"); });
    AddPendingEdit(gone.get(), [&] { log << QStringLiteral("gone"); });
    AddPendingEdit(&second, [&] { log << QStringLiteral("old second"); });
    // An object holds one registration at a time: the later callback takes the place of the
    // earlier one, so "old second" never reaches the log.
    AddPendingEdit(&second, [&] { log << QStringLiteral("second"); }); // replaces
    AddPendingEdit(&third, [&] { log << QStringLiteral("third"); });
    RemovePendingEdit(&third);
    gone.reset();
    CommitPendingEdits();
    EXPECT_EQ(log, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    // The first call used up its registrations, so this one adds nothing and the log stays at two
    // entries.
    CommitPendingEdits();
    EXPECT_EQ(log.size(), 2);

    // An edit registered while announcing waits for the next call; one that
    // throws leaves the others registered.
    log.clear();
    // Traced through both calls: the first logs "first", queues "again" under the same object,
    // then stops at the throw from second, with third not yet reached. The next call logs "third"
    // and then "again", which was queued last. The edit that threw is not tried again, or the
    // second call would throw too.
    AddPendingEdit(&first, [&] {
        log << QStringLiteral("first");
        AddPendingEdit(&first, [&] { log << QStringLiteral("again"); });
    });
    AddPendingEdit(&second, [] { throw std::runtime_error("refused"); });
    AddPendingEdit(&third, [&] { log << QStringLiteral("third"); });
    EXPECT_THROW(CommitPendingEdits(), std::runtime_error);
    EXPECT_EQ(log, QStringList{QStringLiteral("first")});
    CommitPendingEdits();
    EXPECT_EQ(log, (QStringList{QStringLiteral("first"), QStringLiteral("third"),
                                QStringLiteral("again")}));
}

TEST(PendingEdits, AnActionAnnouncesThemBeforeItsUpdateAndExecute) {
    struct Probe {
        QStringList log;
        void Update(TObject*) { log << QStringLiteral("update"); }
        void Execute(TObject*) { log << QStringLiteral("execute"); }
    } probe;
    // The action has no owner, so the test frees it itself at the end.
    TAction* action = new TAction(nullptr);
    action->OnUpdate = TNotifyEvent(&probe, &Probe::Update);
    action->OnExecute = TNotifyEvent(&probe, &Probe::Execute);
    QObject control;
    // All three callbacks write to one log, so their relative order is visible. The edit has to
    // come first, because an update handler that ran earlier would judge the action by data still
    // lacking the edit.
    AddPendingEdit(&control, [&] { probe.log << QStringLiteral("edit"); });
    EXPECT_TRUE(action->Execute());
    EXPECT_EQ(probe.log, (QStringList{QStringLiteral("edit"), QStringLiteral("update"),
                                      QStringLiteral("execute")}));
    action->Free();
}

} // namespace
