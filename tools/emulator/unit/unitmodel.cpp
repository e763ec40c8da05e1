/*
 * Emulates the unit's side of its request-and-answer protocol over state held in memory: one value
 * per point of the map, the sequencer, timer and Modbus-map blocks, the log configuration records,
 * the archive, event and firmware-image memories, and a clock that can run on from a set moment. A
 * scenario JSON object, from a file or given directly, fills this state all at once, and dump()
 * writes it back out together with the counters and every message received, also from the
 * destructor when a dump path is set. handleMessage() takes each request under the mutex, records
 * it, applies the first matching test fault and lets answer() build the reply as
 * [length][type][payload]. Answers carry the request type plus one, and a rejection carries the
 * type 0xFF. Methods whose names end in Locked expect the mutex to be held already; the public
 * methods take it themselves.
 */
#include "unitmodel.h"

#include "ridovaz.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Type codes that the value methods and answer() treat apart: text points hold up to kMaxText
// Latin-1 bytes with no fixed width, and the baud-rate type answers a single read with one byte.
constexpr int kTextType = 13;
constexpr int kBaudType = 15;
// Answer type of a rejection; reply() gives it the length byte 2 and no payload.
constexpr std::uint8_t kRejectType = 0xFF;
constexpr char kErased = static_cast<char>(0xFF);  // a memory byte erased, as past a memory's frames
constexpr int kMaxText = 250;                      // the longest text a read answer can carry
constexpr std::uint16_t kClockPoint = 388;         // "Time (proprietary)": the unit's clock as a token

// Number of points in the map; every point index in this file runs from 0 to this count minus one.
int entryCount()
{
    return Ridovaz17041417().GetCount();
}

// The index is narrowed to 16 bits, so callers pass only indices already checked against the value
// count.
const ridovaz::Entry& entryAt(int index)
{
    return Ridovaz17041417::entry(static_cast<std::uint16_t>(index));
}

bool isText(int index)
{
    return entryAt(index).typeCode == kTextType;
}

// Bytes of a value in the answer to a single read: the type's width; the baud-rate points are
// read as one byte; codes without a class answer four bytes.
int singleReadWidth(int index)
{
    // Example: a code whose class has a two-byte size answers 2, and a code for which valueSize()
    // gives 0 or less answers 4.
    const int code = entryAt(index).typeCode;
    if (code == kBaudType)
        return 1;
    const int width = ridovaz::valueSize(code);
    return width > 0 ? width : 4;
}

bool isSigned(int index)
{
    // Only type codes 4, 5 and 6 are sign-extended by valueLocked(); every other integer code is
    // read as unsigned.
    const int code = entryAt(index).typeCode;
    return code == 4 || code == 5 || code == 6;
}

std::uint8_t byteAt(const QByteArray& m, int i)
{
    // Read as unsigned so that bytes of 0x80 and above do not sign-extend when shifted into wider
    // values.
    return static_cast<std::uint8_t>(m[i]);
}

std::uint16_t u16At(const QByteArray& m, int i)
{
    // Low byte first: the bytes 34 12 give 0x1234.
    return static_cast<std::uint16_t>(byteAt(m, i) | (byteAt(m, i + 1) << 8));
}

std::uint32_t u32At(const QByteArray& m, int i)
{
    // Four bytes, low byte first: 01 00 00 80 gives 0x80000001.
    return static_cast<std::uint32_t>(byteAt(m, i)) | (static_cast<std::uint32_t>(byteAt(m, i + 1)) << 8) |
           (static_cast<std::uint32_t>(byteAt(m, i + 2)) << 16) | (static_cast<std::uint32_t>(byteAt(m, i + 3)) << 24);
}

