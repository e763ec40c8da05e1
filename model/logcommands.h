#pragma once

#include "command.h"

#include <QString>
#include <cstddef>
#include <cstdint>

// The downloads of the unit's memories: the archive log into the log database through the log
// download worker ("ReadALog"), an archive file into the same database ("ReadALog2"), and the
// event memory into the database's raw event memory ("ReadAudit").
class ReadALog : public Command {
public:
    static constexpr int kBlockSize = 200;
    void Execute() override;
};

class ReadALog2 : public Command {
public:
    void Execute() override;
};

class ReadAuditCommand : public Command {
public:
    static constexpr int kBlockSize = 200;
    void Execute() override;
};

// Texts the downloads show when they cannot hand over the whole memory.
namespace logdownload {
inline constexpr const char* kIncompleteText = "The archive log was not read completely.";
inline constexpr const char* kStoppedText = "The archive download was stopped.";
inline constexpr const char* kEventStoppedText = "The event log download was stopped.";
inline constexpr const char* kWorkerErrorText = "Error while reading the archive log: ";

// The one question after an archive download that did not get the whole log: why, what was
// kept, and whether to save it.
inline QString SaveQuestion(const QString& why, std::size_t records, std::size_t blocksRead, std::size_t blocks)
{
    return QStringLiteral("%1 %2 records were read (%3 of %4 blocks): save them?")
        .arg(why)
        .arg(records)
        .arg(blocksRead)
        .arg(blocks);
}
}  // namespace logdownload
