/*
 * Keeps each unit point as two values: the one last exchanged with the unit and a pending edit,
 * both moved as text. One template class per value type does this, and a traits struct supplies
 * comparison, text conversion, parsing and the facade read/write calls. The constructor copies the
 * point's details from the map current at that time, and the factory picks the instantiation from
 * the entry's type code. Edits change only the pending value; unit reads keep an unsent edit.
 * Writes either take the pending value at once (WriteToUnit) or send it and wait for
 * ReceiveReadBack, ReadBackFromUnit or TakeSent, and observers are told the pending value's text.
 */
#include "databasepoint.h"

#include "commdbpointfacade.h"
#include "floatformat.h"
#include "numbertext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

void DBPointPublisher::Attach(IDBPointObserver* observer)
{
    // No duplicate check: an observer attached twice is told twice on each Notify.
    observers_.push_back(observer);
}

void DBPointPublisher::Detach(IDBPointObserver* observer)
{
    // Erase-remove drops every copy of the observer, not just the first.
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void DBPointPublisher::Notify(const std::string& value)
{
    // An observer may detach itself (or others) while being told: walk a copy, and skip
    // anyone detached meanwhile.
    const auto snapshot = observers_;
    // An observer attached during the walk is not in the snapshot, so it is first told on the next
    // Notify.
    for (IDBPointObserver* observer : snapshot)
        if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end())
            observer->OnValueChanged(value);
}

DatabasePoint::DatabasePoint(std::uint16_t entryIndex) : index_(entryIndex)
{
    // These fields are copied once from the map current now; only GetTypeName asks the map again
    // on each call.
    const RidovazInterface* map = RidovazManager::Instance()->GetMap();
    typeCode_ = map->GetTypeCode(entryIndex);
    pointId_ = map->GetPointId(entryIndex);
    // Only a flag of exactly 1 counts as writable.
    writable_ = map->IsWritable(entryIndex) == 1;
    name_ = map->GetName(entryIndex);
    usage_ = map->GetUsageFlags(entryIndex);
    group_ = ridovaz::findPointGroup(map->GetGroup(entryIndex));
}

std::string DatabasePoint::GetTypeName() const
{
    return RidovazManager::Instance()->GetMap()->GetTypeName(index_);
}

int DatabasePoint::GetUnitIndex() const
{
    constexpr std::uint16_t kVersionPointId = 500;
    // Id 500 is answered without the map lookup, so it works before any map is reselected.
    if (pointId_ == kVersionPointId)
        return 0;
    const auto index = RidovazManager::Instance()->FindIndex(pointId_);
    // An absent index becomes -1, which the read and write methods take as "the unit has no such
    // point" and do nothing.
    return index ? *index : -1;
}

void DatabasePoint::SetAndNotify(const std::string& text)
{
    // SetBoth leaves pending equal to value, so the point is not modified afterwards.
    SetBoth(text);
    NotifyObservers();
}

CommDBPointFacade& DatabasePoint::facade() const
{
    return *CommDBPointFacade::Instance();
}

namespace pointtext {

bool parseBool(const std::string& text)
{
    static const char* const kFalse[] = {"False", "false", "FALSE", "F", "f", "0", ""};
    // Only the listed texts read as false; every other text, such as "no" or "2", reads as true.
    return std::none_of(std::begin(kFalse), std::end(kFalse), [&](const char* f) { return text == f; });
}

}  // namespace pointtext