void appendU32(QByteArray& m, std::uint32_t v)
{
    // Appends low byte first, the inverse of u32At().
    for (int i = 0; i < 4; ++i)
        m.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

QByteArray littleEndian(std::uint64_t v, int width)
{
    QByteArray bytes;
    // Keeps only the low `width` bytes: 0x1234 at width 1 gives the single byte 34, at width 3
    // gives 34 12 00.
    for (int i = 0; i < width; ++i)
        bytes.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    return bytes;
}

// The answer message: [length][type][payload].
QByteArray reply(int type, const QByteArray& payload = {})
{
    QByteArray m;
    // The length byte counts itself and the type byte, so an empty payload gives 2 and a four-byte
    // payload gives 6.
    m.append(static_cast<char>(payload.size() + 2));
    m.append(static_cast<char>(type));
    m.append(payload);
    return m;
}

QByteArray rejection()
{
    return reply(kRejectType);
}

QByteArray sized(const QByteArray& bytes, int size)
{
    // Cuts to `size` or pads with zeros: three bytes sized to five gain two zeros, six bytes sized
    // to four lose their last two.
    QByteArray b = bytes.left(size);
    b.append(QByteArray(size - b.size(), '\0'));
    return b;
}

bool fail(QString* error, const QString& text)
{
    // Sets the text only when the caller asked for one, and returns false so that parse steps can
    // return its result directly.
    if (error)
        *error = text;
    return false;
}

std::optional<QByteArray> parseHex(const QString& text)
{
    QString compact = text;
    // Whitespace is dropped first, so "0a 1B" is read as 0A1B; an odd number of digits or any
    // other character fails the whole text rather than reading it in part, and an empty text gives
    // an empty array.
    compact.remove(QRegularExpression(QStringLiteral("\\s")));
    static const QRegularExpression hexOnly(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
    if (!hexOnly.match(compact).hasMatch())
        return std::nullopt;
    return QByteArray::fromHex(compact.toLatin1());
}

std::optional<int> parseNumber(const QJsonValue& v)
{
    // JSON numbers must be whole; texts go through toInt() with base 0, so "0x1F" gives 31, "017"
    // is read as octal 15 and "12" as 12. Anything else, a missing value included, gives nothing.
    if (v.isDouble() && std::floor(v.toDouble()) == v.toDouble())
        return static_cast<int>(v.toDouble());
    if (v.isString()) {
        bool ok = false;
        const int n = v.toString().toInt(&ok, 0);
        if (ok)
            return n;
    }
    return std::nullopt;
}

// A block of the scenario: hex of exactly size bytes (or of any length when size is 0).
bool parseBlock(const QJsonValue& v, int size, const QString& key, QByteArray& out, QString* error)
{
    const auto bytes = parseHex(v.toString());
    // A non-string turns into an empty text, which parseHex() accepts, so it is the isString()
    // test that refuses it. With size 0 a block of any length is taken.
    if (!v.isString() || !bytes)
        return fail(error, QStringLiteral("\"%1\" must be a hex text.").arg(key));
    if (size && bytes->size() != size)
        return fail(error,
                    QStringLiteral("\"%1\" holds %2 bytes instead of %3.").arg(key).arg(bytes->size()).arg(size));
    out = *bytes;
    return true;
}

bool parseMemory(const QJsonValue& v, const QString& key, const QString& baseDir, QByteArray& out, QString* error)
{
    // A memory is given in one of three ways: a hex text, a file read whole, or a length filled
    // with a counting pattern.
    if (v.isString())
        return parseBlock(v, 0, key, out, error);
    const QJsonObject o = v.toObject();
    if (o.contains(QStringLiteral("file"))) {
        // A relative path is taken from the scenario's folder; an absolute one is kept as it is.
        const QString path = QDir(baseDir).absoluteFilePath(o.value(QStringLiteral("file")).toString());
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return fail(error, QStringLiteral("\"%1\": cannot read %2: %3").arg(key, path, f.errorString()));
        // The file's size is not checked here; applyLocked() checks only the image against
        // kMaxImageSize once all memories are read.
        out = f.readAll();
        return true;
    }
    const auto length = parseNumber(o.value(QStringLiteral("length")));
    if (!length || *length < 0 || *length > UnitModel::kMaxImageSize)
        return fail(error, QStringLiteral("\"%1\" must be hex, {\"file\": ...} or {\"length\": n}.").arg(key));
    // Each byte is its offset modulo 256, so a length of 300 gives 00 01 … FF 00 01 … 2B and every
    // byte shows where it lies.
    out.resize(*length);
    for (int i = 0; i < *length; ++i)
        out[i] = static_cast<char>(i & 0xFF);
    return true;
}

bool parsePlan(const QJsonObject& o, const QString& key, memoryframes::Plan& plan, QString* error)
{
    // Any key other than the seven a plan knows fails the plan, so a misspelt key is not passed
    // over.
    for (const QString& k : o.keys())
        if (k != QLatin1String("records") && k != QLatin1String("start") && k != QLatin1String("end") &&
            k != QLatin1String("interval") && k != QLatin1String("wrap") && k != QLatin1String("history") &&
            k != QLatin1String("length"))
            return fail(error, QStringLiteral("\"%1\": unknown key \"%2\".").arg(key, k));
    const auto records = parseNumber(o.value(QStringLiteral("records")));
    // A missing interval keeps the Plan default and a missing wrap gives 0; a missing or
    // fractional "records" fails.
    const auto interval =
        o.contains(QStringLiteral("interval")) ? parseNumber(o.value(QStringLiteral("interval"))) : plan.interval;
    const auto wrap = o.contains(QStringLiteral("wrap")) ? parseNumber(o.value(QStringLiteral("wrap"))) : 0;
    if (!records || *records < 0 || *records > 1000000 || !interval || *interval < 0 || !wrap || *wrap < 0)
        return fail(
            error,
            QStringLiteral("\"%1\": \"records\" (up to 1000000), \"interval\" and \"wrap\" are numbers of 0 or more.")
                .arg(key));
    plan.records = *records;
    plan.interval = *interval;
    plan.wrap = *wrap;
    if (o.contains(QStringLiteral("history"))) {
        // Only a JSON boolean is taken; a number or text such as "true" fails.
        if (!o.value(QStringLiteral("history")).isBool())
            return fail(error, QStringLiteral("\"%1\": \"history\" is true or false.").arg(key));
        plan.history = o.value(QStringLiteral("history")).toBool();
    }
    if (o.contains(QStringLiteral("length"))) {
        const auto length = parseNumber(o.value(QStringLiteral("length")));
        // The length is held to 16 MiB; when it is below the frames' size, padded() decides what
        // is kept.
        if (!length || *length < 0 || *length > 16 * 1024 * 1024)
            return fail(error, QStringLiteral("\"%1\": \"length\" is a number of bytes of 0 or more.").arg(key));
        plan.length = *length;
    }
    if (o.contains(QStringLiteral("start"))) {
        QDateTime start = QDateTime::fromString(o.value(QStringLiteral("start")).toString(), Qt::ISODate);
        // The start year must lie in 2000 to 2063, the range every clock input of the scenario is
        // held to.
        if (!start.isValid() || start.date().year() < 2000 || start.date().year() > 2063)
            return fail(error, QStringLiteral("\"%1\": \"start\" is a date and time of 2000 to 2063.").arg(key));
        // The fields are kept as they read and only labelled UTC, so "2026-03-01T08:00:00+02:00"
        // starts at 08:00, not 06:00.
        start.setTimeSpec(Qt::UTC);
        plan.start = start;
    }
    if (o.contains(QStringLiteral("end"))) {
        // The newest record's time: "now" makes a memory whose records are recent whenever the
        // unit is started.
        if (o.contains(QStringLiteral("start")))
            return fail(error, QStringLiteral("\"%1\": give \"start\" or \"end\", not both.").arg(key));
        const QString text = o.value(QStringLiteral("end")).toString();
        // "now" reads the site's wall clock, so the newest record is as old as the unit's start.
        QDateTime end =
            text == QLatin1String("now") ? memoryframes::wallClockNow() : QDateTime::fromString(text, Qt::ISODate);
        end.setTimeSpec(Qt::UTC);
        // Milliseconds are dropped so that every record falls on a whole second.
        end = end.addMSecs(-end.time().msec());
        // The start is the end less (records − 1) intervals: 10 records every 60 s ending 12:00:00
        // start at 11:51:00, so the newest frame lands on the end. The range is checked on that
        // start, the earliest time written.
        const QDateTime start = end.addSecs(-std::int64_t{std::max(plan.records - 1, 0)} * plan.interval);
        if (!end.isValid() || start.date().year() < 2000 || end.date().year() > 2063)
            return fail(error,
                        QStringLiteral("\"%1\": \"end\" is \"now\" or a date and time of 2000 to 2063.").arg(key));
        plan.start = start;
    }
    return true;
}

const char* faultKindName(UnitModel::MessageFault::Kind kind)
{
    // These names both read a fault kind from a scenario and write it into the dump, so a dumped
    // fault list reads back as the same kinds.
    switch (kind) {
    case UnitModel::MessageFault::Kind::Silence:
        return "silence";
    case UnitModel::MessageFault::Kind::Reject:
        return "reject";
    case UnitModel::MessageFault::Kind::AnswerType:
        return "answerType";
    case UnitModel::MessageFault::Kind::Length:
        return "length";
    case UnitModel::MessageFault::Kind::Count:
        return "count";
    case UnitModel::MessageFault::Kind::Offset:
        return "offset";
    case UnitModel::MessageFault::Kind::Drop:
        return "drop";
    }
    // The empty name matches no kind a scenario can give.
    return "";
}

QString hexText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

}  // namespace

UnitModel::UnitModel()
{
    // Every value starts as zeros at its single-read width and every text empty; the map-version
    // point, where the map has it, then gets kMapVersion.
    const int count = entryCount();
    config_.values.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        config_.values[i] = isText(i) ? QByteArray() : QByteArray(singleReadWidth(i), '\0');
    if (const auto version = indexOf(500))  // "Ridovaz Version": the map the unit serves
        config_.values[*version] = littleEndian(kMapVersion, singleReadWidth(*version));
    config_.sequencer = QByteArray(kSequencerSize, '\0');
    config_.timers = QByteArray(kTimerSize, '\0');
    config_.modmap = QByteArray(kModmapSize, '\0');
    for (auto& r : config_.logRecords)
        r = QByteArray(kLogRecordSize, '\0');
    // Each log record starts as zeros with its first byte set to its log number, 0 to kLogCount −
    // 1.
    for (int n = 0; n < kLogCount; ++n)
        config_.logRecords[n][0] = static_cast<char>(n);
    // The state just built is what a factory-defaults request restores until a scenario replaces
    // it.
    defaults_ = config_;
}

UnitModel::~UnitModel()
{
    // The path is copied under the lock and saveDump() runs outside it, because dump() takes the
    // same mutex itself. A failure only warns.
    QString path;
    {
        std::lock_guard lock(mutex_);
        path = dumpPath_;
    }
    if (!path.isEmpty()) {
        QString error;
        if (!saveDump(path, &error))
            qWarning("Unit emulator: %s", qPrintable(error));
    }
}

// --- scenario and dump ------------------------------------------------------------------------

bool UnitModel::loadScenario(const QString& path, QString* error)
{
    // The whole file must be a JSON object at its top; its folder becomes the base of relative
    // paths inside it, and any error text is prefixed with the path.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("Cannot read the scenario %1: %2").arg(path, f.errorString()));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return fail(error, QStringLiteral("The scenario %1 is not a JSON object: %2 at offset %3")
                               .arg(path, parseError.errorString())
                               .arg(parseError.offset));
    QString why;
    if (!applyScenario(doc.object(), QFileInfo(path).absolutePath(), &why))
        return fail(error, QStringLiteral("The scenario %1: %2").arg(path, why));
    return true;
}

