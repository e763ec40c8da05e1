/*
 * Feeds the results grid from one of two sources: a log's records in the database, or plain text
 * rows taken from a grid file. ShowLog and ShowCells each reset the model and choose the source,
 * and a null records_ selects the text rows. The filtering base class reaches the data only
 * through CountSourceRows, SourceText, SourceDate, SourceMatches and SourceHeader, so each of them
 * branches on the source. RecordAt maps a shown row back through SourceRow to its record.
 */
#include "archivegridmodel.h"

#include "logdbmgr.h"
#include "toolkitdate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

ArchiveGridModel::ArchiveGridModel(QObject* parent) : FilteredTableModel(parent)
{
    headers_[colSeq] = QStringLiteral("Seq");
    headers_[colLogID] = QStringLiteral("Log Name");
    headers_[colTS] = QStringLiteral("Timestamp");
    // Until a log or a grid file is shown the grid offers one empty row under its headers.
    ShowCells({headers_[colSeq], headers_[colLogID], headers_[colTS]}, {QStringList()});
}

int ArchiveGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QString ArchiveGridModel::ArchiveName(int log)
{
    static const char* const names[] = {"On Run", "Hourly", "Daily", "Periodic 1", "Periodic 2", "Periodic 3"};
    // Indices 0 to 5 name the six archives; anything else, negatives included, gives "unknown".
    return log >= 0 && log < 6 ? QString::fromLatin1(names[log]) : QStringLiteral("unknown");
}

QString ArchiveGridModel::TimeText(double dateTime)
{
    // Values from 0 up to but not including 1 are shown with timeToStr only; every other value,
    // negatives included, uses dateTimeToStr.
    if (dateTime < 1 && dateTime >= 0)
        return toolkitdate::timeToStr(dateTime);
    return toolkitdate::dateTimeToStr(dateTime);
}

void ArchiveGridModel::ShowLog(const LogDBMgr& db, int log, int shown, int valueCount, const QStringList& valueHeaders)
{
    BeginReset();
    cells_.clear();
    log_ = log;
    logName_ = ArchiveName(log);
    records_ = nullptr;
    first_ = shown_ = 0;
    // records_ points into db's per-log records, so db must stay alive while this log is shown.
    // Only the newest records appear: with 100 records and shown 30, shown_ is 30 and first_ is
    // 70, so row 0 is record 70. A shown above the count is cut to the count, and one below 0 is
    // raised to 0.
    if (log >= 0 && log < LogDBMgr::kLogCount) {
        records_ = &db.PerLog().logs[static_cast<std::size_t>(log)].records;
        const int count = static_cast<int>(records_->size());
        shown_ = std::clamp(shown, 0, count);
        first_ = count - shown_;
    }
    valueCount_ = std::clamp(valueCount, 0, kValueColumns);
    // The fixed headers are kept; value headers past the ones given become empty.
    for (int j = 0; j < kValueColumns; ++j)
        headers_[static_cast<std::size_t>(kFixedColumns + j)] = j < valueHeaders.size() ? valueHeaders[j] : QString();
    EndReset();
}

void ArchiveGridModel::ShowCells(const QStringList& headers, std::vector<QStringList> rows)
{
    BeginReset();
    records_ = nullptr;
    first_ = shown_ = valueCount_ = 0;
    for (int c = 0; c < kColumns; ++c)
        headers_[static_cast<std::size_t>(c)] = c < headers.size() ? headers[c] : QString();
    cells_ = std::move(rows);
    EndReset();
}

void ArchiveGridModel::Clear()
{
    // Unlike the constructor, this leaves no row at all; the fixed headers are kept and the value
    // headers emptied.
    ShowCells({headers_[colSeq], headers_[colLogID], headers_[colTS]}, {});
}

void ArchiveGridModel::SetValueHeaders(const QStringList& valueHeaders)
{
    for (int j = 0; j < kValueColumns; ++j)
        headers_[static_cast<std::size_t>(kFixedColumns + j)] = j < valueHeaders.size() ? valueHeaders[j] : QString();
    // Only the header texts change, so views get headerDataChanged for the value columns instead
    // of a reset.
    emit headerDataChanged(Qt::Horizontal, kFixedColumns, kColumns - 1);
}

const ALOGPOINTRECORD* ArchiveGridModel::RecordAt(int row) const
{
    // SourceRow maps the view's filtered row to a source row; -1, or text mode, gives null.
    const int source = SourceRow(row);
    if (source < 0 || !records_)
        return nullptr;
    return (*records_)[static_cast<std::size_t>(first_ + source)];
}

int ArchiveGridModel::CountSourceRows() const
{
    return records_ ? shown_ : static_cast<int>(cells_.size());
}

QString ArchiveGridModel::SourceText(int sourceRow, int column) const
{
    if (!records_) {
        const QStringList& row = cells_[static_cast<std::size_t>(sourceRow)];
        return column < row.size() ? row[column] : QString();
    }
    const ALOGPOINTRECORD& record = *(*records_)[static_cast<std::size_t>(first_ + sourceRow)];
    switch (column) {
    case colSeq:
        // The number counts from the log's first record, not the first one shown: with first_ at
        // 70, row 0 shows 71.
        return QString::number(first_ + sourceRow + 1);
    case colLogID:
        return logName_;
    case colTS:
        return TimeText(record.dateTime);
    default:
        break;
    }
    const int j = column - kFixedColumns;
    // Value columns past valueCount_ stay empty. Otherwise the value index is log_ * 8 + j, so log
    // 2 with j at 3 reads value 19.
    if (j >= valueCount_)
        return {};
    return QString::fromStdString(record.ValueText(log_ * 8 + j));
}

QString ArchiveGridModel::SourceHeader(int column) const
{
    return headers_[static_cast<std::size_t>(column)];
}

double ArchiveGridModel::SourceDate(int sourceRow, int column) const
{
    // NaN for every column but the time stamp, and for grid-file text that strToDateTime rejects.
    if (column != colTS)
        return std::numeric_limits<double>::quiet_NaN();
    if (records_)
        return (*records_)[static_cast<std::size_t>(first_ + sourceRow)]->dateTime;
    // Cells of a grid file: the time stamp as the grid wrote it.
    return toolkitdate::strToDateTime(SourceText(sourceRow, column)).value_or(std::numeric_limits<double>::quiet_NaN());
}

bool ArchiveGridModel::SourceMatches(int sourceRow, int column, const gridfilter::Condition& condition) const
{
    // In log mode, value columns are matched on the record's own value text, and columns past
    // valueCount_ on an empty string, matching what SourceText shows.
    if (records_ && column >= kFixedColumns) {
        const int j = column - kFixedColumns;
        if (j >= valueCount_)
            return condition.Matches(std::string_view());
        const std::string text = (*records_)[static_cast<std::size_t>(first_ + sourceRow)]->ValueText(log_ * 8 + j);
        return condition.Matches(std::string_view(text));
    }
    if (records_ && column == colSeq) {
        // The sequence number as decimal text, the same as SourceText gives; 16 bytes hold any
        // int.
        char buffer[16];
        const int n = std::snprintf(buffer, sizeof buffer, "%d", first_ + sourceRow + 1);
        return condition.Matches(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    return FilteredTableModel::SourceMatches(sourceRow, column, condition);
}
