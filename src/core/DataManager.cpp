#include "core/DataManager.h"

#include <algorithm>
#include <climits>

#include "platform/scene/Reflect.h"

namespace Tavrin {

WY_REGISTER(DataManager)

int DataManager::GetLevel() const { return GetInt(LEVEL, DEFAULT_LEVEL); }

int DataManager::NextLevel() {
    int next = GetLevel() + 1;
    SetInt(LEVEL, next);
    return next;
}

int DataManager::GetCoins() const { return GetInt(COINS, DEFAULT_COINS); }

void DataManager::AddCoins(int nb) {
    // Summed wide so that a huge reward cannot wrap the purse negative.
    long long total = static_cast<long long>(GetCoins()) + nb;
    SetInt(COINS, static_cast<int>(std::clamp<long long>(total, 0, INT_MAX)));
}

void DataManager::UnlockCar(const std::string& fixID) { SetInt(CAR + fixID, 1); }
bool DataManager::IsUnlockCar(const std::string& fixID) const { return GetInt(CAR + fixID, 0) == 1; }

int DataManager::GetGarage() const { return GetInt(GARAGE, 1); }
void DataManager::NextGarage() { SetInt(GARAGE, GetGarage() + 1); }
void DataManager::SetGarage(int value) { SetInt(GARAGE, value); }

void DataManager::UnlockWeapon(const std::string& fixId) { SetInt(WEAPON + fixId, 1); }
bool DataManager::IsUnlockWeapon(const std::string& fixId) const { return GetInt(WEAPON + fixId, 0) == 1; }

}  // namespace Tavrin