bool UnitModel::applyScenario(const QJsonObject& scenario, const QString& baseDir, QString* error)
{
    // Every step below runs under one lock, so no message is answered from a half-applied
    // scenario.
    std::lock_guard lock(mutex_);
    // All or nothing: a scenario with a fault in it leaves the unit as it was.
    const Configuration config = config_;
    const QByteArray archive = archive_, events = events_, image = image_;
    const auto faults = faults_;
    const auto clock = clock_;
    if (applyLocked(scenario, baseDir, error)) {
        // On success the configuration left also becomes the factory defaults, so request 0x0C
        // returns to the scenario's values rather than the constructor's.
        defaults_ = config_;
        return true;
    }
    config_ = config;
    archive_ = archive;
    events_ = events;
    image_ = image;
    faults_ = faults;
    clock_ = clock;
    return false;
}

bool UnitModel::applyLocked(const QJsonObject& s, const QString& baseDir, QString* error)
{
    static const QStringList known = {"values",
                                      "sequencer",
                                      "timers",
                                      "modmap",
                                      "logConfig",
                                      "archive",
                                      "events",
                                      "image",
                                      "clock",
                                      "memoryInfoReserved",
                                      "flashBusyPolls",
                                      "imageBusyPolls",
                                      "imageNeverStored",
                                      "imageCorruptAt",
                                      "rebootSilenceMs",
                                      "faults",
                                      "dump"};
    // All keys are checked before anything is set, so a misspelt key changes nothing.
    for (const QString& key : s.keys())
        if (!known.contains(key))
            return fail(error, QStringLiteral("unknown key \"%1\".").arg(key));

    const QJsonObject values = s.value(QStringLiteral("values")).toObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
        bool ok = false;
        // Keys are decimal point ids; "0x10" does not parse and fails as an unknown id.
        const uint id = it.key().toUInt(&ok);
        const auto index = ok && id <= 0xFFFF ? indexOf(static_cast<std::uint16_t>(id)) : std::nullopt;
        if (!index)
            return fail(error, QStringLiteral("no point has the id \"%1\".").arg(it.key()));
        // The value is shown inside a one-element array because QJsonDocument holds no bare value:
        // a refused true appears as [true].
        if (!setValueLocked(*index, it.value().toVariant()))
            return fail(error,
                        QStringLiteral("point %1 cannot take the value %2.")
                            .arg(it.key(), QString::fromUtf8(
                                               QJsonDocument(QJsonArray{it.value()}).toJson(QJsonDocument::Compact))));
    }
    // Each fixed block must be hex of exactly its size; a block not given keeps its bytes.
    if (s.contains(QStringLiteral("sequencer")) && !parseBlock(s.value(QStringLiteral("sequencer")), kSequencerSize,
                                                               QStringLiteral("sequencer"), config_.sequencer, error))
        return false;
    if (s.contains(QStringLiteral("timers")) &&
        !parseBlock(s.value(QStringLiteral("timers")), kTimerSize, QStringLiteral("timers"), config_.timers, error))
        return false;
    if (s.contains(QStringLiteral("modmap")) &&
        !parseBlock(s.value(QStringLiteral("modmap")), kModmapSize, QStringLiteral("modmap"), config_.modmap, error))
        return false;
    if (s.contains(QStringLiteral("logConfig"))) {
        const QJsonArray logs = s.value(QStringLiteral("logConfig")).toArray();
        // Record n of the array goes to log n by its place, whatever its first byte says; fewer
        // records than kLogCount replace only the first ones.
        if (logs.size() > kLogCount)
            return fail(error, QStringLiteral("\"logConfig\" holds more than six records."));
        for (int n = 0; n < logs.size(); ++n)
            if (!parseBlock(logs[n], kLogRecordSize, QStringLiteral("logConfig[%1]").arg(n), config_.logRecords[n],
                            error))
                return false;
    }
    // The archive and the events may be given as a plan, an object with "records"; the image never
    // is, so an image object goes to parseMemory() and needs "file" or "length".
    const std::pair<const char*, QByteArray*> memories[] = {
        {"archive", &archive_}, {"events", &events_}, {"image", &image_}};
    for (const auto& [key, target] : memories) {
        const QJsonValue v = s.value(QLatin1String(key));
        if (target != &image_ && v.toObject().contains(QStringLiteral("records"))) {
            memoryframes::Plan plan;
            if (!parsePlan(v.toObject(), key, plan, error))
                return false;
            *target = target == &archive_ ? makeArchiveLocked(plan) : memoryframes::events(plan);
        } else if (s.contains(QLatin1String(key)) && !parseMemory(v, key, baseDir, *target, error)) {
            return false;
        }
    }
    // Only the image is held to kMaxImageSize; the archive and events may be any size.
    if (image_.size() > kMaxImageSize)
        return fail(error, QStringLiteral("\"image\" is larger than the unit holds."));

    // Each of these settings is taken only when given, and must be a whole number of 0 or more.
    const std::pair<const char*, int*> numbers[] = {{"flashBusyPolls", &flashBusyPolls_},
                                                    {"imageBusyPolls", &imageBusyPolls_},
                                                    {"rebootSilenceMs", &rebootSilenceMs_}};
    for (const auto& [key, target] : numbers) {
        if (!s.contains(QLatin1String(key)))
            continue;
        const auto n = parseNumber(s.value(QLatin1String(key)));
        if (!n || *n < 0)
            return fail(error, QStringLiteral("\"%1\" must be a number of 0 or more.").arg(key));
        *target = *n;
    }
    if (s.contains(QStringLiteral("imageNeverStored"))) {
        const QJsonValue v = s.value(QStringLiteral("imageNeverStored"));
        if (!v.isBool())
            return fail(error, QStringLiteral("\"imageNeverStored\" must be true or false."));
        imageNeverStored_ = v.toBool();
    }
    if (s.contains(QStringLiteral("imageCorruptAt"))) {
        const auto n = parseNumber(s.value(QStringLiteral("imageCorruptAt")));
        // -1 turns the corrupted read-back off; other values are checked against the image only
        // when a read-back is answered.
        if (!n || *n < -1)
            return fail(error, QStringLiteral("\"imageCorruptAt\" must be an image offset, or -1 for none."));
        imageCorruptAt_ = *n;
    }
    if (s.contains(QStringLiteral("clock"))) {
        const QString text = s.value(QStringLiteral("clock")).toString();
        // The clock runs from the moment this scenario is applied; its milliseconds are dropped so
        // each token's seconds change a whole second after the set moment.
        QDateTime from =
            text == QLatin1String("now") ? memoryframes::wallClockNow() : QDateTime::fromString(text, Qt::ISODate);
        from.setTimeSpec(Qt::UTC);
        if (!from.isValid() || from.date().year() < 2000 || from.date().year() > 2063)
            return fail(error, QStringLiteral("\"clock\" is \"now\" or a date and time of 2000 to 2063."));
        clock_ = RunningClock{from.addMSecs(-from.time().msec()), Clock::now()};
    }
    if (s.contains(QStringLiteral("memoryInfoReserved"))) {
        const double v = s.value(QStringLiteral("memoryInfoReserved")).toDouble(-1);
        if (v < 0 || v > std::numeric_limits<std::uint32_t>::max() || std::floor(v) != v)
            return fail(error, QStringLiteral("\"memoryInfoReserved\" must be a 32-bit number."));
        memoryInfoReserved_ = static_cast<std::uint32_t>(v);
    }

    // Faults are added to those already held, in order; a scenario without "faults" leaves the
    // list as it was. A fault without "kind" is a silence.
    for (const QJsonValue& f : s.value(QStringLiteral("faults")).toArray()) {
        const QJsonObject o = f.toObject();
        MessageFault fault;
        const auto type = parseNumber(o.value(QStringLiteral("type")));
        if (!type || *type < 0 || *type > 0xFF)
            return fail(error, QStringLiteral("a fault needs the request \"type\" (0-255)."));
        fault.requestType = *type;
        const QString kind = o.value(QStringLiteral("kind")).toString(QStringLiteral("silence"));
        static const MessageFault::Kind kinds[] = {MessageFault::Kind::Silence,    MessageFault::Kind::Reject,
                                                   MessageFault::Kind::AnswerType, MessageFault::Kind::Length,
                                                   MessageFault::Kind::Count,      MessageFault::Kind::Offset,
                                                   MessageFault::Kind::Drop};
        const auto k = std::find_if(std::begin(kinds), std::end(kinds),
                                    [&](MessageFault::Kind c) { return kind == QLatin1String(faultKindName(c)); });
        if (k == std::end(kinds))
            return fail(error, QStringLiteral("unknown fault kind \"%1\".").arg(kind));
        fault.kind = *k;
        const std::pair<const char*, int*> fields[] = {{"answerType", &fault.answerType},
                                                       {"length", &fault.length},
                                                       {"count", &fault.count},
                                                       {"after", &fault.after},
                                                       {"times", &fault.times}};
        for (const auto& [key, target] : fields) {
            if (!o.contains(QLatin1String(key)))
                continue;
            const auto n = parseNumber(o.value(QLatin1String(key)));
            // Only answerType may be -1, which handleMessage() turns into the request type plus
            // two; the other fields must be 0 or more.
            if (!n || *n < (target == &fault.answerType ? -1 : 0))
                return fail(error, QStringLiteral("fault field \"%1\" must be a number of 0 or more.").arg(key));
            *target = *n;
        }
        // The count is capped at kBlockData, the data bytes of one block answer.
        if (fault.length < 1 || fault.length > 255 || fault.answerType > 255 || fault.count > kBlockData)
            return fail(error, QStringLiteral(
                                   "a fault's \"length\" is 1-255, its \"answerType\" 0-255 and its \"count\" 0-200."));
        faults_.push_back(fault);
    }
    if (s.contains(QStringLiteral("dump"))) {
        const QString path = s.value(QStringLiteral("dump")).toString();
        // An empty text clears the path, so the destructor writes no dump.
        dumpPath_ = path.isEmpty() ? QString() : QDir(baseDir).absoluteFilePath(path);
    }
    return true;
}

