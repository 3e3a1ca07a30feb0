#pragma once
// Tip of the day: the tips of the tip file, the one shown, the random choice, and the
// per-user switch that opens the tip dialog at start-up.

#include "core/settings_file.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <random>

namespace zy {

inline const QString kTipFileName = QStringLiteral("TIPOFDAY.TXT");

// The folder's tip file.
QString TipFilePath(const QString& programFolder);

// What the tip area says when there is no tip file.
QString MissingTipFileText();

// The lines of a tip file: every line is a tip, an empty one too; a line break at the very end
// starts no further tip. UTF-8, or Big5 for a legacy file.
QStringList DecodeTipLines(const QByteArray& bytes);

// The tip number, 1 to count, for a uniform random number r in [0, 1): the integer part of
// r * count + 1. With no tips it is 1, which shows nothing.
int RandomTipNumber(double r, int count);

// The per-user switch: the dialog opens at start-up unless the stored value reads as the number 0.
bool ShowTipsAtStartup(const UserSettings& user);

class TipBook {
public:
    // The random numbers come from a generator seeded with `seed` (the dialog takes the clock).
    explicit TipBook(std::uint64_t seed) : random_(seed) {}

    // Reads tipList from the file and chooses a random tip. False when there is no such file;
    // a file that cannot be read gives what was read, possibly nothing.
    bool LoadTips(const QString& path);
    // A tip chosen uniformly at random; the same one may come twice in a row.
    void ChooseRandomTip();
    // A uniformly distributed random number in [0, 1).
    double NextRandom();

    const QStringList& tipList() const { return tipList_; }
    int currentTip() const { return currentTip_; }  // 1-based; 0 before the first choice
    // The tip to display, or nullopt with no tips (the tip area is then left as it is).
    std::optional<QString> currentText() const;

private:
    QStringList tipList_;
    int currentTip_ = 0;
    std::mt19937_64 random_;
};

}  // namespace zy
