/*
 * Reads and writes the player's progress as integers under string keys, using GetInt and SetInt.
 * Getters supply a default for a value not yet stored, and the methods that advance a value read
 * it, limit it and write it back, with no copy kept here. Sanitize repairs out-of-range values and
 * needs the catalogue's car ids, so it has to run after the catalogue is filled.
 */
#include "core/DataManager.h"

#include <algorithm>
#include <climits>

#include "platform/debug/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(DataManager)

int DataManager::GetLevel() const { return GetInt(LEVEL, DEFAULT_LEVEL); }

int DataManager::NextLevel() {
    // Limiting before adding keeps the sum from overflowing: level 7 gives 8, and MAX_LEVEL gives
    // MAX_LEVEL again.
    int next = std::min(GetLevel(), MAX_LEVEL - 1) + 1;
    SetInt(LEVEL, next);
    return next;
}

int DataManager::GetCoins() const { return GetInt(COINS, DEFAULT_COINS); }

void DataManager::AddCoins(int nb) {
    // Summed wide so that a huge reward cannot wrap the purse negative.
    long long total = static_cast<long long>(GetCoins()) + nb;
    // A payment larger than the purse empties it: 30 coins and nb of -50 store 0, with no sign to
    // the caller that it fell short.
    SetInt(COINS, static_cast<int>(std::clamp<long long>(total, 0, INT_MAX)));
}

// One key per car, with the id inside it; Sanitize takes these keys apart again, so the two must
// agree on the layout.
void DataManager::UnlockCar(const std::string& fixID) { SetInt(CAR + fixID, 1); }
bool DataManager::IsUnlockCar(const std::string& fixID) const { return GetInt(CAR + fixID, 0) == 1; }

int DataManager::GetGarage() const { return GetInt(GARAGE, 1); }
void DataManager::NextGarage() { SetInt(GARAGE, std::min(GetGarage(), INT_MAX - 1) + 1); }
void DataManager::SetGarage(int value) { SetInt(GARAGE, value); }

void DataManager::UnlockWeapon(const std::string& fixId) { SetInt(WEAPON + fixId, 1); }
bool DataManager::IsUnlockWeapon(const std::string& fixId) const { return GetInt(WEAPON + fixId, 0) == 1; }

int DataManager::Sanitize(const std::vector<std::string>& carIds) {
    int corrections = 0;
    auto correct = [&corrections](const std::string& what) {
        platform::Debug::LogWarning("Progress: " + what);
        ++corrections;
    };
    const int level = GetLevel();
    if (level < 1) {
        SetInt(LEVEL, DEFAULT_LEVEL);
        correct("the stored level " + std::to_string(level) + " is below 1; starting at level 1");
    } else if (level > MAX_LEVEL) {
        SetInt(LEVEL, MAX_LEVEL);
        correct("the stored level " + std::to_string(level) + " is beyond " + std::to_string(MAX_LEVEL) + "; kept at " +
            std::to_string(MAX_LEVEL));
    }
    const int coins = GetCoins();
    if (coins < 0) {
        SetInt(COINS, 0);
        correct("the stored purse " + std::to_string(coins) + " is negative; starting with 0 coins");
    }
    const int pages = GetGarage();
    if (pages < 1) {
        SetInt(GARAGE, 1);
        correct("the stored garage count " + std::to_string(pages) + " is below 1; one page is open");
    }
    // Flags of cars the catalogue does not hold mean nothing today; they stay for when it does.
    const std::string head = _prefix + CAR;
    const std::string suffix = std::to_string(_version);
    for (const std::string& key : platform::PlayerPrefs::Current().Keys()) {
        // The length test demands at least one character of id and also keeps the subtraction in
        // the next test from wrapping below zero.
        if (key.rfind(head, 0) != 0 || key.size() <= head.size() + suffix.size()) continue;
        if (key.compare(key.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        std::string id = key.substr(head.size(), key.size() - head.size() - suffix.size());
        // An unknown car is only logged; it does not count as a correction.
        if (std::find(carIds.begin(), carIds.end(), id) == carIds.end())
            platform::Debug::LogWarning(
                "Progress: " + key + " names car \"" + id + "\", which the catalogue does not hold; ignored");
    }
    return corrections;
}

}  // namespace Tavrin