QJsonObject UnitModel::dump() const
{
    std::lock_guard lock(mutex_);
    QJsonObject values;
    for (int i = 0; i < static_cast<int>(config_.values.size()); ++i) {
        const QVariant v = valueLocked(i);
        QJsonValue j = QJsonValue::fromVariant(v);
        // JSON has no number for NaN or the infinities, so they are written as the texts "nan",
        // "inf" and "-inf", which setValueLocked() reads back.
        if (v.typeId() == QMetaType::Double && !std::isfinite(v.toDouble()))
            j = std::isnan(v.toDouble()) ? QStringLiteral("nan")
                : v.toDouble() > 0       ? QStringLiteral("inf")
                                         : QStringLiteral("-inf");
        // Values are keyed by the point id in decimal, the same keys a scenario's "values" takes.
        values.insert(QString::number(entryAt(i).pointId), j);
    }
    QJsonArray logs;
    for (const auto& r : config_.logRecords)
        logs.append(hexText(r));
    QJsonArray faults;
    for (const auto& f : faults_)
        faults.append(QJsonObject{{"type", f.requestType},
                                  {"kind", faultKindName(f.kind)},
                                  {"answerType", f.answerType},
                                  {"length", f.length},
                                  {"count", f.count},
                                  {"after", f.after},
                                  {"times", f.times}});
    QJsonArray received;
    for (const auto& m : received_)
        received.append(hexText(m));
    QJsonObject o;
    o.insert("values", values);
    o.insert("sequencer", hexText(config_.sequencer));
    o.insert("timers", hexText(config_.timers));
    o.insert("modmap", hexText(config_.modmap));
    o.insert("logConfig", logs);
    o.insert("archive", hexText(archive_));
    o.insert("events", hexText(events_));
    o.insert("image", hexText(image_));
    // The clock is written only while it runs, as the time its point reads now, so a scenario made
    // from the dump starts its clock at the moment the dump was taken.
    if (const auto index = indexOf(kClockPoint); clock_ && index)
        o.insert("clock", memoryframes::timeOf(u32At(valueBytesLocked(*index), 0)).toString(Qt::ISODate));
    // Written as a double, which holds every 32-bit value exactly.
    o.insert("memoryInfoReserved", static_cast<double>(memoryInfoReserved_));
    o.insert("flashBusyPolls", flashBusyPolls_);
    o.insert("imageBusyPolls", imageBusyPolls_);
    o.insert("imageNeverStored", imageNeverStored_);
    o.insert("imageCorruptAt", static_cast<double>(imageCorruptAt_));
    o.insert("rebootSilenceMs", rebootSilenceMs_);
    o.insert("faults", faults);
    // Counters and received messages appear only in the dump; a scenario with either key fails as
    // unknown.
    o.insert("counters", QJsonObject{{"flashWrites", counters_.flashWrites},
                                     {"factoryDefaults", counters_.factoryDefaults},
                                     {"reboots", counters_.reboots},
                                     {"archiveWipes", counters_.archiveWipes},
                                     {"eventWipes", counters_.eventWipes},
                                     {"imageBlocksWritten", counters_.imageBlocksWritten}});
    o.insert("received", received);
    return o;
}

bool UnitModel::saveDump(const QString& path, QString* error) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // write leaves an earlier dump whole.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("Cannot write the unit's dump %1: %2").arg(path, f.errorString()));
    f.write(QJsonDocument(dump()).toJson());
    if (!f.commit())
        return fail(error, QStringLiteral("Cannot write the unit's dump %1: %2").arg(path, f.errorString()));
    return true;
}

// --- values -----------------------------------------------------------------------------------

std::optional<int> UnitModel::indexOf(std::uint16_t pointId) const
{
    // The id-to-index map is built once, on first use, and shared by every UnitModel; where two
    // entries share an id, emplace keeps the first.
    static const std::map<std::uint16_t, int> byId = [] {
        std::map<std::uint16_t, int> m;
        for (int i = 0; i < entryCount(); ++i)
            m.emplace(entryAt(i).pointId, i);
        return m;
    }();
    const auto it = byId.find(pointId);
    return it == byId.end() ? std::nullopt : std::optional<int>(it->second);
}

