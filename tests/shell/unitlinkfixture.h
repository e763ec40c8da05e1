#pragma once

// The emulated unit on loopback TCP, made before the main window: the communications library
// reads its settings when it starts, and they must already point at the unit.
#include "database.h"
#include "logoncommands.h"
#include "logrecord.h"
#include "memoryframes.h"
#include "testenv.h"
#include "unitemulator.h"
#include "unitmodel.h"

#include <gtest/gtest.h>
#include <array>
#include <cstring>
#include <memory>

// Starts a unit with a fresh model, points the link at it and shortens the logon's settling pause
// (the fixture's TearDown puts it back).
inline ::testing::AssertionResult startUnitOnLoopback(std::unique_ptr<UnitEmulator>& emulator, UnitModel*& unit)
{
    auto model = std::make_unique<UnitModel>();
    unit = model.get();
    emulator = std::make_unique<UnitEmulator>(std::move(model));
    if (!emulator->start())
        return ::testing::AssertionFailure() << "the emulated unit could not open its ports";
    testenv::pointLinkAtLoopback(emulator->tcpPort());
    LogonCommand::SetSettleDelay(10);
    return ::testing::AssertionSuccess();
}

// Two archive logs: log 0 records Stream 1: Gain, log 1 (id 0xDE, stored escaped) Purge Time.
inline const std::array<LogRecord, 2> kTwoArchiveLogs = {LogRecord{0, 1, 60, 0x21, 2, {0, 21}},
                                                         LogRecord{1, 1, 60, 0xDE, 2, {0, 10}}};

// The unit holds the two logs' configuration and an archive of 400 records that has wrapped.
inline void giveUnitTwoArchiveLogs(UnitModel* unit)
{
    for (int k = 0; k < 2; ++k) {
        QByteArray bytes(sizeof(LogRecord), '\0');
        std::memcpy(bytes.data(), &kTwoArchiveLogs[static_cast<std::size_t>(k)], sizeof(LogRecord));
        unit->setLogRecord(k, bytes);
    }
    memoryframes::Plan plan;
    plan.records = 400;
    plan.wrap = 150;
    unit->setArchive(unit->makeArchive(plan));
}

// What "ReadLogConfig" leaves in the database before the archive viewer downloads.
inline void holdTwoArchiveLogsRead()
{
    for (std::size_t k = 0; k < kTwoArchiveLogs.size(); ++k)
        DataBase::Instance()->LogRecords()[k] = kTwoArchiveLogs[k];
}