namespace pointtraits {

template <typename T>
struct IntegerBase {
    static bool differ(T a, T b) { return a != b; }
    static std::string toText(T v) { return std::to_string(v); }
    // The 64-bit result is truncated to T's width: "300" on a U8 point gives 300 - 256 = 44.
    static T parse(const std::string& text) { return static_cast<T>(numtext::cStrtol(text)); }
    static T parseLoad(const std::string& text) { return parse(text); }
    // Plain numbers ignore the pending value: a text always replaces it.
    static T parsePending(T, const std::string& text) { return parse(text); }
};

struct U8 : IntegerBase<std::uint8_t> {
    // Shown as a decimal number, unlike Bits8, which shows the byte as a character.
    static std::string toText(std::uint8_t v) { return std::to_string(static_cast<unsigned>(v)); }
    static void read(CommDBPointFacade& f, std::uint16_t k, std::uint8_t& v) { v = f.ReadU8(k); }
    static void write(CommDBPointFacade& f, std::uint16_t k, std::uint8_t v) { f.WriteU8(k, v); }
};
// Behaves exactly as U8; the separate type only gives the Baud code its own instantiation.
struct Baud : U8 {};
struct S8 : IntegerBase<std::int8_t> {
    static std::string toText(std::int8_t v) { return std::to_string(static_cast<int>(v)); }
    static void read(CommDBPointFacade& f, std::uint16_t k, std::int8_t& v) { v = f.ReadS8(k); }
    static void write(CommDBPointFacade& f, std::uint16_t k, std::int8_t v) { f.WriteS8(k, v); }
};
struct U16 : IntegerBase<std::uint16_t> {
    static void read(CommDBPointFacade& f, std::uint16_t k, std::uint16_t& v) { v = f.ReadU16(k); }
    static void write(CommDBPointFacade& f, std::uint16_t k, std::uint16_t v) { f.WriteU16(k, v); }
};
struct S16 : IntegerBase<std::int16_t> {
    static void read(CommDBPointFacade& f, std::uint16_t k, std::int16_t& v) { v = f.ReadS16(k); }
    static void write(CommDBPointFacade& f, std::uint16_t k, std::int16_t v) { f.WriteS16(k, v); }
};
struct U32 : IntegerBase<std::uint32_t> {
    static void read(CommDBPointFacade& f, std::uint16_t k, std::uint32_t& v) { v = f.ReadU32(k); }
    static void write(CommDBPointFacade& f, std::uint16_t k, std::uint32_t v) { f.WriteU32(k, v); }
};
struct S32 : IntegerBase<std::int32_t> {
    static void read(CommDBPointFacade& f, std::uint16_t k, std::int32_t& v) { v = f.ReadS32(k); }
    static void write(CommDBPointFacade& f, std::uint16_t k, std::int32_t v) { f.WriteS32(k, v); }
};

struct Float {
    // Compared as numbers; two NaNs are the same value, or a point the unit reports as NaN
    // would count as an edit forever.
    static bool differ(float a, float b) { return !(a == b) && !(std::isnan(a) && std::isnan(b)); }
    // With %g only six significant digits are kept: 1234567 shows as "1.23457e+06", so a text
    // round trip can change the value.
    static std::string toText(float v) { return floatfmt::cFormat("%g", v); }
    // "-0" is zero: the unit would otherwise be sent a negative zero.
    static float parse(const std::string& text)
    {
        const auto v = static_cast<float>(numtext::cStrtod(text));
        return v == 0.0f ? 0.0f : v;
    }
    static float parseLoad(const std::string& text) { return parse(text); }
    static float parsePending(float, const std::string& text) { return parse(text); }
    static void read(CommDBPointFacade& f, std::uint16_t k, float& v) { v = f.ReadFloat(k); }
    static void write(CommDBPointFacade& f, std::uint16_t k, float v) { f.WriteFloat(k, v); }
};

struct Bool {
    static bool differ(bool a, bool b) { return a != b; }
    // Both texts parse back to the same value through parseBool.
    static std::string toText(bool v) { return v ? "True" : "False"; }
    static bool parse(const std::string& text) { return pointtext::parseBool(text); }
    static bool parseLoad(const std::string& text) { return parse(text); }
    static bool parsePending(bool, const std::string& text) { return parse(text); }
    static void read(CommDBPointFacade& f, std::uint16_t k, bool& v) { v = f.ReadBool(k); }
    static void write(CommDBPointFacade& f, std::uint16_t k, bool v) { f.WriteBool(k, v); }
};

struct String {
    static bool differ(const std::string& a, const std::string& b) { return a != b; }
    static std::string toText(const std::string& v) { return v; }
    static std::string parse(const std::string& text) { return text; }
    static std::string parseLoad(const std::string& text) { return text; }
    static std::string parsePending(const std::string&, const std::string& text) { return text; }
    // A text the facade refuses (too long) leaves v as it was.
    static void read(CommDBPointFacade& f, std::uint16_t k, std::string& v) { f.ReadString(k, v); }
    static void write(CommDBPointFacade& f, std::uint16_t k, const std::string& v) { f.WriteString(k, v); }
};

// A single set bit sets that bit, a single clear bit clears it, anything else replaces the
// value: so one action or trigger bit can be changed through the plain text interface.
template <typename T>
bool isOneBit(T x)
{
    // x - 1 clears the lowest set bit and sets those below it: 0x08 & 0x07 = 0 is one bit, but
    // 0x0A & 0x09 = 0x08 is not.
    return x != 0 && (x & static_cast<T>(x - 1)) == 0;
}

template <typename T>
T combineBits(T pending, T v)
{
    // With pending 0x07: v = 0x02 gives 0x07 | 0x02 = 0x07, v = 0xFD clears bit 1 giving 0x05, and
    // v = 0x03 replaces the value with 0x03.
    if (isOneBit(v))
        return static_cast<T>(pending | v);
    // ~ promotes to int, so the result is cast back to T before the test; otherwise ~0x02 on a
    // byte would be a negative int, not one clear bit.
    if (isOneBit(static_cast<T>(~v)))
        return static_cast<T>(pending & v);
    // Zero and all-ones are neither case, so they replace the mask outright.
    return v;
}

struct Bits8 : U8 {
    static std::string toText(std::uint8_t v) { return std::string(1, static_cast<char>(v)); }
    static std::uint8_t parseLoad(const std::string& text)
    {
        // An empty text loads as 0; otherwise only the first character's code counts.
        return text.empty() ? 0 : static_cast<std::uint8_t>(text[0]);
    }
    // The single-bit rule looks at the code of the first character; any other text is a number.
    static std::uint8_t parsePending(std::uint8_t pending, const std::string& text)
    {
        const std::uint8_t code = parseLoad(text);
        // "@" (code 0x40) sets bit 6. "12" starts with code 0x31, which is neither one set nor one
        // clear bit, so "12" is parsed as the number 12 and replaces the mask.
        if (isOneBit<std::uint8_t>(code) || isOneBit<std::uint8_t>(static_cast<std::uint8_t>(~code)))
            return combineBits<std::uint8_t>(pending, code);
        return parse(text);
    }
};

struct Bits16 : U16 {
    static std::uint16_t parsePending(std::uint16_t pending, const std::string& text)
    {
        // Numbers with one set or one clear bit combine: "4" sets bit 2 and "65531" (0xFFFB)
        // clears it.
        return combineBits<std::uint16_t>(pending, parse(text));
    }
};

struct Bits32 : U32 {
    // Shown signed: 0x80000000 becomes "-2147483648", which the 64-bit parse turns back into the
    // same bits.
    static std::string toText(std::uint32_t v) { return std::to_string(static_cast<std::int32_t>(v)); }
    static std::uint32_t parsePending(std::uint32_t pending, const std::string& text)
    {
        // "-5" is 0xFFFFFFFB after truncation, so it clears bit 2 of the pending mask.
        return combineBits<std::uint32_t>(pending, parse(text));
    }
};

}  // namespace pointtraits