bool UnitModel::setValueLocked(int index, const QVariant& value)
{
    if (isText(index)) {
        // A text must be a string of at most kMaxText characters; it is stored as Latin-1.
        if (value.typeId() != QMetaType::QString || value.toString().size() > kMaxText)
            return false;
        config_.values[index] = value.toString().toLatin1();
        return true;
    }
    const int width = singleReadWidth(index);
    // Type code 0 holds a four-byte float: numbers are narrowed to float and the texts nan, inf
    // and -inf in any case give those values; a bool is refused even though it converts to a
    // number.
    if (entryAt(index).typeCode == 0) {
        float f = 0;
        if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().toLower();
            if (t == QLatin1String("nan"))
                f = std::numeric_limits<float>::quiet_NaN();
            else if (t == QLatin1String("inf"))
                f = std::numeric_limits<float>::infinity();
            else if (t == QLatin1String("-inf"))
                f = -std::numeric_limits<float>::infinity();
            else
                return false;
        } else if (value.canConvert<double>() && value.typeId() != QMetaType::Bool) {
            f = static_cast<float>(value.toDouble());
        } else {
            return false;
        }
        QByteArray bytes(4, '\0');
        // Stored in host byte order; valueLocked() reads it back the same way.
        std::memcpy(bytes.data(), &f, 4);
        config_.values[index] = bytes;
        return true;
    }
    // Whole JSON numbers from −2^31 to 2^32 − 1, bools as 0 or 1 and other integer variants are
    // taken; texts are refused. The result is cut to the point's width, so 300 in a one-byte point
    // stores 2C and −1 in a two-byte point stores FF FF.
    std::int64_t n = 0;
    if (value.typeId() == QMetaType::Bool) {
        n = value.toBool() ? 1 : 0;
    } else if (value.typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        if (std::floor(d) != d || d < -2147483648.0 || d > 4294967295.0)
            return false;
        n = static_cast<std::int64_t>(d);
    } else if (value.canConvert<qlonglong>() && value.typeId() != QMetaType::QString) {
        n = value.toLongLong();
    } else {
        return false;
    }
    config_.values[index] = littleEndian(static_cast<std::uint64_t>(n), width);
    // Lets a write to the clock point move or stop a running clock.
    storedLocked(index);
    return true;
}

QByteArray UnitModel::valueBytesLocked(int index) const
{
    // Every point reads its stored bytes except the clock point while a clock runs, which reads
    // the set moment plus the whole seconds since, packed as a token: set to 12:00:00 and read
    // 90.7 s later, it gives the token of 12:01:30.
    if (!clock_ || indexOf(kClockPoint) != index)
        return config_.values[index];
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - clock_->since).count();
    return littleEndian(memoryframes::token(clock_->at.addSecs(seconds)), singleReadWidth(index));
}

void UnitModel::storedLocked(int index)
{
    // With no clock running the written bytes just stay, and the clock point reads them unchanged.
    if (!clock_ || indexOf(kClockPoint) != index)
        return;
    // A token that is no date and time stops the clock at what was written.
    const QDateTime set = memoryframes::timeOf(u32At(config_.values[index], 0));
    if (set.isValid())
        clock_ = RunningClock{set, Clock::now()};
    else
        clock_.reset();
}

QVariant UnitModel::valueLocked(int index) const
{
    // Text comes back as Latin-1, type 0 as its float widened to double, and the other types as
    // the little-endian integer of their bytes.
    const QByteArray raw = valueBytesLocked(index);
    if (isText(index))
        return QString::fromLatin1(raw);
    if (entryAt(index).typeCode == 0) {
        float f = 0;
        std::memcpy(&f, raw.constData(), 4);
        return static_cast<double>(f);
    }
    std::uint64_t v = 0;
    for (int i = raw.size() - 1; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(raw[i]);
    // Example: a signed two-byte FE FF gives 0xFFFE with bit 15 set, so all higher bits are filled
    // and the result is −2.
    if (isSigned(index) && raw.size() < 8 && (v >> (8 * raw.size() - 1)) & 1)
        v |= ~std::uint64_t(0) << (8 * raw.size());
    return static_cast<qint64>(v);
}

QByteArray UnitModel::rawValue(int index) const
{
    std::lock_guard lock(mutex_);
    // An index out of range gives an empty array; the clock point gives its running value, as a
    // read request would.
    return index >= 0 && index < static_cast<int>(config_.values.size()) ? valueBytesLocked(index) : QByteArray();
}

void UnitModel::setRawValue(int index, const QByteArray& bytes)
{
    std::lock_guard lock(mutex_);
    if (index < 0 || index >= static_cast<int>(config_.values.size()))
        return;
    // Bytes are fitted to the point's width, or cut to kMaxText for text, without the type checks
    // of setValueLocked().
    config_.values[index] = isText(index) ? bytes.left(kMaxText) : sized(bytes, singleReadWidth(index));
    storedLocked(index);
}

QVariant UnitModel::value(std::uint16_t pointId) const
{
    // indexOf() may run before the lock, as it reads only its own once-built map.
    const auto index = indexOf(pointId);
    std::lock_guard lock(mutex_);
    return index ? valueLocked(*index) : QVariant();
}

bool UnitModel::setValue(std::uint16_t pointId, const QVariant& value)
{
    const auto index = indexOf(pointId);
    std::lock_guard lock(mutex_);
    return index && setValueLocked(*index, value);
}

// --- blocks and memories ----------------------------------------------------------------------

#define UNIT_BLOCK_ACCESSORS(getter, setter, expr, size)                \
    QByteArray UnitModel::getter() const                                \
    {                                                                   \
        std::lock_guard lock(mutex_);                                   \
        return expr;                                                    \
    }                                                                   \
    void UnitModel::setter(const QByteArray& bytes)                     \
    {                                                                   \
        std::lock_guard lock(mutex_);                                   \
        expr = (size) ? sized(bytes, size) : bytes.left(kMaxImageSize); \
    }

// Each getter returns a copy under the lock; setters of the fixed blocks fit the bytes to the
// block's size, while the three memories, given size 0, take any bytes cut to kMaxImageSize.
UNIT_BLOCK_ACCESSORS(sequencer, setSequencer, config_.sequencer, kSequencerSize)
UNIT_BLOCK_ACCESSORS(timers, setTimers, config_.timers, kTimerSize)
UNIT_BLOCK_ACCESSORS(modmap, setModmap, config_.modmap, kModmapSize)
UNIT_BLOCK_ACCESSORS(archive, setArchive, archive_, 0)
UNIT_BLOCK_ACCESSORS(events, setEvents, events_, 0)
UNIT_BLOCK_ACCESSORS(image, setImage, image_, 0)
#undef UNIT_BLOCK_ACCESSORS

QByteArray UnitModel::logRecord(int logNumber) const
{
    std::lock_guard lock(mutex_);
    // A log number out of range gives an empty array.
    return logNumber >= 0 && logNumber < kLogCount ? config_.logRecords[logNumber] : QByteArray();
}

void UnitModel::setLogRecord(int logNumber, const QByteArray& bytes)
{
    std::lock_guard lock(mutex_);
    // A number out of range is ignored; the record's first byte is kept as given and need not
    // equal logNumber.
    if (logNumber >= 0 && logNumber < kLogCount)
        config_.logRecords[logNumber] = sized(bytes, kLogRecordSize);
}

void UnitModel::setMemoryInfoReserved(std::uint32_t value)
{
    std::lock_guard lock(mutex_);
    memoryInfoReserved_ = value;
}

void UnitModel::runClock(const QDateTime& from)
{
    std::lock_guard lock(mutex_);
    // Starts or moves the clock: the clock point reads `from` now and counts on from it; unlike a
    // scenario's clock, `from` keeps its milliseconds.
    clock_ = RunningClock{from, Clock::now()};
}

void UnitModel::setFlashBusyPolls(int polls)
{
    std::lock_guard lock(mutex_);
    // Negative counts become 0, so the flash never reports busy.
    flashBusyPolls_ = std::max(0, polls);
}

void UnitModel::setImageBusyPolls(int polls)
{
    std::lock_guard lock(mutex_);
    imageBusyPolls_ = std::max(0, polls);
}

void UnitModel::setImageNeverStored(bool never)
{
    std::lock_guard lock(mutex_);
    imageNeverStored_ = never;
}

void UnitModel::setImageCorruptAt(qint64 offset)
{
    std::lock_guard lock(mutex_);
    // Anything below -1 becomes -1, which turns the corrupted read-back off.
    imageCorruptAt_ = std::max<qint64>(-1, offset);
}

void UnitModel::setRebootSilenceMs(int ms)
{
    std::lock_guard lock(mutex_);
    rebootSilenceMs_ = std::max(0, ms);
}

bool UnitModel::rebooting() const
{
    std::lock_guard lock(mutex_);
    // True while a reboot's silence lasts; handleMessage() answers nothing until then.
    return Clock::now() < silentUntil_;
}

void UnitModel::setRepeatsEntryIndex(bool repeats)
{
    std::lock_guard lock(mutex_);
    repeatsEntryIndex_ = repeats;
}

void UnitModel::setLeavesEntryIndexOut(int every)
{
    std::lock_guard lock(mutex_);
    // Every `every`-th entry read answers with a zeroed index, 0 turns it off; the count restarts,
    // so with 3 the third, sixth and ninth reads after this call are affected.
    indexOutEvery_ = std::max(0, every);
    entryReads_ = 0;
}

void UnitModel::addFault(const MessageFault& fault)
{
    std::lock_guard lock(mutex_);
    faults_.push_back(fault);
}

void UnitModel::clearFaults()
{
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::vector<QByteArray> UnitModel::received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

int UnitModel::receivedCount(int requestType) const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(received_.begin(), received_.end(), [&](const QByteArray& m) {
        // Counts held messages whose second byte, the request type, matches; messages shorter than
        // two bytes are never counted.
        return m.size() >= 2 && byteAt(m, 1) == requestType;
    }));
}

