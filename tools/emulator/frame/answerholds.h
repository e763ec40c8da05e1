// What a serial server holds an answer beyond its line's time, by the rules set: every answer a
// random time (from a generator of a seed, the caller keeping the order) and the nth answer of a
// type; and which answers a repeating gateway sends twice. The pacing proxy and the tests'
// simulated line both hold and repeat answers by them.
#pragma once

#include <QByteArray>
#include <algorithm>
#include <random>
#include <utility>
#include <vector>

class AnswerHolds {
public:
    // A hold's type for an answer of any type.
    static constexpr int kAnyType = -1;

    void setRandomDelay(int minMs, int maxMs, quint32 seed)
    {
        randomMinMs_ = std::max(0, minMs);
        randomMaxMs_ = std::max(randomMinMs_, maxMs);
        random_.seed(seed);
    }
    // The nth answer of this type (its message's type byte; kAnyType any) from now on, 1 the next.
    void addHold(int type, int nth, int ms)
    {
        if (nth >= 1)
            holds_.push_back({type == kAnyType ? type : type & 0xFF, nth, std::max(0, ms)});
    }
    bool any() const { return randomMaxMs_ > 0 || !holds_.empty(); }

    // The milliseconds this answer frame ([station][kind][length][type]...) is held.
    int extraMs(const QByteArray& frame)
    {
        int ms = 0;
        if (randomMaxMs_ > 0)
            ms += std::uniform_int_distribution<int>(randomMinMs_, randomMaxMs_)(random_);
        if (frame.size() > 3) {
            const int type = static_cast<unsigned char>(frame[3]);
            for (auto it = holds_.begin(); it != holds_.end();) {
                if ((it->type == type || it->type == kAnyType) && --it->left == 0) {
                    ms += it->ms;
                    it = holds_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        return ms;
    }

private:
    struct Hold {
        int type;
        int left;  // answers of the type still to pass before the one meant
        int ms;
    };
    int randomMinMs_ = 0;
    int randomMaxMs_ = 0;
    std::mt19937 random_;
    std::vector<Hold> holds_;
};

// Which answers a gateway sends twice: the next one, or every nth, right behind it; every nth of a
// type a random time late (the copy holds up nothing behind it).
class AnswerRepeats {
public:
    void repeatNext() { next_ = true; }
    void setEvery(int every)
    {
        every_ = std::max(0, every);
        seen_ = 0;
    }
    void setLate(int type, int every, int minMs, int maxMs, quint32 seed)
    {
        lateType_ = type & 0xFF;
        lateEvery_ = std::max(0, every);
        lateMinMs_ = std::max(0, minMs);
        lateMaxMs_ = std::max(lateMinMs_, maxMs);
        lateSeen_ = 0;
        random_.seed(seed);
    }
    bool any() const { return next_ || every_ > 0 || lateEvery_ > 0; }

    // Whether this answer, as it is let go, is copied right behind it.
    bool copyBehind()
    {
        if (every_ > 0 && ++seen_ % every_ == 0)
            next_ = true;
        return std::exchange(next_, false);
    }
    // How long after this answer frame ([station][kind][length][type]...) its late copy comes (-1:
    // none).
    int lateCopyMs(const QByteArray& frame)
    {
        if (lateEvery_ <= 0 || frame.size() <= 3 || static_cast<unsigned char>(frame[3]) != lateType_ ||
            ++lateSeen_ % lateEvery_ != 0)
            return -1;
        return std::uniform_int_distribution<int>(lateMinMs_, lateMaxMs_)(random_);
    }

private:
    bool next_ = false;
    int every_ = 0;
    int seen_ = 0;
    int lateType_ = 0;
    int lateEvery_ = 0;
    int lateMinMs_ = 0;
    int lateMaxMs_ = 0;
    int lateSeen_ = 0;
    std::mt19937 random_;
};