template <typename T, typename Traits>
bool TypedDatabasePoint<T, Traits>::IsModified() const
{
    return Traits::differ(pending_, value_);
}

template <typename T, typename Traits>
std::string TypedDatabasePoint<T, Traits>::ToString() const
{
    return Traits::toText(pending_);
}

template <typename T, typename Traits>
void TypedDatabasePoint<T, Traits>::SetPending(const std::string& text)
{
    // Passing the current pending value lets successive bit edits build on each other.
    pending_ = Traits::parsePending(pending_, text);
}

template <typename T, typename Traits>
void TypedDatabasePoint<T, Traits>::Load(const std::string& text)
{
    // Overwrites both values, so any edit is lost; observers are not told.
    pending_ = value_ = Traits::parseLoad(text);
}

template <typename T, typename Traits>
void TypedDatabasePoint<T, Traits>::Receive(const std::string& text)
{
    // Whether there was an edit must be known before value_ changes, since IsModified compares
    // against value_.
    const bool edited = IsModified();
    value_ = Traits::parseLoad(text);
    if (!edited)
        pending_ = value_;
}

template <typename T, typename Traits>
bool TypedDatabasePoint<T, Traits>::DropEdit()
{
    if (!IsModified())
        return false;
    // The edit is dropped in place; observers are not told here.
    pending_ = value_;
    return true;
}

template <typename T, typename Traits>
bool TypedDatabasePoint<T, Traits>::DiffersFromUnit(const std::string& text) const
{
    // A bit box's text sets or clears its bit of the unit's mask, not of the pending one.
    return Traits::differ(Traits::parsePending(value_, text), value_);
}

template <typename T, typename Traits>
void TypedDatabasePoint<T, Traits>::SetBoth(const std::string& text)
{
    // Uses parse, not parseLoad: for Bits8 the text is read as a number here but as a character
    // code by Load.
    pending_ = value_ = Traits::parse(text);
}

template <typename T, typename Traits>
void TypedDatabasePoint<T, Traits>::ReadFromUnit()
{
    const int k = GetUnitIndex();
    // With no unit index nothing is read and observers are not told.
    if (k < 0)
        return;
    // A failed read leaves both values as they were; an unsent edit stays pending.
    const bool edited = IsModified();
    // Starting from value_ keeps the old value when the read leaves v untouched.
    T v = value_;
    Traits::read(facade(), static_cast<std::uint16_t>(k), v);
    value_ = v;
    if (!edited)
        pending_ = v;
    // Told even when an edit kept the pending value, which observers see.
    NotifyObservers();
}