void UnitModel::clearReceived()
{
    std::lock_guard lock(mutex_);
    received_.clear();
}

UnitModel::Counters UnitModel::counters() const
{
    std::lock_guard lock(mutex_);
    return counters_;
}

// --- messages ---------------------------------------------------------------------------------

std::optional<UnitModel::MessageFault> UnitModel::takeFault(int type)
{
    // Only the first fault held for a type is looked at: `after` lets that many requests pass
    // unfaulted, then it applies, and `times` counts the uses left. With after 2 and times 1, two
    // requests pass, the third is faulted and the fault is removed; a fault with times 0 stays for
    // good.
    const auto it =
        std::find_if(faults_.begin(), faults_.end(), [&](const MessageFault& f) { return f.requestType == type; });
    if (it == faults_.end())
        return std::nullopt;
    if (it->after > 0) {
        --it->after;
        return std::nullopt;
    }
    const MessageFault fault = *it;
    if (it->times > 0 && --it->times == 0)
        faults_.erase(it);
    return fault;
}

std::optional<QByteArray> UnitModel::handleMessage(const QByteArray& message)
{
    std::lock_guard lock(mutex_);
    // Every message is kept, also those met with silence or a rejection, so received() shows all
    // that was sent.
    received_.push_back(message);
    if (Clock::now() < silentUntil_)
        return std::nullopt;  // still starting up after a reboot
    // A message too short to hold a type uses -1, which matches no fault a scenario can give.
    const int type = message.size() >= 2 ? byteAt(message, 1) : -1;
    const std::optional<MessageFault> fault = takeFault(type);
    if (fault && fault->kind == MessageFault::Kind::Silence)
        return std::nullopt;
    if (fault && fault->kind == MessageFault::Kind::Reject)
        return rejection();
    QByteArray a;
    // A block read is answered as if for the block one kBlockData before the offset asked, and
    // offsets within the first block give offset 0; the answer then states the earlier offset.
    if (fault && fault->kind == MessageFault::Kind::Offset && message.size() >= 7) {
        // The answer to the block before: its offset and its bytes.
        QByteArray earlier = message;
        const std::uint32_t asked = u32At(message, 2);
        const std::uint32_t before = asked >= std::uint32_t(kBlockData) ? asked - kBlockData : 0;
        for (int i = 0; i < 4; ++i)
            earlier[2 + i] = static_cast<char>((before >> (8 * i)) & 0xFF);
        a = answer(earlier);
    } else if (fault && fault->kind == MessageFault::Kind::Drop) {
        // The request is answered as usual but the configuration is put back, so a write is
        // acknowledged yet not kept; memories, counters and busy states changed by answer() stay
        // changed.
        const Configuration held = config_;
        a = answer(message);
        config_ = held;
    } else {
        a = answer(message);
    }
    if (fault && fault->kind == MessageFault::Kind::AnswerType)
        a[1] = static_cast<char>(fault->answerType >= 0 ? fault->answerType : type + 2);
    if (fault && fault->kind == MessageFault::Kind::Length) {
        // The answer is cut or zero-padded and its length byte made to match: length 3 on a
        // six-byte answer keeps the byte 3, the type and one payload byte.
        a = sized(a, fault->length);
        a[0] = static_cast<char>(fault->length);
    }
    // Only block answers, [length][type][offset][count][kBlockData data bytes], are long enough;
    // other answers pass unchanged.
    if (fault && fault->kind == MessageFault::Kind::Count && a.size() >= 7 + kBlockData) {
        // A count above the bytes sent leaves zeros in their place.
        const int n = std::min(fault->count, kBlockData);
        a[6] = static_cast<char>(n);
        a.replace(7 + n, kBlockData - n, QByteArray(kBlockData - n, '\0'));
    }
    return a;
}

QByteArray UnitModel::makeArchive(const memoryframes::Plan& plan) const
{
    std::lock_guard lock(mutex_);
    return makeArchiveLocked(plan);
}

QByteArray UnitModel::makeArchiveLocked(const memoryframes::Plan& plan) const
{
    // The log record's bytes: number, enable, frequency, id code, parameter count, eight ids.
    std::vector<const QByteArray*> logs;
    // Only records of the full size whose enable byte is not zero are written; frames go round
    // these logs in turn, frame i from log i mod their count.
    for (const auto& r : config_.logRecords)
        if (r.size() == kLogRecordSize && byteAt(r, 1) != 0)
            logs.push_back(&r);
    std::vector<QByteArray> frames;
    // With no enabled log the archive is empty, not padded to the plan's length.
    if (logs.empty())
        return {};
    for (int i = 0; i < plan.records; ++i) {
        const QByteArray& r = *logs[static_cast<std::size_t>(i) % logs.size()];
        // How many records of the same log come after this one.
        const int age = (plan.records - 1 - i) / static_cast<int>(logs.size());
        QByteArray payload;
        // Frame i is stamped start + i intervals, so frames are in time order before
        // inMemoryOrder() applies the wrap.
        appendU32(payload, memoryframes::token(plan.start.addSecs(std::int64_t{i} * plan.interval)));
        const int parameters = std::min<int>(byteAt(r, 5), 8);
        // Ids are read two bytes each from offset 6; j starts at 1, so the first of them is not
        // read, and the token stands first in the payload.
        for (int j = 1; j < parameters; ++j) {
            const std::uint16_t id = u16At(r, 6 + 2 * j);
            const auto index = indexOf(id);
            if (!index) {
                // An id not in the map still takes four zero bytes, so the payload keeps one slot
                // for each parameter.
                payload.append(QByteArray(4, '\0'));
                continue;
            }
            const int width = singleReadWidth(*index);
            // Each value is fitted to its single-read width, whether it is the value now or a
            // made-up past one.
            payload.append(sized(plan.history ? pastValueLocked(*index, age) : valueBytesLocked(*index), width));
        }
        // Byte 4 of the record, its id code, becomes the frame's log id.
        frames.push_back(memoryframes::logFrame(byteAt(r, 4), payload));
    }
    return memoryframes::padded(memoryframes::inMemoryOrder(frames, plan.wrap), plan);
}

