#include "dispplacefile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <algorithm>

namespace {

// One decimal integer as a text stream reads it, from the characters next() hands out: white
// space skipped, an optional sign, then the digits up to the first other character, which is left
// unread. Nothing when no digit comes. A number too long for the file's range stays out of it.
template <typename Next>
std::optional<int> readInteger(Next next)
{
    std::optional<char> c = next();
    while (c && (*c == ' ' || (*c >= '\t' && *c <= '\r')))
        c = next();
    bool negative = false;
    if (c && (*c == '+' || *c == '-')) {
        negative = *c == '-';
        c = next();
    }
    if (!c || *c < '0' || *c > '9')
        return std::nullopt;
    constexpr int kBeyond = 1000;  // any number from here up is as far out of range
    int value = 0;
    for (; c && *c >= '0' && *c <= '9'; c = next())
        value = std::min(value * 10 + (*c - '0'), kBeyond);
    return negative ? -value : value;
}

std::optional<int> places(std::optional<int> number)
{
    if (!number || *number < 0 || *number > DispPlaceFile::kMaxPlaces)
        return std::nullopt;
    return number;
}

}  // namespace

DispPlaceFile::DispPlaceFile(const QString& folder) : path_(QDir(folder).filePath(QString::fromLatin1(kFileName))) {}

std::optional<QByteArray> DispPlaceFile::Encode(int places)
{
    if (places < 0 || places > kMaxPlaces)
        return std::nullopt;
    return QByteArray(1, static_cast<char>('0' + places));
}

std::optional<int> DispPlaceFile::Decode(const QByteArray& content)
{
    qsizetype at = 0;
    return places(readInteger([&]() -> std::optional<char> {
        return at < content.size() ? std::optional<char>(content[at++]) : std::nullopt;
    }));
}

std::optional<int> DispPlaceFile::Read() const
{
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return places(readInteger([&]() -> std::optional<char> {
        char c = 0;
        return file.getChar(&c) ? std::optional<char>(c) : std::nullopt;
    }));
}

bool DispPlaceFile::Write(int places) const
{
    const std::optional<QByteArray> content = Encode(places);
    if (!content)
        return false;
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(*content) != content->size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString DispPlaceFile::ResultFormat(int places)
{
    if (places < 0 || places > kMaxPlaces)
        places = kDefaultPlaces;
    return places == 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(places, QLatin1Char('0'));
}