template <typename T, typename Traits>
int TypedDatabasePoint<T, Traits>::WriteToUnit()
{
    const int sent = SendToUnit();
    // On -1 nothing was sent, so the values stay as they were.
    if (sent == 0)
        TakeSent();
    return sent;
}

template <typename T, typename Traits>
int TypedDatabasePoint<T, Traits>::SendToUnit()
{
    const int k = GetUnitIndex();
    if (k < 0)
        return -1;
    // Only the pending value goes out; value_ waits for a read-back or TakeSent.
    Traits::write(facade(), static_cast<std::uint16_t>(k), pending_);
    return 0;
}

template <typename T, typename Traits>
bool TypedDatabasePoint<T, Traits>::ReceiveReadBack(const std::string& text)
{
    // Pending is left alone: sent 5 and read back 3 gives value 3, pending 5, so the result is
    // false and the edit stays to be written again.
    value_ = Traits::parseLoad(text);
    NotifyObservers();
    return !IsModified();
}

template <typename T, typename Traits>
bool TypedDatabasePoint<T, Traits>::ReadBackFromUnit()
{
    const int k = GetUnitIndex();
    // With no unit index nothing is read, and the result compares pending against the value held
    // before.
    if (k >= 0) {
        T v = value_;
        Traits::read(facade(), static_cast<std::uint16_t>(k), v);
        value_ = v;
    }
    NotifyObservers();
    return !IsModified();
}

template <typename T, typename Traits>
void TypedDatabasePoint<T, Traits>::TakeSent()
{
    // Assumes the unit holds what was sent, without reading it.
    value_ = pending_;
    NotifyObservers();
}

// The header only declares these members, so each traits type used must be instantiated here, as
// these thirteen lines do.
template class TypedDatabasePoint<std::uint8_t, pointtraits::U8>;
template class TypedDatabasePoint<std::int8_t, pointtraits::S8>;
template class TypedDatabasePoint<std::uint16_t, pointtraits::U16>;
template class TypedDatabasePoint<std::int16_t, pointtraits::S16>;
template class TypedDatabasePoint<std::uint32_t, pointtraits::U32>;
template class TypedDatabasePoint<std::int32_t, pointtraits::S32>;
template class TypedDatabasePoint<float, pointtraits::Float>;
template class TypedDatabasePoint<bool, pointtraits::Bool>;
template class TypedDatabasePoint<std::string, pointtraits::String>;
template class TypedDatabasePoint<std::uint8_t, pointtraits::Baud>;
template class TypedDatabasePoint<std::uint8_t, pointtraits::Bits8>;
template class TypedDatabasePoint<std::uint16_t, pointtraits::Bits16>;
template class TypedDatabasePoint<std::uint32_t, pointtraits::Bits32>;

std::unique_ptr<DatabasePoint> DBPointFactory::Create(std::uint16_t entryIndex)
{
    const auto valueType = ridovaz::typeTraits(RidovazManager::Instance()->GetMap()->GetTypeCode(entryIndex)).valueType;
    // A type code with no value type gets no point at all.
    if (!valueType)
        return nullptr;
    switch (*valueType) {
    case ridovaz::TypeCode::Float:
        return std::make_unique<FloatDatabasePoint>(entryIndex);
    case ridovaz::TypeCode::U32:
        return std::make_unique<U32DatabasePoint>(entryIndex);
    case ridovaz::TypeCode::U16:
        return std::make_unique<U16DatabasePoint>(entryIndex);
    case ridovaz::TypeCode::U8:
        return std::make_unique<U8DatabasePoint>(entryIndex);
    case ridovaz::TypeCode::S32:
        return std::make_unique<S32DatabasePoint>(entryIndex);
    case ridovaz::TypeCode::S16:
        return std::make_unique<S16DatabasePoint>(entryIndex);
    case ridovaz::TypeCode::S8:
        return std::make_unique<S8DatabasePoint>(entryIndex);
    case ridovaz::TypeCode::Bits8:
        return std::make_unique<Bits8DatabasePoint>(entryIndex);
    case ridovaz::TypeCode::Bool:
        return std::make_unique<BoolDatabasePoint>(entryIndex);
    case ridovaz::TypeCode::Text:
        return std::make_unique<StringDatabasePoint>(entryIndex);
    case ridovaz::TypeCode::Baud:
        return std::make_unique<BaudDatabasePoint>(entryIndex);
    case ridovaz::TypeCode::Bits16:
        return std::make_unique<Bits16DatabasePoint>(entryIndex);
    case ridovaz::TypeCode::Bits32:
        return std::make_unique<Bits32DatabasePoint>(entryIndex);
    // Type codes with a value type but no case here also give null.
    default:
        return nullptr;
    }
}