QByteArray UnitModel::pastValueLocked(int index, int age) const
{
    // A record `age` records before the newest of its log: the newest holds the values now. The
    // runs before go round the streams backwards from the stream now, each with that stream's last
    // result of the run type now, which swings a little from run to run of the stream.
    constexpr std::uint16_t kStreamCount = 20;  // streams - 1
    constexpr std::uint16_t kRunCounter = 29;
    constexpr std::uint16_t kRunType = 391;
    constexpr std::uint16_t kStream = 392;
    constexpr std::uint16_t kResult = 395;
    constexpr std::uint16_t kTapeRemaining = 520;
    // "Stream n: <run type> Reading", run types in the unit's order.
    constexpr std::uint16_t kReading[4][6] = {{450, 1083, 452, 1411, 453, 451},
                                              {454, 1084, 456, 1412, 457, 455},
                                              {1085, 1086, 1088, 1413, 1089, 1087},
                                              {1090, 1091, 1093, 1414, 1094, 1092}};
    const QByteArray now = valueBytesLocked(index);
    const std::uint16_t id = entryAt(index).pointId;
    auto integer = [this](std::uint16_t point) -> std::int64_t {
        const auto i = indexOf(point);
        return i ? valueLocked(*i).toLongLong() : 0;
    };
    auto floatBytes = [](float f) {
        QByteArray b(4, '\0');
        std::memcpy(b.data(), &f, 4);
        return b;
    };
    auto floatOf = [](const QByteArray& b) {
        float f = 0;
        if (b.size() >= 4)
            std::memcpy(&f, b.constData(), 4);
        return f;
    };
    // Scales the value by 1 + 0.04 × (sin(0.7 × runs + phase) − sin(phase)): zero runs give the
    // value unchanged, so the newest record matches now, and the factor stays within 0.92 to 1.08.
    auto swing = [](float value, int runs, int phase) {
        return static_cast<float>(value * (1.0 + 0.04 * (std::sin(0.7 * runs + phase) - std::sin(phase))));
    };
    // Example: point 20 holding 3 gives 4 streams; with the stream now 1, age 2 gives ((1 − 2) % 4
    // + 4) % 4 = 3, the extra +4 and % because C++ keeps the sign of −1.
    const int streams = static_cast<int>(std::clamp<std::int64_t>(integer(kStreamCount) + 1, 1, 4));
    const int streamNow = static_cast<int>(std::clamp<std::int64_t>(integer(kStream), 0, streams - 1));
    const int stream = ((streamNow - age) % streams + streams) % streams;
    if (id == kStream)
        return littleEndian(static_cast<std::uint64_t>(stream), singleReadWidth(index));
    // The result comes from the last reading of the current run type on the record's stream, or
    // from the result's own value when the map lacks that point, swung by the runs of that stream
    // back, age / streams.
    if (id == kResult) {
        const int runType = static_cast<int>(std::clamp<std::int64_t>(integer(kRunType), 0, 5));
        const auto reading = indexOf(kReading[stream][runType]);
        const float last = reading ? floatOf(valueBytesLocked(*reading)) : floatOf(now);
        return floatBytes(swing(last, age / streams, stream));
    }
    // The run counter counts back one per record and stops at 0.
    if (id == kRunCounter)
        return littleEndian(static_cast<std::uint64_t>(std::max<std::int64_t>(0, integer(kRunCounter) - age)),
                            singleReadWidth(index));
    // Other non-float points, texts included, keep their value now.
    if (entryAt(index).typeCode != 0)
        return now;
    const float value = floatOf(now);
    // NaN and the infinities are kept as they are rather than swung.
    if (!std::isfinite(value))
        return now;
    // Tape is used up run by run; other readings swing around their value now.
    if (id == kTapeRemaining)
        return floatBytes(value + 0.05F * static_cast<float>(age));
    // Each point's phase is its id mod 7, so different points do not swing in step.
    return floatBytes(swing(value, age, id % 7));
}

QByteArray UnitModel::readBlock(int type, const QByteArray& memory, const QByteArray& message) const
{
    // The request is [7][type][offset, four bytes][count]; the answer's payload is the offset, the
    // count actually served and always kBlockData data bytes, zero-filled past what was served.
    const std::uint32_t offset = u32At(message, 2);
    const int count = byteAt(message, 6);
    if (count > kBlockData)
        return rejection();
    // Past the end n is 0; a block crossing the end serves what is left, so 250 bytes read at
    // offset 200 give n = 50.
    const qint64 available = std::max<qint64>(0, memory.size() - static_cast<qint64>(offset));
    const int n = static_cast<int>(std::min<qint64>(count, available));
    QByteArray payload;
    appendU32(payload, offset);
    payload.append(static_cast<char>(n));
    payload.append(memory.mid(offset, n));
    payload.append(QByteArray(kBlockData - n, '\0'));
    return reply(type + 1, payload);
}

QByteArray UnitModel::multiRead(const QByteArray& message) const
{
    // The request always holds 20 two-byte index slots, 3 + 2 × 20 = 43 bytes, of which only the
    // first `count` are read.
    const int count = byteAt(message, 2);
    if (count < 1 || count > 20)
        return rejection();
    QByteArray payload;
    payload.append(static_cast<char>(count));
    for (int k = 0; k < count; ++k) {
        const int index = u16At(message, 3 + 2 * k);
        // One index out of range rejects the whole read.
        if (index >= static_cast<int>(config_.values.size()))
            return rejection();
        // Values here take their class's width, not the single-read width, so the baud-rate points
        // answer in full.
        const int width = ridovaz::valueSize(entryAt(index).typeCode);
        payload.append(sized(valueBytesLocked(index), width));
    }
    return reply(0x33, payload);
}

QByteArray UnitModel::answer(const QByteArray& m)
{
    // The length byte must equal the message's size, so a two-byte request starts with 2.
    if (m.size() < 2 || byteAt(m, 0) != m.size())
        return rejection();
    const int type = byteAt(m, 1);
    const int length = m.size();
    const int entries = static_cast<int>(config_.values.size());
    auto plain = [&] { return reply(type + 1); };

    switch (type) {
    case 0x01: {  // read entry
        if (length != 4 || u16At(m, 2) >= entries)
            return rejection();
        const int index = u16At(m, 2);
        // The read count moves only while leaving the index out is on.
        const bool indexOut = indexOutEvery_ > 0 && ++entryReads_ % indexOutEvery_ == 0;
        // The index is echoed only when set to; otherwise, and on each left-out read, two zero
        // bytes stand in its place.
        QByteArray payload = repeatsEntryIndex_ && !indexOut ? m.mid(2, 2) : QByteArray(2, '\0');
        // Text answers carry their length byte before the text.
        if (isText(index))
            payload.append(static_cast<char>(config_.values[index].size()));
        payload.append(valueBytesLocked(index));
        return reply(0x02, payload);
    }
    case 0x04: {  // write entry
        if (length != 8 || u16At(m, 2) >= entries)
            return rejection();
        const int index = u16At(m, 2);
        if (isText(index) || !entryAt(index).writable)
            return rejection();
        // Of the four value bytes only the point's single-read width is kept: a one-byte point
        // keeps byte 4 alone.
        config_.values[index] = m.mid(4, singleReadWidth(index));
        storedLocked(index);
        return plain();
    }
    case 0x06: {  // write text entry
        // Byte 4 is the text's length, so a text of n bytes arrives in a message of n + 5.
        if (length < 5 || length != byteAt(m, 4) + 5 || u16At(m, 2) >= entries)
            return rejection();
        const int index = u16At(m, 2);
        if (!isText(index) || !entryAt(index).writable)
            return rejection();
        config_.values[index] = m.mid(5);
        return plain();
    }
    case 0x08:  // write configuration to flash
        if (length != 2)
            return rejection();
        ++counters_.flashWrites;
        // Flash status then answers busy for that many polls: with 2, the next two status requests
        // answer 1 and the third 0.
        flashBusy_ = flashBusyPolls_;
        return plain();
    case 0x0A: {  // flash status
        if (length != 2)
            return rejection();
        const bool busy = flashBusy_ > 0;
        if (busy)
            --flashBusy_;
        return reply(0x0B, QByteArray(1, busy ? 1 : 0));
    }
    case 0x0C:  // factory defaults
        if (length != 2)
            return rejection();
        ++counters_.factoryDefaults;
        // Only the configuration returns to its defaults; memories, faults and the clock are
        // untouched.
        config_ = defaults_;
        return plain();
    case 0x0E:  // reboot: answer, then silence while the unit starts again
        if (length != 2)
            return rejection();
        ++counters_.reboots;
        // Pending busy counts end with the reboot; this answer still goes out, and handleMessage()
        // stays silent until silentUntil_.
        flashBusy_ = imageBusy_ = 0;
        silentUntil_ = Clock::now() + std::chrono::milliseconds(rebootSilenceMs_);
        return plain();
    case 0x12:  // Modbus map header
        if (length != 2)
            return rejection();
        return reply(0x13, config_.modmap.left(kModmapHeaderSize));
    case 0x14: {  // Modbus map entry
        if (length != 4 || u16At(m, 2) >= kModmapEntries)
            return rejection();
        const int i = u16At(m, 2);
        // The answer echoes the two index bytes before the entry's bytes.
        return reply(0x15,
                     m.mid(2, 2) + config_.modmap.mid(kModmapHeaderSize + kModmapEntrySize * i, kModmapEntrySize));
    }
    case 0x16:  // write Modbus map header
        if (length != 2 + kModmapHeaderSize)
            return rejection();
        config_.modmap.replace(0, kModmapHeaderSize, m.mid(2));
        return plain();
    case 0x18: {  // write Modbus map entry; the answer echoes the entry index
        if (length != 4 + kModmapEntrySize || u16At(m, 2) >= kModmapEntries)
            return rejection();
        const int i = u16At(m, 2);
        config_.modmap.replace(kModmapHeaderSize + kModmapEntrySize * i, kModmapEntrySize, m.mid(4));
        return reply(0x19, m.mid(2, 2));
    }
    case 0x24:  // log configuration record
        if (length != 3 || byteAt(m, 2) >= kLogCount)
            return rejection();
        return reply(0x25, config_.logRecords[byteAt(m, 2)]);
    case 0x26:  // write log configuration record: its first byte is the log number
        if (length != 2 + kLogRecordSize || byteAt(m, 2) >= kLogCount)
            return rejection();
        // The whole record is stored, its first byte the log number it was filed under.
        config_.logRecords[byteAt(m, 2)] = m.mid(2);
        return plain();
    case 0x28:
        return length == 7 ? readBlock(type, archive_, m) : rejection();
    case 0x2A: {  // memory information
        if (length != 2)
            return rejection();
        QByteArray payload;
        // The payload is the reserved word, then the archive and event sizes; after a wipe the
        // sizes stay, as the memories are erased in place.
        appendU32(payload, memoryInfoReserved_);
        appendU32(payload, static_cast<std::uint32_t>(archive_.size()));
        appendU32(payload, static_cast<std::uint32_t>(events_.size()));
        return reply(0x2B, payload);
    }
    case 0x2C:
        return length == 7 ? readBlock(type, events_, m) : rejection();
    case 0x2E: {  // firmware block; the unit is busy storing it for a few polls
        if (length != 7 + kBlockData)
            return rejection();
        const std::uint32_t offset = u32At(m, 2);
        const int count = byteAt(m, 6);
        // Each block message carries kBlockData data bytes of which `count` are stored; the image
        // grows with zeros to offset + count, so a block written past the end leaves a zero gap.
        if (count > kBlockData || static_cast<qint64>(offset) + count > kMaxImageSize)
            return rejection();
        if (image_.size() < static_cast<qint64>(offset) + count)
            image_.append(QByteArray(static_cast<int>(offset) + count - image_.size(), '\0'));
        image_.replace(static_cast<int>(offset), count, m.mid(7, count));
        ++counters_.imageBlocksWritten;
        // Each stored block restarts the busy count.
        imageBusy_ = imageBusyPolls_;
        return reply(0x2F, m.mid(2, 5));
    }
    case 0x30: {  // firmware block stored?
        if (length != 2)
            return rejection();
        // With imageNeverStored_ every poll answers busy, while the busy count still runs down.
        const bool busy = imageNeverStored_ || imageBusy_ > 0;
        if (imageBusy_ > 0)
            --imageBusy_;
        return reply(0x31, QByteArray(1, busy ? 1 : 0));
    }
    case 0x32:
        return length == 43 ? multiRead(m) : rejection();
    case 0x34:
        if (length != 2)
            return rejection();
        ++counters_.eventWipes;
        // Erased, not shrunk: the memory keeps its size, which the memory information gives.
        events_.fill(kErased);
        return plain();
    case 0x36:
        if (length != 2)
            return rejection();
        ++counters_.archiveWipes;
        archive_.fill(kErased);
        return plain();
    case 0x3A: {
        if (length != 7)
            return rejection();
        // The corruption applies only when its offset lies inside the image; otherwise the image
        // is served as it is.
        if (imageCorruptAt_ < 0 || imageCorruptAt_ >= image_.size())
            return readBlock(type, image_, m);
        // A read-back that went wrong on the way: the stored image itself stays intact.
        QByteArray served = image_;
        // All bits of one byte are flipped in the copy served: 5A reads back as A5.
        served[imageCorruptAt_] = static_cast<char>(~served[imageCorruptAt_]);
        return readBlock(type, served, m);
    }
    case 0x3C:
        // The whole sequencer block is sent in one answer.
        return length == 2 ? reply(0x3D, config_.sequencer) : rejection();
    case 0x3E:
        if (length != 2 + kSequencerSize)
            return rejection();
        // The length check above makes the stored block exactly kSequencerSize bytes.
        config_.sequencer = m.mid(2);
        return plain();
    case 0x40:
        return length == 2 ? reply(0x41, config_.timers) : rejection();
    case 0x42:
        if (length != 2 + kTimerSize)
            return rejection();
        // As with the sequencer, the checked length keeps the block at kTimerSize bytes.
        config_.timers = m.mid(2);
        return plain();
    default:
        return rejection();
    }
}
